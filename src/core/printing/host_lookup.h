#pragma once

// A printer's host name to addresses within a receipt's time limit, the same
// on every system.

#include <QByteArray>
#include <QDeadlineTimer>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#endif

// The host's addresses (free them with freeaddrinfo), or null. An address
// typed as digits is read at once; a name is looked up on a thread of its
// own, so that a resolver that does not answer cannot hold the receipt past
// the deadline: a lookup still running then is left to finish alone, and
// *timedOut says so.
addrinfo* lookUpHost(const QByteArray& host, const QByteArray& port, addrinfo hints,
                     const QDeadlineTimer& deadline, bool* timedOut);
