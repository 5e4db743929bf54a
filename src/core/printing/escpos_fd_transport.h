#pragma once

#include "core/printing/escpos_transport.h"

// The part the socket and the device file share on POSIX systems: a
// non-blocking descriptor written and read with poll() against a deadline.
// Elsewhere every call fails, saying the connection is not available.
class EscPosFdTransport : public EscPosTransport {
public:
    ~EscPosFdTransport() override;

    void send(const QByteArray& data, const QDeadlineTimer& deadline) override;
    void sendAll(const QByteArray& data, std::chrono::milliseconds stallLimit) override;
    std::optional<unsigned char> readByte(const QDeadlineTimer& deadline) override;
    void discardInput() override;

protected:
    // Bytes written but not yet taken by the peer; none where that cannot be told.
    virtual qint64 unsent() const { return 0; }

    int m_fd = -1;
};
