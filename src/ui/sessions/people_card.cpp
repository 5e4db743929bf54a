#include "ui/sessions/people_card.h"

#include "ui/common/icon_button.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

QPushButton* roundButton(char16_t glyph, const QString& name, const QString& variant,
                         QWidget* parent) {
    IconButtonLook look;
    look.size = 52;
    look.glyphPixels = 26;
    look.borderless = false;
    // The theme's variant gives the colours.
    QPushButton* b = makeIconButton(glyph, name, look, parent);
    b->setProperty("variant", variant);
    return b;
}

} // namespace

PeopleCard::PeopleCard(QWidget* parent) : Card(u"عدد الأشخاص"_s, parent) {
    setObjectName(u"peopleCard"_s);
    auto* row = new QHBoxLayout;
    row->setSpacing(18);
    auto* minus = roundButton(icons::Remove, u"minusButton"_s, u"danger"_s, this);
    auto* plus = roundButton(icons::Add, u"plusButton"_s, u"success"_s, this);
    m_count = new QLabel(this);
    m_count->setObjectName(u"customerCountLabel"_s);
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setMinimumWidth(60);
    m_count->setStyleSheet(u"font-size: 34px; font-weight: 700;"_s);
    // Plus on the right and minus on the left whatever the text direction.
    row->addStretch(1);
    row->addWidget(plus);
    row->addWidget(m_count);
    row->addWidget(minus);
    row->addStretch(1);
    body()->addStretch(1);
    body()->addLayout(row);
    body()->addStretch(1);
    connect(minus, &QPushButton::clicked, this, &PeopleCard::minusClicked);
    connect(plus, &QPushButton::clicked, this, &PeopleCard::plusClicked);
}

void PeopleCard::display(qint64 count) {
    m_count->setText(QString::number(count));
}
