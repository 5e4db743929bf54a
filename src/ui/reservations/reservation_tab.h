#pragma once

#include "core/reservations/reservation.h"
#include "core/reservations/reservation_store.h"
#include "ui/app/app_context.h"

#include <QList>
#include <QWidget>

#include <memory>

class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class ReservationCard;
class ReservationDialog;
class ReservationHeader;

// The home screen's reservations page (tab 3). It owns the list (sorted by
// start time) and its box, loads it once when made, rewrites it whole after
// every add, edit and delete, and runs the 60-second reminder over it.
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
    QList<ReservationCard*> cards() const { return m_cards; }
    int columnCount() const { return m_columns; }
    ReservationStore& store() { return *m_store; }

    void _loadReservations();
    bool _saveReservations();
    void showSaveFailed();
    QList<Reservation> _filteredReservations() const;
    void _startNotificationTimer();
    void _checkUpcomingReservations();
    void _showNotification(const QString& title, const QString& message);

    // The flows; edit and delete act on this reservation of the full list
    // (fullIndex is where it was when its card was made).
    void _addReservation();
    void _editReservation(const Reservation& reservation, qsizetype fullIndex);
    void _deleteReservation(const Reservation& reservation, qsizetype fullIndex);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void layoutCards();
    void paintChips();
    qsizetype indexOf(const Reservation& reservation, qsizetype hint) const;

    AppContext m_ctx;
    std::unique_ptr<ReservationStore> m_store;
    QList<Reservation> m_reservations;
    QString m_filter = QStringLiteral("all");
    ReservationHeader* m_header = nullptr;
    QList<QPushButton*> m_chips;
    QStackedWidget* m_body = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_canvas = nullptr;
    QList<ReservationCard*> m_cards;
    QTimer* m_reminder = nullptr;
    int m_columns = 2;
};
