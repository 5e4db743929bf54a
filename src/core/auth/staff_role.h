#pragma once

#include <QString>

#include <optional>

// Who an account is at the counter. The owner may do everything; a cashier
// does the counter's work (sell, bill, count the drawer) but not change the
// books, the prices or the equipment.
enum class StaffRole {
    Owner,
    Cashier,
};

// What needs an owner. One short list: every screen asks AuthService::may
// about one of these instead of judging a role itself.
enum class StaffAction {
    EditPrices,        // hourly prices, tariffs, packages
    EditCatalogue,     // the café's categories, items and their prices
    EditDevices,       // adding, renaming, removing devices
    EditPrinters,      // printer settings and routing
    EditBilling,       // bill rounding, discount limits
    EditHeadOffice,    // the head office server and the owner's branch figures
    RestoreJournal,    // putting a journal copy back
    CloseMonth,        // closing a month or removing a closed one
    DeleteLedgerEntry, // removing a debt, an expense or a revenue
    ManageStaff,       // the approval PIN, the cashier's discount limit, the record of operations

    // At the counter a cashier may do these with an owner's approval given
    // there (approvable()).
    VoidLine,           // deleting a saved order line or walk-in line
    WipeTime,           // a final stop that drops the play time unbilled
    DiscountAboveLimit, // a bill discount above the owner's limit
};

namespace staffrole {

// The stored text of a role: "owner" or "cashier".
QString name(StaffRole role);
// nullopt for any other text.
std::optional<StaffRole> parse(const QString& text);
// The role as the screens say it.
QString title(StaffRole role);
// Whether that role may do it unaided.
bool may(StaffRole role, StaffAction action);
// Whether an owner at the counter can approve it for a cashier.
bool approvable(StaffAction action);
// The action as the approval dialog and the record name it.
QString title(StaffAction action);
// What a screen says beside something a cashier cannot do.
QString ownerOnlyReason();

} // namespace staffrole
