#pragma once

#include <QFrame>

class QVBoxLayout;

// The reservation reminders that stay on screen until the cashier dismisses
// each one ("تم"): stacked at the window's bottom left corner, over every page, one
// panel per reminder, so two bookings due at the same minute are both read.
// A reminder already on the board is not added again (the pass that finds a
// booking still running past its end repeats every minute).
// Board "reminderBoard"; each panel "reservationReminder" with the labels
// "reminderTitle" and "reminderMessage" and the button "reminderDismiss".
class ReminderBoard final : public QFrame {
    Q_OBJECT
public:
    // True when the reminder was new on the board (and so is to be heard).
    static bool add(QWidget* anyWidgetInWindow, const QString& title, const QString& message);
    static ReminderBoard* of(QWidget* anyWidgetInWindow);

    qsizetype count() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ReminderBoard(QWidget* window);
    bool holds(const QString& title, const QString& message) const;
    void dismiss(QWidget* panel);
    void place();

    QVBoxLayout* m_list = nullptr;
};
