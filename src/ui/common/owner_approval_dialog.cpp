#include "ui/common/owner_approval_dialog.h"

#include "core/auth/auth_service.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

OwnerApprovalDialog::OwnerApprovalDialog(AuthService& auth, StaffAction action, QWidget* parent)
    : QDialog(parent), m_auth(auth), m_action(action) {
    setObjectName(u"ownerApprovalDialog"_s);
    setWindowTitle(u"موافقة المالك"_s);
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    setMinimumWidth(380);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->addWidget(IconFont::label(icons::Lock, 30, Theme::warning(), this));
    auto* title = new QLabel(u"موافقة المالك"_s, this);
    title->setStyleSheet(u"font-size: 18px; font-weight: 700;"_s);
    head->addWidget(title, 1);
    layout->addLayout(head);

    auto* what = new QLabel(staffrole::title(action) + u" يحتاج موافقة المالك.\n"
                                                       u"يكتب المالك كلمة مروره أو رمز الموافقة."_s,
                            this);
    what->setObjectName(u"approvalAction"_s);
    what->setWordWrap(true);
    layout->addWidget(what);

    m_secret = new QLineEdit(this);
    m_secret->setObjectName(u"approvalSecret"_s);
    m_secret->setEchoMode(QLineEdit::Password);
    m_secret->setPlaceholderText(u"كلمة مرور المالك أو الرمز"_s);
    m_secret->setMinimumHeight(40);
    layout->addWidget(m_secret);

    m_error = new QLabel(this);
    m_error->setObjectName(u"approvalError"_s);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QString(u"color: %1; font-weight: 600;"_s).arg(Theme::danger().name()));
    m_error->hide();
    layout->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(u"إلغاء"_s, this);
    cancel->setObjectName(u"approvalCancel"_s);
    auto* confirm = new QPushButton(u"موافقة"_s, this);
    confirm->setObjectName(u"approvalConfirm"_s);
    confirm->setProperty("variant", u"success"_s);
    confirm->setDefault(true);
    buttons->addWidget(confirm, 1);
    buttons->addWidget(cancel, 1);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &OwnerApprovalDialog::tryApprove);
    connect(m_secret, &QLineEdit::returnPressed, this, &OwnerApprovalDialog::tryApprove);
    m_secret->setFocus();
}

void OwnerApprovalDialog::tryApprove() {
    const Result<QString> r = m_auth.approve(m_action, m_secret->text());
    // What was typed is not kept on screen, right or wrong.
    m_secret->clear();
    if (!r) {
        m_error->setText(r.error());
        m_error->show();
        m_secret->setFocus();
        return;
    }
    m_owner = r.value();
    accept();
}

std::optional<QString> OwnerApprovalDialog::ask(QWidget* parent, AuthService& auth,
                                                StaffAction action) {
    if (auth.may(action))
        return QString();
    if (!staffrole::approvable(action)) {
        MessageBar::show(parent, staffrole::ownerOnlyReason(), MessageBar::Kind::Error);
        return std::nullopt;
    }
    OwnerApprovalDialog dialog(auth, action, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.owner();
}
