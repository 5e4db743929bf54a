#include "ui/grid/busy_mark.h"

#include "ui/grid/busy_pulse.h"
#include "ui/grid/card_pictures.h"
#include "ui/grid/device_card.h"

#include <QHash>
#include <QPainter>

using namespace Qt::StringLiterals;

BusyMark::BusyMark(DeviceCard* card, BusyPulse& pulse)
    : QWidget(card), m_card(card), m_pulse(&pulse) {
    setObjectName(u"busyMark"_s);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

BusyMark::~BusyMark() {
    if (m_pulse)
        m_pulse->unsubscribe(this);
}

void BusyMark::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_pulse)
        return;
    m_pulse->subscribe(this, [card = m_card](qreal v) { card->setPulse(v); });
    m_card->setPulse(m_pulse->value());
}

void BusyMark::hideEvent(QHideEvent* event) {
    if (m_pulse)
        m_pulse->unsubscribe(this);
    QWidget::hideEvent(event);
}

void BusyMark::paintEvent(QPaintEvent*) {
    const int level = DeviceCard::pulseLevel(m_card->m_pulse);
    m_card->m_pulseLevel = level;
    QPainter p(this);
    p.drawPixmap(0, 0, frame(level));
}

QPixmap BusyMark::frame(int level) const {
    static QHash<quint64, QPixmap> cache;
    const qreal dpr = devicePixelRatioF();
    const quint64 alert = quint64(m_card->m_alert);
    const quint64 state = (m_card->m_hover ? 1u : 0u) | (m_card->m_pressed ? 2u : 0u) |
                          (alert << 2) | (quint64(level) << 4);
    return cardpictures::drawnOnce(
        cache, 12 * DeviceCard::kPulseLevels,
        cardpictures::key(m_card->m_type, m_card->size(), dpr, state), size(), dpr,
        [this, level, alert](QPainter& p) {
            const DeviceCard::Geometry g = m_card->parts();
            p.translate(-pos());
            m_card->paintPicture(p, g);
            m_card->paintStrip(p, g);
            // "BUSY" pulses between transparent and red on a light pill:
            // red on the red strip alone could hardly be read.
            p.setFont(g.busyFont);
            const QString word = m_card->markWord();
            const QRectF ink =
                QFontMetricsF(g.busyFont)
                    .boundingRect(g.busyText, Qt::AlignLeft | Qt::AlignVCenter, word);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 235));
            const QRectF pill = ink.adjusted(-7, -2, 7, 2);
            p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
            QColor ink2 = alert == quint64(DeviceCard::Alert::Ending) ? QColor(0xd9, 0x77, 0x06)
                                                                      : QColor(0xdc, 0x26, 0x26);
            ink2.setAlpha(255 * level / (DeviceCard::kPulseLevels - 1));
            p.setPen(ink2);
            p.drawText(g.busyText, Qt::AlignLeft | Qt::AlignVCenter, word);
        });
}
