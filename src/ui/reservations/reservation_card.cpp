/*
 * Paints one booking as a tile and turns clicks and keys on it into signals; the booking itself is
 * not changed here. setReservation stores the booking and its number, then followStatus shows or
 * hides the arrival button and runs or stops the "BUSY" fade. The fade writes m_busyOpacity and
 * asks for a repaint, and paintEvent draws from these stored values. The fade runs once, not in a
 * loop: fadeFinished tells the owner, who may call restartFade for another round.
 */
#include "ui/reservations/reservation_card.h"

#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"
#include "ui/reservations/reservation_style.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kRadius = 16;
// Side of the delete button in pixels. Half of it is the corner radius, so 26 with radius 13 gives
// a circle; the arrival button is 8 larger, 34 with radius 17.
constexpr int kDeleteSize = 26;

// Loaded on the first call and then shared by the cards. A function-local static is needed because
// a QPixmap may only be made once the application object exists. If loading fails the pixmap is
// null and paintEvent paints a gradient instead.
const QPixmap& picture() {
    static const QPixmap pic(u":/assets/re.png"_s);
    return pic;
}

} // namespace

// Delegates first so that both buttons exist when setReservation names them.
ReservationCard::ReservationCard(const Reservation& reservation, int number, QWidget* parent)
    : ReservationCard(parent) {
    setReservation(reservation, number);
}

ReservationCard::ReservationCard(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    // Tab only: a click does not move the focus here, so the focus ring marks keyboard use.
    setFocusPolicy(Qt::TabFocus);

    m_delete = new QPushButton(IconFont::text(icons::Close), this);
    m_delete->setToolTip(u"حذف"_s);
    m_delete->setCursor(Qt::PointingHandCursor);
    m_delete->setFixedSize(kDeleteSize, kDeleteSize);
    m_delete->setFont(IconFont::font(16));
    m_delete->setStyleSheet(
        QString(u"QPushButton { background: %1; color: white; border: none; border-radius: %2px;"
                u" padding: 0; } QPushButton:hover { background: #dc2626; }"_s)
            .arg(Theme::danger().name())
            .arg(kDeleteSize / 2));
    // The button takes its own left clicks, so deleting does not also reach the card's mouse
    // handlers and ask to edit.
    connect(m_delete, &QPushButton::clicked, this, &ReservationCard::deleteRequested);

    m_arrive = new QPushButton(IconFont::text(icons::PlayArrow), this);
    m_arrive->setToolTip(u"وصل الزبون: ابدأ الوقت على جهاز"_s);
    m_arrive->setCursor(Qt::PointingHandCursor);
    m_arrive->setFixedSize(kDeleteSize + 8, kDeleteSize + 8);
    m_arrive->setFont(IconFont::font(20));
    m_arrive->setStyleSheet(
        QString(u"QPushButton { background: %1; color: white; border: none; border-radius: %2px;"
                u" padding: 0; } QPushButton:hover { background: #15803d; }"_s)
            .arg(Theme::success().name())
            .arg((kDeleteSize + 8) / 2));
    m_arrive->hide();
    connect(m_arrive, &QPushButton::clicked, this, &ReservationCard::arriveRequested);
    // The header starts m_number at 1, and setReservation sets the object names only when the
    // number differs: without this a first card numbered 1 would stay unnamed.
    m_number = 0; // no booking yet: the first setReservation names the card
}

// Compares number and booking separately. When the same booking moves from 3 to 2, the three
// object names change and one repaint is asked for, while the tooltip and accessible name are left
// alone.
void ReservationCard::setReservation(const Reservation& reservation, int number,
                                     qsizetype fullIndex) {
    m_fullIndex = fullIndex;
    const bool sameBooking = reservation == m_reservation;
    if (number != m_number) {
        m_number = number;
        setObjectName(QString(u"reservationCard:"_s + QString::number(number)));
        m_delete->setObjectName(QString(u"reservationDelete:"_s + QString::number(number)));
        m_arrive->setObjectName(QString(u"reservationArrive:"_s + QString::number(number)));
        update();
    }
    if (!sameBooking) {
        m_reservation = reservation;
        setAccessibleName(reservation.name);
        setToolTip(reservation.name);
        update();
    }
    // Runs even when nothing changed, so an in-progress card whose fade had ended or was stopped
    // starts fading again.
    followStatus();
}

void ReservationCard::followStatus() {
    const ReservationStatus st = m_reservation.status;
    m_arrive->setVisible(st == ReservationStatus::pending || st == ReservationStatus::confirmed ||
                         st == ReservationStatus::inProgress);
    if (!showsBusy()) {
        if (m_fade)
            m_fade->stop();
        m_busyOpacity = 1.0;
        return;
    }
    // Made only when a booking is first in progress; until then m_fade is null and the other
    // methods check for that.
    if (!m_fade) {
        m_fade = new QVariantAnimation(this);
        m_fade->setStartValue(0.3);
        m_fade->setEndValue(1.0);
        m_fade->setDuration(kFadeMs);
        m_fade->setEasingCurve(QEasingCurve::InOutCubic);
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_busyOpacity = v.toReal();
            update();
        });
        connect(m_fade, &QVariantAnimation::finished, this, &ReservationCard::fadeFinished);
    }
    // A fade under way is left to run: repeated setReservation calls would otherwise keep throwing
    // it back to 0.3.
    if (m_fade->state() != QAbstractAnimation::Running) {
        m_busyOpacity = 0.3;
        m_fade->start();
    }
}

void ReservationCard::stopFade() {
    if (m_fade)
        m_fade->stop();
}

QString ReservationCard::numberText() const {
    return QString(u"#"_s + QString::number(m_number));
}

// Unlike followStatus this starts over even in mid-fade, hence the stop first: start() does
// nothing on a running animation.
void ReservationCard::restartFade() {
    if (!m_fade || !showsBusy())
        return;
    m_fade->stop();
    m_busyOpacity = 0.3;
    m_fade->start();
}

// The buttons sit in no layout and are placed by hand. At width 200, left to right, delete goes to
// x = 200 - 26 - 8 = 166 and arrival to 8; right to left, delete goes to 8 and arrival to 200 - 34
// - 8 = 158.
void ReservationCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The top corner at the end of the line: left in a right-to-left layout.
    const int x = layoutDirection() == Qt::RightToLeft ? 8 : width() - kDeleteSize - 8;
    m_delete->move(x, 8);
    m_arrive->move(layoutDirection() == Qt::RightToLeft ? width() - m_arrive->width() - 8 : 8, 8);
}

void ReservationCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The 1 px inset leaves room for the outer half of the 1.5 px border.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);

    p.save();
    p.setClipPath(shape);
    const QPixmap& pic = picture();
    if (!pic.isNull()) {
        // Covers the card without distortion: a 400x300 picture on a 200x200 card is drawn about
        // 267x200, centred, and the clip cuts some 33 px off each side.
        const QSizeF scaled =
            QSizeF(pic.size()).scaled(card.size(), Qt::KeepAspectRatioByExpanding);
        p.drawPixmap(QRectF(card.center().x() - scaled.width() / 2,
                            card.center().y() - scaled.height() / 2, scaled.width(),
                            scaled.height()),
                     pic, pic.rect());
    } else {
        QLinearGradient g(card.topLeft(), card.bottomRight());
        g.setColorAt(0, reservationstyle::gradientFrom());
        g.setColorAt(1, reservationstyle::gradientTo());
        p.fillRect(card, g);
    }
    if (m_pressed)
        p.fillRect(card, QColor(0, 0, 0, 50));

    // Bottom bar: kind badge and name at the start, the number at the end.
    const qreal barH = qBound<qreal>(40, card.height() * 0.2, 52);
    // The bar takes a fifth of the card within 40 to 52 px: a height of 230 gives 46, 150 gives
    // 40, 300 gives 52.
    const QRectF bar(card.left(), card.bottom() - barH, card.width(), barH);
    p.fillRect(bar, QColor(8, 8, 16, 180));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal d = barH - 14;
    const QRectF badge(rtl ? bar.right() - 10 - d : bar.left() + 10, bar.top() + 7, d, d);
    p.setPen(Qt::NoPen);
    QColor accent = reservationstyle::statusColor(m_reservation.status);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(badge);
    p.setPen(Qt::white);
    p.setFont(IconFont::font(qRound(d * 0.6)));
    p.drawText(badge, Qt::AlignCenter,
               IconFont::text(reservationstyle::categoryIcon(m_reservation.deviceType)));

    QFont f = font();
    f.setBold(true);
    f.setPixelSize(qRound(qBound<qreal>(12, barH * 0.32, 16)));
    p.setFont(f);
    const QString number = numberText();
    const qreal numberW = QFontMetricsF(f).horizontalAdvance(number) + 16;
    const QRectF numberBox(rtl ? bar.left() + 8 : bar.right() - 8 - numberW,
                           bar.top() + (barH - 24) / 2, numberW, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 45));
    p.drawRoundedRect(numberBox, 12, 12);
    p.setPen(Qt::white);
    p.drawText(numberBox, Qt::AlignCenter, number);

    const qreal nameStart = rtl ? numberBox.right() + 8 : badge.right() + 8;
    const qreal nameEnd = rtl ? badge.left() - 8 : numberBox.left() - 8;
    // The name gets what lies between badge and number. On a very narrow card that gap can be
    // negative, so it is held at 0 before the text is elided to it.
    const QRectF nameBox(nameStart, bar.top(), qMax<qreal>(0, nameEnd - nameStart), barH);
    const QString name =
        QFontMetricsF(f).elidedText(m_reservation.name, Qt::ElideRight, nameBox.width());
    p.drawText(nameBox, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, name);

    if (showsBusy()) {
        QFont bf = f;
        bf.setPixelSize(qRound(qBound<qreal>(14, card.height() * 0.08, 22)));
        bf.setLetterSpacing(QFont::AbsoluteSpacing, 3);
        QColor red(0xff, 0x3b, 0x3b);
        red.setAlphaF(m_busyOpacity);
        p.setFont(bf);
        p.setPen(red);
        p.drawText(QRectF(card.left(), bar.top() - 34, card.width(), 30), Qt::AlignCenter,
                   u"BUSY"_s);
    }
    // Ends the clip, which would cut off the outer half of the border drawn next.
    p.restore();

    QColor edge = accent;
    edge.setAlphaF(0.3);
    p.setPen(QPen(edge, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    if (hasFocus()) {
        p.setPen(QPen(Theme::current().primary, 2));
        p.drawRoundedRect(card.adjusted(2, 2, -2, -2), kRadius - 2, kRadius - 2);
    }
}

// The base class is not called, so the event stays accepted and the release is delivered to this
// card.
void ReservationCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
}

// A click counts only if it began here and ends inside the card; dragging off before letting go
// cancels it. The pressed state is cleared before the signal, so the shade does not linger while a
// slot runs.
void ReservationCard::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    if (wasPressed && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
        Q_EMIT editRequested();
}

void ReservationCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        Q_EMIT editRequested();
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        Q_EMIT deleteRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}
