#include "ui/finance/financial_reports_screen.h"

#include "core/auth/auth_service.h"
#include "core/common/clock.h"
#include "core/journal/journal.h"
#include "core/state/app_state.h"
#include "core/state/monthly_figures.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/icon_button.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/page_stack.h"
#include "ui/common/saved_message.h"
#include "ui/common/theme.h"
#include "ui/common/widget_helpers.h"
#include "ui/finance/completed_months_dialog.h"
#include "ui/finance/expense_dialog.h"
#include "ui/finance/finance_text.h"
#include "ui/finance/finance_widgets.h"
#include "ui/finance/monthly_entries_dialog.h"
#include "ui/finance/report_cards.h"
#include "ui/finance/revenue_dialog.h"
#include "ui/finance/tap_card.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QPushButton* headerButton(char16_t glyph, const QColor& color, const QColor& background,
                          const QString& name, QWidget* parent) {
    IconButtonLook look;
    look.size = 46;
    look.glyphPixels = 26;
    look.color = color;
    look.background = background;
    look.hover = background.alpha() ? background.lighter(112) : Theme::current().surfaceAlt;
    look.fontInStyle = true;
    return makeIconButton(glyph, name, look, parent);
}

ConfirmDialog::Options deleteOptions(const QString& message) {
    ConfirmDialog::Options o;
    o.title = u"تأكيد الحذف"_s;
    o.message = message;
    o.icon = icons::Warning;
    o.iconColor = Theme::danger();
    o.cancelText = u"إلغاء"_s;
    o.confirmText = u"حذف"_s;
    o.destructive = true;
    return o;
}

} // namespace

FinancialReportsScreen::FinancialReportsScreen(const AppContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_reportDate(ctx.clock.now()) {
    setObjectName(u"financialReportsScreen"_s);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    setLayoutDirection(Qt::RightToLeft);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 16);
    layout->setSpacing(12);

    // Built left to right: the back arrow on the left, the add button on the right.
    auto* headerBox = new QWidget(this);
    headerBox->setLayoutDirection(Qt::LeftToRight);
    auto* header = new QHBoxLayout(headerBox);
    header->setContentsMargins(0, 0, 0, 0);
    auto* back = headerButton(icons::ArrowBack, Theme::current().text, Qt::transparent,
                              u"backButton"_s, headerBox);
    back->setToolTip(u"رجوع"_s);
    header->addWidget(back);
    auto* title = new QLabel(u"التقارير الشهرية"_s, headerBox);
    title->setObjectName(u"screenTitle"_s);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(u"font-size: 22px; font-weight: 700;"_s);
    header->addWidget(title, 1);
    // Worded, not a bare "+": it closes the month, which a "+" on a page of
    // expenses does not say.
    auto* add = new QPushButton(IconFont::icon(icons::Event, Qt::white, 22), u"إضافة شهر جديد"_s,
                                headerBox);
    add->setObjectName(u"addMonthButton"_s);
    add->setLayoutDirection(Qt::RightToLeft);
    add->setProperty("variant", u"success"_s);
    add->setMinimumHeight(44);
    add->setCursor(Qt::PointingHandCursor);
    add->setToolTip(u"إضافة شهر جديد"_s);
    // A cashier sees it but cannot close the month.
    if (const QString locked = lockedReason(StaffAction::CloseMonth); !locked.isEmpty()) {
        add->setEnabled(false);
        add->setToolTip(locked);
    }
    header->addWidget(add);
    layout->addWidget(headerBox);

    m_body = makeScrollArea(this, u"reportsBody"_s);
    layout->addWidget(m_body, 1);

    connect(back, &QPushButton::clicked, this, &FinancialReportsScreen::closeScreen);
    connect(add, &QPushButton::clicked, this, &FinancialReportsScreen::_addNewMonth);
    connect(&m_ctx.state, &AppState::changed, this, &FinancialReportsScreen::refresh);
    if (m_ctx.journal) {
        auto reread = [this] {
            readTakings();
            refresh();
        };
        connect(m_ctx.journal, &Journal::appended, this, reread);
        connect(m_ctx.journal, &Journal::replaced, this, reread);
    }
    readTakings();
    refresh();
}

ReportFigures FinancialReportsScreen::figures() const {
    const AppState& s = m_ctx.state;
    const int y = m_reportDate.year();
    const int m = m_reportDate.month();
    ReportFigures f;
    f.monthName = financetext::monthName(m);
    f.year = y;
    f.revenue = MonthlyFigures::sumOfMonth(s.manualRevenues(), y, m);
    f.expenses = MonthlyFigures::sumOfMonth(s.todayExpenses(), y, m);
    f.closedMonths = s.completedMonths().size();
    f.takings = m_takings;
    return f;
}

void FinancialReportsScreen::readTakings() {
    if (!m_ctx.journal)
        return;
    m_takings = MonthTakings::ofMonth(*m_ctx.journal, m_reportDate.year(), m_reportDate.month());
}

void FinancialReportsScreen::refresh() {
    const ReportFigures f = figures();
    // The session clocks notify every second; redraw only what changed.
    QString shown = f.monthYear() + u'|' + QString::number(f.revenue, 'g', 17) + u'|' +
                    QString::number(f.expenses, 'g', 17) + u'|' + QString::number(f.closedMonths);
    if (f.takings) {
        const MonthTakings& t = *f.takings;
        for (double v : {t.total, t.play, t.prepaid, t.orders, t.walkIn, t.adjustments})
            shown += u'|' + QString::number(v, 'g', 17);
    }
    if (shown == m_shown)
        return;
    m_shown = shown;
    replaceScrollContent(m_body, buildBody(f));
}

QWidget* FinancialReportsScreen::buildBody(const ReportFigures& f) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(16);
    auto* grid = new QGridLayout;
    grid->setSpacing(16);
    grid->addWidget(reportcards::buildFinancialSummary(f, content), 0, 0);
    TapCard* revenue = reportcards::buildMonthlyRevenue(f, content);
    grid->addWidget(revenue, 0, 1);
    grid->addWidget(reportcards::buildNetProfitSection(f, content), 1, 0);
    TapCard* expenses = reportcards::buildExpensesSection(f, content);
    grid->addWidget(expenses, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowMinimumHeight(0, 230);
    grid->setRowMinimumHeight(1, 230);
    layout->addLayout(grid);
    if (f.takings)
        layout->addWidget(reportcards::buildMonthTakings(*f.takings, content));
    TapCard* closed = reportcards::buildCompletedMonthsButton(f, content);
    layout->addWidget(closed);
    layout->addStretch(1);

    connect(revenue, &TapCard::clicked, this, &FinancialReportsScreen::_showMonthlyRevenueDialog);
    connect(expenses, &TapCard::clicked, this, &FinancialReportsScreen::_showMonthlyExpensesDialog);
    connect(closed, &TapCard::clicked, this, &FinancialReportsScreen::_showCompletedMonthsDialog);
    return content;
}

void FinancialReportsScreen::closeScreen() {
    if (PageStack* stack = PageStack::of(this))
        stack->pop(this);
}

void FinancialReportsScreen::_showCompletedMonthsDialog() {
    auto* d = new CompletedMonthsDialog(
        m_ctx.state, m_ctx.journal ? m_ctx.journal->monthCloses() : QList<JournalEntry>(), this,
        lockedReason(StaffAction::CloseMonth));
    d->open();
}

void FinancialReportsScreen::_showMonthlyExpensesDialog() {
    auto* d = new MonthlyEntriesDialog(MonthlyEntriesDialog::Kind::Expenses, m_ctx.state,
                                       m_reportDate.year(), m_reportDate.month(), this,
                                       lockedReason(StaffAction::DeleteLedgerEntry));
    connect(d, &MonthlyEntriesDialog::addRequested, this, [this, d] { _showAddExpenseDialog(d); });
    connect(d, &MonthlyEntriesDialog::editRequested, this,
            [this, d](const LedgerEntry& e) { _editExpense(e, d); });
    connect(d, &MonthlyEntriesDialog::deleteRequested, this,
            [this, d](const LedgerEntry& e) { _deleteExpense(e, d); });
    d->open();
}

void FinancialReportsScreen::_showMonthlyRevenueDialog() {
    auto* d = new MonthlyEntriesDialog(MonthlyEntriesDialog::Kind::Revenues, m_ctx.state,
                                       m_reportDate.year(), m_reportDate.month(), this,
                                       lockedReason(StaffAction::DeleteLedgerEntry));
    connect(d, &MonthlyEntriesDialog::addRequested, this, [this, d] { _showAddRevenueDialog(d); });
    connect(d, &MonthlyEntriesDialog::editRequested, this,
            [this, d](const LedgerEntry& e) { _editRevenue(e, d); });
    connect(d, &MonthlyEntriesDialog::deleteRequested, this,
            [this, d](const LedgerEntry& e) { _deleteRevenue(e, d); });
    d->open();
}

void FinancialReportsScreen::_showAddExpenseDialog(QWidget* over) {
    (new ExpenseDialog(m_ctx, this, std::nullopt, over ? over : this))->open();
}

void FinancialReportsScreen::_editExpense(const LedgerEntry& entry, QWidget* over) {
    (new ExpenseDialog(m_ctx, this, entry, over ? over : this))->open();
}

void FinancialReportsScreen::_deleteExpense(const LedgerEntry& entry, QWidget* over) {
    if (refused(StaffAction::DeleteLedgerEntry))
        return;
    const QString amount = financetext::dinars(entry.amount());
    const QString message = u"هل أنت متأكد من حذف هذا المصروف؟\nالنوع: "_s + entry.text("type") +
                            u"\nالمبلغ: "_s + amount;
    if (!ConfirmDialog::ask(over ? over : this, deleteOptions(message)))
        return;
    if (const Recorded r = m_ctx.state.removeExpense(entry); !r) {
        MessageBar::show(this, r.message(), MessageBar::Kind::Error);
        return;
    }
    showWhenSaved(m_ctx, this, u"تم حذف المصروف بمبلغ "_s + amount, MessageBar::Kind::Error);
}

void FinancialReportsScreen::_showAddRevenueDialog(QWidget* over) {
    (new RevenueDialog(m_ctx, this, std::nullopt, over ? over : this))->open();
}

void FinancialReportsScreen::_editRevenue(const LedgerEntry& entry, QWidget* over) {
    (new RevenueDialog(m_ctx, this, entry, over ? over : this))->open();
}

void FinancialReportsScreen::_deleteRevenue(const LedgerEntry& entry, QWidget* over) {
    if (refused(StaffAction::DeleteLedgerEntry))
        return;
    const QString amount = financetext::dinars(entry.amount());
    const QString message = u"هل أنت متأكد من حذف هذا الإيراد؟\nالمبلغ: "_s + amount;
    if (!ConfirmDialog::ask(over ? over : this, deleteOptions(message)))
        return;
    if (const Recorded r = m_ctx.state.removeRevenue(entry); !r) {
        MessageBar::show(this, r.message(), MessageBar::Kind::Error);
        return;
    }
    showWhenSaved(m_ctx, this, u"تم حذف الإيراد بمبلغ "_s + amount, MessageBar::Kind::Error);
}

QString FinancialReportsScreen::lockedReason(StaffAction action) const {
    return m_ctx.auth.may(action) ? QString() : staffrole::ownerOnlyReason();
}

bool FinancialReportsScreen::refused(StaffAction action) {
    if (m_ctx.auth.may(action))
        return false;
    MessageBar::show(this, staffrole::ownerOnlyReason(), MessageBar::Kind::Error);
    return true;
}

void FinancialReportsScreen::_addNewMonth() {
    if (refused(StaffAction::CloseMonth))
        return;
    ConfirmDialog::Options o;
    o.title = u"إضافة شهر جديد"_s;
    o.message = u"هل تريد إنهاء الشهر الحالي وبدء شهر جديد؟\n\n"
                u"سيتم حفظ بيانات الشهر الحالي في الأشهر المكتملة وبدء شهر جديد فارغ."_s;
    o.icon = icons::Add;
    o.iconColor = Theme::success();
    o.cancelText = u"إلغاء"_s;
    o.confirmText = u"إضافة شهر جديد"_s;
    if (ConfirmDialog::ask(this, o, u"success"_s))
        _completeCurrentMonth();
}

void FinancialReportsScreen::_completeCurrentMonth() {
    if (refused(StaffAction::CloseMonth))
        return;
    AppState& s = m_ctx.state;
    const QString monthName = financetext::monthName(m_reportDate.month());
    const QString key = MonthlyFigures::monthKey(m_reportDate.date());
    // The month's totals go into the journal before its ledgers are emptied.
    if (const Recorded r = s.recordMonthClosing(key); !r) {
        MessageBar::show(this, r.message(), MessageBar::Kind::Error);
        return;
    }
    s.addCompletedMonth(key);
    m_reportDate = m_ctx.clock.now();
    readTakings();
    refresh();
    s.clearCurrentMonthData();
    showWhenSaved(m_ctx, this, u"تم إنهاء شهر "_s + monthName + u" وبدء شهر جديد"_s,
                  MessageBar::Kind::Success);
}
