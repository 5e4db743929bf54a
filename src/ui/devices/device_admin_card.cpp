#include "ui/devices/device_admin_card.h"

#include "core/state/device_data.h"
#include "ui/common/icon_badge.h"
#include "ui/common/icon_button.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"
#include "ui/devices/device_type_choice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QPushButton* iconButton(char16_t glyph, const QColor& color, const QString& name,
                        const QString& tip, QWidget* parent) {
    IconButtonLook look;
    look.size = 42;
    look.glyphPixels = 22;
    look.color = color;
    look.background = color;
    look.background.setAlpha(34);
    look.radius = 12;
    return makeIconButton(glyph, name, look, parent, tip);
}

} // namespace

DeviceAdminCard::DeviceAdminCard(const QString& name, const DeviceData* record, bool canDelete,
                                 QWidget* parent)
    : Card({}, parent) {
    setObjectName(QString(u"deviceCard_"_s + name));
    setRadius(14);
    const Theme& t = Theme::current();
    const DeviceTypeChoice& type =
        DeviceTypeChoice::all()[static_cast<size_t>(DeviceTypeChoice::indexForCard(name))];

    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    body()->addLayout(row);
    row->addWidget(makeIconBadge(type.glyph, 24, type.color, 46, this));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(name, this);
    title->setObjectName(u"deviceName"_s);
    // Device names read left to right but belong at the start of the row.
    title->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    title->setStyleSheet(u"font-size: 16px; font-weight: 700;"_s);
    texts->addWidget(title);
    auto* status = new QHBoxLayout;
    status->setSpacing(4);
    const bool running = record && record->isRunning;
    const QColor statusColor = running ? Theme::success() : t.mutedText;
    status->addWidget(
        IconFont::label(running ? icons::PlayArrow : icons::Pause, 16, statusColor, this));
    auto* statusText = new QLabel(running ? u"يعمل"_s : u"متوقف"_s, this);
    statusText->setObjectName(u"deviceStatus"_s);
    statusText->setStyleSheet(QString(u"color: %1; font-size: 13px;"_s).arg(statusColor.name()));
    status->addWidget(statusText);
    if (record && !record->orders.isEmpty()) {
        status->addSpacing(10);
        status->addWidget(IconFont::label(icons::ShoppingCart, 16, Theme::warning(), this));
        auto* orders = new QLabel(QString::number(record->orders.size()) + u" طلبات"_s, this);
        orders->setObjectName(u"deviceOrders"_s);
        orders->setStyleSheet(
            QString(u"color: %1; font-size: 13px;"_s).arg(Theme::warning().name()));
        status->addWidget(orders);
    }
    status->addStretch(1);
    texts->addLayout(status);
    row->addLayout(texts, 1);

    auto* edit = iconButton(icons::Edit, Theme::info(), u"editDevice_"_s + name, u"تعديل"_s, this);
    row->addWidget(edit);
    auto* remove = iconButton(
        icons::Delete, canDelete ? Theme::danger() : t.mutedText, u"deleteDevice_"_s + name,
        canDelete ? u"حذف"_s : u"لا يمكن الحذف (الجهاز يعمل أو يحتوي على طلبات)"_s, this);
    remove->setEnabled(canDelete);
    row->addWidget(remove);

    connect(edit, &QPushButton::clicked, this, [this, name] { Q_EMIT editClicked(name); });
    connect(remove, &QPushButton::clicked, this, [this, name] { Q_EMIT deleteClicked(name); });
}
