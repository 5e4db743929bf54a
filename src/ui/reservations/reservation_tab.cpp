#include "ui/reservations/reservation_tab.h"

#include "core/reservations/reservation_filter.h"
#include "core/reservations/reservation_reminder.h"
#include "core/storage/box/box_store.h"
#include "ui/app/device_grid.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/message_bar.h"
#include "ui/common/theme.h"
#include "ui/common/widget_helpers.h"
#include "ui/reservations/reservation_card.h"
#include "ui/reservations/reservation_dialog.h"
#include "ui/reservations/reservation_header.h"
#include "ui/reservations/reservation_notice.h"
#include "ui/reservations/reservation_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSpacing = 16;
constexpr int kMargin = 20;
constexpr qreal kWidthPerHeight = 0.85;

QString gradientCss() {
    return QString(u"qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2)"_s)
        .arg(reservationstyle::gradientFrom().name(), reservationstyle::gradientTo().name());
}

} // namespace

ReservationTab::ReservationTab(const AppContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx),
      m_store(std::make_unique<ReservationStore>(ctx.boxes ? *ctx.boxes : BoxStore::instance())) {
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
    m_scroll = makeScrollArea(m_body, u"reservationsScroll"_s);
    m_canvas = new QWidget(m_scroll);
    m_canvas->setObjectName(u"reservationsCanvas"_s);
    m_canvas->setAttribute(Qt::WA_TranslucentBackground);
    m_canvas->installEventFilter(this);
    m_scroll->setWidget(m_canvas);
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
    return reservationfilter::apply(m_reservations, m_filter, LocalDateTime::now());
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
    const auto notices = reservationreminder::check(m_reservations, LocalDateTime::now());
    for (const auto& n : notices)
        _showNotification(n.title, n.message);
}

void ReservationTab::_showNotification(const QString& title, const QString& message) {
    ReservationNotice::show(this, title, message);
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
    const LocalDateTime now = LocalDateTime::now();
    m_header->setCounters(reservationfilter::count(m_reservations, now));

    // Where each shown booking sits in the full list, so a card acts on that very one.
    QList<qsizetype> fullIndexes;
    for (qsizetype i = 0; i < m_reservations.size(); ++i)
        if (reservationfilter::keeps(m_filter, m_reservations.at(i), now))
            fullIndexes.append(i);

    // Old cards leave the tab now but are deleted later: the one whose button
    // or tap led here may still be on the call stack.
    for (ReservationCard* old : std::as_const(m_cards)) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    m_cards.clear();
    for (qsizetype n = 0; n < fullIndexes.size(); ++n) {
        const qsizetype full = fullIndexes.at(n);
        const Reservation& r = m_reservations.at(full);
        auto* card = new ReservationCard(r, static_cast<int>(n) + 1, m_canvas);
        connect(card, &ReservationCard::editRequested, this,
                [this, r, full] { _editReservation(r, full); });
        connect(card, &ReservationCard::deleteRequested, this,
                [this, r, full] { _deleteReservation(r, full); });
        // The fade has run: redraw while the booking is still in progress.
        connect(card, &ReservationCard::fadeFinished, this, [this, card] {
            if (card->showsBusy() && isVisible())
                card->restartFade();
        });
        card->show();
        m_cards.append(card);
    }
    m_body->setCurrentIndex(m_cards.isEmpty() ? 0 : 1);
    layoutCards();
}

void ReservationTab::layoutCards() {
    m_columns = DeviceGrid::columnsForWidth(window()->width());
    const int usable = m_scroll->viewport()->width() - 2 * kMargin;
    const int cellW = qMax(60, (usable - kSpacing * (m_columns - 1)) / m_columns);
    const int cellH = qRound(cellW / kWidthPerHeight);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        const int row = static_cast<int>(i) / m_columns;
        const int col = static_cast<int>(i) % m_columns;
        int x = kMargin + col * (cellW + kSpacing);
        if (rtl)
            x = kMargin + usable - (x - kMargin) - cellW;
        m_cards[i]->setGeometry(x, kMargin + row * (cellH + kSpacing), cellW, cellH);
    }
    const int rows = (static_cast<int>(m_cards.size()) + m_columns - 1) / m_columns;
    m_canvas->setMinimumHeight(2 * kMargin + rows * cellH + qMax(0, rows - 1) * kSpacing);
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
    return QWidget::eventFilter(watched, event);
}

qsizetype ReservationTab::indexOf(const Reservation& reservation, qsizetype hint) const {
    if (hint >= 0 && hint < m_reservations.size() && m_reservations.at(hint) == reservation)
        return hint;
    return m_reservations.indexOf(reservation);
}

void ReservationTab::_addReservation() {
    auto* dialog = new ReservationDialog(std::nullopt, this);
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
    auto* dialog = new ReservationDialog(reservation, this);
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
