#pragma once

#include "core/printing/escpos_fd_transport.h"

#include <QString>
#include <QStringList>

// A thermal printer on USB, through the printer device file the system makes
// for it ("/dev/usb/lp0"). The file must exist: nothing is created, and an
// ordinary file (a stand-in in tests) is appended to, never truncated.
class EscPosDeviceTransport final : public EscPosFdTransport {
public:
    explicit EscPosDeviceTransport(QString path);

    void open(const QDeadlineTimer& deadline) override;
    // Only a character device can answer; an ordinary file cannot.
    bool answers() const override { return m_device; }

    // The printer device files present now, sorted.
    static QStringList present();

private:
    QString m_path;
    bool m_device = false;
};
