#pragma once

#include "core/printing/escpos_fd_transport.h"

#include <QString>
#include <QStringList>

#include <memory>

#ifdef Q_OS_WIN
namespace winspooler {
class Queue;
}
#endif

// A thermal printer on USB, through the printer device file the system makes
// for it ("/dev/usb/lp0"). Only a character device (a printer port) is
// written to, opened without following links: a path that names an ordinary
// file, a folder, a link or nothing fails, and nothing is created.
// On Windows a USB receipt printer is a printer queue instead: `path` names
// the queue, and the bytes go through the spooler untouched (data type RAW);
// the spooler passes no answer back, so nothing is asked of the printer.
class EscPosDeviceTransport final : public EscPosFdTransport {
public:
    explicit EscPosDeviceTransport(QString path);

    void open(const QDeadlineTimer& deadline) override;
#ifdef Q_OS_WIN
    bool answers() const override {
        return false;
    }
#else
    bool answers() const override {
        return true;
    }
#endif

    // The printer device files present now, sorted (on Windows the local
    // printer queues).
    static QStringList present();

#ifdef Q_OS_WIN
    ~EscPosDeviceTransport() override;
    void send(const QByteArray& data, const QDeadlineTimer& deadline) override;
    void sendAll(const QByteArray& data, std::chrono::milliseconds stallLimit) override;
    std::optional<unsigned char> readByte(const QDeadlineTimer&) override {
        return std::nullopt;
    }
    void discardInput() override {}
#endif

private:
    QString m_path;
#ifdef Q_OS_WIN
    std::unique_ptr<winspooler::Queue> m_queue;
#endif
};
