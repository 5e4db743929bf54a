#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

class Box;
class BoxStore;

// The box the state's saves write to: this run's one box, opened on first use
// and kept open; after a lock or access problem one more try under an
// emergency name.
class StateBoxHandle final : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(std::shared_ptr<Box>, std::exception_ptr)>;

    // The box store cannot be used at all, not even under an emergency name.
    class Unavailable : public std::runtime_error {
    public:
        Unavailable();
    };

    explicit StateBoxHandle(BoxStore& boxes, QObject* parent = nullptr);

    // The open box, or a new opening; done gets the box or the error (after
    // the retry delay when the first opening met a lock).
    void get(Callback done);
    // Forgets the handle; the next get() opens the box again.
    void drop();
    // After a lock or access problem: closes the box if it is open.
    void closeForRecovery();
    // At exit: closes the box if it is open and forgets it.
    void safeClose();

    // The name of the open box, empty when none is open.
    QString currentName() const;
    void setLockRetryDelayMs(int ms) { m_lockRetryDelayMs = ms; }
    void setNameClock(std::function<qint64()> nowMs) { m_nameClock = std::move(nowMs); }

    // Errors that get one try under an emergency name; lockWord: any text
    // with "lock" counts, not only "lock failed".
    static bool isLockOrAccess(const std::exception& e, bool lockWord);

private:
    QString newName(const QString& prefix) const;
    void openEmergency(Callback done);

    BoxStore& m_boxes;
    std::shared_ptr<Box> m_box;
    QString m_name; // this run's box, named at its first opening
    QString m_emergencyName;
    int m_lockRetryDelayMs = 200;
    std::function<qint64()> m_nameClock;
};
