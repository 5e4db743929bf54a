#include "ui/common/saving_stopped_bar.h"

#include "core/storage/storage_health.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

SavingStoppedBar::SavingStoppedBar(StorageHealth& health, QWidget* parent)
    : QFrame(parent), m_health(health) {
    setObjectName(u"savingStoppedBar"_s);
    setStyleSheet(u"#savingStoppedBar { background: #b91c1c; }"
                  "#savingStoppedText { color: white; font-size: 15px; font-weight: 600; }"_s);
    m_label = new QLabel(this);
    m_label->setObjectName(u"savingStoppedText"_s);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->addWidget(m_label, 1);
    m_dismiss = new QPushButton(u"فهمت"_s, this);
    m_dismiss->setObjectName(u"savingNoticeDismiss"_s);
    m_dismiss->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_dismiss);
    connect(m_dismiss, &QPushButton::clicked, &m_health, &StorageHealth::dismissNotice);
    connect(&m_health, &StorageHealth::changed, this, &SavingStoppedBar::follow);
    follow();
}

QString SavingStoppedBar::text() const {
    return m_label->text();
}

void SavingStoppedBar::follow() {
    QStringList lines;
    if (m_health.savingStopped())
        lines << m_health.barText();
    if (!m_health.notice().isEmpty())
        lines << m_health.notice();
    m_label->setText(lines.join(u'\n'));
    // Saving that has stopped is not the cashier's to dismiss.
    m_dismiss->setVisible(!m_health.savingStopped() && !m_health.notice().isEmpty());
    setVisible(!lines.isEmpty());
}
