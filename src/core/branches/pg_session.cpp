#include "core/branches/pg_session.h"

#include "core/branches/branches_stack.h"
#include "core/common/stack_library.h"

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcBranches, "veltra.branches")

namespace {

StackLibrary& library() {
    static StackLibrary lib(u"veltra-branches"_s, BranchesStack::kEntry, lcBranches);
    return lib;
}

} // namespace

std::unique_ptr<PgSession> PgSession::create(QString* error) {
    const auto function = reinterpret_cast<BranchesStack::EntryFunction>(library().entry());
    const BranchesStack::Entry* e = function ? function() : nullptr;
    if (!e || e->version != BranchesStack::kVersion) {
        if (error)
            *error = e ? u"مكتبة الاتصال بالخادم من إصدار آخر من البرنامج"_s
                       : u"مكتبة الاتصال بالخادم غير متاحة: "_s + library().error();
        return nullptr;
    }
    return std::unique_ptr<PgSession>(e->makeSession());
}

QString pgErrorText(const PgError& error) {
    switch (error.kind) {
    case PgError::Kind::None:
        return {};
    case PgError::Kind::Unreachable:
        return u"تعذر الوصول إلى خادم المكتب الرئيسي"_s;
    case PgError::Kind::Authentication:
        return u"رفض الخادم الدخول: اسم المستخدم أو كلمة المرور غير صحيحة"_s;
    case PgError::Kind::Tls:
        return u"رفض الاتصال الآمن (TLS): الخادم لا يقدمه أو شهادته غير موثوقة"_s;
    case PgError::Kind::Permission:
        return u"حساب الدخول لا يملك صلاحية هذا الفرع"_s;
    case PgError::Kind::Schema:
        return u"قاعدة بيانات المكتب الرئيسي غير مهيأة لهذا الإصدار"_s;
    case PgError::Kind::Other:
        break;
    }
    return u"رفض الخادم الإرسال"_s;
}
