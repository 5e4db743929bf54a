#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>

// The Windows spooler's queues, written to in RAW mode: the bytes reach the
// printer's port as they are, whatever the queue's driver. The thermal
// printers installed as Windows printers and the system sink's PDF hand-over
// share this one sequence (open, start the document, write it in pieces,
// end it, the job deleted when the printer stalls).
namespace winspooler {

// The local and connected queues, sorted; the default queue's name (empty
// when there is none).
QStringList queueNames();
QString defaultQueue();

// The text of GetLastError(), from the system.
QString lastErrorText();

// One queue, open while the object lives.
class Queue {
public:
    // Opened when `opened()`; `openError()` says why not.
    explicit Queue(const QString& name);
    ~Queue();
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    bool opened() const { return m_handle != nullptr; }
    const QString& openError() const { return m_openError; }
    // The PRINTER_INFO_2 status bits of the queue (0 when unknown).
    unsigned long status() const;

    enum class Outcome { Written, NotStarted, Broken, TimedOut };
    // Writes `bytes` as one RAW document named `title`. When the printer has
    // taken nothing for `stallLimit` the job is deleted, so that a call
    // blocked on a dead port returns. `*why` gets the system's text of a
    // failure.
    Outcome writeRaw(const QString& title, const QByteArray& bytes,
                     std::chrono::milliseconds stallLimit, QString* why = nullptr);

private:
    void* m_handle = nullptr;
    QString m_openError;
};

} // namespace winspooler
