#include "ui/reservations/reservation_tab.h"

#include "core/common/clock.h"
#include "core/common/log.h"
#include "core/reservations/reservation_filter.h"
#include "core/reservations/reservation_reminder.h"
#include "core/sound/sound_service.h"
#include "core/state/app_state.h"
#include "core/storage/box/box_store.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/theme.h"
#include "ui/common/widget_helpers.h"
#include "ui/grid/grid_layout.h"
#include "ui/reservations/arrival_dialog.h"
#include "ui/reservations/reminder_board.h"
#include "ui/reservations/reservation_card.h"
#include "ui/reservations/reservation_dialog.h"
#include "ui/reservations/reservation_header.h"
#include "ui/reservations/reservation_notice.h"
#include "ui/reservations/reservation_style.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMargin = 20;
constexpr qreal kWidthPerHeight = 0.85;

QString gradientCss() {
    return QString(u"qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2)"_s)
        .arg(reservationstyle::gradientFrom().name(), reservationstyle::gradientTo().name());
}

} // namespace

ReservationTab::ReservationTab(const AppContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx),
      m_store(std::make_unique<ReservationStore>(ctx.boxes, &ctx.health)) {
    setObjectName(u"reservationTab"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 12, 24, 0);
    layout->setSpacing(12);

    m_header = new ReservationHeader(this);
    // Centred, as wide as the page allows up to its 800.
    auto* headerRow = new QHBoxLayout;
    headerRow->addStretch(1);
    headerRow->addWidget(m_header, 100);
    headerRow->addStretch(1);
    layout->addLayout(headerRow);

    auto* chipScroll = new QScrollArea(this);
    chipScroll->setObjectName(u"filterChips"_s);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setWidgetResizable(true);
    chipScroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    auto* chipRow = new QWidget(chipScroll);
    chipRow->setAttribute(Qt::WA_TranslucentBackground);
    auto* chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(0, 2, 0, 2);
    chips->setSpacing(8);
    for (const reservationfilter::Filter& f : reservationfilter::filters()) {
        auto* chip = new QPushButton(f.label, chipRow);
        chip->setObjectName(QString(u"filterChip:"_s + f.key));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setMinimumHeight(34);
        const QString key = f.key;
        connect(chip, &QPushButton::clicked, this, [this, key] { selectFilter(key); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch(1);
    chipScroll->setWidget(chipRow);
    chipScroll->setFixedHeight(chipRow->sizeHint().height() + 6);
    layout->addWidget(chipScroll);

    auto* line = new QFrame(this);
    line->setObjectName(u"reservationLine"_s);
    line->setFixedHeight(2);
    line->setStyleSheet(QString(u"QFrame#reservationLine { background: "_s + gradientCss() +
                                u"; border: none; }"_s));
    layout->addWidget(line);

    auto* add = new QPushButton(IconFont::icon(icons::Add, Qt::white), u"حجز جديد"_s, this);
    add->setObjectName(u"newReservation"_s);
    add->setProperty("variant", u"primary"_s);
    add->setCursor(Qt::PointingHandCursor);
    add->setMinimumHeight(40);
    connect(add, &QPushButton::clicked, this, &ReservationTab::_addReservation);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(add);
    addRow->addStretch(1);
    layout->addLayout(addRow);

    m_body = new QStackedWidget(this);
    const QString quote = u"\""_s;
    m_body->addWidget(makeEmptyState(
        m_body, u"reservationsEmpty"_s, icons::EventBusy, 72,
        {{u"emptyTitle"_s, u"لا توجد حجوزات"_s, u"font-size: 18px; font-weight: 700;"_s, false},
         {u"emptyHint"_s,
          QString(u"اضغط على "_s + quote + u"حجز جديد"_s + quote + u" لإضافة أول حجز"_s),
          {},
          true}},
        8));
    // A scroll of its own rather than a scroll area: years of bookings are
    // taller than a widget may be, so the canvas stays the height of the
    // view and the bar says which rows it shows.
    m_scroll = new QWidget(m_body);
    m_scroll->setObjectName(u"reservationsScroll"_s);
    auto* scrollRow = new QHBoxLayout(m_scroll);
    scrollRow->setContentsMargins(0, 0, 0, 0);
    scrollRow->setSpacing(0);
    m_canvas = new QWidget(m_scroll);
    m_canvas->setObjectName(u"reservationsCanvas"_s);
    m_canvas->setAttribute(Qt::WA_TranslucentBackground);
    m_canvas->installEventFilter(this);
    m_bar = new QScrollBar(Qt::Vertical, m_scroll);
    m_bar->setObjectName(u"reservationsScrollBar"_s);
    scrollRow->addWidget(m_canvas, 1);
    scrollRow->addWidget(m_bar);
    connect(m_bar, &QScrollBar::valueChanged, this, &ReservationTab::placeCards);
    m_body->addWidget(m_scroll);
    layout->addWidget(m_body, 1);

    paintChips();
    refresh();
    _loadReservations();
    _startNotificationTimer();
}

ReservationTab::~ReservationTab() = default;

void ReservationTab::_loadReservations() {
    ReservationStore::LoadResult loaded = m_store->load();
    if (loaded.status != ReservationStore::LoadStatus::Loaded)
        return;
    m_reservations = std::move(loaded.list);
    refresh();
}

bool ReservationTab::_saveReservations() {
    return m_store->save(m_reservations);
}

// The change stays on screen; the cashier must know it is not stored.
void ReservationTab::showSaveFailed() {
    MessageBar::show(this, u"تعذر حفظ الحجوزات: "_s + m_store->lastError(), MessageBar::Kind::Error,
                     8000);
}

QList<Reservation> ReservationTab::_filteredReservations() const {
    return reservationfilter::apply(m_reservations, m_filter, m_ctx.clock.now());
}

void ReservationTab::_startNotificationTimer() {
    if (m_reminder)
        return;
    // A child of the tab: it ends with the tab, so no tick can come after it.
    m_reminder = new QTimer(this);
    m_reminder->setObjectName(u"reservationReminderTimer"_s);
    m_reminder->setInterval(reservationreminder::kPeriodMs);
    connect(m_reminder, &QTimer::timeout, this, &ReservationTab::_checkUpcomingReservations);
    m_reminder->start();
}

void ReservationTab::_checkUpcomingReservations() {
    const auto notices = reservationreminder::check(m_reservations, m_ctx.clock.now());
    for (const auto& n : notices)
        _showReminder(n.title, n.message);
}

void ReservationTab::_showNotification(const QString& title, const QString& message) {
    ReservationNotice::show(this, title, message);
}

void ReservationTab::_showReminder(const QString& title, const QString& message) {
    if (ReminderBoard::add(this, title, message))
        m_ctx.sound.playReminder();
}

void ReservationTab::selectFilter(const QString& key) {
    m_filter = key;
    paintChips();
    refresh();
}

void ReservationTab::paintChips() {
    for (QPushButton* chip : std::as_const(m_chips)) {
        const bool selected = chip->objectName() == QString(u"filterChip:"_s + m_filter);
        chip->setProperty("selected", selected);
        const QString look =
            selected ? QString(u"background: "_s + gradientCss() +
                               u"; color: white; font-weight: 700; border: none;"_s)
                     : (Theme::current().dark
                            ? u"background: rgba(255,255,255,0.10); color: #e5e7eb;"
                              u" font-weight: 400; border: 1px solid rgba(255,255,255,0.14);"_s
                            : u"background: #e5e7eb; color: #374151; font-weight: 400;"
                              u" border: 1px solid #d1d5db;"_s);
        chip->setStyleSheet(
            QString(u"QPushButton { border-radius: 17px; padding: 6px 18px; "_s + look + u" }"_s));
    }
}

void ReservationTab::refresh() {
    const LocalDateTime now = m_ctx.clock.now();
    m_header->setCounters(reservationfilter::count(m_reservations, now));

    // Where each shown booking sits in the full list, so a card acts on that very one.
    m_shown.clear();
    for (qsizetype i = 0; i < m_reservations.size(); ++i)
        if (reservationfilter::keeps(m_filter, m_reservations.at(i), now))
            m_shown.append(i);
    m_body->setCurrentIndex(m_shown.isEmpty() ? 0 : 1);
    layoutCards();
}

QList<ReservationCard*> ReservationTab::cards() const {
    return m_cards.mid(0, m_usedCards);
}

ReservationCard* ReservationTab::makeCard() {
    auto* card = new ReservationCard(m_canvas);
    // The card answers for whichever booking it shows when it is tapped.
    connect(card, &ReservationCard::editRequested, this,
            [this, card] { _editReservation(card->reservation(), card->fullIndex()); });
    connect(card, &ReservationCard::deleteRequested, this,
            [this, card] { _deleteReservation(card->reservation(), card->fullIndex()); });
    connect(card, &ReservationCard::arriveRequested, this,
            [this, card] { _arriveReservation(card->reservation(), card->fullIndex()); });
    // The fade has run: redraw while the booking is still in progress.
    connect(card, &ReservationCard::fadeFinished, this, [this, card] {
        if (card->showsBusy() && isVisible())
            card->restartFade();
    });
    return card;
}

void ReservationTab::layoutCards() {
    m_columns = gridlayout::columnsForWidth(window()->width());
    const int usable = m_canvas->width() - 2 * kMargin;
    m_cellW = qMax(60, (usable - gridlayout::kSpacing * (m_columns - 1)) / m_columns);
    m_cellH = qRound(m_cellW / kWidthPerHeight);
    const qint64 rows = (m_shown.size() + m_columns - 1) / m_columns;
    const qint64 total =
        2 * kMargin + rows * m_cellH + qMax<qint64>(0, rows - 1) * gridlayout::kSpacing;
    const int view = m_canvas->height();
    const QSignalBlocker quiet(m_bar);
    m_bar->setRange(0, static_cast<int>(qBound(qint64(0), total - view, qint64(INT_MAX))));
    m_bar->setPageStep(qMax(1, view));
    m_bar->setSingleStep(qMax(1, (m_cellH + gridlayout::kSpacing) / 3));
    m_bar->setVisible(total > view);
    placeCards();
}

void ReservationTab::placeCards() {
    // The rows in sight, and one more below for a smooth scroll.
    const int rowH = m_cellH + gridlayout::kSpacing;
    const int top = m_bar->value();
    const int height = qMax(m_canvas->height(), m_cellH);
    const qsizetype firstRow = qMax(0, (top - kMargin) / rowH);
    const qsizetype lastRow = qMax<qsizetype>(0, (top + height - kMargin) / rowH) + 1;
    const qsizetype first = qMin(m_shown.size(), firstRow * m_columns);
    const qsizetype end = qMin(m_shown.size(), (lastRow + 1) * m_columns);

    const int usable = m_canvas->width() - 2 * kMargin;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_firstSlot = first;
    m_usedCards = end - first;
    while (m_cards.size() < m_usedCards)
        m_cards.append(makeCard());
    const bool shown = isVisible();
    for (qsizetype k = 0; k < m_usedCards; ++k) {
        const qsizetype n = first + k;
        const qsizetype full = m_shown.at(n);
        ReservationCard* card = m_cards.at(k);
        card->setReservation(m_reservations.at(full), static_cast<int>(n) + 1, full);
        const int row = static_cast<int>(n) / m_columns;
        const int col = static_cast<int>(n) % m_columns;
        int x = kMargin + col * (m_cellW + gridlayout::kSpacing);
        if (rtl)
            x = kMargin + usable - (x - kMargin) - m_cellW;
        card->setGeometry(x, kMargin + row * rowH - top, m_cellW, m_cellH);
        card->show();
        if (!shown)
            card->stopFade();
    }
    for (qsizetype k = m_usedCards; k < m_cards.size(); ++k)
        m_cards.at(k)->hide();
}

void ReservationTab::scrollToShown(qsizetype n) {
    if (n < 1 || n > m_shown.size())
        return;
    const int row = static_cast<int>(n - 1) / m_columns;
    const int rowH = m_cellH + gridlayout::kSpacing;
    // The row in the middle of the view, as far as the ends allow.
    m_bar->setValue(kMargin + row * rowH - (m_canvas->height() - m_cellH) / 2);
    placeCards();
}

void ReservationTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutCards();
}

void ReservationTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Time has moved while another page was shown: filters and counters follow the clock.
    refresh();
}

bool ReservationTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_canvas && event->type() == QEvent::Resize)
        layoutCards();
    // The wheel over the cards scrolls the grid.
    if (watched == m_canvas && event->type() == QEvent::Wheel && m_bar->isVisible()) {
        QCoreApplication::sendEvent(m_bar, event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

qsizetype ReservationTab::indexOf(const Reservation& reservation, qsizetype hint) const {
    if (hint >= 0 && hint < m_reservations.size() && m_reservations.at(hint) == reservation)
        return hint;
    return m_reservations.indexOf(reservation);
}

void ReservationTab::_addReservation() {
    auto* dialog = new ReservationDialog(m_ctx.clock, std::nullopt, this);
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        const std::optional<Reservation> made = dialog->result();
        dialog->deleteLater();
        if (!made)
            return;
        m_reservations.append(*made);
        sortByTime(m_reservations);
        refresh();
        if (!_saveReservations())
            return showSaveFailed();
        _showNotification(u"حجز جديد"_s, QString(u"تم إضافة حجز "_s + made->name + u" بنجاح"_s));
    });
    dialog->open();
}

void ReservationTab::_editReservation(const Reservation& reservation, qsizetype fullIndex) {
    auto* dialog = new ReservationDialog(m_ctx.clock, reservation, this);
    connect(dialog, &QDialog::finished, this, [this, dialog, reservation, fullIndex] {
        const std::optional<Reservation> edited = dialog->result();
        dialog->deleteLater();
        if (!edited)
            return;
        const qsizetype at = indexOf(reservation, fullIndex);
        if (at < 0)
            return;
        m_reservations[at] = *edited;
        sortByTime(m_reservations);
        refresh();
        if (!_saveReservations())
            return showSaveFailed();
        _showNotification(u"تم التحديث"_s, QString(u"تم تحديث حجز "_s + edited->name));
    });
    dialog->open();
}

void ReservationTab::_deleteReservation(const Reservation& reservation, qsizetype fullIndex) {
    ConfirmDialog::Options options;
    options.title = u"تأكيد الحذف"_s;
    options.message = QString(u"هل أنت متأكد من حذف حجز \""_s + reservation.name + u"\"؟"_s);
    options.icon = icons::Warning;
    options.iconColor = Theme::warning();
    options.cancelText = u"إلغاء"_s;
    options.confirmText = u"حذف"_s;
    options.destructive = true;
    if (!ConfirmDialog::ask(this, options))
        return;
    const qsizetype at = indexOf(reservation, fullIndex);
    if (at < 0)
        return;
    m_reservations.removeAt(at);
    refresh();
    if (!_saveReservations())
        return showSaveFailed();
    _showNotification(u"تم الحذف"_s, QString(u"تم حذف حجز "_s + reservation.name));
}

void ReservationTab::_arriveReservation(const Reservation& reservation, qsizetype fullIndex) {
    ArrivalDialog dialog(m_ctx.state, reservation, this);
    if (dialog.exec() != QDialog::Accepted || dialog.chosen().isEmpty())
        return;
    const qsizetype at = indexOf(reservation, fullIndex);
    if (at < 0)
        return;
    const QString device = dialog.chosen();
    AppState& state = m_ctx.state;
    // The party's size is the session's customer count.
    if (reservation.count > 0)
        state.setCustomerCount(device, reservation.count);
    state.startTimer(device);
    Reservation& r = m_reservations[at];
    r.status = ReservationStatus::completed;
    r.assignedDevice = device;
    r.actualStartTime = m_ctx.clock.now();
    qCInfo(lcReservations).noquote() << QString(u"▶️ وصل صاحب الحجز "_s + r.name +
                                                u" وبدأ الوقت على "_s + device);
    refresh();
    _saveReservations();
    _showNotification(u"بدأ الوقت"_s, QString(u"بدأ وقت "_s + r.name + u" على "_s + device));
}
