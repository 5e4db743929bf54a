#include "ui/common/icon_badge.h"

#include "ui/common/icon_font.h"
#include "ui/common/widget_helpers.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QWidget* makeIconBadge(char16_t glyph, int glyphSize, const QColor& color, int boxSize,
                       QWidget* parent, int tintAlpha) {
    auto* box = new QWidget(parent);
    box->setObjectName(u"iconBadge"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setFixedSize(boxSize, boxSize);
    QColor tint = color;
    tint.setAlpha(tintAlpha);
    box->setStyleSheet(QString(u"#iconBadge { background: %1; border-radius: %2px; }"_s)
                           .arg(cssColor(tint))
                           .arg(boxSize / 4));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(IconFont::label(glyph, glyphSize, color, box), 0, Qt::AlignCenter);
    return box;
}
