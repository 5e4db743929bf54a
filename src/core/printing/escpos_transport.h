#pragma once

#include <QByteArray>
#include <QDeadlineTimer>

#include <chrono>
#include <optional>

// A connection to a thermal printer that takes raw ESC/POS bytes: a socket
// to its port 9100, or its device file. Every call is bounded in time; a
// failure throws PrintError with the reason in Arabic. Platform calls live in
// the implementations only.
class EscPosTransport {
public:
    virtual ~EscPosTransport() = default;

    virtual void open(const QDeadlineTimer& deadline) = 0;
    // Whether the printer can answer status queries over this connection.
    virtual bool answers() const = 0;
    // Small writes (status queries) that must go out before `deadline`.
    virtual void send(const QByteArray& data, const QDeadlineTimer& deadline) = 0;
    // The whole job; fails when the printer takes nothing for `stallLimit`.
    // Returns once the bytes have left this machine, as far as it can tell.
    virtual void sendAll(const QByteArray& data, std::chrono::milliseconds stallLimit) = 0;
    // One byte the printer sent, or none before `deadline`.
    virtual std::optional<unsigned char> readByte(const QDeadlineTimer& deadline) = 0;
    // Drops bytes the printer sent unasked (an answer left from before).
    virtual void discardInput() = 0;
};
