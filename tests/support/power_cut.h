#pragma once

#include <QProcess>
#include <QString>

#include <memory>

namespace testsupport {

// The power-cut simulator (tests/support/powercut) mounted over a backing
// folder: everything written through the mount point reaches the backing
// folder at once, and cut() turns the backing folder into what a disk could
// hold after losing power at that instant. Unmounted when destroyed.
class PowerCutFs {
public:
    enum class Mode { None, Random, Torn };

    // Empty when the simulator can run here; else why not (no /dev/fuse, no
    // fusermount3, the simulator not built).
    static QString unavailableReason();
    static QString modeName(Mode mode);

    PowerCutFs() = default;
    ~PowerCutFs();
    PowerCutFs(const PowerCutFs&) = delete;
    PowerCutFs& operator=(const PowerCutFs&) = delete;

    // Everything already in the backing folder counts as durable.
    bool mount(const QString& backing, const QString& mountPoint, QString* why = nullptr);
    void unmount();
    bool isMounted() const { return m_process != nullptr; }

    // Freezes the file system (every later call fails with EIO) and rewrites
    // the backing folder as the disk holds it after the cut. The answer line
    // ("cut pending=N kept=K torn=T"), empty when the simulator did not answer.
    QString cut(Mode mode, quint64 seed);
    // Thaws after a cut; the backing folder as the cut left it is the new start.
    bool resume();
    // Makes everything durable, as syncfs would.
    bool sync();
    // How many changes are not durable yet.
    int pending();
    QString command(const QString& line);

    // A program under the simulator runs with these in its environment, so
    // that its syncfs calls reach the simulator.
    QString socketPath() const { return m_socket; }
    static QString syncfsShimPath();
    // The environment of a child that runs on the simulator: the shim that
    // turns syncfs into a message to it, preloaded.
    static void preloadSyncfsShim(QProcessEnvironment& env);

private:
    std::unique_ptr<QProcess> m_process;
    QString m_mountPoint;
    QString m_socket;
};

} // namespace testsupport
