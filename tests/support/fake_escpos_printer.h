#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace testsupport {

// A thermal printer on a loopback port, speaking the real protocol on its own
// thread: it keeps every byte it is sent and answers DLE EOT status queries
// from its script. A silent one accepts connections and never reads or
// answers, with a receive window as small as a real printer's.
class FakeEscPosPrinter {
public:
    struct Script {
        // The answer to DLE EOT 2 (offline cause) and 4 (paper sensor); none:
        // the query goes unanswered.
        std::optional<unsigned char> offlineCause = 0x12;
        std::optional<unsigned char> paperSensor = 0x12;
        bool silent = false;
        // A slow printer: takes at most readChunk bytes, then waits
        // readPauseMs before taking more (0: as fast as it can). Its receive
        // window is as small as a silent one's.
        int readChunk = 0;
        int readPauseMs = 0;
        // The first connection is closed by the printer once it has read
        // this many bytes (a cable pulled mid-job); later ones are served.
        // Its receive window is as small as a silent one's.
        std::optional<qsizetype> dropFirstAfter = std::nullopt;
    };
    static constexpr unsigned char kPaperOut = 0x72;     // sensor: paper end
    static constexpr unsigned char kCoverOpen = 0x16;    // cause: cover open
    static constexpr unsigned char kError = 0x52;        // cause: error occurred
    static constexpr unsigned char kPaperStopped = 0x32; // cause: stopped at paper end

    FakeEscPosPrinter() : FakeEscPosPrinter(Script{}) {}
    explicit FakeEscPosPrinter(Script script);
    ~FakeEscPosPrinter();
    FakeEscPosPrinter(const FakeEscPosPrinter&) = delete;
    FakeEscPosPrinter& operator=(const FakeEscPosPrinter&) = delete;

    bool listening() const { return m_port > 0; }
    int port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    // Everything received so far, over every connection.
    QByteArray received() const;
    int connections() const { return m_connections.load(); }
    // Waits (without an event loop) until a connection has closed after
    // sending; true when one did within the time given.
    bool waitForClosed(int count, int timeoutMs = 10000) const;

    // A port on which nothing listens (bound, then closed).
    static int closedPort();

    // Takes the whole commands at the start of pending (the rest waits for
    // more bytes) and gives what the script answers to its status queries.
    static QByteArray answers(QByteArray& pending, const Script& script);

private:
    void run();
    void serve(int client, std::optional<qsizetype> dropAfter);

    Script m_script;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QByteArray m_received;
    std::atomic<int> m_connections{0};
    std::atomic<int> m_closed{0};
};

} // namespace testsupport
