#include "ui/reservations/date_time_picker_dialog.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

DateTimePickerDialog::DateTimePickerDialog(QDate initial, QDate first, QDate last, QWidget* parent)
    : QDialog(parent) {
    setObjectName(u"reservationDatePicker"_s);
    setWindowTitle(u"اختر التاريخ"_s);
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(u"pickerCalendar"_s);
    m_calendar->setLocale(QLocale(QLocale::Arabic, QLocale::Iraq));
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The weekend in Iraq is Friday and Saturday, not Qt's Saturday and Sunday.
    const QTextCharFormat weekday = m_calendar->weekdayTextFormat(Qt::Monday);
    const QTextCharFormat weekend = m_calendar->weekdayTextFormat(Qt::Sunday);
    m_calendar->setWeekdayTextFormat(Qt::Sunday, weekday);
    m_calendar->setWeekdayTextFormat(Qt::Friday, weekend);
    m_calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    m_calendar->setFirstDayOfWeek(Qt::Saturday);
    m_calendar->setDateRange(first, last);
    m_calendar->setSelectedDate(std::clamp(initial, first, last));
    layout->addWidget(m_calendar);
    addButtons();
}

DateTimePickerDialog::DateTimePickerDialog(QTime initial, QWidget* parent) : QDialog(parent) {
    setObjectName(u"reservationTimePicker"_s);
    setWindowTitle(u"اختر الوقت"_s);
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_time = new QTimeEdit(this);
    m_time->setObjectName(u"pickerTime"_s);
    // Hours and minutes read left to right whatever the layout; set before
    // the format, which a right-to-left field lays out in reverse.
    m_time->setLayoutDirection(Qt::LeftToRight);
    m_time->setDisplayFormat(u"HH:mm"_s);
    m_time->setTime(QTime(initial.hour(), initial.minute()));
    m_time->setMinimumHeight(48);
    m_time->setStyleSheet(u"font-size: 24px;"_s);
    m_time->setCurrentSection(QDateTimeEdit::HourSection);
    m_time->installEventFilter(this);
    layout->addWidget(m_time);
    addButtons();
    m_time->setFocus();
}

bool DateTimePickerDialog::eventFilter(QObject* watched, QEvent* event) {
    // The field takes the keys on the hours, whichever way the focus came;
    // a right-to-left window would otherwise start on the minutes.
    if (watched == m_time && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, m_time, [time = m_time] {
            // Selected, so that the first digits typed replace the hours.
            time->setSelectedSection(QDateTimeEdit::HourSection);
        });
    return QDialog::eventFilter(watched, event);
}

void DateTimePickerDialog::addButtons() {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(u"إلغاء"_s, this);
    cancel->setObjectName(u"pickerCancel"_s);
    cancel->setProperty("variant", u"ghost"_s);
    auto* ok = new QPushButton(u"موافق"_s, this);
    ok->setObjectName(u"pickerOk"_s);
    ok->setProperty("variant", u"primary"_s);
    ok->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(ok);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QDate DateTimePickerDialog::date() const {
    return m_calendar ? m_calendar->selectedDate() : QDate();
}

QTime DateTimePickerDialog::time() const {
    return m_time ? m_time->time() : QTime();
}

void DateTimePickerDialog::setDate(QDate date) {
    if (m_calendar)
        m_calendar->setSelectedDate(date);
}

void DateTimePickerDialog::setTime(QTime time) {
    if (m_time)
        m_time->setTime(time);
}
