/*
 * Asks the head office's database for the figures of all branches over a day, a week or a month
 * and lays them out in tables and a chart. _load() reads the login and the span on the window's
 * thread, runs the query on a worker thread and has the answer posted back to _show(), which fills
 * the page and emits loaded(). m_figures holds the last good answer and also tells whether there
 * is one: the timer, the date field and the span buttons ask again only while it is set. m_request
 * numbers the loads so that a late answer can be told from the current one. showSilences() marks
 * rows that _show() has built, so it has to run after them.
 */
#include "ui/journal/owner_view_screen.h"

#include "core/branches/head_office.h"
#include "core/common/clock.h"
#include "core/common/rounding.h"
#include "core/journal/day_close_report.h"
#include "core/state/device_registry.h"
#include "ui/common/card.h"
#include "ui/common/gradient_tile.h"
#include "ui/common/icons.h"
#include "ui/common/page_header.h"
#include "ui/common/page_stack.h"
#include "ui/common/theme.h"
#include "ui/common/widget_helpers.h"
#include "ui/journal/branch_takings_chart.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSpinBox>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// Formats an amount as whole dinars with English digits and grouping, so 1234567 becomes
// "1,234,567 د.ع". An infinite or NaN amount is shown as 0.
QString money(double amount) {
    double whole = std::isfinite(amount) ? roundHalfAway(amount) : 0.0;
    // Looks idle but is not: -0.0 equals 0.0, so this replaces a negative zero, which would be
    // printed as "-0", with a plain one.
    if (whole == 0.0)
        whole = 0.0;
    return QLocale(QLocale::English).toString(whole, 'f', 0) + u" د.ع"_s;
}

// The direct sale name is already text for display and passes through; other keys are looked up in
// the names the day close report uses.
QString kindText(const QString& key) {
    if (key == DeviceRegistry::directSaleName)
        return key;
    return DayCloseReport::kindName(key);
}

// Builds an empty read-only table whose columns share the width. The minimum height keeps it from
// being squeezed flat inside the scrolling column.
QTableWidget* table(const QString& name, const QStringList& headers, QWidget* parent) {
    auto* t = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(headers);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    t->setMinimumHeight(160);
    return t;
}

// Without a colour the item keeps the table's own text colour. The caller must hand the item to
// setItem(), which takes ownership.
QTableWidgetItem* item(const QString& text, const QColor& color = {}) {
    auto* i = new QTableWidgetItem(text);
    i->setTextAlignment(Qt::AlignCenter);
    if (color.isValid())
        i->setForeground(color);
    return i;
}

// Adding the content to the card's layout makes it a child of the card, so the parent it was built
// with no longer matters.
Card* section(const QString& caption, QWidget* content, QWidget* parent) {
    auto* c = new Card(caption, parent);
    c->body()->addWidget(content);
    return c;
}

} // namespace

// Only a reference to the office is kept, so the office must outlive the page. Nothing is loaded
// here, as the login has yet to be typed.
OwnerViewScreen::OwnerViewScreen(const AppContext& ctx, HeadOffice& office, QWidget* parent)
    : GradientPage(parent), m_ctx(ctx), m_office(office) {
    setObjectName(u"ownerViewScreen"_s);
    setLayoutDirection(Qt::RightToLeft);
    const Theme& t = Theme::current();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 14, 24, 14);
    layout->setSpacing(10);
    auto* header = new PageHeader(u"الفروع"_s, this);
    header->setTitleIcon(new GradientTile(icons::Analytics, t.primary, t.secondary, 40, header));
    layout->addWidget(header);

    auto* controls = new Card(QString(), this);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_user = new QLineEdit(controls);
    m_user->setObjectName(u"ownerUser"_s);
    m_user->setPlaceholderText(u"حساب المالك"_s);
    m_user->setLayoutDirection(Qt::LeftToRight);
    row->addWidget(m_user);
    m_password = new QLineEdit(controls);
    m_password->setObjectName(u"ownerPassword"_s);
    m_password->setPlaceholderText(u"كلمة مرور المالك"_s);
    m_password->setEchoMode(QLineEdit::Password);
    row->addWidget(m_password);
    const std::array<std::tuple<OwnerFigures::Span, QString, QString>, 3> spans{{
        {OwnerFigures::Span::Day, u"spanDay"_s, u"يوم"_s},
        {OwnerFigures::Span::Week, u"spanWeek"_s, u"أسبوع"_s},
        {OwnerFigures::Span::Month, u"spanMonth"_s, u"شهر"_s},
    }};
    for (const auto& [span, name, text] : spans) {
        auto* b = new QPushButton(text, controls);
        b->setObjectName(name);
        b->setCheckable(true);
        // Buttons with the same parent and this flag release one another, so one span is checked
        // at a time; the first is the one m_span starts with.
        b->setAutoExclusive(true);
        b->setChecked(span == m_span);
        // The init capture copies the span, since the loop's binding is gone by the time of the
        // click. clicked also fires on the button already checked, which then simply loads again.
        connect(b, &QPushButton::clicked, this, [this, s = span] { setSpan(s); });
        m_spans.append(b);
        row->addWidget(b);
    }
    m_date = new QDateEdit(m_ctx.clock.now().date(), controls);
    m_date->setObjectName(u"ownerDate"_s);
    m_date->setDisplayFormat(u"yyyy/MM/dd"_s);
    m_date->setCalendarPopup(true);
    row->addWidget(m_date);
    m_show = new QPushButton(u"عرض"_s, controls);
    m_show->setObjectName(u"ownerShow"_s);
    m_show->setProperty("variant", u"success"_s);
    m_show->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_show);
    controls->body()->addLayout(row);
    auto* silentRow = new QHBoxLayout;
    silentRow->addWidget(new QLabel(u"تنبيه عند توقف فرع عن الإرسال أكثر من"_s, controls));
    m_silentHours = new QSpinBox(controls);
    m_silentHours->setObjectName(u"ownerSilentHours"_s);
    // One hour to 720 hours, that is 30 days.
    m_silentHours->setRange(1, 24 * 30);
    m_silentHours->setSuffix(u" ساعة"_s);
    m_silentHours->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Set before valueChanged is connected, so showing the stored limit does not write it back to
    // the office.
    m_silentHours->setValue(m_office.silentHours());
    m_silentHours->setMinimumWidth(110);
    silentRow->addWidget(m_silentHours);
    silentRow->addStretch(1);
    controls->body()->addLayout(silentRow);
    m_silent = new QLabel(controls);
    m_silent->setObjectName(u"ownerSilentBranches"_s);
    m_silent->setWordWrap(true);
    m_silent->setStyleSheet(QString(u"color: %1; font-weight: 700;"_s).arg(Theme::danger().name()));
    m_silent->hide();
    controls->body()->addWidget(m_silent);
    m_spanLabel = new QLabel(controls);
    m_spanLabel->setObjectName(u"ownerSpanLabel"_s);
    controls->body()->addWidget(m_spanLabel);
    m_error = new QLabel(controls);
    m_error->setObjectName(u"ownerError"_s);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QString(u"color: %1; font-weight: 700;"_s).arg(Theme::danger().name()));
    m_error->hide();
    controls->body()->addWidget(m_error);
    layout->addWidget(controls);

    // Only the results scroll; the login, the span and the warnings stay in view above them.
    auto* scroll = makeScrollArea(this, u"ownerBody"_s);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    m_total = new QLabel(body);
    m_total->setObjectName(u"ownerTotal"_s);
    m_total->setStyleSheet(u"font-size: 18px; font-weight: 700;"_s);
    column->addWidget(m_total);
    m_chart = new BranchTakingsChart(body);
    column->addWidget(section(u"المبيعات اليومية لكل فرع"_s, m_chart, body));
    m_branches = table(u"ownerBranchTable"_s, {u"الفرع"_s, u"المبيعات"_s}, body);
    column->addWidget(section(u"المبيعات حسب الفرع"_s, m_branches, body));
    m_kinds = table(u"ownerKindTable"_s, {u"الفرع"_s, u"نوع الجهاز"_s, u"المبيعات"_s}, body);
    column->addWidget(section(u"حسب نوع الجهاز"_s, m_kinds, body));
    m_categories =
        table(u"ownerCategoryTable"_s, {u"الفرع"_s, u"القسم"_s, u"الكمية"_s, u"المبلغ"_s}, body);
    column->addWidget(section(u"حسب القسم"_s, m_categories, body));
    m_closes = table(u"ownerClosesTable"_s,
                     {u"اليوم"_s, u"الفرع"_s, u"وقت الإغلاق"_s, u"المبيعات"_s, u"المصروفات"_s,
                      u"النقد المتوقع"_s, u"النقد المعدود"_s, u"الفرق"_s},
                     body);
    column->addWidget(section(u"إغلاقات الفروع"_s, m_closes, body));
    column->addStretch(1);

    connect(header, &PageHeader::backClicked, this, &OwnerViewScreen::closeScreen);
    connect(m_show, &QPushButton::clicked, this, &OwnerViewScreen::_load);
    // A new limit is stored and applied at once to the figures at hand, without asking the server.
    connect(m_silentHours, &QSpinBox::valueChanged, this, [this](int hours) {
        m_office.setSilentHours(hours);
        showSilences();
    });
    // Asked again while shown: the month goes on while the owner looks.
    m_refresh = new QTimer(this);
    m_refresh->setInterval(60 * 1000);
    // A failed load clears m_figures, so the timer does not repeat a refused login every minute;
    // the owner has to ask again.
    connect(m_refresh, &QTimer::timeout, this, [this] {
        if (m_figures)
            _load();
    });
    connect(m_password, &QLineEdit::returnPressed, this, &OwnerViewScreen::_load);
    connect(m_date, &QDateEdit::dateChanged, this, [this] {
        if (m_figures)
            _load();
    });
}

void OwnerViewScreen::setRefreshInterval(int ms) {
    m_refresh->setInterval(ms);
}

// The timer runs only while the page is shown, and each showing starts a full interval anew. A
// load already under way is not stopped by hiding the page.
void OwnerViewScreen::showEvent(QShowEvent* event) {
    GradientPage::showEvent(event);
    m_refresh->start();
}

void OwnerViewScreen::hideEvent(QHideEvent* event) {
    GradientPage::hideEvent(event);
    m_refresh->stop();
}

// Rebuilds the warning text and the marks in the branch table from m_figures and the limit in the
// spin box. Without figures both lists stay empty and the warning is hidden, which is how _show()
// clears it after an error.
void OwnerViewScreen::showSilences() {
    QStringList quiet;
    QSet<QString> silent;
    // Hours to seconds: a limit of 24 gives 86400. A branch silent for exactly that long is not
    // named yet; one silent for 91800 seconds is, with 25 hours, as the division drops the half.
    const qint64 limit = qint64(m_silentHours->value()) * 3600;
    if (m_figures)
        for (const OwnerFigures::Silence& s : m_figures->silences)
            if (s.seconds > limit) {
                quiet.append(u"%1 (منذ %2 ساعة)"_s.arg(s.branch).arg(s.seconds / 3600));
                silent.insert(s.branch);
            }
    // A branch whose chain breaks on the server: each entry is counted once,
    // but the owner is told where its journal started again or lost entries.
    QStringList brokenText;
    QSet<QString> broken;
    if (m_figures)
        for (const OwnerFigures::ChainBreak& b : m_figures->chainBreaks) {
            brokenText.append(u"%1 (من القيد %2)"_s.arg(b.branch).arg(b.firstNumber));
            broken.insert(b.branch);
        }
    QStringList lines;
    if (!quiet.isEmpty())
        lines.append(u"⚠️ فروع لم ترسل شيئاً: "_s + quiet.join(u"، "_s));
    if (!brokenText.isEmpty())
        lines.append(
            u"⚠️ فروع انقطعت سلسلة قيودها على الخادم: "_s +
            brokenText.join(u"، "_s));
    m_silent->setVisible(!lines.isEmpty());
    m_silent->setText(lines.join(u"\n"_s));
    for (int r = 0; r < m_branches->rowCount(); ++r) {
        QTableWidgetItem* name = m_branches->item(r, 0);
        if (!name)
            continue;
        // The plain name is kept under UserRole because the visible text may carry marks from an
        // earlier run. Starting from it each time keeps the marks from piling up.
        const QString branch = name->data(Qt::UserRole).toString();
        const bool quietOne = silent.contains(branch);
        const bool brokenOne = broken.contains(branch);
        QString text = branch;
        if (quietOne)
            text += u" — متوقف عن الإرسال"_s;
        if (brokenOne)
            text += u" — سلسلة القيود منقطعة"_s;
        name->setText(text);
        // An empty brush takes the red away again when a branch is no longer quiet or broken.
        name->setForeground(quietOne || brokenOne ? QBrush(Theme::danger()) : QBrush());
    }
}

// Before the first answer the choice is only remembered, and the next _load() uses it.
void OwnerViewScreen::setSpan(OwnerFigures::Span span) {
    m_span = span;
    if (m_figures)
        _load();
}

// Starts one load and returns at once; the outcome arrives through _show(). The user name is
// trimmed, the password is not, as spaces may belong to it. With either missing, the login error
// is shown without going to the server.
void OwnerViewScreen::_load() {
    if (m_user->text().trimmed().isEmpty() || m_password->text().isEmpty()) {
        _show(std::nullopt, PgError{PgError::Kind::Authentication, {}, {}});
        return;
    }
    // A copy of the office's settings: the owner's name replaces the user here only and is not
    // written back.
    PgServer server = m_office.settings().server;
    server.user = m_user->text().trimmed();
    const QString password = m_password->text();
    const auto [from, to] = OwnerFigures::spanOf(m_span, m_date->date());
    m_spanLabel->setText(u"من %1 إلى %2 — جارٍ التحميل"_s.arg(from.toString(u"yyyy/MM/dd"_s),
                                                             to.toString(u"yyyy/MM/dd"_s)));
    // Each load takes the next number. If load 4 is still running when the owner picks another
    // span, load 5 starts, and the answer of 4 is dropped because m_request is 5 by then.
    const int request = ++m_request;
    QPointer<OwnerViewScreen> self(this);
    // The network never holds the window: the query runs on a thread of its
    // own and hands its answer back; a page closed meanwhile gets nothing.
    QThread* thread = QThread::create([self, request, server, password, from, to] {
        PgError error;
        std::optional<OwnerFigures> figures;
        QString why;
        // The session lives until the end of this if and else, so it is destroyed on the worker
        // thread before the answer is posted. Any failed step leaves figures empty, which _show()
        // takes as the sign of an error.
        if (std::unique_ptr<PgSession> session = PgSession::create(&why)) {
            if (session->open(server, password, &error))
                figures = OwnerFigures::load(*session, from, to, &error);
        } else {
            error = PgError{PgError::Kind::Other, why, {}};
        }
        // qApp is the receiver because the page may be gone by now. The lambda runs on the
        // application's thread, where the page is also destroyed, so self cannot vanish between
        // the test and the call.
        QMetaObject::invokeMethod(
            qApp,
            [self, request, figures, error] {
                if (self && self->m_request == request)
                    self->_show(figures, error);
            },
            Qt::QueuedConnection);
    });
    // The thread is not a child of the page: closing the page neither waits for the query nor
    // destroys a running thread. It deletes itself once finished.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

// Puts the end of a load on the page. Empty figures mean failure, and error then says why; with
// figures the error is ignored. Both ways emit loaded().
void OwnerViewScreen::_show(const std::optional<OwnerFigures>& figures, const PgError& error) {
    m_error->setVisible(!figures);
    if (!figures) {
        // Nothing of an earlier answer stays up beside the error.
        m_figures.reset();
        for (QTableWidget* t : {m_branches, m_kinds, m_categories, m_closes})
            t->setRowCount(0);
        m_total->clear();
        m_chart->setData({}, {}, {});
        showSilences();
        // A failure that arrives without a kind is shown as Other, so that the red label does not
        // present it as no error.
        m_error->setText(pgErrorText(
            error.kind == PgError::Kind::None ? PgError{PgError::Kind::Other, {}, {}} : error));
        if (!error.message.isEmpty())
            qCWarning(lcBranches).noquote() << u"⚠️ owner's view: %1"_s.arg(error.message);
        Q_EMIT loaded();
        return;
    }
    // Stored before the tables are filled, as showSilences() at the end reads the member and not
    // the argument.
    m_figures = figures;
    const OwnerFigures& f = *figures;
    m_spanLabel->setText(
        u"من %1 إلى %2"_s.arg(f.from.toString(u"yyyy/MM/dd"_s), f.to.toString(u"yyyy/MM/dd"_s)));
    m_total->setText(u"مجموع مبيعات الفروع: "_s + money(f.takings()));

    // Dropping to 0 rows deletes the old items, so each load builds the table afresh. The three
    // tables below do the same.
    m_branches->setRowCount(0);
    for (const OwnerFigures::BranchTotal& b : f.branches) {
        const int r = m_branches->rowCount();
        m_branches->insertRow(r);
        QTableWidgetItem* name = item(b.branch);
        name->setData(Qt::UserRole, b.branch);
        m_branches->setItem(r, 0, name);
        m_branches->setItem(r, 1, item(money(b.takings)));
    }
    m_kinds->setRowCount(0);
    for (const OwnerFigures::Share& s : f.byKind) {
        const int r = m_kinds->rowCount();
        m_kinds->insertRow(r);
        m_kinds->setItem(r, 0, item(s.branch));
        m_kinds->setItem(r, 1, item(kindText(s.key)));
        m_kinds->setItem(r, 2, item(money(s.amount)));
    }
    m_categories->setRowCount(0);
    for (const OwnerFigures::Share& s : f.byCategory) {
        const int r = m_categories->rowCount();
        m_categories->insertRow(r);
        m_categories->setItem(r, 0, item(s.branch));
        m_categories->setItem(r, 1, item(s.key.isEmpty() ? u"بدون قسم"_s : s.key));
        m_categories->setItem(r, 2, item(QString::number(s.quantity)));
        m_categories->setItem(r, 3, item(money(s.amount)));
    }
    m_closes->setRowCount(0);
    for (const OwnerFigures::Close& c : f.closes) {
        const int r = m_closes->rowCount();
        m_closes->insertRow(r);
        m_closes->setItem(r, 0, item(c.day.toString(u"yyyy/MM/dd"_s)));
        m_closes->setItem(r, 1, item(c.branch));
        m_closes->setItem(r, 2, item(c.time.toString(u"yyyy/MM/dd - HH:mm"_s)));
        m_closes->setItem(r, 3, item(money(c.takings)));
        m_closes->setItem(r, 4, item(money(c.expenses)));
        m_closes->setItem(r, 5, item(money(c.expected)));
        m_closes->setItem(r, 6, item(money(c.counted)));
        // The sign picks the colour: below zero danger, above zero success, and exactly zero gives
        // an invalid colour, which item() leaves out.
        const double diff = c.difference();
        m_closes->setItem(r, 7,
                          item(money(diff), diff < 0   ? Theme::danger()
                                            : diff > 0 ? Theme::success()
                                                       : QColor()));
    }

    QStringList names;
    for (const OwnerFigures::BranchTotal& b : f.branches)
        names.append(b.branch);
    // Both ends count: from the 1st to the 7th daysTo() gives 6, so there are 7 days.
    const int days = static_cast<int>(f.from.daysTo(f.to)) + 1;
    // One row per branch in the order of names, one column per day, filled with zeros so that a
    // day without takings still has its place in the chart.
    QList<QList<double>> values(names.size(), QList<double>(days, 0.0));
    for (const OwnerFigures::DayPoint& p : f.perDay) {
        const qsizetype b = names.indexOf(p.branch);
        const qint64 d = f.from.daysTo(p.day);
        // indexOf() gives -1 for a branch missing from the totals; such a point, or one outside
        // the span, is skipped because it would index past the lists. Several points of one branch
        // and day add up: in a span from the 1st, points of 100 and 50 on the 3rd make
        // values[b][2] 150.
        if (b >= 0 && d >= 0 && d < days)
            values[b][static_cast<int>(d)] += p.takings;
    }
    m_chart->setData(names, f.from, values);
    // The branch rows were just rebuilt with bare names, so the marks have to be put on again.
    showSilences();
    Q_EMIT loaded();
}

// Called from a signal of the header, a child of this page, hence deleteLater() when there is no
// stack to pop from.
void OwnerViewScreen::closeScreen() {
    if (PageStack* stack = PageStack::of(this))
        stack->pop(this);
    else
        deleteLater();
}
