/*
 * Keeps one card per device of a kind in step with the shared state. A change arrives in
 * stateChanged(): a tick updates a single card, anything else goes through rebuild(), and a hidden
 * grid is only marked stale for showEvent() to catch up. rebuild() settles the cards and their
 * flags, showSession() fills in clock and amounts, and layoutCards() places the cards from the
 * window's and canvas's widths. A click on a card ends in openDevice().
 */
#include "ui/grid/device_grid.h"

#include "core/state/amount_due.h"
#include "core/state/app_state.h"
#include "core/state/bill_totals.h"
#include "core/storage/preferences.h"
#include "ui/common/message_bar.h"
#include "ui/common/page_stack.h"
#include "ui/grid/device_card.h"
#include "ui/grid/device_grid_header.h"
#include "ui/grid/device_kind_style.h"
#include "ui/grid/grid_layout.h"
#include "ui/sessions/amount_due_panel.h"
#include "ui/sessions/device_details.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DeviceGrid::DeviceGrid(const AppContext& ctx, DeviceType type, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_type(type) {
    setObjectName(QString(u"deviceGrid:"_s + deviceTypePrefix(type)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 12, 24, 0);
    layout->setSpacing(14);
    m_header = new DeviceGridHeader(type, this);
    layout->addWidget(m_header);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"gridScroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_canvas = new QWidget(m_scroll);
    m_canvas->setObjectName(u"gridCanvas"_s);
    // The canvas can change width while the grid does not, as when the scroll bar appears, so its
    // resizes are watched as well.
    m_canvas->installEventFilter(this);
    m_scroll->setWidget(m_canvas);
    layout->addWidget(m_scroll, 1);

    connect(&m_ctx.state, &AppState::changed, this, &DeviceGrid::stateChanged);
    // Comes last because it uses the header and the canvas.
    rebuild();
}

bool DeviceGrid::isBusy(const QString& name) const {
    AppState& s = m_ctx.state;
    // A paused clock still owes its time: such a device is not free.
    return s.isRunning(name) || s.getElapsedTime(name).count() > 0 ||
           !s.getOrders(name).isEmpty() || !s.getNote(name).trimmed().isEmpty();
}

void DeviceGrid::showSession(DeviceCard* card) {
    // This reads the card's own flag, so setBusy() has to be called first. Alert and texts are
    // cleared so that nothing of the last session is left when the device turns busy again.
    if (!card->isBusy()) {
        card->setAlert(DeviceCard::Alert::None);
        card->setSession({}, {}, false);
        return;
    }
    AppState& s = m_ctx.state;
    const QString& name = card->deviceName();
    const AppState::Micros elapsed = s.getElapsedTime(name);
    const AmountDue due = AmountDue::of(s, name);
    // What the bill would ask now: the owner's rounding applies as it does there.
    const double pays =
        BillTotals::of(due.total, std::nullopt, BillRounding::from(m_ctx.prefs)).total;
    if (m_type == DeviceType::Arabia) {
        // A mode other than these two is shown as it is stored.
        const QString mode = s.getMode(name);
        card->setModeWord(mode == u"single"_s ? u"فردي"_s : mode == u"multi"_s ? u"زوجي"_s : mode);
    }
    if (const std::optional<PrepaidTime> paid = s.prepaid(name)) {
        // Time paid up front counts down beside what was paid; open play
        // after its end is owed on top of it.
        const qint64 left = s.prepaidTimeLeft(name);
        card->setPrepaid(left > 0);
        switch (s.prepaidAlert(name)) {
        case AppState::PrepaidAlert::None:
            card->setAlert(DeviceCard::Alert::None);
            break;
        case AppState::PrepaidAlert::Ending:
            card->setAlert(DeviceCard::Alert::Ending);
            break;
        case AppState::PrepaidAlert::Ended:
            card->setAlert(DeviceCard::Alert::Ended);
            break;
        }
        QString amount = u"مدفوع "_s + AmountDuePanel::amountText(paid->paidAmount);
        if (pays > 0.0)
            amount += u" + "_s + AmountDuePanel::amountText(pays);
        // While paid time is left the clock shows the remainder; once it is used up it shows the
        // whole elapsed time, and setPrepaid() above has already dropped the hourglass.
        card->setSession(
            DeviceDetails::_formatElapsedTime(left > 0 ? std::chrono::seconds(left) : elapsed),
            amount, s.isRunning(name));
        return;
    }
    // Clears what a prepaid session may have left on this card.
    card->setPrepaid(false);
    card->setAlert(DeviceCard::Alert::None);
    card->setSession(due.hasPlayTime ? DeviceDetails::_formatElapsedTime(elapsed) : QString(),
                     due.anything() ? AmountDuePanel::amountText(pays) : QString(),
                     s.isRunning(name));
}

void DeviceGrid::stateChanged() {
    // A tick changes that device's play time and nothing else: its card
    // alone shows it.
    if (const QString& ticking = m_ctx.state.tickingDevice(); !ticking.isEmpty()) {
        if (!isVisible()) {
            m_stale = true;
            return;
        }
        // A device of another kind has no card here, so the lookup gives null and its tick is
        // passed over.
        if (DeviceCard* card = m_byName.value(ticking))
            showSession(card);
        return;
    }
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    rebuild();
}

void DeviceGrid::rebuild() {
    m_stale = false;
    AppState& s = m_ctx.state;
    const DeviceKindStyle& style = DeviceKindStyle::of(m_type);
    const QStringList listed = s.getDevicesByType(style.listKind);
    const QStringList names = listed.isEmpty() ? style.fallbackNames : listed;

    // Only listed devices count, not fallback names, and a reservation is enough: two busy devices
    // and a third that is only reserved make 3.
    int active = 0;
    for (const QString& name : listed)
        if (isBusy(name) || !s.getReservations(name).isEmpty())
            ++active;
    m_activeCount = active;
    m_header->setActiveCount(active);

    // Cards are kept while the list is the same, so a tick only repaints.
    bool same = m_cards.size() == names.size();
    // The order has to match as well as the names, since a card's number is its place in the list.
    for (qsizetype i = 0; same && i < names.size(); ++i)
        same = m_cards[i]->deviceName() == names[i];
    if (!same) {
        // The cards are deleted at once, so both containers are emptied before a lookup can reach
        // a dead one. The new ones need show(), as Qt leaves a child added to a visible parent
        // hidden.
        qDeleteAll(m_cards);
        m_cards.clear();
        m_byName.clear();
        for (qsizetype i = 0; i < names.size(); ++i) {
            auto* card = new DeviceCard(m_type, names[i], m_ctx.pulse, m_canvas);
            card->setNumber(static_cast<int>(i) + 1);
            connect(card, &DeviceCard::clicked, this, &DeviceGrid::openDevice);
            card->show();
            m_cards.append(card);
            m_byName.insert(names[i], card);
        }
        layoutCards();
    }
    // Fallback cards may stand for deleted devices: nothing is read or
    // written through them.
    const OrderedSet<QString> deleted = s.deletedDevices();
    for (DeviceCard* card : std::as_const(m_cards)) {
        const bool gone = deleted.contains(card->deviceName());
        card->setDeleted(gone);
        card->setBusy(!gone && isBusy(card->deviceName()));
        showSession(card);
    }
}

void DeviceGrid::layoutCards() {
    m_columns = gridlayout::columnsForWidth(window()->width());
    const int usable = m_canvas->width();
    // The gaps come off before the division: four columns have three. A cell 260 px wide is then
    // 208 px high.
    const int cellW = qMax(60, (usable - gridlayout::kSpacing * (m_columns - 1)) / m_columns);
    const int cellH = qRound(cellW / 1.25);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        const int row = static_cast<int>(i) / m_columns;
        const int col = static_cast<int>(i) % m_columns;
        int x = col * (cellW + gridlayout::kSpacing);
        // Mirrors the column: with 1000 px usable and cells of 240, column 0 moves from x 0 to
        // 760.
        if (rtl)
            x = usable - x - cellW;
        m_cards[i]->setGeometry(x, row * (cellH + gridlayout::kSpacing), cellW, cellH);
    }
    // Rounds up: 9 cards in 4 columns give (9 + 3) / 4 = 3 rows, and no cards give 0.
    const int rows = (static_cast<int>(m_cards.size()) + m_columns - 1) / m_columns;
    // A new height can resize the canvas and lead back here through eventFilter(); with the width
    // unchanged the second pass sets the same height, and it ends there.
    m_canvas->setMinimumHeight(rows * cellH + qMax(0, rows - 1) * gridlayout::kSpacing +
                               gridlayout::kSpacing);
}

void DeviceGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutCards();
}

void DeviceGrid::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_stale)
        rebuild();
    // Needed even after rebuild(), which lays out only when the list changed: the window may have
    // been resized while the grid was hidden, and the columns follow its width.
    layoutCards();
}

bool DeviceGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_canvas && event->type() == QEvent::Resize)
        layoutCards();
    return QWidget::eventFilter(watched, event);
}

void DeviceGrid::openDevice(const QString& name) {
    // Orders or a session on a deleted name would land in a record that no
    // list shows and no save keeps.
    if (m_ctx.state.deletedDevices().contains(name)) {
        MessageBar::show(this,
                         QString(u"⚠️ الجهاز "_s + name +
                                 u" محذوف، أضفه من \"إدارة الأجهزة\" لاستخدامه"_s),
                         MessageBar::Kind::Warning);
        return;
    }
    // With no page stack around the grid a click opens nothing.
    if (PageStack* stack = PageStack::of(this))
        stack->push(new DeviceDetails(m_ctx, name), true);
}
