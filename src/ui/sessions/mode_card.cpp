/*
 * Shows a console's play mode as an icon and a caption that share one colour with the card's
 * accent.
 */
#include "ui/sessions/mode_card.h"

#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

// The caption stays empty until display() is first called; the stretches on all four sides keep
// the pair centred.
ModeCard::ModeCard(QWidget* parent) : Card(u"الوضع الحالي"_s, parent) {
    setObjectName(u"modeCard"_s);
    auto* row = new QHBoxLayout;
    m_icon = IconFont::label(icons::Person, 34, Theme::info(), this);
    m_mode = new QLabel(this);
    m_mode->setObjectName(u"modeLabel"_s);
    row->addStretch(1);
    row->addWidget(m_icon);
    row->addWidget(m_mode);
    row->addStretch(1);
    body()->addStretch(1);
    body()->addLayout(row);
    body()->addStretch(1);
}

// Only "single" selects the single look; every other string, an empty one included, shows "وضع
// زوجي".
void ModeCard::display(const QString& mode) {
    const bool single = mode == u"single"_s;
    const QColor color = single ? Theme::info() : Theme::purple();
    IconFont::setLabel(m_icon, single ? icons::Person : icons::Group, color);
    m_mode->setText(single ? u"وضع فردي"_s : u"وضع زوجي"_s);
    m_mode->setStyleSheet(
        QString(u"color: %1; font-size: 24px; font-weight: 700;"_s).arg(color.name()));
    setAccent(color);
}
