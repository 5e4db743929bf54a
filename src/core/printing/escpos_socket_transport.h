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

#ifdef Q_OS_WIN
    // Winsock: the socket is a handle, not a descriptor.
    ~EscPosSocketTransport() override;
    void send(const QByteArray& data, const QDeadlineTimer& deadline) override;
    void sendAll(const QByteArray& data, std::chrono::milliseconds stallLimit) override;
    std::optional<unsigned char> readByte(const QDeadlineTimer& deadline) override;
    void discardInput() override;
#endif

protected:
    qint64 unsent() const override;

private:
    QString m_host;
    int m_port;
#ifdef Q_OS_WIN
    quintptr m_socket = ~quintptr(0);
#endif
};
