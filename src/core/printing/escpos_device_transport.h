#pragma once

#include "core/printing/escpos_fd_transport.h"

#include <QString>
#include <QStringList>

// A thermal printer on USB, through the printer device file the system makes
// for it ("/dev/usb/lp0"). Only a character device (a printer port) is
// written to, opened without following links: a path that names an ordinary
// file, a folder, a link or nothing fails, and nothing is created.
class EscPosDeviceTransport final : public EscPosFdTransport {
public:
    explicit EscPosDeviceTransport(QString path);

    void open(const QDeadlineTimer& deadline) override;
    bool answers() const override { return true; }

    // The printer device files present now, sorted.
    static QStringList present();

private:
    QString m_path;
};
