#pragma once

#include "core/printing/escpos_fd_transport.h"

#include <QString>

// A thermal printer on the network: raw bytes over TCP, its port 9100 unless
// the address names another.
class EscPosSocketTransport final : public EscPosFdTransport {
public:
    EscPosSocketTransport(QString host, int port);

    void open(const QDeadlineTimer& deadline) override;
    bool answers() const override { return true; }

protected:
    qint64 unsent() const override;

private:
    QString m_host;
    int m_port;
};
