#include "ui/finance/debt_dialog.h"

#include "ui/finance/debts_screen.h"

#include "core/preferences/preferences.h"
#include "core/state/app_state.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/saved_message.h"
#include "ui/common/theme.h"
#include "ui/finance/amount_field.h"
#include "ui/finance/debt_phones.h"
#include "ui/finance/finance_widgets.h"
#include "ui/finance/ledger_edit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace financewidgets;

DebtDialog::DebtDialog(const AppContext& ctx, QWidget* messageHost, qsizetype index,
                       std::optional<LedgerEntry> editing, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_messageHost(messageHost), m_index(index),
      m_editing(std::move(editing)) {
    setObjectName(u"debtDialog"_s);
    setModal(true);
    setLayoutDirection(Qt::RightToLeft);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(420);
    const bool edit = m_editing.has_value();
    const QColor tone = edit ? Theme::info() : Theme::success();
    const QString title = edit ? u"تعديل الدين"_s : u"إضافة دين جديد"_s;
    setWindowTitle(title);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 20);
    layout->setSpacing(8);
    addDialogHeader(this, layout, edit ? icons::Edit : icons::AccountBalanceWallet, tone, title,
                    u"debtDialogTitle"_s, {}, tone);
    layout->addSpacing(6);

    layout->addWidget(fieldLabel(u"اسم المدين"_s, this));
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"debtName"_s);
    layout->addWidget(m_name);
    layout->addWidget(fieldLabel(u"المبلغ (دينار عراقي)"_s, this));
    m_amount = new AmountField(AmountField::Mode::Decimal, this);
    m_amount->setObjectName(u"debtAmount"_s);
    layout->addWidget(m_amount);
    layout->addWidget(fieldLabel(u"رقم الهاتف (اختياري)"_s, this));
    m_phone = new QLineEdit(this);
    m_phone->setObjectName(u"debtPhone"_s);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_phone->setLayoutDirection(Qt::LeftToRight);
    m_phone->setAlignment(Qt::AlignRight);
    layout->addWidget(m_phone);
    if (edit) {
        m_name->setText(m_editing->text("name"));
        m_amount->setText(ledgeredit::amountText(*m_editing, u"0"_s));
        m_phone->setText(debtphones::of(m_ctx.prefs, *m_editing));
    }

    layout->addSpacing(10);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = actionButton(u"إلغاء"_s, u"ghost"_s, u"debtCancel"_s, this);
    auto* confirm = actionButton(edit ? u"تعديل"_s : u"إضافة"_s, edit ? u"info"_s : u"success"_s,
                                 u"debtConfirm"_s, this);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &DebtDialog::submit);
    connect(m_name, &QLineEdit::returnPressed, m_amount, [this] { m_amount->setFocus(); });
    connect(m_amount, &QLineEdit::returnPressed, this, &DebtDialog::submit);
    connect(m_phone, &QLineEdit::returnPressed, this, &DebtDialog::submit);
    m_name->setFocus();
}

void DebtDialog::submit() {
    const QString name = m_name->text().trimmed();
    const std::optional<double> amount = m_amount->amount();
    if (name.isEmpty() || !amount) {
        MessageBar::show(this, u"يرجى إدخال اسم ومبلغ صحيح"_s, MessageBar::Kind::Error);
        return;
    }
    const QString quoted = u"\""_s + name + u"\""_s;
    if (!m_editing) {
        if (const Recorded r = m_ctx.state.addDebt(name, *amount); !r) {
            MessageBar::show(this, r.message(), MessageBar::Kind::Error);
            return;
        }
        const QList<LedgerEntry> debts = m_ctx.state.debts();
        if (!debts.isEmpty() && !debtphones::set(m_ctx.prefs, debts.last(), m_phone->text(), debts))
            MessageBar::show(m_messageHost, u"تعذر حفظ رقم الهاتف"_s, MessageBar::Kind::Error);
        accept();
        showWhenSaved(m_ctx, m_messageHost, u"تم إضافة دين "_s + quoted + u" بنجاح"_s,
                      MessageBar::Kind::Success);
        return;
    }
    // Should the entry have left its place since the dialog opened, no
    // other debt is overwritten in its stead.
    const QList<LedgerEntry> debts = m_ctx.state.debts();
    if (m_index < 0 || m_index >= debts.size() || !debts.at(m_index).isSameEntry(*m_editing)) {
        reject();
        MessageBar::show(m_messageHost, DebtsScreen::staleDebtMessage(), MessageBar::Kind::Warning);
        return;
    }
    if (const Recorded r = m_ctx.state.updateDebt(m_index, name, *amount); !r) {
        MessageBar::show(this, r.message(), MessageBar::Kind::Error);
        return;
    }
    const QList<LedgerEntry> after = m_ctx.state.debts();
    if (m_index < after.size() &&
        !debtphones::set(m_ctx.prefs, after.at(m_index), m_phone->text(), after))
        MessageBar::show(m_messageHost, u"تعذر حفظ رقم الهاتف"_s, MessageBar::Kind::Error);
    accept();
    showWhenSaved(m_ctx, m_messageHost, u"تم تعديل دين "_s + quoted + u" بنجاح"_s,
                  MessageBar::Kind::Info);
}
