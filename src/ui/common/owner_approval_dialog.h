#pragma once

#include "core/auth/staff_role.h"

#include <QDialog>

#include <optional>

class AuthService;
class QLabel;
class QLineEdit;

// The owner approves at the counter what a cashier may not do alone: the
// owner types their password or the approval PIN into a small dialog. Wrong
// tries are counted by the login's service, which locks approvals for a
// while after too many.
//
//   const auto owner = OwnerApprovalDialog::ask(this, *m_ctx.auth, StaffAction::VoidLine);
//   if (!owner)
//       return;                       // not approved, or cancelled
//   ApprovalScope approved(*m_ctx.auth, *owner); // empty owner: no approval needed
//
// Controls: "ownerApprovalDialog" with "approvalAction" (what is asked),
// "approvalSecret" (hidden text), "approvalError", buttons "approvalConfirm"
// and "approvalCancel"; Escape cancels.
class OwnerApprovalDialog final : public QDialog {
    Q_OBJECT
public:
    OwnerApprovalDialog(AuthService& auth, StaffAction action, QWidget* parent);

    // The approving owner once accepted.
    QString owner() const { return m_owner; }

    // An empty name when the account at the counter may do it alone (nothing
    // shown); the approving owner's name; nullopt when it may not, cannot
    // be approved at the counter, or nobody approved it.
    static std::optional<QString> ask(QWidget* parent, AuthService& auth, StaffAction action);

private:
    void tryApprove();

    AuthService& m_auth;
    StaffAction m_action;
    QLineEdit* m_secret = nullptr;
    QLabel* m_error = nullptr;
    QString m_owner;
};
