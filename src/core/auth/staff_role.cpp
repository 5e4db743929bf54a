/*
 * Holds the rules of what each role may do, and the texts for roles and actions. The functions
 * keep no state: who is at the counter and whether an approval is in force is for the callers to
 * find out.
 */
#include "core/auth/staff_role.h"

using namespace Qt::StringLiterals;

namespace staffrole {

// The two spellings must match those in parse(), or a stored role would not read back.
QString name(StaffRole role) {
    return role == StaffRole::Cashier ? u"cashier"_s : u"owner"_s;
}

// The match is exact, so "Owner" gives nullopt and the caller decides what that means.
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

// There is no default label, so a compiler that warns about switches can point out a missing
// action. Until it is listed, a new action is refused even to the owner.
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
    case StaffAction::ManageStaff:
    case StaffAction::VoidLine:
    case StaffAction::WipeTime:
    case StaffAction::DiscountAboveLimit:
        return role == StaffRole::Owner;
    }
    return false;
}

// StaffGuard::refusal() relies on this list: an action left out stays closed to a cashier even
// during an approval.
bool approvable(StaffAction action) {
    return action == StaffAction::VoidLine || action == StaffAction::WipeTime ||
           action == StaffAction::DiscountAboveLimit;
}

QString title(StaffAction action) {
    switch (action) {
    case StaffAction::EditPrices:
        return u"تعديل الأسعار"_s;
    case StaffAction::EditCatalogue:
        return u"تعديل أصناف الطلبات"_s;
    case StaffAction::EditDevices:
        return u"إدارة الأجهزة"_s;
    case StaffAction::EditPrinters:
        return u"إعدادات الطابعات"_s;
    case StaffAction::EditBilling:
        return u"تقريب الفواتير"_s;
    case StaffAction::EditHeadOffice:
        return u"المكتب الرئيسي"_s;
    case StaffAction::RestoreJournal:
        return u"استرجاع سجل المبيعات"_s;
    case StaffAction::CloseMonth:
        return u"إغلاق الشهر"_s;
    case StaffAction::DeleteLedgerEntry:
        return u"حذف دين أو مصروف أو إيراد"_s;
    case StaffAction::ManageStaff:
        return u"صلاحيات الكاشير"_s;
    case StaffAction::VoidLine:
        return u"حذف طلب محفوظ"_s;
    case StaffAction::WipeTime:
        return u"إيقاف نهائي يلغي الوقت"_s;
    case StaffAction::DiscountAboveLimit:
        return u"خصم فوق حد الكاشير"_s;
    }
    return {};
}

QString ownerOnlyReason() {
    return u"للمالك فقط: يحتاج دخول حساب المالك"_s;
}

} // namespace staffrole
