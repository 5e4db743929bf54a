#include "ui/reservations/reservation_header.h"

#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"
#include "ui/reservations/reservation_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A counter: icon, the number large and bold, the label under it.
QLabel* addCounter(QWidget* parent, QHBoxLayout* row, const QString& objectName, char16_t glyph,
                   const QColor& color, const QString& label) {
    auto* box = new QFrame(parent);
    box->setObjectName(QString(objectName + u"Box"_s));
    box->setStyleSheet(QString(u"QFrame#"_s + objectName +
                               u"Box { background: rgba(255,255,255,0.16); border-radius: 14px;"
                               u" border: 1px solid rgba(255,255,255,0.22); }"_s));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(0);
    auto* icon = IconFont::label(glyph, 22, color, box);
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto* number = new QLabel(u"0"_s, box);
    number->setObjectName(objectName);
    number->setAlignment(Qt::AlignCenter);
    number->setStyleSheet(u"color: white; font-size: 24px; font-weight: 800;"_s);
    layout->addWidget(number);
    auto* caption = new QLabel(label, box);
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet(u"color: rgba(255,255,255,0.88); font-size: 13px;"_s);
    layout->addWidget(caption);
    row->addWidget(box, 1);
    return number;
}

} // namespace

ReservationHeader::ReservationHeader(QWidget* parent) : QWidget(parent) {
    setObjectName(u"reservationHeader"_s);
    setMaximumWidth(800);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 16);
    layout->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(IconFont::label(icons::Event, 28, Qt::white, this));
    auto* title = new QLabel(u"إدارة الحجوزات"_s, this);
    title->setObjectName(u"reservationTitle"_s);
    title->setStyleSheet(u"color: white; font-size: 21px; font-weight: 700;"_s);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto* counters = new QHBoxLayout;
    counters->setSpacing(12);
    m_today = addCounter(this, counters, u"counterToday"_s, icons::Today, QColor(0x93, 0xc5, 0xfd),
                         u"اليوم"_s);
    m_upcoming = addCounter(this, counters, u"counterUpcoming"_s, icons::Schedule,
                            QColor(0xfd, 0xba, 0x74), u"قادمة"_s);
    m_active = addCounter(this, counters, u"counterActive"_s, icons::PlayArrow,
                          QColor(0x86, 0xef, 0xac), u"جارية"_s);
    layout->addLayout(counters);
}

void ReservationHeader::setCounters(const reservationfilter::Counters& c) {
    m_today->setText(QString::number(c.today));
    m_upcoming->setText(QString::number(c.upcoming));
    m_active->setText(QString::number(c.active));
}

void ReservationHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, reservationstyle::gradientFrom());
    g.setColorAt(1, reservationstyle::gradientTo());
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 20, 20);
    p.fillPath(path, g);
}
