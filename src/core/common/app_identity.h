#pragma once

// The names under which the program and its tools find the same
// configuration folder (preferences, accounts).
namespace appidentity {

inline constexpr char kOrganization[] = "Veltra";
inline constexpr char kApplication[] = "VeltraCashier";

// Sets the organisation and application names of the running
// QCoreApplication, so QStandardPaths points at the program's folders.
void apply();

} // namespace appidentity
