#pragma once

#include <QFrame>

class QLabel;
class QTimer;

// The reservations' floating notification: steel blue, rounded, a bell, the
// title in bold and the message under it in small text; 2 seconds. A new one
// replaces the one on screen. Object name "reservationNotice", found in the
// window by tests.
class ReservationNotice final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 2000;

    static ReservationNotice* show(QWidget* anyWidgetInWindow, const QString& title,
                                   const QString& message);

    QString title() const;
    QString message() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit ReservationNotice(QWidget* window);
    void place();

    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QTimer* m_timer = nullptr;
};
