#include "ui/journal/day_close_screen.h"

#include "core/common/log.h"
#include "core/journal/day_close.h"
#include "core/journal/day_close_report.h"
#include "core/journal/journal.h"
#include "core/printing/print_error.h"
#include "core/printing/printer_service.h"
#include "core/state/app_state.h"
#include "ui/common/card.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/gradient_tile.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/page_header.h"
#include "ui/common/page_stack.h"
#include "ui/common/theme.h"
#include "ui/common/widget_helpers.h"
#include "ui/finance/amount_field.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

QString money(double amount) {
    double whole = std::isfinite(amount) ? std::trunc(amount) : 0.0;
    if (whole == 0.0)
        whole = 0.0; // no "-0"
    const QString number = QLocale(QLocale::English).toString(whole, 'f', 0);
    // A left-to-right isolate keeps the minus sign in front of the digits on
    // a right-to-left line.
    if (whole < 0)
        return QChar(0x2066) + number + QChar(0x2069) + u" د.ع"_s;
    return number + u" د.ع"_s;
}

QLabel* text(const QString& s, const QString& name, const QString& style, QWidget* parent) {
    auto* l = new QLabel(s, parent);
    l->setObjectName(name);
    if (!style.isEmpty())
        l->setStyleSheet(style);
    return l;
}

// A row of a card: the caption at the right, the value at the left.
QWidget* valueRow(const QString& caption, const QString& value, const QString& valueName,
                  QWidget* parent, const QString& detail = {}) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    left->addWidget(text(caption, u"rowCaption"_s, u"font-size: 15px; font-weight: 600;"_s, row));
    if (!detail.isEmpty()) {
        auto* d = text(detail, u"rowDetail"_s, {}, row);
        d->setProperty("role", u"muted"_s);
        left->addWidget(d);
    }
    h->addLayout(left, 1);
    h->addWidget(text(value, valueName, u"font-size: 15px; font-weight: 700;"_s, row));
    return row;
}

} // namespace

DayCloseScreen::DayCloseScreen(const AppContext& ctx, QWidget* parent)
    : GradientPage(parent), m_ctx(ctx) {
    setObjectName(u"dayCloseScreen"_s);
    setLayoutDirection(Qt::RightToLeft);
    const Theme& t = Theme::current();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 14, 24, 14);
    layout->setSpacing(10);
    auto* header = new PageHeader(u"إغلاق اليوم"_s, this);
    header->setTitleIcon(new GradientTile(icons::PointOfSale, t.primary, t.secondary, 40, header));
    layout->addWidget(header);

    // Raised by a damaged journal; stays until the owner has seen it.
    m_problem = new QFrame(this);
    m_problem->setObjectName(u"journalProblemBanner"_s);
    m_problem->setStyleSheet(u"QFrame#journalProblemBanner { background: %1; border-radius: 10px; }"
                             u" QLabel { color: white; font-size: 15px; font-weight: 700; }"_s.arg(
                                 Theme::danger().name()));
    auto* problemRow = new QHBoxLayout(m_problem);
    problemRow->setContentsMargins(14, 10, 14, 10);
    m_problemText = text(QString(), u"journalProblemText"_s, {}, m_problem);
    m_problemText->setWordWrap(true);
    m_problemText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    problemRow->addWidget(m_problemText, 1);
    auto* seen = new QPushButton(u"تم الاطلاع"_s, m_problem);
    seen->setObjectName(u"journalProblemSeen"_s);
    seen->setCursor(Qt::PointingHandCursor);
    problemRow->addWidget(seen);
    layout->addWidget(m_problem);
    if (m_ctx.journal) {
        connect(seen, &QPushButton::clicked, m_ctx.journal, &Journal::acknowledgeProblem);
        connect(m_ctx.journal, &Journal::problemChanged, this, &DayCloseScreen::updateProblem);
    }

    m_body = makeScrollArea(this, u"dayCloseBody"_s);
    layout->addWidget(m_body, 1);
    // Built once: the day's figures and the closes are replaced each on its own.
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 4, 6, 4);
    v->setSpacing(12);
    m_dayHolder = new QVBoxLayout;
    m_dayHolder->setContentsMargins(0, 0, 0, 0);
    v->addLayout(m_dayHolder);
    m_closes = new Card(u"الإغلاقات السابقة"_s, content);
    m_closes->setObjectName(u"closesCard"_s);
    auto* none = text(u"لا توجد إغلاقات سابقة"_s, u"closesEmpty"_s, {}, m_closes);
    none->setProperty("role", u"muted"_s);
    m_closesEmpty = none;
    m_closes->body()->addWidget(none);
    m_older = new QPushButton(u"عرض إغلاقات أقدم"_s, m_closes);
    m_older->setObjectName(u"olderClosesButton"_s);
    m_older->setProperty("variant", u"ghost"_s);
    m_older->setCursor(Qt::PointingHandCursor);
    m_closes->body()->addWidget(m_older);
    connect(m_older, &QPushButton::clicked, this, &DayCloseScreen::showOlderCloses);
    v->addWidget(m_closes);
    v->addStretch(1);
    m_body->setWidget(content);

    // The counted cash stays outside the rebuilt figures, so typing is never lost.
    auto* cash = new Card(QString(), this);
    cash->setObjectName(u"countedCashCard"_s);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(text(u"النقد المعدود:"_s, u"countedCashLabel"_s,
                        u"font-size: 16px; font-weight: 700;"_s, cash));
    m_counted = new AmountField(AmountField::Mode::Decimal, cash);
    m_counted->setObjectName(u"countedCashField"_s);
    m_counted->setPlaceholderText(u"المبلغ الموجود في الصندوق"_s);
    m_counted->setMinimumWidth(200);
    row->addWidget(m_counted);
    m_difference =
        text(QString(), u"cashDifference"_s, u"font-size: 16px; font-weight: 700;"_s, cash);
    row->addWidget(m_difference, 1);
    m_close = new QPushButton(u"إغلاق اليوم وطباعة التقرير"_s, cash);
    m_close->setObjectName(u"closeDayButton"_s);
    m_close->setProperty("variant", u"success"_s);
    m_close->setIcon(IconFont::icon(icons::Print, Qt::white));
    m_close->setMinimumHeight(44);
    m_close->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_close);
    cash->body()->addLayout(row);
    layout->addWidget(cash);

    connect(header, &PageHeader::backClicked, this, &DayCloseScreen::closeScreen);
    connect(m_counted, &QLineEdit::textChanged, this, &DayCloseScreen::updateDifference);
    connect(m_close, &QPushButton::clicked, this, &DayCloseScreen::_closeDay);
    if (m_ctx.journal) {
        connect(m_ctx.journal, &Journal::appended, this, [this](const JournalEntry& e) {
            if (e.type == JournalEntry::Type::Close)
                refreshCloses();
            refreshDay();
        });
        connect(m_ctx.journal, &Journal::replaced, this, &DayCloseScreen::refresh);
    }
    connect(&m_ctx.state, &AppState::changed, this, [this] {
        // A clock's second changes no figure here; expenses do. Closes never
        // change with the state.
        if (m_ctx.state.tickingDevice().isEmpty())
            refreshDay();
    });
    refresh();
}

std::optional<double> DayCloseScreen::countedCash() const {
    bool ok = false;
    const double v = m_counted->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0.0)
        return std::nullopt;
    return v;
}

void DayCloseScreen::refresh() {
    updateProblem();
    refreshDay();
    refreshCloses();
}

void DayCloseScreen::updateProblem() {
    const bool show = m_ctx.journal && !m_ctx.journal->problem().isEmpty();
    m_problemText->setText(show ? m_ctx.journal->problem().text() : QString());
    m_problem->setVisible(show);
}

void DayCloseScreen::refreshDay() {
    QWidget* day = buildDay();
    m_dayHolder->addWidget(day);
    if (m_day) {
        // It may hold the widget being clicked: deleted later.
        m_day->hide();
        m_day->deleteLater();
    }
    m_day = day;
    updateDifference();
}

void DayCloseScreen::refreshCloses() {
    for (QWidget* row : m_closes->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (row->objectName().startsWith(u"closeRow_"_s)) {
            row->hide();
            row->deleteLater();
        }
    m_oldestShown = std::numeric_limits<qint64>::max();
    showOlderCloses();
    m_closesEmpty->setVisible(m_oldestShown == std::numeric_limits<qint64>::max());
}

void DayCloseScreen::showOlderCloses() {
    const QList<JournalEntry> page =
        m_ctx.journal ? m_ctx.journal->recentCloses(closesPerPage + 1, m_oldestShown)
                      : QList<JournalEntry>();
    // One more than a page is read to know whether older ones remain.
    const qsizetype shown = std::min<qsizetype>(page.size(), closesPerPage);
    auto* body = m_closes->body();
    for (qsizetype i = 0; i < shown; ++i) {
        body->insertWidget(body->indexOf(m_older), closeRow(page.at(i), m_closes));
        m_oldestShown = page.at(i).number;
    }
    m_older->setVisible(page.size() > closesPerPage);
}

QWidget* DayCloseScreen::buildDay() {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    if (!m_ctx.journal) {
        v->addWidget(text(u"سجل المبيعات غير متاح"_s, u"journalMissing"_s, {}, box));
        m_expected = 0.0;
        return box;
    }
    const DayCloseFigures day = DayClose::openDay(*m_ctx.journal);
    const DayTotals& d = day.totals;
    m_expected = day.expectedCash();

    auto* start = text(day.dayStart ? u"بداية اليوم: "_s + DayCloseReport::timeText(*day.dayStart)
                                    : u"لا توجد عمليات منذ آخر إغلاق"_s,
                       u"dayStartLabel"_s, u"font-size: 15px;"_s, box);
    start->setProperty("role", u"muted"_s);
    v->addWidget(start);

    auto* kinds = new Card(u"الجلسات حسب النوع"_s, box);
    kinds->setObjectName(u"kindsCard"_s);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    int r = 0;
    for (const auto& [kind, s] : d.sessionsByKind) {
        if (kind.isEmpty() && s.count == 0)
            continue;
        auto* name = text(DayCloseReport::kindName(kind), u"kindName"_s,
                          u"font-size: 15px; font-weight: 700;"_s, kinds);
        grid->addWidget(name, r, 0);
        grid->addWidget(
            text(QString::number(s.count) + u" جلسة"_s, u"kindCount_"_s + kind, {}, kinds), r, 1);
        grid->addWidget(text(DayCloseReport::hoursText(s.seconds) + u" ساعة"_s,
                             u"kindHours_"_s + kind, {}, kinds),
                        r, 2);
        grid->addWidget(
            text(money(s.playIncome), u"kindIncome_"_s + kind, u"font-weight: 700;"_s, kinds), r, 3,
            Qt::AlignLeft);
        ++r;
    }
    grid->setColumnStretch(3, 1);
    kinds->body()->addLayout(grid);
    v->addWidget(kinds);

    auto* cats = new Card(u"الطلبات حسب القسم"_s, box);
    cats->setObjectName(u"categoriesCard"_s);
    if (d.ordersByCategory.isEmpty()) {
        auto* none = text(u"لا توجد طلبات"_s, u"categoriesEmpty"_s, {}, cats);
        none->setProperty("role", u"muted"_s);
        cats->body()->addWidget(none);
    }
    for (const CategoryTotals& c : d.ordersByCategory) {
        QWidget* row = valueRow(c.category.isEmpty() ? u"بدون قسم"_s : c.category, money(c.amount),
                                u"categoryAmount"_s, cats, QString::number(c.quantity) + u" صنف"_s);
        row->setObjectName(u"categoryRow"_s);
        cats->body()->addWidget(row);
    }
    v->addWidget(cats);

    auto* cashBox = new Card(u"الصندوق"_s, box);
    cashBox->setObjectName(u"cashCard"_s);
    auto* b = cashBox->body();
    b->addWidget(
        valueRow(u"ملاحظات مسعّرة"_s, money(d.sessions.noteIncome), u"notesValue"_s, cashBox));
    b->addWidget(valueRow(u"البيع المباشر"_s, money(d.walkInAmount), u"walkInValue"_s, cashBox,
                          QString::number(d.walkInCount) + u" عملية"_s));
    b->addWidget(valueRow(u"المحذوفات"_s, money(d.voidAmount), u"voidsValue"_s, cashBox,
                          QString::number(d.voidCount) + u" حذف، منها من البيع المباشر "_s +
                              money(d.walkInVoidAmount)));
    if (d.orderEditCount > 0)
        b->addWidget(valueRow(u"تعديلات الطلبات"_s, money(d.orderEditAmount), u"orderEditsValue"_s,
                              cashBox,
                              QString::number(d.orderEditCount) +
                                  u" تعديل، منها من البيع المباشر "_s + money(d.walkInEditAmount)));
    if (d.cleanupCount > 0)
        b->addWidget(valueRow(u"تنظيف قائمة البيع المباشر"_s, money(d.cleanupAmount),
                              u"cleanupsValue"_s, cashBox,
                              QString::number(d.cleanupCount) + u" سطر، بلا أثر على المبلغ"_s));
    // Play time, notes and orders that left a device without a bill.
    b->addWidget(valueRow(u"الممسوح"_s, money(d.wipedAmount), u"wipedValue"_s, cashBox,
                          QString::number(d.wipedCount) + u" مرة، "_s +
                              DayCloseReport::hoursText(d.wipedSeconds) + u" ساعة"_s));
    if (d.sessions.discountCount > 0)
        b->addWidget(valueRow(u"الخصومات"_s, money(d.sessions.discounts), u"discountsValue"_s,
                              cashBox, QString::number(d.sessions.discountCount) + u" فاتورة"_s));
    if (d.sessions.rounding != 0.0)
        b->addWidget(
            valueRow(u"تقريب الفواتير"_s, money(d.sessions.rounding), u"roundingValue"_s, cashBox));
    // The clocks that ran while the program was closed, as the cashier answered at start.
    if (d.closedTimeCount > 0)
        b->addWidget(valueRow(u"وقت الإغلاق المضاف"_s,
                              DayCloseReport::hoursText(d.closedTimeAddedSeconds) + u" ساعة"_s,
                              u"closedTimeValue"_s, cashBox,
                              QString::number(d.closedTimeCount) + u" جهاز"_s));
    b->addWidget(valueRow(u"إجمالي المبيعات"_s, money(d.takings()), u"takingsValue"_s, cashBox));
    b->addWidget(valueRow(u"المصروفات من الصندوق"_s, money(day.expenses), u"expensesValue"_s,
                          cashBox, QString::number(day.expenseCount) + u" عملية"_s));
    if (d.elsewhereExpenseCount > 0)
        b->addWidget(valueRow(u"مصروفات من خارج الصندوق"_s, money(d.elsewhereExpenses),
                              u"elsewhereExpensesValue"_s, cashBox,
                              QString::number(d.elsewhereExpenseCount) + u" عملية"_s));
    if (d.revenueCount > 0)
        b->addWidget(valueRow(u"الإيرادات اليدوية"_s, money(d.revenues), u"revenuesValue"_s,
                              cashBox, QString::number(d.revenueCount) + u" عملية"_s));
    b->addWidget(valueRow(u"ديون مُنحت"_s, money(d.debtsGiven), u"debtsGivenValue"_s, cashBox,
                          QString::number(d.debtsGivenCount) + u" عملية"_s));
    b->addWidget(valueRow(u"ديون سُدّدت"_s, money(d.debtsRepaid), u"debtsRepaidValue"_s, cashBox,
                          QString::number(d.debtsRepaidCount) + u" عملية"_s));
    QWidget* expected =
        valueRow(u"المتوقع في الصندوق"_s, money(m_expected), u"expectedCashValue"_s, cashBox);
    // More paid out than taken in: the drawer is short, in red.
    const QColor expectedTone = m_expected < 0 ? Theme::danger() : Theme::success();
    auto* expectedLabel = expected->findChild<QLabel*>(u"expectedCashValue"_s);
    expectedLabel->setProperty("tone", expectedTone.name());
    expectedLabel->setStyleSheet(
        u"font-size: 18px; font-weight: 800; color: %1;"_s.arg(expectedTone.name()));
    b->addWidget(expected);
    v->addWidget(cashBox);
    return box;
}

QWidget* DayCloseScreen::closeRow(const JournalEntry& close, QWidget* parent) {
    const QString number = QString::number(close.number);
    auto* row = new QWidget(parent);
    row->setObjectName(u"closeRow_"_s + number);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(text(DayCloseReport::timeText(close.time), u"closeTime"_s,
                          u"font-size: 15px; font-weight: 700;"_s, row));
    auto* detail = text(u"المتوقع: "_s + money(close.expectedCash) + u" | المعدود: "_s +
                            money(close.countedCash) + u" | الفرق: "_s +
                            money(close.countedCash - close.expectedCash),
                        u"closeDetail"_s, {}, row);
    detail->setProperty("role", u"muted"_s);
    texts->addWidget(detail);
    h->addLayout(texts, 1);
    auto* reprint = new QPushButton(u"إعادة طباعة"_s, row);
    reprint->setObjectName(u"reprintClose_"_s + number);
    reprint->setIcon(IconFont::icon(icons::Print, Theme::info()));
    reprint->setProperty("variant", u"ghost"_s);
    reprint->setCursor(Qt::PointingHandCursor);
    connect(reprint, &QPushButton::clicked, this, [this, close] { _reprint(close); });
    h->addWidget(reprint);
    return row;
}

void DayCloseScreen::updateDifference() {
    const std::optional<double> counted = countedCash();
    m_close->setEnabled(m_ctx.journal && counted.has_value());
    if (!counted) {
        m_difference->setText(QString());
        return;
    }
    const double diff = *counted - m_expected;
    const QString word = diff > 0 ? u"زيادة: "_s : diff < 0 ? u"نقص: "_s : u"مطابق: "_s;
    m_difference->setText(u"الفرق — "_s + word + money(std::abs(diff)));
    const QColor tone = diff < 0 ? Theme::danger() : Theme::success();
    m_difference->setProperty("tone", tone.name());
    m_difference->setStyleSheet(
        u"font-size: 16px; font-weight: 700; color: %1;"_s.arg(tone.name()));
}

void DayCloseScreen::_closeDay() {
    const std::optional<double> counted = countedCash();
    if (!m_ctx.journal || !counted)
        return;
    ConfirmDialog::Options options;
    options.title = u"إغلاق اليوم"_s;
    options.message = u"سيتم إغلاق اليوم وطباعة التقرير على طابعة الكاشير، ويبدأ يوم جديد.\n"
                      u"النقد المعدود: "_s +
                      money(*counted);
    options.icon = icons::PointOfSale;
    options.iconColor = Theme::success();
    options.cancelText = u"إلغاء"_s;
    options.confirmText = u"إغلاق اليوم"_s;
    if (!ConfirmDialog::ask(this, options, u"success"_s))
        return;
    // The figures as they stand now are the ones the close records and prints.
    const DayCloseFigures day = DayClose::openDay(*m_ctx.journal);
    const AppendResult close = DayClose::close(*m_ctx.journal, *counted);
    if (!close) {
        MessageBar::show(this, Recorded{close.error()}.message(), MessageBar::Kind::Error, 8000);
        return;
    }
    m_counted->clear();
    // The walk-in list begins the new day empty; what it held is in the
    // closed day's journal, so emptying it records nothing.
    if (const DeviceData* walkIn = m_ctx.state.data().devices.find(AppState::directSaleName());
        walkIn && !walkIn->orders.isEmpty())
        m_ctx.state.resetDevice(AppState::directSaleName());
    PrinterService& printer = m_ctx.printer;
    const QString title = DayCloseReport::title(close->dayStart, close->time, false);
    QPointer<QWidget> window = this->window();
    printer
        .printDayReport(DayCloseReport::lines(day, *counted, close->time),
                        printer.loadLogoFromAssets(), title)
        .then(this,
              [window, &printer] {
                  const bool printed = printer.settings().of(PrinterKey::Cashier).printsReceipts;
                  if (window)
                      MessageBar::show(window,
                                       printed ? u"✅ تم إغلاق اليوم وطباعة التقرير"_s
                                               : u"✅ تم إغلاق اليوم (طابعة الكاشير معطلة)"_s,
                                       printed ? MessageBar::Kind::Success
                                               : MessageBar::Kind::Warning);
              })
        .onFailed(this, [window](const PrintError& e) {
            qCWarning(lcPrinting).noquote()
                << QString(u"❌ فشل طباعة تقرير الإغلاق: "_s + e.message());
            if (window)
                MessageBar::show(window, u"تم إغلاق اليوم، وتعذرت طباعة التقرير: "_s + e.message(),
                                 MessageBar::Kind::Error);
        });
}

void DayCloseScreen::_reprint(const JournalEntry& close) {
    if (!m_ctx.journal)
        return;
    const DayCloseFigures day = DayClose::closedDay(*m_ctx.journal, close);
    PrinterService& printer = m_ctx.printer;
    QPointer<QWidget> window = this->window();
    printer
        .printDayReport(DayCloseReport::lines(day, close.countedCash, close.time),
                        printer.loadLogoFromAssets(),
                        DayCloseReport::title(close.dayStart, close.time, true))
        .then(this,
              [window] {
                  if (window)
                      MessageBar::show(window, u"✅ تمت إعادة طباعة التقرير"_s,
                                       MessageBar::Kind::Success);
              })
        .onFailed(this, [window](const PrintError& e) {
            if (window)
                MessageBar::show(window, u"تعذرت طباعة التقرير: "_s + e.message(),
                                 MessageBar::Kind::Error);
        });
}

void DayCloseScreen::closeScreen() {
    if (PageStack* stack = PageStack::of(this))
        stack->pop(this);
    else
        deleteLater();
}
