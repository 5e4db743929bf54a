#include "ui/sessions/price_card.h"

#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

PriceCard::PriceCard(QWidget* parent) : Card(QString(), parent) {
    setObjectName(u"priceCard"_s);
    setAccent(Theme::current().primary);
    m_price = new QLabel(this);
    m_price->setObjectName(u"priceLabel"_s);
    m_price->setAlignment(Qt::AlignCenter);
    m_price->setStyleSheet(u"font-size: 40px; font-weight: 700;"_s);
    auto* caption = new QLabel(u"السعر الحالي"_s, this);
    caption->setProperty("role", u"caption"_s);
    caption->setAlignment(Qt::AlignCenter);
    body()->addStretch(1);
    body()->addWidget(IconFont::label(icons::Payments, 40, Theme::current().primary, this), 0,
                      Qt::AlignHCenter);
    body()->addWidget(m_price);
    body()->addWidget(caption);
    body()->addStretch(1);
}

QString PriceCard::priceText(double price) {
    const double whole = std::trunc(price);
    const qint64 dinars = std::isfinite(whole) ? static_cast<qint64>(whole) : 0;
    return QString(QString::number(dinars) + u" دينار"_s);
}

void PriceCard::display(double price) {
    m_price->setText(priceText(price));
}
