#include "ui/common/icon_button.h"

#include "ui/common/icon_font.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

QPushButton* makeIconButton(char16_t glyph, const QString& objectName, const IconButtonLook& look,
                            QWidget* parent, const QString& toolTip) {
    auto* b = new QPushButton(IconFont::text(glyph), parent);
    b->setObjectName(objectName);
    if (!toolTip.isEmpty())
        b->setToolTip(toolTip);
    b->setFixedSize(look.size, look.size);
    b->setCursor(Qt::PointingHandCursor);
    if (!look.autoDefault)
        b->setAutoDefault(false);
    const int glyphPixels = look.glyphPixels > 0 ? look.glyphPixels : look.size * 3 / 5;
    QString css = u"QPushButton {"_s;
    if (look.fontInStyle)
        css += u" font-family: '%1'; font-size: %2px;"_s.arg(IconFont::family()).arg(glyphPixels);
    else
        b->setFont(IconFont::font(glyphPixels));
    if (look.color.isValid())
        css += u" color: %1;"_s.arg(look.color.name(QColor::HexArgb));
    if (look.background.isValid())
        css += u" background: %1;"_s.arg(look.background.name(QColor::HexArgb));
    if (look.borderless)
        css += u" border: none;"_s;
    css += u" border-radius: %1px; padding: 0; }"_s.arg(look.radius >= 0 ? look.radius
                                                                         : look.size / 2);
    if (look.hover.isValid())
        css += u"QPushButton:hover { background: %1; }"_s.arg(look.hover.name(QColor::HexArgb));
    b->setStyleSheet(css);
    return b;
}
