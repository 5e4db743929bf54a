#pragma once

#include "core/reservations/reservation.h"

#include <QWidget>

class QPushButton;
class QVariantAnimation;

// One booking on the reservations grid: the card picture, a border in the
// status colour, a bottom bar with the kind badge, the name and "#<n>", the
// fading "BUSY" while in progress, and a small red × that asks to delete.
// A tap elsewhere asks to edit. A booking still to come (pending, confirmed
// or in progress) has a green ▶ in the other top corner: the customer came,
// start a device. Object name "reservationCard:<n>", the delete button
// "reservationDelete:<n>", the arrival button "reservationArrive:<n>", n the
// 1-based position shown.
class ReservationCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 600;

    ReservationCard(const Reservation& reservation, int number, QWidget* parent = nullptr);
    // A card to be given its booking with setReservation.
    explicit ReservationCard(QWidget* parent = nullptr);

    // Shows another booking (or the same one at another number); repaints
    // only when what it shows changed. fullIndex is where the booking was in
    // the tab's full list.
    void setReservation(const Reservation& reservation, int number, qsizetype fullIndex = -1);
    qsizetype fullIndex() const { return m_fullIndex; }
    const Reservation& reservation() const { return m_reservation; }
    int number() const { return m_number; }
    QString numberText() const;
    bool showsBusy() const { return m_reservation.status == ReservationStatus::inProgress; }
    qreal busyOpacity() const { return m_busyOpacity; }
    // Starts the "BUSY" fade again (in-progress cards only).
    void restartFade();
    // Stops it where it is (a card out of sight).
    void stopFade();

Q_SIGNALS:
    void editRequested();
    void deleteRequested();
    void arriveRequested();
    // The "BUSY" fade has run to its end.
    void fadeFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Reservation m_reservation;
    void followStatus();

    int m_number = 1;
    qsizetype m_fullIndex = -1;
    bool m_pressed = false;
    qreal m_busyOpacity = 1.0;
    QPushButton* m_delete = nullptr;
    QPushButton* m_arrive = nullptr;
    QVariantAnimation* m_fade = nullptr;
};
