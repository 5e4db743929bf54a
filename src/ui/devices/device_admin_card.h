#pragma once

#include "ui/common/card.h"

struct DeviceData;

// One device on the management screen: its kind badge, name, whether it runs,
// how many orders it holds, and the edit and delete buttons. The delete
// button is grey and inactive when the device may not be deleted.
class DeviceAdminCard final : public Card {
    Q_OBJECT
public:
    // record: null when the state has no record of the name.
    DeviceAdminCard(const QString& name, const DeviceData* record, bool canDelete,
                    QWidget* parent = nullptr);

Q_SIGNALS:
    void editClicked(const QString& name);
    void deleteClicked(const QString& name);
};
