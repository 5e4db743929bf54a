#pragma once

class PgSession;

// libpq (and the TLS and Kerberos libraries under it) lives in the library
// "veltra-branches", opened when a head-office server is first reached, so a
// lounge with no head office never loads it.
namespace BranchesStack {

struct Entry {
    int version;
    PgSession* (*makeSession)();
};

inline constexpr int kVersion = 1;
inline constexpr char kEntry[] = "veltra_branches_stack";
using EntryFunction = const Entry* (*)();

} // namespace BranchesStack
