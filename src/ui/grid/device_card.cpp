/*
 * Draws one device's card and reports clicks on it. Setters store what to show and ask for a
 * repaint only on a change; parts() derives the layout afresh from the widget's size, hover, font
 * and name, so that painting and the mark's place agree. paintEvent() first copies a cached face
 * shared by like cards, then adds what differs from card to card. The pulsing word is a separate
 * widget made on first need, and placeMark() has to follow whatever moves the strip or changes the
 * word.
 */
#include "ui/grid/device_card.h"

#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"
#include "ui/grid/busy_mark.h"
#include "ui/grid/card_pictures.h"
#include "ui/grid/device_kind_style.h"

#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {

constexpr int kGlow = 7; // room around the card for its glow
constexpr qreal kRadius = 18;

} // namespace

void DeviceCard::preloadPicture(DeviceType type) {
    cardpictures::preload(type);
}

DeviceCard::DeviceCard(DeviceType type, const QString& deviceName, BusyPulse& pulse,
                       QWidget* parent)
    : QWidget(parent), m_type(type), m_name(deviceName), m_pulseSource(pulse) {
    setObjectName(QString(u"deviceCard:"_s + deviceName));
    setAccessibleName(deviceName);
    setToolTip(deviceName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    followNumber();
    // The busy mark is made when the card first turns busy: most cards
    // never do before the screen is first drawn.
}

QString DeviceCard::numberText() const {
    return QStringLiteral("%1").arg(m_number, 2, 10, QLatin1Char('0'));
}

void DeviceCard::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    // From here on a busy card has a mark: placeMark(), setPulse() and busyMarkRect() use m_mark
    // unchecked while m_busy is set. When the card turns free the mark is hidden and kept for the
    // next time.
    m_busy = busy;
    if (busy && !m_mark)
        m_mark = new BusyMark(this, m_pulseSource);
    placeMark();
    if (m_mark)
        m_mark->setVisible(busy);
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
    if (number == m_number)
        return;
    m_number = number;
    followNumber();
    update();
}

void DeviceCard::followNumber() {
    // "Pc 3" on card 03 needs no name; "Pc كبار الزوار", or "Pc 20" on
    // card 17, does.
    m_showName = m_name != QString(deviceTypePrefix(m_type) + u' ' + QString::number(m_number));
}

void DeviceCard::setAlert(Alert alert) {
    if (alert == m_alert)
        return;
    // Stored before placeMark(), which measures markWord(): another word has another width, so the
    // mark changes size. The mark lies opaque over the card and needs its own repaint.
    m_alert = alert;
    placeMark();
    if (m_mark)
        m_mark->update();
    update();
}

QString DeviceCard::markWord() const {
    switch (m_alert) {
    case Alert::Ending:
        return u"ينتهي"_s;
    case Alert::Ended:
        return u"انتهى"_s;
    case Alert::None:
        break;
    }
    return u"BUSY"_s;
}

void DeviceCard::setPrepaid(bool prepaid) {
    if (prepaid == m_prepaid)
        return;
    m_prepaid = prepaid;
    update();
}

void DeviceCard::setSession(const QString& clock, const QString& amount, bool running) {
    if (clock == m_clock && amount == m_amount && running == m_running)
        return;
    // Going from some text to none still repaints, to clear the old panel; none to none has
    // nothing to draw and stops below.
    const bool wasShown = !m_clock.isEmpty() || !m_amount.isEmpty();
    m_clock = clock;
    m_amount = amount;
    m_running = running;
    const bool shown = !m_clock.isEmpty() || !m_amount.isEmpty();
    if (!wasShown && !shown)
        return;
    // A second of play repaints the panel alone, and only where it is seen.
    const QRect r = parts().session.toAlignedRect().adjusted(-1, -1, 1, 1);
    // Nothing is lost by stopping here: the fields are already stored, and a later paint of this
    // area reads them.
    if (!visibleRegion().intersects(r))
        return;
    update(r);
}

void DeviceCard::setModeWord(const QString& word) {
    if (word == m_modeWord)
        return;
    m_modeWord = word;
    update();
}

QRect DeviceCard::sessionRect() const {
    if (!m_busy || (m_clock.isEmpty() && m_amount.isEmpty()))
        return {};
    return parts().session.toAlignedRect();
}

// Maps 0..1 to steps 0..47: 0.5 gives 23.5, rounded to 24, and values outside the range are
// clamped to an end step.
int DeviceCard::pulseLevel(qreal pulse) {
    return qRound(qBound<qreal>(0, pulse, 1) * (kPulseLevels - 1));
}

void DeviceCard::setPulse(qreal pulse) {
    // Kept even when nothing repaints, so pulse() stays current. 0.50 and 0.51 both fall on level
    // 24, so once that level is drawn the second costs no repaint.
    m_pulse = qBound<qreal>(0, pulse, 1);
    // Only the word repaints, only when its colour moves, only where it is seen.
    if (!m_busy || pulseLevel(m_pulse) == m_pulseLevel || m_mark->visibleRegion().isEmpty())
        return;
    m_mark->update();
}

QRect DeviceCard::busyMarkRect() const {
    return m_busy ? m_mark->geometry() : QRect();
}

DeviceCard::Geometry DeviceCard::parts() const {
    Geometry g;
    // Hover lifts the card by 1 px and takes 2 px off its height, so its bottom edge rises by 3. A
    // 260x208 widget gives a 246x194 card at rest and 246x192 under the mouse.
    g.card = QRectF(rect())
                 .adjusted(kGlow, kGlow, -kGlow, -kGlow - (m_hover ? 2 : 0))
                 .translated(0, m_hover ? -1 : 0);
    // On a card 194 px high the strip is 0.26 * 194 = 50.4 px, the circle 38.4 px, the number's
    // font 18 px (19 before the cap), the clock's 25 px and the amount's 18 px.
    const qreal stripH = qBound<qreal>(36, g.card.height() * 0.26, 52);
    g.strip = QRectF(g.card.left(), g.card.bottom() - stripH, g.card.width(), stripH);
    const qreal d = stripH - 12;
    g.circle = QRectF(g.strip.left() + 10, g.strip.top() + 6, d, d);
    g.font = font();
    g.font.setBold(true);
    g.font.setPixelSize(qRound(qBound<qreal>(13, stripH * 0.38, 18)));
    g.busyFont = g.font;
    g.busyFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    g.busyText = QRectF(g.circle.right() + 18, g.strip.top(), g.strip.width() / 2, stripH);
    g.clockFont = font();
    g.clockFont.setBold(true);
    g.clockFont.setPixelSize(qRound(qBound<qreal>(15, g.card.height() * 0.13, 26)));
    g.amountFont = font();
    g.amountFont.setBold(true);
    g.amountFont.setPixelSize(qRound(qBound<qreal>(12, g.card.height() * 0.095, 19)));
    // paintSession() spends the extra 10 px as 4 above the clock, 1 between the rows, 1 spare in
    // the amount row and 4 below, so the two must change together. The height is measured again if
    // the fonts shrink.
    const auto sessionHeight = [&g] {
        return QFontMetricsF(g.clockFont).height() + QFontMetricsF(g.amountFont).height() + 10;
    };
    qreal sessionH = sessionHeight();
    qreal sessionTop = g.strip.top() - 6 - sessionH;
    if (m_showName) {
        g.nameFont = g.font;
        g.nameFont.setPixelSize(qRound(qBound<qreal>(12, g.card.height() * 0.09, 16)));
        const QFontMetricsF fm(g.nameFont);
        const qreal room = g.card.width() - 24;
        // Cut to leave 8 px on each side of the text, so the chip stays within the card's 12 px
        // margins.
        g.nameText = fm.elidedText(m_name, Qt::ElideRight, room - 16);
        const qreal w = qMin(room, fm.horizontalAdvance(g.nameText) + 16);
        const qreal h = fm.height() + 6;
        // At the top corner where a line of this page's direction begins.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        g.nameChip =
            QRectF(rtl ? g.card.right() - 12 - w : g.card.left() + 12, g.card.top() + 10, w, h);
        // The panel stays clear of the chip: on a short card its figures
        // are drawn smaller rather than under the name.
        const qreal below = g.nameChip.bottom() + 4;
        if (sessionTop < below) {
            // The fonts shrink by the share of height that is free, but not below 0.6: with 45 of
            // 60 px free the scale is 0.75, and a 25 px clock becomes 19 px, an 18 px amount 14
            // px. The lower limits can still leave the panel too tall, so it is measured again,
            // kept below the chip, and its height is capped to end 2 px above the strip.
            const qreal scale = qMax<qreal>(0.6, (g.strip.top() - 6 - below) / sessionH);
            g.clockFont.setPixelSize(qMax(11, qRound(g.clockFont.pixelSize() * scale)));
            g.amountFont.setPixelSize(qMax(10, qRound(g.amountFont.pixelSize() * scale)));
            sessionH = sessionHeight();
            sessionTop = qMax(below, g.strip.top() - 6 - sessionH);
            sessionH = qMin(sessionH, g.strip.top() - 2 - sessionTop);
        }
    }
    g.session = QRectF(g.card.left() + 10, sessionTop, g.card.width() - 20, sessionH);
    return g;
}

void DeviceCard::placeMark() {
    // Only a busy card shows its mark: the word is measured for those alone.
    if (!m_busy)
        return;
    const Geometry g = parts();
    // The mark takes just the measured word with 8 px at the sides and 3 px above and below, cut
    // to the strip, so a pulse frame repaints a small area.
    const QRectF ink = QFontMetricsF(g.busyFont)
                           .boundingRect(g.busyText, Qt::AlignLeft | Qt::AlignVCenter, markWord());
    // Clear of the card's rounded edge and border at the bottom.
    m_mark->setGeometry(ink.adjusted(-8, -3, 8, 3)
                            .toAlignedRect()
                            .intersected(g.strip.adjusted(kRadius, 1, 0, -3).toAlignedRect()));
}

void DeviceCard::paintPicture(QPainter& p, const Geometry& g) const {
    const QPixmap& pic = cardpictures::original(m_type);
    if (pic.isNull()) {
        const DeviceKindStyle& style = DeviceKindStyle::of(m_type);
        QLinearGradient gr(g.card.topLeft(), g.card.bottomRight());
        gr.setColorAt(0, style.accentFrom);
        gr.setColorAt(1, style.accentTo);
        p.fillRect(g.card, gr);
    } else {
        // The picture covers the card, cropped to keep its aspect.
        const QSize scaled =
            QSizeF(pic.size()).scaled(g.card.size(), Qt::KeepAspectRatioByExpanding).toSize();
        // The overhang is split between opposite sides and cut off by the clip paintFace() sets. A
        // 400x300 picture on a 246x194 card needs the larger factor, 0.647 from the height, and
        // becomes 259x194, losing 6 or 7 px at each side.
        const QPoint topLeft(qRound(g.card.center().x() - scaled.width() / 2.0),
                             qRound(g.card.center().y() - scaled.height() / 2.0));
        p.drawPixmap(topLeft, cardpictures::scaled(m_type, scaled, devicePixelRatioF()));
    }
    // Both shades go on before the strip, so they darken the picture and reach the strip only
    // through its translucent colours. A pressed, deleted card gets both.
    if (m_pressed)
        p.fillRect(g.card, QColor(0, 0, 0, 50));
    if (m_deleted)
        p.fillRect(g.card, QColor(0, 0, 0, 140));
}

void DeviceCard::paintStrip(QPainter& p, const Geometry& g) const {
    // Bottom strip, red while busy.
    QLinearGradient sg(g.strip.topLeft(), g.strip.bottomLeft());
    if (m_busy && m_alert == Alert::Ending) {
        sg.setColorAt(0, QColor(180, 83, 9, 215));
        sg.setColorAt(1, QColor(120, 53, 15, 240));
    } else if (m_busy && m_alert == Alert::Ended) {
        sg.setColorAt(0, QColor(220, 38, 38, 225));
        sg.setColorAt(1, QColor(153, 27, 27, 245));
    } else if (m_busy) {
        sg.setColorAt(0, QColor(127, 29, 29, 200));
        sg.setColorAt(1, QColor(69, 10, 10, 235));
    } else {
        sg.setColorAt(0, QColor(10, 10, 18, 120));
        sg.setColorAt(1, QColor(10, 10, 18, 190));
    }
    p.fillRect(g.strip, sg);
}

// Everything of a card but its number, its "deleted" word and its focus ring
// is the same for every card of one kind, size and state: drawn once and
// shared, a grid of cards paints one face per state and copies it.
QPixmap DeviceCard::face(const Geometry& g) const {
    static QHash<quint64, QPixmap> cache;
    const qreal dpr = devicePixelRatioF();
    const bool dark = Theme::current().dark;
    // Whatever paintFace() reads that can differ between cards of a kind and size has to be in
    // this state, or a card would be given another's face. The flags take bits 0 to 4 and the
    // alert bits 5 and 6: busy, dark and ended gives 4 + 16 + 64 = 84. The alert counts only while
    // busy, so free cards share an entry whatever alert they hold. key() keeps twelve bits, which
    // leaves five unused.
    const quint64 state = (m_hover ? 1u : 0u) | (m_pressed ? 2u : 0u) | (m_busy ? 4u : 0u) |
                          (m_deleted ? 8u : 0u) | (dark ? 16u : 0u) |
                          (quint64(m_busy ? m_alert : Alert::None) << 5);
    return cardpictures::drawnOnce(cache, 192, cardpictures::key(m_type, size(), dpr, state),
                                   size(), dpr, [&](QPainter& p) { paintFace(p, g, dark); });
}

void DeviceCard::paintFace(QPainter& p, const Geometry& g, bool dark) const {
    const DeviceKindStyle& style = DeviceKindStyle::of(m_type);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    // Soft glow in the kind's accent colour.
    for (int i = kGlow; i > 0; --i) {
        QColor c = style.accentFrom;
        // The seven shapes overlap, so the colour builds up toward the card: alpha runs from 1 on
        // the outermost to 9 on the innermost at rest, and from 2 to 16 under the mouse.
        c.setAlpha((m_hover ? 16 : 9) * (kGlow - i + 1) / kGlow);
        QPainterPath glow;
        glow.addRoundedRect(g.card.adjusted(-i, -i + 2, i, i + 2), kRadius + i, kRadius + i);
        p.fillPath(glow, c);
    }

    QPainterPath shape;
    shape.addRoundedRect(g.card, kRadius, kRadius);
    p.save();
    // The clip rounds off the picture and strip at the corners. restore() lifts it before the
    // border is drawn, because the border's pen straddles the edge and would lose its outer half.
    p.setClipPath(shape);
    paintPicture(p, g);
    paintStrip(p, g);

    // Kind icon in a small accent circle at the left end.
    QLinearGradient cg(g.circle.topLeft(), g.circle.bottomRight());
    cg.setColorAt(0, style.accentFrom);
    cg.setColorAt(1, style.accentTo);
    p.setBrush(cg);
    p.setPen(Qt::NoPen);
    p.drawEllipse(g.circle);
    p.setPen(Qt::white);
    p.setFont(IconFont::font(qRound(g.circle.height() * 0.6)));
    p.drawText(g.circle, Qt::AlignCenter, IconFont::text(style.icon));
    p.restore();

    // Border: pink at half opacity while busy, otherwise faint.
    QColor edge = m_busy ? QColor(0xec, 0x48, 0x99, 128)
                         : (dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 25));
    if (m_busy && m_alert != Alert::None)
        edge = m_alert == Alert::Ending ? QColor(0xf5, 0x9e, 0x0b) : QColor(0xef, 0x44, 0x44);
    p.setPen(QPen(edge, m_busy ? (m_alert != Alert::None ? 3.0 : 2.0) : 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

void DeviceCard::paintEvent(QPaintEvent*) {
    const Geometry g = parts();
    QPainter p(this);
    // The face has to come first, since it holds the picture and strip that the words below are
    // written over.
    p.drawPixmap(0, 0, face(g));
    p.setRenderHint(QPainter::Antialiasing);

    // The pulsing "BUSY" is the busy mark, a child drawn over the strip. The
    // words sit well inside the strip, clear of the card's rounded corners.
    if (m_deleted) {
        // The grid never makes a deleted card busy, so this word can take the busy word's place.
        p.setFont(g.font);
        p.setPen(QColor(0xf5, 0x9e, 0x0b));
        p.drawText(g.busyText, Qt::AlignLeft | Qt::AlignVCenter, u"محذوف"_s);
    }
    if (m_showName)
        paintName(p, g);
    if (m_busy)
        paintSession(p, g);
    // Card number at the right end.
    p.setFont(g.font);
    p.setPen(Qt::white);
    p.drawText(g.strip.adjusted(0, 0, -14, 0), Qt::AlignRight | Qt::AlignVCenter, numberText());

    // The ring lies 3 px outside the card with a 2 px pen, which fits in the 7 px glow margin, so
    // the widget's edge does not cut it.
    if (hasFocus()) {
        p.setPen(QPen(Theme::current().primary, 2));
        p.drawRoundedRect(g.card.adjusted(-3, -3, 3, 3), kRadius + 3, kRadius + 3);
    }
}

void DeviceCard::paintSession(QPainter& p, const Geometry& g) const {
    if (m_clock.isEmpty() && m_amount.isEmpty())
        return;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(8, 8, 16, 185));
    p.drawRoundedRect(g.session, 10, 10);
    const QFontMetricsF clockMetrics(g.clockFont);
    QRectF clockRow(g.session.left(), g.session.top() + 4, g.session.width(),
                    clockMetrics.height());
    const QRectF amountRow(g.session.left(), clockRow.bottom() + 1, g.session.width(),
                           g.session.bottom() - 5 - clockRow.bottom());
    // The pause icon wins over the hourglass, so a stopped prepaid clock looks paused.
    if (!m_clock.isEmpty()) {
        // The clock's digits read left to right whatever the page's direction;
        // a paused clock says so with its icon and a dimmer colour.
        const QString glyph = IconFont::text(!m_running  ? icons::Pause
                                             : m_prepaid ? icons::HourglassEmpty
                                                         : icons::Timer);
        const QFont iconFont = IconFont::font(qRound(clockMetrics.height() * 0.8));
        const qreal iconW = QFontMetricsF(iconFont).horizontalAdvance(glyph);
        const qreal textW = clockMetrics.horizontalAdvance(m_clock);
        QFont pausedFont = g.amountFont;
        pausedFont.setPixelSize(qMax(9, qRound(clockMetrics.height() * 0.42)));
        const QString pausedWord = u"متوقف"_s;
        const qreal pausedW =
            m_running ? 0.0 : QFontMetricsF(pausedFont).horizontalAdvance(pausedWord) + 6;
        // pausedW already includes its 6 px gap, so icon, clock and word are centred as one group.
        // Widths of 24, 80 and 36 make 146 with the first gap; around a centre of 130 the group
        // starts at 57, the clock at 87 and the word at 173.
        const qreal left = g.session.center().x() - (iconW + 6 + textW + pausedW) / 2;
        const QColor colour = m_running ? QColor(Qt::white) : QColor(0xcb, 0xd5, 0xe1);
        p.setPen(m_running ? QColor(0x4a, 0xde, 0x80) : colour);
        p.setFont(iconFont);
        p.drawText(QRectF(left, clockRow.top(), iconW, clockRow.height()), Qt::AlignCenter, glyph);
        p.setPen(colour);
        p.setFont(g.clockFont);
        p.drawText(QRectF(left + iconW + 6, clockRow.top(), textW + 2, clockRow.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, m_clock);
        if (!m_running) {
            p.setFont(pausedFont);
            p.setPen(QColor(0xfd, 0xba, 0x74));
            p.drawText(
                QRectF(left + iconW + 6 + textW + 6, clockRow.top(), pausedW, clockRow.height()),
                Qt::AlignLeft | Qt::AlignVCenter, pausedWord);
        }
    }
    if (!m_amount.isEmpty()) {
        p.setPen(QColor(0xfb, 0xbf, 0x24));
        p.setFont(g.amountFont);
        const QRectF row = m_clock.isEmpty() ? g.session : amountRow;
        // A console says its mode beside what it owes.
        const QString text =
            m_modeWord.isEmpty() ? m_amount : QString(m_modeWord + u" · "_s + m_amount);
        // Eliding at the start cuts the mode word before the amount, so the figure due is the last
        // to go.
        p.drawText(row, Qt::AlignCenter,
                   QFontMetricsF(g.amountFont).elidedText(text, Qt::ElideLeft, row.width() - 8));
    }
    p.restore();
}

void DeviceCard::paintName(QPainter& p, const Geometry& g) const {
    const qreal h = g.nameChip.height();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(8, 8, 16, 175));
    p.drawRoundedRect(g.nameChip, h / 2, h / 2);
    p.setPen(Qt::white);
    p.setFont(g.nameFont);
    p.drawText(g.nameChip, Qt::AlignCenter, g.nameText);
    p.restore();
}

void DeviceCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeMark();
}

void DeviceCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Only the left button arms a click. The mark draws its own piece of picture and strip, so
        // it is repainted too, or it would keep the unpressed look.
        m_pressed = true;
        update();
        if (m_mark)
            m_mark->update();
    }
}

void DeviceCard::mouseReleaseEvent(QMouseEvent* event) {
    // The release of any button disarms the card, so a click needs the left button pressed on it
    // and released inside it with no other release between. The signal goes out last, when the
    // card's state is settled.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    if (m_mark)
        m_mark->update();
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
    // The base class ignores keys it does not use, so they go on to the parent.
    QWidget::keyPressEvent(event);
}

void DeviceCard::enterEvent(QEnterEvent* event) {
    m_hover = true;
    // parts() reads m_hover, so the flag is set first; the lift moves the strip and the mark has
    // to go with it.
    placeMark();
    update();
    QWidget::enterEvent(event);
}

void DeviceCard::leaveEvent(QEvent* event) {
    m_hover = false;
    placeMark();
    update();
    QWidget::leaveEvent(event);
}
