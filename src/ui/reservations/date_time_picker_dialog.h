#pragma once

#include <QDate>
#include <QDialog>
#include <QTime>

class QCalendarWidget;
class QTimeEdit;

// The reservation dialog's two pickers: a calendar limited to a range of
// dates, or an hour and minute. "موافق" accepts, "إلغاء", Escape or the
// window's close dismiss. Object names "reservationDatePicker" (calendar
// "pickerCalendar") and "reservationTimePicker" (field "pickerTime");
// buttons "pickerOk", "pickerCancel".
class DateTimePickerDialog final : public QDialog {
    Q_OBJECT
public:
    // A date between first and last; an initial date outside them starts at
    // the nearer end.
    DateTimePickerDialog(QDate initial, QDate first, QDate last, QWidget* parent = nullptr);
    DateTimePickerDialog(QTime initial, QWidget* parent = nullptr);

    QDate date() const;
    QTime time() const;
    void setDate(QDate date);
    void setTime(QTime time);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addButtons();

    QCalendarWidget* m_calendar = nullptr;
    QTimeEdit* m_time = nullptr;
};
