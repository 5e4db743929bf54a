#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Where finished receipts go: the system printing service in the program, a
// recorder in tests. A failure is thrown as PrintError and reaches the caller.
class PrintSink {
public:
    virtual ~PrintSink() = default;

    // Hands one PDF document over. Without a job name the service uses its
    // own default name.
    virtual void print(const QByteArray& pdf, const std::optional<QString>& jobName) = 0;
};
