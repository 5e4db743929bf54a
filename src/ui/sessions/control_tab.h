#pragma once

#include "ui/app/app_context.h"

#include <QStringList>
#include <QWidget>

// The device screen's control page (third tab): transfer and the bill. Empty
// until it is built; keep the constructor, the device screen makes it and
// hands it new transfer candidates on every redraw.
class ControlTab final : public QWidget {
    Q_OBJECT
public:
    ControlTab(const AppContext& ctx, const QString& deviceName, QWidget* parent = nullptr);

    // The naturally sorted names of every other device (see DeviceDetails).
    void setTransferCandidates(const QStringList& names);
    const QStringList& transferCandidates() const { return m_candidates; }

private:
    AppContext m_ctx;
    QString m_deviceName;
    QStringList m_candidates;
};
