#include "ui/reservations/reservation_notice.h"

#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/reservations/reservation_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ReservationNotice::ReservationNotice(QWidget* window) : QFrame(window) {
    setObjectName(u"reservationNotice"_s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setLayoutDirection(Qt::RightToLeft);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 10, 18, 10);
    row->setSpacing(12);
    row->addWidget(IconFont::label(icons::Notifications, 24, Qt::white, this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(this);
    m_title->setObjectName(u"reservationNoticeTitle"_s);
    m_title->setStyleSheet(u"color: white; font-weight: 700; font-size: 15px;"_s);
    m_message = new QLabel(this);
    m_message->setObjectName(u"reservationNoticeMessage"_s);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(u"color: white; font-size: 12pt;"_s);
    texts->addWidget(m_title);
    texts->addWidget(m_message);
    row->addLayout(texts, 1);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ReservationNotice::next);
    window->installEventFilter(this);
}

ReservationNotice* ReservationNotice::show(QWidget* anyWidgetInWindow, const QString& title,
                                           const QString& message) {
    QWidget* window = anyWidgetInWindow->window();
    auto* notice =
        window->findChild<ReservationNotice*>(u"reservationNotice"_s, Qt::FindDirectChildrenOnly);
    if (!notice) {
        notice = new ReservationNotice(window);
        notice->present(title, message);
    } else {
        notice->m_queue.append({title, message});
    }
    return notice;
}

void ReservationNotice::present(const QString& title, const QString& message) {
    m_title->setText(title);
    m_message->setText(message);
    place();
    QWidget::show();
    raise();
    m_timer->start(kDurationMs);
}

void ReservationNotice::next() {
    if (m_queue.isEmpty()) {
        // Out of reach of show() at once: a notice asked for before the
        // deletion runs gets a notice of its own.
        setObjectName(QString());
        hide();
        deleteLater();
        return;
    }
    const auto [title, message] = m_queue.takeFirst();
    present(title, message);
}

QString ReservationNotice::title() const {
    return m_title->text();
}

QString ReservationNotice::message() const {
    return m_message->text();
}

bool ReservationNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

void ReservationNotice::place() {
    const QWidget* window = parentWidget();
    const int width = qMax(200, qMin(560, window->width() - 32));
    layout()->activate();
    const int height = qMax(layout()->heightForWidth(width), sizeHint().height());
    setGeometry((window->width() - width) / 2, window->height() - height - 24, width, height);
}

void ReservationNotice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(path, reservationstyle::steelBlue());
}
