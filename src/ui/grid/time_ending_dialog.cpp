/*
 * Lists the devices with a prepaid alert as one button each, read once when the dialog is built,
 * so an open list does not follow later changes. A row's click stores its device and accepts; the
 * close button rejects and leaves chosen() empty.
 */
#include "ui/grid/time_ending_dialog.h"

#include "core/state/app_state.h"
#include "ui/sessions/device_details.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TimeEndingDialog::TimeEndingDialog(AppState& state, QWidget* parent) : QDialog(parent) {
    setObjectName(u"timeEndingDialog"_s);
    setModal(true);
    setWindowTitle(u"الوقت ينتهي"_s);
    setLayoutDirection(Qt::RightToLeft);
    setMinimumWidth(360);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(8);
    auto* title = new QLabel(u"أجهزة ينتهي وقتها المدفوع"_s, this);
    title->setStyleSheet(u"font-size: 19px; font-weight: 700;"_s);
    layout->addWidget(title);
    const QStringList names = state.prepaidAlerts();
    if (names.isEmpty()) {
        auto* none = new QLabel(u"لا توجد أجهزة ينتهي وقتها"_s, this);
        none->setObjectName(u"timeEndingNone"_s);
        layout->addWidget(none);
    }
    for (const QString& name : names) {
        auto* row = new QPushButton(rowText(state, name), this);
        row->setObjectName(u"timeEndingRow:"_s + name);
        row->setMinimumHeight(44);
        // Push buttons in a dialog are auto-default, so Enter could pick a device; switched off
        // here, Enter falls to the close button.
        row->setAutoDefault(false);
        row->setProperty("variant", state.prepaidAlert(name) == AppState::PrepaidAlert::Ended
                                        ? u"danger"_s
                                        : u"warning"_s);
        layout->addWidget(row);
        // The name is captured by value because the loop's reference and the list end with the
        // constructor.
        connect(row, &QPushButton::clicked, this, [this, name] {
            m_chosen = name;
            accept();
        });
    }
    auto* close = new QPushButton(u"إغلاق"_s, this);
    close->setObjectName(u"timeEndingClose"_s);
    close->setProperty("variant", u"ghost"_s);
    layout->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

QString TimeEndingDialog::rowText(AppState& state, const QString& device) {
    // Zero or less reads as ended. 250 seconds is the 04:10 of the header's example.
    const qint64 left = state.prepaidTimeLeft(device);
    return device + u" - "_s +
           (left > 0 ? u"متبقٍ "_s + DeviceDetails::_formatElapsedTime(std::chrono::seconds(left))
                     : u"انتهى"_s);
}
