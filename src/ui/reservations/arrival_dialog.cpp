#include "ui/reservations/arrival_dialog.h"

#include "core/state/app_state.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"
#include "ui/reservations/reservation_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QString ArrivalDialog::kindOf(DeviceCategory category) {
    switch (category) {
    case DeviceCategory::playstation:
        return u"PS4"_s;
    case DeviceCategory::table:
        return u"Table"_s;
    case DeviceCategory::pc:
        break;
    }
    return u"PC"_s;
}

ArrivalDialog::ArrivalDialog(AppState& state, const Reservation& reservation, QWidget* parent)
    : QDialog(parent) {
    setObjectName(u"arrivalDialog"_s);
    setModal(true);
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(u"وصول الزبون"_s);
    setMinimumWidth(480);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(IconFont::label(reservationstyle::categoryIcon(reservation.deviceType), 28,
                                        Theme::success(), this));
    auto* title = new QLabel(u"وصل "_s + reservation.name, this);
    title->setObjectName(u"arrivalTitle"_s);
    title->setStyleSheet(u"font-size: 19px; font-weight: 700;"_s);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);
    auto* hint = new QLabel(u"اختر الجهاز الذي يبدأ عليه الوقت الآن:"_s, this);
    hint->setProperty("role", u"caption"_s);
    layout->addWidget(hint);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* box = new QWidget(scroll);
    auto* grid = new QGridLayout(box);
    grid->setSpacing(8);
    const QStringList names = state.getDevicesByType(kindOf(reservation.deviceType));
    int free = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names.at(i);
        // A paused clock still owes its time: not free either.
        const bool busy = state.isRunning(name) || state.getElapsedTime(name).count() > 0 ||
                          !state.getOrders(name).isEmpty() ||
                          !state.getNote(name).trimmed().isEmpty();
        auto* b = new QPushButton(busy ? QString(name + u" - مشغول"_s) : name, box);
        b->setObjectName(u"arrivalDevice:"_s + name);
        b->setEnabled(!busy);
        b->setMinimumHeight(40);
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        if (!busy) {
            b->setProperty("variant", u"success"_s);
            ++free;
        }
        connect(b, &QPushButton::clicked, this, [this, name] {
            m_chosen = name;
            accept();
        });
        grid->addWidget(b, static_cast<int>(i / 3), static_cast<int>(i % 3));
    }
    scroll->setWidget(box);
    layout->addWidget(scroll, 1);
    if (free == 0) {
        auto* none = new QLabel(u"لا يوجد جهاز متاح من هذا النوع الآن"_s, this);
        none->setObjectName(u"arrivalNoneFree"_s);
        none->setStyleSheet(QString(u"color: %1; font-weight: 600;"_s).arg(Theme::danger().name()));
        layout->addWidget(none);
    }

    auto* cancel = new QPushButton(u"إلغاء"_s, this);
    cancel->setObjectName(u"arrivalCancel"_s);
    cancel->setProperty("variant", u"ghost"_s);
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 420);
}
