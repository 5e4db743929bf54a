#include "ui/app/device_card.h"

#include "ui/app/device_kind_style.h"
#include "ui/common/icon_font.h"
#include "ui/common/theme.h"

#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {

constexpr int kGlow = 7; // room around the card for its glow
constexpr qreal kRadius = 18;

// Card pictures are shared by every card of a kind.
const QPixmap& pictureOf(DeviceType type) {
    static QHash<int, QPixmap> cache;
    auto it = cache.find(static_cast<int>(type));
    if (it == cache.end())
        it = cache.insert(static_cast<int>(type), QPixmap(DeviceKindStyle::of(type).picture));
    return *it;
}

} // namespace

DeviceCard::DeviceCard(DeviceType type, const QString& deviceName, QWidget* parent)
    : QWidget(parent), m_type(type), m_name(deviceName) {
    setObjectName(QString(u"deviceCard:"_s + deviceName));
    setAccessibleName(deviceName);
    setToolTip(deviceName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

QString DeviceCard::numberText() const {
    return QStringLiteral("%1").arg(m_number, 2, 10, QLatin1Char('0'));
}

void DeviceCard::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    update();
}

void DeviceCard::setDeleted(bool deleted) {
    if (deleted == m_deleted)
        return;
    m_deleted = deleted;
    setToolTip(deleted ? QString(m_name + u" - محذوف"_s) : m_name);
    update();
}

void DeviceCard::setNumber(int number) {
    m_number = number;
    update();
}

void DeviceCard::setPulse(qreal pulse) {
    m_pulse = pulse;
    if (m_busy)
        update();
}

void DeviceCard::paintEvent(QPaintEvent*) {
    const DeviceKindStyle& style = DeviceKindStyle::of(m_type);
    const Theme& theme = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF card = QRectF(rect())
                            .adjusted(kGlow, kGlow, -kGlow, -kGlow - (m_hover ? 2 : 0))
                            .translated(0, m_hover ? -1 : 0);

    // Soft glow in the kind's accent colour.
    for (int i = kGlow; i > 0; --i) {
        QColor c = style.accentFrom;
        c.setAlpha((m_hover ? 16 : 9) * (kGlow - i + 1) / kGlow);
        QPainterPath glow;
        glow.addRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), kRadius + i, kRadius + i);
        p.fillPath(glow, c);
    }

    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    p.save();
    p.setClipPath(shape);
    // The picture covers the card, cropped to keep its aspect.
    const QPixmap& pic = pictureOf(m_type);
    if (!pic.isNull()) {
        const QSizeF scaled =
            QSizeF(pic.size()).scaled(card.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(card.center().x() - scaled.width() / 2,
                            card.center().y() - scaled.height() / 2, scaled.width(),
                            scaled.height());
        p.drawPixmap(target, pic, pic.rect());
    } else {
        QLinearGradient g(card.topLeft(), card.bottomRight());
        g.setColorAt(0, style.accentFrom);
        g.setColorAt(1, style.accentTo);
        p.fillRect(card, g);
    }
    if (m_pressed)
        p.fillRect(card, QColor(0, 0, 0, 50));
    if (m_deleted)
        p.fillRect(card, QColor(0, 0, 0, 140));

    // Bottom strip, red while busy.
    const qreal stripH = qBound<qreal>(36, card.height() * 0.26, 52);
    const QRectF strip(card.left(), card.bottom() - stripH, card.width(), stripH);
    QLinearGradient sg(strip.topLeft(), strip.bottomLeft());
    if (m_busy) {
        sg.setColorAt(0, QColor(127, 29, 29, 200));
        sg.setColorAt(1, QColor(69, 10, 10, 235));
    } else {
        sg.setColorAt(0, QColor(10, 10, 18, 120));
        sg.setColorAt(1, QColor(10, 10, 18, 190));
    }
    p.fillRect(strip, sg);

    // Kind icon in a small accent circle at the left end.
    const qreal d = stripH - 12;
    const QRectF circle(strip.left() + 10, strip.top() + 6, d, d);
    QLinearGradient cg(circle.topLeft(), circle.bottomRight());
    cg.setColorAt(0, style.accentFrom);
    cg.setColorAt(1, style.accentTo);
    p.setBrush(cg);
    p.setPen(Qt::NoPen);
    p.drawEllipse(circle);
    p.setPen(Qt::white);
    p.setFont(IconFont::font(qRound(d * 0.6)));
    p.drawText(circle, Qt::AlignCenter, IconFont::text(style.icon));

    QFont f = font();
    f.setBold(true);
    f.setPixelSize(qRound(qBound<qreal>(13, stripH * 0.38, 18)));
    p.setFont(f);
    if (m_busy) {
        // "BUSY" pulses between transparent and red.
        QColor red(0xff, 0x4d, 0x4d);
        red.setAlphaF(m_pulse);
        QFont bf = f;
        bf.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        p.setFont(bf);
        p.setPen(red);
        p.drawText(QRectF(circle.right() + 10, strip.top(), strip.width() / 2, stripH),
                   Qt::AlignLeft | Qt::AlignVCenter, u"BUSY"_s);
        p.setFont(f);
    }
    if (m_deleted) {
        p.setPen(QColor(0xf5, 0x9e, 0x0b));
        p.drawText(QRectF(circle.right() + 10, strip.top(), strip.width() / 2, stripH),
                   Qt::AlignLeft | Qt::AlignVCenter, u"محذوف"_s);
    }
    // Card number at the right end.
    p.setPen(Qt::white);
    p.drawText(strip.adjusted(0, 0, -14, 0), Qt::AlignRight | Qt::AlignVCenter, numberText());
    p.restore();

    // Border: pink at half opacity while busy, otherwise faint.
    QColor edge = m_busy ? QColor(0xec, 0x48, 0x99, 128)
                         : (theme.dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 25));
    p.setPen(QPen(edge, m_busy ? 2.0 : 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    if (hasFocus()) {
        p.setPen(QPen(theme.primary, 2));
        p.drawRoundedRect(card.adjusted(-3, -3, 3, 3), kRadius + 3, kRadius + 3);
    }
}

void DeviceCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
}

void DeviceCard::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    if (wasPressed && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
        Q_EMIT clicked(m_name);
}

void DeviceCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        Q_EMIT clicked(m_name);
        return;
    }
    QWidget::keyPressEvent(event);
}

void DeviceCard::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void DeviceCard::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QWidget::leaveEvent(event);
}
