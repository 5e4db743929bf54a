#pragma once

#include "core/reservations/reservation.h"
#include "core/reservations/reservation_store.h"
#include "ui/common/app_context.h"

#include <QList>
#include <QWidget>

#include <memory>

class QPushButton;
class QScrollBar;
class QStackedWidget;
class QTimer;
class ReservationCard;
class ReservationDialog;
class ReservationHeader;

// The home screen's reservations page (tab 3). It owns the list (sorted by
// start time) and its box, loads it once when made, rewrites it whole after
// every add, edit and delete, and runs the 60-second reminder over it.
//
// The grid holds cards for the rows in sight only (and one row beyond):
// years of bookings make a tall canvas, not thousands of widgets. Cards are
// kept and given another booking as the list, the filter or the scroll
// moves, so a change redraws the cards it touched and makes none.
//
// Controls for tests: "filterChip:<key>", "newReservation", the counters of
// ReservationHeader, "reservationsEmpty", "reservationsScroll", cards
// "reservationCard:<n>" with "reservationDelete:<n>"; the reminder timer
// "reservationReminderTimer". Open dialogs are ReservationDialog children.
class ReservationTab final : public QWidget {
    Q_OBJECT
public:
    explicit ReservationTab(const AppContext& ctx, QWidget* parent = nullptr);
    ~ReservationTab() override;

    const QList<Reservation>& reservations() const { return m_reservations; }
    QString selectedFilter() const { return m_filter; }
    void selectFilter(const QString& key);
    // The cards in sight, in shown order (each knows its shown number).
    QList<ReservationCard*> cards() const;
    // How many bookings the filter shows (cards or not).
    qsizetype shownCount() const { return m_shown.size(); }
    // Scrolls the grid so the booking shown as number n (1-based) is in sight.
    void scrollToShown(qsizetype n);
    int columnCount() const { return m_columns; }
    ReservationStore& store() { return *m_store; }

    void _loadReservations();
    bool _saveReservations();
    void showSaveFailed();
    QList<Reservation> _filteredReservations() const;
    void _startNotificationTimer();
    void _checkUpcomingReservations();
    void _showNotification(const QString& title, const QString& message);
    // A reminder stays on screen until dismissed, and chimes when it is new.
    void _showReminder(const QString& title, const QString& message);

    // The flows; edit and delete act on this reservation of the full list
    // (fullIndex is where it was when its card was made).
    void _addReservation();
    void _editReservation(const Reservation& reservation, qsizetype fullIndex);
    void _deleteReservation(const Reservation& reservation, qsizetype fullIndex);
    // The customer came: the cashier picks a free device of the booked kind,
    // its clock starts and the booking becomes completed, with that device
    // and the start time recorded.
    void _arriveReservation(const Reservation& reservation, qsizetype fullIndex);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void layoutCards();
    // Puts a card on each slot in sight, reusing the ones made before.
    void placeCards();
    ReservationCard* makeCard();
    void paintChips();
    qsizetype indexOf(const Reservation& reservation, qsizetype hint) const;

    AppContext m_ctx;
    std::unique_ptr<ReservationStore> m_store;
    QList<Reservation> m_reservations;
    QString m_filter = QStringLiteral("all");
    ReservationHeader* m_header = nullptr;
    QList<QPushButton*> m_chips;
    QStackedWidget* m_body = nullptr;
    QWidget* m_scroll = nullptr;
    QScrollBar* m_bar = nullptr;
    QWidget* m_canvas = nullptr;
    // Full-list index of each shown booking, in shown order.
    QList<qsizetype> m_shown;
    // Every card made; those beyond the slots in sight are hidden.
    QList<ReservationCard*> m_cards;
    qsizetype m_firstSlot = 0; // the shown number - 1 of m_cards[0]
    qsizetype m_usedCards = 0;
    int m_cellW = 60;
    int m_cellH = 70;
    QTimer* m_reminder = nullptr;
    int m_columns = 2;
};
