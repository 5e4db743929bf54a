#include "ui/finance/expense_dialog.h"

#include "core/common/clock.h"
#include "core/state/app_state.h"
#include "ui/common/directional_combo_box.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/saved_message.h"
#include "ui/common/theme.h"
#include "ui/finance/amount_field.h"
#include "ui/finance/finance_text.h"
#include "ui/finance/finance_widgets.h"
#include "ui/finance/ledger_edit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace financewidgets;

ExpenseDialog::ExpenseDialog(const AppContext& ctx, QWidget* messageHost,
                             std::optional<LedgerEntry> editing, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_messageHost(messageHost), m_editing(std::move(editing)) {
    const bool edit = m_editing.has_value();
    const QString title = edit ? u"تعديل المصروف"_s : u"إضافة مصروف جديد"_s;
    QVBoxLayout* layout = beginEntryDialog(this, u"expense"_s, 460, title,
                                           edit ? icons::Edit : icons::AddShoppingCart,
                                           edit ? Theme::info() : Theme::danger());

    layout->addWidget(fieldLabel(u"نوع المصروف (مثال: كهرباء، إيجار، إنترنت)"_s, this));
    m_type = new QLineEdit(this);
    m_type->setObjectName(u"expenseType"_s);
    layout->addWidget(m_type);
    layout->addWidget(fieldLabel(u"المبلغ (دينار عراقي)"_s, this));
    m_amount = new AmountField(AmountField::Mode::Digits, this);
    m_amount->setObjectName(u"expenseAmount"_s);
    layout->addWidget(m_amount);
    layout->addWidget(fieldLabel(u"الوصف (اختياري)"_s, this));
    m_description = new QLineEdit(this);
    m_description->setObjectName(u"expenseDescription"_s);
    layout->addWidget(m_description);
    // Only an expense paid from the drawer lowers the cash the day close expects.
    layout->addWidget(fieldLabel(u"طريقة الدفع"_s, this));
    m_paidFrom = new DirectionalComboBox(this);
    m_paidFrom->setObjectName(u"expensePaidFrom"_s);
    m_paidFrom->addItems({drawerText(), elsewhereText()});
    layout->addWidget(m_paidFrom);

    if (edit) {
        // Digits only: "750.0" would become 7500 at the first key.
        m_amount->setText(ledgeredit::amountText(*m_editing, u"0"_s, true));
        m_description->setText(m_editing->text("description"));
        m_type->setText(m_editing->text("type"));
        m_paidFrom->setCurrentIndex(m_editing->paidElsewhere() ? 1 : 0);
    }

    auto* save = addEntryDialogButtons(this, layout, u"expense"_s, edit);
    connect(save, &QPushButton::clicked, this, &ExpenseDialog::submit);
    connect(m_type, &QLineEdit::returnPressed, m_amount, [this] { m_amount->setFocus(); });
    connect(m_amount, &QLineEdit::returnPressed, m_description,
            [this] { m_description->setFocus(); });
    connect(m_description, &QLineEdit::returnPressed, this, &ExpenseDialog::submit);
    m_type->setFocus();
}

char16_t ExpenseDialog::_getExpenseIcon(const QString& type) {
    if (type == u"كهرباء"_s)
        return icons::FlashOn;
    if (type == u"إيجار"_s)
        return icons::Home;
    if (type == u"إنترنت"_s)
        return icons::Wifi;
    if (type == u"صيانة"_s)
        return icons::Build;
    if (type == u"مشتريات"_s)
        return icons::ShoppingCart;
    if (type == u"رواتب"_s)
        return icons::Group;
    return icons::Receipt;
}

QString ExpenseDialog::drawerText() {
    return u"من الصندوق"_s;
}

QString ExpenseDialog::elsewhereText() {
    return u"مدفوع من خارج الصندوق"_s;
}

bool ExpenseDialog::paidElsewhere() const {
    return m_paidFrom->currentIndex() == 1;
}

void ExpenseDialog::submit() {
    if (m_editing)
        _updateExpense();
    else
        _saveExpense();
}

std::optional<std::pair<double, QString>> ExpenseDialog::checkedFields() {
    const std::optional<double> amount = m_amount->amount();
    if (!amount) {
        MessageBar::show(this, u"يرجى إدخال مبلغ صحيح"_s, MessageBar::Kind::Error);
        return std::nullopt;
    }
    const QString type = m_type->text().trimmed();
    if (type.isEmpty()) {
        MessageBar::show(this, u"يرجى إدخال نوع المصروف"_s, MessageBar::Kind::Error);
        return std::nullopt;
    }
    return std::pair{*amount, type};
}

void ExpenseDialog::_saveExpense() {
    const auto fields = checkedFields();
    if (!fields)
        return;
    const auto& [amount, type] = *fields;
    if (const Recorded r = m_ctx.state.addExpense(LedgerEntry::expense(
            type, amount, m_description->text(), m_ctx.clock.now(), paidElsewhere()));
        !r) {
        MessageBar::show(this, r.message(), MessageBar::Kind::Error);
        return;
    }
    accept();
    showWhenSaved(m_ctx, m_messageHost,
                  u"تم إضافة مصروف "_s + type + u" بمبلغ "_s + financetext::dinars(amount),
                  MessageBar::Kind::Success);
}

void ExpenseDialog::_updateExpense() {
    const auto fields = checkedFields();
    if (!fields)
        return;
    const auto& [amount, type] = *fields;
    if (const Recorded r = m_ctx.state.updateExpense(
            *m_editing,
            ledgeredit::withDateOf(
                *m_editing,
                LedgerEntry::expense(type, amount, m_description->text(), {}, paidElsewhere()),
                m_ctx.clock.now()));
        !r) {
        MessageBar::show(this, r.message(), MessageBar::Kind::Error);
        return;
    }
    accept();
    showWhenSaved(m_ctx, m_messageHost,
                  u"تم تحديث المصروف "_s + type + u" إلى "_s + financetext::dinars(amount),
                  MessageBar::Kind::Info);
}
