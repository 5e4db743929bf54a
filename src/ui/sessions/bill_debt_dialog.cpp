#include "ui/sessions/bill_debt_dialog.h"

#include "core/printing/receipt_layout.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

BillDebtDialog::BillDebtDialog(double amount, QWidget* parent) : QDialog(parent) {
    setObjectName(u"billDebtDialog"_s);
    setModal(true);
    setWindowTitle(u"تسجيل الحساب كدين"_s);
    setLayoutDirection(Qt::RightToLeft);
    setMinimumWidth(400);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    auto* title = new QLabel(u"تسجيل الحساب كدين"_s, this);
    title->setStyleSheet(u"font-size: 19px; font-weight: 700;"_s);
    layout->addWidget(title);
    auto* due =
        new QLabel(u"يُضاف إلى الديون: "_s + ReceiptLayout::amountText(amount) + u" د.ع"_s, this);
    due->setObjectName(u"billDebtAmount"_s);
    due->setStyleSheet(u"font-size: 16px; font-weight: 600;"_s);
    layout->addWidget(due);
    auto* caption = new QLabel(u"اسم الزبون"_s, this);
    caption->setProperty("role", u"caption"_s);
    layout->addWidget(caption);
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"billDebtName"_s);
    m_name->setMinimumHeight(38);
    m_name->setMaxLength(60);
    layout->addWidget(m_name);
    auto* hint = new QLabel(u"ويُفرَّغ الجهاز بعد التسجيل."_s, this);
    hint->setProperty("role", u"muted"_s);
    layout->addWidget(hint);
    m_error = new QLabel(this);
    m_error->setObjectName(u"billDebtError"_s);
    m_error->setStyleSheet(QString(u"color: %1; font-weight: 600;"_s).arg(Theme::danger().name()));
    m_error->hide();
    layout->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(u"إلغاء"_s, this);
    cancel->setObjectName(u"billDebtCancel"_s);
    cancel->setProperty("variant", u"ghost"_s);
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(u"تسجيل كدين وتفريغ"_s, this);
    ok->setObjectName(u"billDebtConfirm"_s);
    ok->setProperty("variant", u"danger"_s);
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &BillDebtDialog::confirm);
    m_name->setFocus();
}

void BillDebtDialog::confirm() {
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        m_error->setText(u"اكتب اسم الزبون"_s);
        m_error->show();
        return;
    }
    m_customer = name;
    accept();
}
