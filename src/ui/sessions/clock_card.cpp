#include "ui/sessions/clock_card.h"

#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"
#include "ui/sessions/device_details.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ClockCard::ClockCard(QWidget* parent) : Card(QString(), parent) {
    setObjectName(u"clockCard"_s);
    m_icon = IconFont::label(icons::AccessTime, 40, Theme::danger(), this);
    m_time = new QLabel(this);
    m_time->setObjectName(u"elapsedLabel"_s);
    m_time->setAlignment(Qt::AlignCenter);
    m_time->setStyleSheet(u"font-size: 46px; font-weight: 700; font-family: 'Noto Sans';"_s);
    m_status = new QLabel(this);
    m_status->setObjectName(u"statusLabel"_s);
    m_status->setAlignment(Qt::AlignCenter);
    body()->addStretch(1);
    body()->addWidget(m_icon, 0, Qt::AlignHCenter);
    body()->addWidget(m_time);
    body()->addWidget(m_status);
    m_prepaid = new QLabel(this);
    m_prepaid->setObjectName(u"prepaidLine"_s);
    m_prepaid->setAlignment(Qt::AlignCenter);
    m_prepaid->setStyleSheet(
        QString(u"color: %1; font-size: 15px; font-weight: 700;"_s).arg(Theme::warning().name()));
    m_prepaid->hide();
    body()->addWidget(m_prepaid);
    body()->addStretch(1);
}

void ClockCard::displayPrepaid(std::chrono::microseconds elapsed, bool running,
                               std::optional<qint64> leftSeconds, double paid) {
    display(elapsed, running);
    if (!leftSeconds) {
        m_prepaid->hide();
        return;
    }
    const QString played = DeviceDetails::_formatElapsedTime(elapsed);
    if (*leftSeconds > 0)
        m_time->setText(DeviceDetails::_formatElapsedTime(std::chrono::seconds(*leftSeconds)));
    m_prepaid->setText((*leftSeconds > 0 ? u"متبقٍ | اللعب: "_s + played
                                         : u"انتهى الوقت المدفوع | اللعب: "_s + played) +
                       u" | المدفوع: "_s + QString::number(qint64(paid)) + u" دينار"_s);
    m_prepaid->show();
}

void ClockCard::display(std::chrono::microseconds elapsed, bool running) {
    m_time->setText(DeviceDetails::_formatElapsedTime(elapsed));
    // A second of play changes the time alone; the rest is restyled on a
    // start or a stop.
    if (m_running == running)
        return;
    m_running = running;
    const QColor color = running ? Theme::success() : Theme::danger();
    IconFont::setLabel(m_icon, icons::AccessTime, color);
    m_status->setText(running ? u"يعمل"_s : u"متوقف"_s);
    m_status->setStyleSheet(
        QString(u"color: %1; font-size: 17px; font-weight: 700;"_s).arg(color.name()));
    setAccent(color);
}
