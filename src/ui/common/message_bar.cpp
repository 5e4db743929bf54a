#include "ui/common/message_bar.h"

#include "ui/common/theme.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QColor colorOf(MessageBar::Kind kind) {
    switch (kind) {
    case MessageBar::Kind::Success:
        return Theme::success();
    case MessageBar::Kind::Error:
        return Theme::danger();
    case MessageBar::Kind::Warning:
        return Theme::warning();
    case MessageBar::Kind::Info:
        break;
    }
    return Theme::info();
}

} // namespace

MessageBar::MessageBar(QWidget* window) : QFrame(window) {
    setObjectName(u"messageBar"_s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 12);
    m_label = new QLabel(this);
    m_label->setObjectName(u"messageBarText"_s);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setStyleSheet(u"color: white; font-weight: 600; font-size: 15px;"_s);
    layout->addWidget(m_label, 1);
    m_action = new QPushButton(this);
    m_action->setObjectName(u"messageBarAction"_s);
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->setStyleSheet(u"QPushButton { background: white; color: #b91c1c; font-weight: 700;"
                            u" border: none; border-radius: 8px; padding: 6px 14px; }"_s);
    m_action->hide();
    layout->addWidget(m_action);
    connect(m_action, &QPushButton::clicked, this, [this] {
        // The action may show the next message in this very bar.
        const std::function<void()> run = m_onAction;
        if (run)
            run();
    });
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QObject::deleteLater);
    window->installEventFilter(this);
}

MessageBar* MessageBar::show(QWidget* anyWidgetInWindow, const QString& text, Kind kind,
                             int durationMs) {
    QWidget* window = anyWidgetInWindow->window();
    auto* bar = window->findChild<MessageBar*>(u"messageBar"_s, Qt::FindDirectChildrenOnly);
    if (!bar)
        bar = new MessageBar(window);
    bar->m_kind = kind;
    bar->m_label->setText(text);
    bar->m_onAction = nullptr;
    bar->m_action->hide();
    bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    bar->place();
    bar->QWidget::show();
    bar->raise();
    bar->update();
    bar->m_timer->start(durationMs);
    return bar;
}

void MessageBar::setAction(const QString& text, std::function<void()> onClick) {
    m_onAction = std::move(onClick);
    m_action->setText(text);
    m_action->show();
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    place();
}

QString MessageBar::text() const {
    return m_label->text();
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

void MessageBar::place() {
    const QWidget* window = parentWidget();
    const int width = qMin(640, window->width() - 32);
    const bool action = m_action->isVisibleTo(this);
    const int actionWidth = action ? m_action->sizeHint().width() + 12 : 0;
    m_label->setFixedWidth(width - 40 - actionWidth);
    const int height = qMax(m_label->heightForWidth(width - 40 - actionWidth),
                            action ? m_action->sizeHint().height() : 0) +
                       24;
    QRect at((window->width() - width) / 2, window->height() - height - 24, width, height);
    // A dialog keeps its buttons at the bottom: the message rises above them
    // (over fields at worst, which stay usable under it), never over a button.
    if (qobject_cast<const QDialog*>(window)) {
        const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
        for (int pass = 0; pass < 8; ++pass) {
            int top = at.bottom() + 1;
            for (const QAbstractButton* b : buttons) {
                if (!b->isVisible() || isAncestorOf(b))
                    continue;
                const QRect r(b->mapTo(window, QPoint(0, 0)), b->size());
                if (r.intersects(at.adjusted(0, -6, 0, 6)))
                    top = qMin(top, r.top());
            }
            if (top > at.bottom())
                break;
            at.moveBottom(top - 10);
        }
        if (at.top() < 0)
            at.moveTop(0);
    }
    setGeometry(at);
    raise();
}

void MessageBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(path, colorOf(m_kind));
}
