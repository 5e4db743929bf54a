#pragma once

#include <QFrame>
#include <QList>

#include <utility>

class QLabel;
class QTimer;

// The reservations' floating notification: steel blue, rounded, a bell, the
// title in bold and the message under it in small text; 2 seconds each. One
// asked for while another is on screen waits its turn, so reminders due at
// the same minute are all read. Object name "reservationNotice", found in the
// window by tests.
class ReservationNotice final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 2000;

    static ReservationNotice* show(QWidget* anyWidgetInWindow, const QString& title,
                                   const QString& message);

    QString title() const;
    QString message() const;
    // Notices waiting behind the one on screen.
    qsizetype queued() const { return m_queue.size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit ReservationNotice(QWidget* window);
    void place();
    void present(const QString& title, const QString& message);
    void next();

    QList<std::pair<QString, QString>> m_queue;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QTimer* m_timer = nullptr;
};
