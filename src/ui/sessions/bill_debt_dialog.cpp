#include "ui/sessions/bill_debt_dialog.h"
#include "ui/common/widget_helpers.h"

#include "core/printing/receipt_layout.h"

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
    m_error = makeErrorLabel(this, u"billDebtError"_s);
    layout->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    const auto [cancel, ok] =
        addAnswerButtons(buttons, this, u"billDebtCancel"_s, u"تسجيل كدين وتفريغ"_s,
                         u"billDebtConfirm"_s, u"danger"_s);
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
