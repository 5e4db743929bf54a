#include "ui/reservations/reminder_board.h"

#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/reservations/reservation_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWidth = 380;

} // namespace

ReminderBoard::ReminderBoard(QWidget* window) : QFrame(window) {
    setObjectName(u"reminderBoard"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAttribute(Qt::WA_TranslucentBackground);
    m_list = new QVBoxLayout(this);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(8);
    window->installEventFilter(this);
}

ReminderBoard* ReminderBoard::of(QWidget* anyWidgetInWindow) {
    return anyWidgetInWindow->window()->findChild<ReminderBoard*>(u"reminderBoard"_s,
                                                                  Qt::FindDirectChildrenOnly);
}

qsizetype ReminderBoard::count() const {
    return m_list->count();
}

bool ReminderBoard::holds(const QString& title, const QString& message) const {
    for (int i = 0; i < m_list->count(); ++i) {
        const QWidget* panel = m_list->itemAt(i)->widget();
        if (panel->property("reminderTitle").toString() == title &&
            panel->property("reminderMessage").toString() == message)
            return true;
    }
    return false;
}

bool ReminderBoard::add(QWidget* anyWidgetInWindow, const QString& title, const QString& message) {
    QWidget* window = anyWidgetInWindow->window();
    ReminderBoard* board = of(window);
    if (!board)
        board = new ReminderBoard(window);
    if (board->holds(title, message))
        return false;

    auto* panel = new QFrame(board);
    panel->setObjectName(u"reservationReminder"_s);
    panel->setProperty("reminderTitle", title);
    panel->setProperty("reminderMessage", message);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QString(u"QFrame#reservationReminder { background: %1;"
                                 u" border: 2px solid #fbbf24; border-radius: 12px; }"_s)
                             .arg(reservationstyle::steelBlue().name()));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    row->addWidget(IconFont::label(icons::Notifications, 26, QColor(0xfb, 0xbf, 0x24), panel), 0,
                   Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title, panel);
    titleLabel->setObjectName(u"reminderTitle"_s);
    titleLabel->setStyleSheet(u"color: white; font-weight: 700; font-size: 15px;"_s);
    auto* messageLabel = new QLabel(message, panel);
    messageLabel->setObjectName(u"reminderMessage"_s);
    messageLabel->setWordWrap(true);
    messageLabel->setStyleSheet(u"color: white; font-size: 14px;"_s);
    texts->addWidget(titleLabel);
    texts->addWidget(messageLabel);
    row->addLayout(texts, 1);
    auto* done = new QPushButton(u"تم"_s, panel);
    done->setObjectName(u"reminderDismiss"_s);
    done->setCursor(Qt::PointingHandCursor);
    done->setAutoDefault(false);
    done->setMinimumHeight(34);
    done->setStyleSheet(u"QPushButton { background: white; color: #1f2937; font-weight: 700;"
                        u" border: none; border-radius: 8px; padding: 4px 16px; }"_s);
    row->addWidget(done, 0, Qt::AlignVCenter);
    connect(done, &QPushButton::clicked, board, [board, panel] { board->dismiss(panel); });

    board->m_list->addWidget(panel);
    panel->show(); // the board may be on screen already
    board->place();
    board->show();
    board->raise();
    return true;
}

void ReminderBoard::dismiss(QWidget* panel) {
    m_list->removeWidget(panel);
    panel->hide();
    panel->deleteLater();
    if (m_list->count() == 0) {
        hide();
        return;
    }
    place();
}

bool ReminderBoard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

void ReminderBoard::place() {
    const QWidget* window = parentWidget();
    const int width = qMin(kWidth, window->width() - 32);
    m_list->activate();
    const int height = qMin(m_list->totalHeightForWidth(width), window->height() - 32);
    // The bottom left corner: beside the centred message bars, clear of the
    // header and of the grid's first cards.
    setGeometry(16, window->height() - height - 24, width, height);
    raise();
}
