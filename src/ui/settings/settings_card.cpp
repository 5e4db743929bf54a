#include "ui/settings/settings_card.h"

#include "ui/common/icon_badge.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SettingsCard::SettingsCard(char16_t glyph, const QColor& color, const QString& title,
                           const QString& description, QWidget* parent)
    : QFrame(parent), m_color(color) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    const Theme& t = Theme::current();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 12, 18, 12);
    row->setSpacing(16);

    auto* icon = makeIconBadge(glyph, 28, color, 54, this);
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(u"cardTitle"_s);
    titleLabel->setStyleSheet(
        QString(u"font-size: 17px; font-weight: 700; color: %1;"_s).arg(color.name()));
    texts->addWidget(titleLabel);
    auto* descLabel = new QLabel(description, this);
    descLabel->setObjectName(u"cardDescription"_s);
    descLabel->setProperty("role", u"muted"_s);
    texts->addWidget(descLabel);
    m_extra = new QVBoxLayout;
    m_extra->setContentsMargins(0, 4, 0, 0);
    texts->addLayout(m_extra);
    row->addLayout(texts, 1);

    // "Forward" in a right-to-left list points left.
    row->addWidget(IconFont::label(icons::ChevronLeft, 26, t.mutedText, this), 0, Qt::AlignVCenter);
}

void SettingsCard::setLocked(const QString& reason) {
    if (m_locked)
        return;
    m_locked = true;
    auto* line = new QLabel(this);
    line->setObjectName(u"lockedReason"_s);
    line->setTextFormat(Qt::RichText);
    line->setText(
        QString(u"<span style=\"font-family:'%1'\">%2</span> %3"_s)
            .arg(IconFont::family(), IconFont::text(icons::Lock), reason.toHtmlEscaped()));
    line->setStyleSheet(
        QString(u"color: %1; font-size: 12px; font-weight: 600;"_s).arg(Theme::danger().name()));
    m_extra->addWidget(line);
    setToolTip(reason);
    setCursor(Qt::ForbiddenCursor);
    setEnabled(false);
}

void SettingsCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
    event->accept();
}

void SettingsCard::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    if (wasPressed && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void SettingsCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        Q_EMIT clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

void SettingsCard::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QFrame::enterEvent(event);
}

void SettingsCard::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QFrame::leaveEvent(event);
}

void SettingsCard::paintEvent(QPaintEvent*) {
    const Theme& t = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, 16, 16);
    p.fillPath(path, t.surface);
    if (m_hover || m_pressed) {
        QColor wash = m_color;
        wash.setAlpha(m_pressed ? 40 : 20);
        p.fillPath(path, wash);
    }
    QColor edge = (hasFocus() || m_hover) ? m_color : t.border;
    if (hasFocus() || m_hover)
        edge.setAlpha(160);
    p.setPen(QPen(edge, 1));
    p.drawPath(path);
}
