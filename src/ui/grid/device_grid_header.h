#pragma once

#include "core/state/device_type.h"

#include <QWidget>

class QLabel;

// The grid page's header: kind tile, title, "Select a device to manage" and
// the chip with the number of active devices.
class DeviceGridHeader final : public QWidget {
    Q_OBJECT
public:
    explicit DeviceGridHeader(DeviceType type, QWidget* parent = nullptr);
    void setActiveCount(int count);
    QString activeText() const;

private:
    QLabel* m_active = nullptr;
};
