#include "core/auth/staff_role.h"

using namespace Qt::StringLiterals;

namespace staffrole {

QString name(StaffRole role) {
    return role == StaffRole::Cashier ? u"cashier"_s : u"owner"_s;
}

std::optional<StaffRole> parse(const QString& text) {
    if (text == u"owner"_s)
        return StaffRole::Owner;
    if (text == u"cashier"_s)
        return StaffRole::Cashier;
    return std::nullopt;
}

QString title(StaffRole role) {
    return role == StaffRole::Cashier ? u"كاشير"_s : u"المالك"_s;
}

bool may(StaffRole role, StaffAction action) {
    switch (action) {
    case StaffAction::EditPrices:
    case StaffAction::EditCatalogue:
    case StaffAction::EditDevices:
    case StaffAction::EditPrinters:
    case StaffAction::EditBilling:
    case StaffAction::EditHeadOffice:
    case StaffAction::RestoreJournal:
    case StaffAction::CloseMonth:
    case StaffAction::DeleteLedgerEntry:
        return role == StaffRole::Owner;
    }
    return false;
}

QString ownerOnlyReason() {
    return u"للمالك فقط: يحتاج دخول حساب المالك"_s;
}

} // namespace staffrole
