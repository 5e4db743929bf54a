#include "ui/settings/kind_price_card.h"

#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

KindPriceCard::KindPriceCard(const QString& typeKey, const QString& title,
                             const QList<Field>& fields, QWidget* parent)
    : Card({}, parent), m_fields(fields) {
    setObjectName(QString(u"kindPriceCard_"_s + typeKey));
    setRadius(14);
    setAccent(Theme::info());
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    body()->addLayout(row);
    row->addWidget(IconFont::label(icons::Devices, 24, Theme::info(), this));
    auto* caption = new QLabel(title, this);
    caption->setObjectName(u"kindPriceTitle"_s);
    caption->setStyleSheet(u"font-size: 15px; font-weight: 700;"_s);
    row->addWidget(caption);
    row->addStretch(1);
    for (const Field& f : fields) {
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        if (!f.caption.isEmpty()) {
            auto* l = new QLabel(f.caption, this);
            l->setProperty("role", u"caption"_s);
            column->addWidget(l);
        }
        auto* box = new QHBoxLayout;
        box->setSpacing(8);
        f.edit->setParent(this);
        box->addWidget(f.edit);
        auto* unit = new QLabel(u"دينار/ساعة"_s, this);
        unit->setProperty("role", u"muted"_s);
        box->addWidget(unit);
        column->addLayout(box);
        row->addLayout(column);
    }
    m_apply = new QPushButton(u"تطبيق على الكل"_s, this);
    m_apply->setObjectName(QString(u"applyKindPrice_"_s + typeKey));
    m_apply->setProperty("variant", u"primary"_s);
    m_apply->setIcon(IconFont::icon(icons::Check, Qt::white));
    m_apply->setCursor(Qt::PointingHandCursor);
    m_apply->setMinimumHeight(40);
    m_apply->setAutoDefault(false);
    row->addWidget(m_apply, 0, Qt::AlignBottom);
    connect(m_apply, &QPushButton::clicked, this, &KindPriceCard::applyRequested);
}

QList<QLineEdit*> KindPriceCard::fields() const {
    QList<QLineEdit*> edits;
    for (const Field& f : m_fields)
        edits.append(f.edit);
    return edits;
}
