#include "ui/finance/revenue_dialog.h"

#include "core/common/clock.h"
#include "core/state/app_state.h"
#include "ui/common/directional_combo_box.h"
#include "ui/common/icon_font.h"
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
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace financewidgets;

RevenueDialog::RevenueDialog(const AppContext& ctx, QWidget* messageHost,
                             std::optional<LedgerEntry> editing, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_messageHost(messageHost), m_editing(std::move(editing)) {
    const bool edit = m_editing.has_value();
    const QString title = edit ? u"تعديل الإيراد"_s : u"إضافة إيراد يومي"_s;
    QVBoxLayout* layout =
        beginEntryDialog(this, u"revenue"_s, 440, title, edit ? icons::Edit : icons::AttachMoney,
                         edit ? Theme::info() : Theme::success());

    layout->addWidget(fieldLabel(u"المبلغ (دينار عراقي)"_s, this));
    m_amount = new AmountField(AmountField::Mode::Digits, this);
    m_amount->setObjectName(u"revenueAmount"_s);
    layout->addWidget(m_amount);

    auto* weekdayRow = new QHBoxLayout;
    weekdayRow->setSpacing(6);
    weekdayRow->addWidget(IconFont::label(icons::Event, 20, Theme::current().mutedText, this));
    weekdayRow->addWidget(fieldLabel(u"يوم الأسبوع"_s, this), 1);
    layout->addLayout(weekdayRow);
    m_weekday = new DirectionalComboBox(this);
    m_weekday->setObjectName(u"revenueWeekday"_s);
    m_weekday->addItems(financetext::weekdayNames());
    layout->addWidget(m_weekday);

    QString weekday = financetext::weekdayNames().first();
    if (edit) {
        // Digits only: "750.0" would become 7500 at the first key.
        m_amount->setText(ledgeredit::amountText(*m_editing, u"0"_s, true));
        weekday = weekdayOf(m_editing->text("description"));
    }
    m_weekday->setCurrentText(weekday);

    auto* save = addEntryDialogButtons(this, layout, u"revenue"_s, edit);
    connect(save, &QPushButton::clicked, this, &RevenueDialog::submit);
    connect(m_amount, &QLineEdit::returnPressed, this, &RevenueDialog::submit);
    m_amount->setFocus();
}

QString RevenueDialog::weekdayOf(const QString& description) {
    for (const QString& day : financetext::weekdayNames())
        if (description.contains(day))
            return day;
    return financetext::weekdayNames().first();
}

QString RevenueDialog::selectedWeekday() const {
    return m_weekday->currentText();
}

void RevenueDialog::submit() {
    if (m_editing)
        _updateRevenue();
    else
        _saveRevenue();
}

void RevenueDialog::_saveRevenue() {
    const std::optional<double> amount = m_amount->amount();
    if (!amount) {
        MessageBar::show(this, u"يرجى إدخال مبلغ صحيح"_s, MessageBar::Kind::Error);
        return;
    }
    if (const Recorded r = m_ctx.state.addRevenue(
            LedgerEntry::revenue(*amount, u"إيراد يوم "_s + selectedWeekday(), m_ctx.clock.now()));
        !r) {
        MessageBar::show(this, r.message(), MessageBar::Kind::Error);
        return;
    }
    accept();
    showWhenSaved(m_ctx, m_messageHost, u"تم إضافة إيراد بمبلغ "_s + financetext::dinars(*amount),
                  MessageBar::Kind::Success);
}

void RevenueDialog::_updateRevenue() {
    const std::optional<double> amount = m_amount->amount();
    if (!amount) {
        MessageBar::show(this, u"يرجى إدخال مبلغ صحيح"_s, MessageBar::Kind::Error);
        return;
    }
    if (const Recorded r = m_ctx.state.updateRevenue(
            *m_editing,
            ledgeredit::withDateOf(
                *m_editing, LedgerEntry::revenue(*amount, u"إيراد يوم "_s + selectedWeekday(), {}),
                m_ctx.clock.now()));
        !r) {
        MessageBar::show(this, r.message(), MessageBar::Kind::Error);
        return;
    }
    accept();
    showWhenSaved(m_ctx, m_messageHost, u"تم تحديث الإيراد إلى "_s + financetext::dinars(*amount),
                  MessageBar::Kind::Info);
}
