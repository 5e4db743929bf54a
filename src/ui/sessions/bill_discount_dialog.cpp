#include "ui/sessions/bill_discount_dialog.h"
#include "ui/common/widget_helpers.h"

#include "core/printing/receipt_layout.h"
#include "ui/common/directional_combo_box.h"
#include "ui/common/theme.h"
#include "ui/finance/amount_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

BillDiscountDialog::BillDiscountDialog(double billAmount,
                                       const std::optional<BillDiscount>& current, QWidget* parent)
    : QDialog(parent), m_billAmount(billAmount), m_discount(current) {
    setObjectName(u"billDiscountDialog"_s);
    setModal(true);
    setWindowTitle(u"خصم على الحساب"_s);
    setLayoutDirection(Qt::RightToLeft);
    setMinimumWidth(400);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    auto* title = new QLabel(u"خصم على الحساب"_s, this);
    title->setStyleSheet(u"font-size: 19px; font-weight: 700;"_s);
    layout->addWidget(title);
    auto* bill =
        new QLabel(u"المبلغ المستحق: "_s + ReceiptLayout::amountText(billAmount) + u" د.ع"_s, this);
    bill->setObjectName(u"discountBillAmount"_s);
    layout->addWidget(bill);

    auto* row = new QHBoxLayout;
    m_kind = new DirectionalComboBox(this);
    m_kind->setObjectName(u"discountKind"_s);
    m_kind->addItem(u"مبلغ (د.ع)"_s);
    m_kind->addItem(u"نسبة (%)"_s);
    m_kind->setMinimumHeight(38);
    m_value = new AmountField(AmountField::Mode::Decimal, this);
    m_value->setObjectName(u"discountValue"_s);
    m_value->setMinimumHeight(38);
    m_value->setPlaceholderText(u"قيمة الخصم"_s);
    row->addWidget(m_kind);
    row->addWidget(m_value, 1);
    layout->addLayout(row);

    auto* reasonCaption = new QLabel(u"سبب الخصم"_s, this);
    reasonCaption->setProperty("role", u"caption"_s);
    layout->addWidget(reasonCaption);
    m_reason = new QLineEdit(this);
    m_reason->setObjectName(u"discountReason"_s);
    m_reason->setMinimumHeight(38);
    m_reason->setMaxLength(80);
    m_reason->setPlaceholderText(u"مثال: زبون دائم"_s);
    layout->addWidget(m_reason);

    m_error = new QLabel(this);
    m_error->setObjectName(u"discountError"_s);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QString(u"color: %1; font-weight: 600;"_s).arg(Theme::danger().name()));
    m_error->hide();
    layout->addWidget(m_error);

    if (current) {
        m_kind->setCurrentIndex(current->kind == BillDiscount::Kind::Percent ? 1 : 0);
        m_value->setText(QString::number(current->value, 'g', 15));
        m_reason->setText(current->reason);
    }

    auto* buttons = new QHBoxLayout;
    if (current) {
        auto* remove = new QPushButton(u"إزالة الخصم"_s, this);
        remove->setObjectName(u"discountRemove"_s);
        remove->setProperty("variant", u"danger"_s);
        remove->setAutoDefault(false);
        buttons->addWidget(remove);
        connect(remove, &QPushButton::clicked, this, [this] {
            m_discount.reset();
            accept();
        });
    }
    const auto [cancel, ok] = addAnswerButtons(buttons, this, u"discountCancel"_s, u"تطبيق الخصم"_s,
                                               u"discountApply"_s, u"success"_s);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &BillDiscountDialog::apply);
    m_value->setFocus();
}

void BillDiscountDialog::apply() {
    BillDiscount d;
    d.kind = m_kind->currentIndex() == 1 ? BillDiscount::Kind::Percent : BillDiscount::Kind::Amount;
    const std::optional<double> value = m_value->amount();
    d.value = value.value_or(0.0);
    d.reason = m_reason->text().trimmed();
    const QString refused = d.refusal(m_billAmount);
    if (!refused.isEmpty()) {
        m_error->setText(refused);
        m_error->show();
        return;
    }
    m_discount = d;
    accept();
}
