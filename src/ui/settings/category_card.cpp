#include "ui/settings/category_card.h"

#include "ui/common/elided_label.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QPushButton* stripButton(const QString& text, char16_t glyph, const QColor& color,
                         const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setIcon(IconFont::icon(glyph, color));
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(36);
    QColor tint = color;
    tint.setAlpha(36);
    b->setStyleSheet(QString(u"QPushButton { color: %1; background: transparent; border: none;"
                             u" border-radius: 10px; padding: 4px 10px; }"
                             u"QPushButton:hover { background: rgba(%2,%3,%4,%5); }"_s)
                         .arg(color.name())
                         .arg(tint.red())
                         .arg(tint.green())
                         .arg(tint.blue())
                         .arg(tint.alpha()));
    return b;
}

} // namespace

CategoryCard::CategoryCard(const QString& name, qsizetype itemCount, QWidget* parent)
    : QFrame(parent) {
    setObjectName(u"categoryCard_"_s + name);
    const Theme& t = Theme::current();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(2);

    // The upper part is one flat button so the whole area takes the tap.
    auto* open = new QPushButton(this);
    open->setObjectName(u"categoryOpen_"_s + name);
    open->setProperty("variant", u"flat"_s);
    open->setCursor(Qt::PointingHandCursor);
    open->setToolTip(name);
    auto* openLayout = new QHBoxLayout(open);
    openLayout->setContentsMargins(10, 8, 10, 8);
    openLayout->setSpacing(10);
    auto* icon = IconFont::label(icons::Category, 28, t.primary, open);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    openLayout->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ElidedLabel(name, open);
    title->setObjectName(u"categoryName_"_s + name);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    title->setStyleSheet(u"font-size: 16px; font-weight: 700;"_s);
    texts->addWidget(title);
    auto* count = new QLabel(QString::number(itemCount) + u" عنصر"_s, open);
    count->setObjectName(u"categoryCount_"_s + name);
    count->setProperty("role", u"muted"_s);
    count->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(count);
    openLayout->addLayout(texts, 1);
    open->setMinimumHeight(88);
    layout->addWidget(open);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QString(u"background: rgba(%1,%2,%3,%4);"_s)
                               .arg(t.border.red())
                               .arg(t.border.green())
                               .arg(t.border.blue())
                               .arg(t.border.alpha()));
    layout->addWidget(divider);

    auto* strip = new QHBoxLayout;
    strip->setSpacing(4);
    auto* rename =
        stripButton(u"تعديل"_s, icons::Edit, Theme::warning(), u"categoryRename_"_s + name, this);
    auto* remove =
        stripButton(u"حذف"_s, icons::Delete, Theme::danger(), u"categoryDelete_"_s + name, this);
    strip->addWidget(rename, 1);
    strip->addWidget(remove, 1);
    layout->addLayout(strip);

    connect(open, &QPushButton::clicked, this, [this, name] { Q_EMIT openRequested(name); });
    connect(rename, &QPushButton::clicked, this, [this, name] { Q_EMIT renameRequested(name); });
    connect(remove, &QPushButton::clicked, this, [this, name] { Q_EMIT deleteRequested(name); });
}

void CategoryCard::paintEvent(QPaintEvent*) {
    const Theme& t = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(path, t.surfaceAlt);
    p.setPen(QPen(t.border, 1));
    p.drawPath(path);
}
