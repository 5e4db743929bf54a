/*
 * Lays out one row: the kind's gradient tile, the title over its subtitle, and a chip pushed to
 * the far end by a stretch. Icon, title and colours are read once from the type's DeviceKindStyle
 * in the constructor; after that only the chip's label changes, through setActiveCount().
 */
#include "ui/grid/device_grid_header.h"

#include "ui/common/gradient_tile.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"
#include "ui/grid/device_kind_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DeviceGridHeader::DeviceGridHeader(DeviceType type, QWidget* parent) : QWidget(parent) {
    setObjectName(u"gridHeader"_s);
    const DeviceKindStyle& style = DeviceKindStyle::of(type);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new GradientTile(style.icon, style.accentFrom, style.accentTo, 50, this));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* title = new QLabel(style.title, this);
    title->setObjectName(u"gridTitle"_s);
    title->setStyleSheet(u"font-size: 21px; font-weight: 700;"_s);
    auto* subtitle = new QLabel(u"Select a device to manage"_s, this);
    subtitle->setProperty("role", u"subtitle"_s);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    row->addLayout(titles);
    row->addStretch(1);

    auto* chip = new QWidget(this);
    chip->setObjectName(u"activeChip"_s);
    const QColor accent = style.accentFrom;
    // The #activeChip selector keeps the fill and border off the chip's child labels, which a bare
    // rule would also reach. Each arg() fills both places of its marker, so an accent of 0x63,
    // 0x66, 0xf1 gives 99,102,241 in the background and in the border.
    chip->setStyleSheet(
        QString(u"QWidget#activeChip { border-radius: 16px; background: rgba(%1,%2,%3,0.16);"
                u" border: 1px solid rgba(%1,%2,%3,0.5); }"_s)
            .arg(accent.red())
            .arg(accent.green())
            .arg(accent.blue()));
    auto* chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(12, 6, 14, 6);
    chipRow->setSpacing(6);
    chipRow->addWidget(IconFont::label(icons::Devices, 18, accent, chip));
    m_active = new QLabel(chip);
    m_active->setObjectName(u"activeCount"_s);
    // 600 draws with the same bold face as 700 here, and is the weight the
    // tabs and buttons already loaded: one font less to set up at start.
    m_active->setStyleSheet(u"font-weight: 600;"_s);
    chipRow->addWidget(m_active);
    row->addWidget(chip, 0, Qt::AlignVCenter);
    // Gives the chip the text "0 Active" until a real count is set. It has to follow the creation
    // of m_active, which setActiveCount() uses unchecked.
    setActiveCount(0);
}

void DeviceGridHeader::setActiveCount(int count) {
    m_active->setText(QString(QString::number(count) + u" Active"_s));
}

QString DeviceGridHeader::activeText() const {
    return m_active->text();
}
