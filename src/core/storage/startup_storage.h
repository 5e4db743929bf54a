#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class ProcessAliveCheck;

// The folders the box store keeps its files in. Each process gets its own
// "safe_data_<pid>" folder under the working folder, so two instances never
// share box files or locks; folders of ended processes are removed.
//
// The copy from the earlier run is checked (size, and the frames of each box
// log) before anything is deleted; a copy that is not whole leaves the
// earlier folder in place as the source of the next start. Of the state
// boxes, which no start reads back, only the newest that holds anything is
// carried forward.
class StartupStorage {
public:
    static inline const QString processDirPrefix = QStringLiteral("safe_data_");
    static inline const QString checkFileName = QStringLiteral("test_init.txt");

    // alive null: the system's check.
    StartupStorage(QString workingDir, qint64 pid, const ProcessAliveCheck* alive = nullptr);
    ~StartupStorage();

    QString workingDirectory() const { return m_workDir; }
    QString dataDirectory() const;
    QString processDirectory() const;

    // The whole preparation, in order. closeAllBoxes and openStore (given the
    // process folder) stand for the box store. False with *error when the
    // check file cannot be written, which must end start-up.
    bool prepare(const std::function<void()>& closeAllBoxes,
                 const std::function<void(const QString&)>& openStore, QString* error);

    // What the copy from the earlier run did.
    struct CopyOutcome {
        QString source;     // empty when there was nothing to copy from
        QStringList copied; // names
        QStringList failed; // "name: reason"
        bool complete() const { return failed.isEmpty(); }
    };

    // The single steps, each logging its own failures.
    void createDirectories();
    CopyOutcome copyFromNewestDirectory();
    bool writeCheckFile(QString* error);
    void removeEndedProcessDirectories();

    // The copy of the last prepare(). When it is incomplete no check file
    // was written and no earlier folder removed: the next start copies from
    // the same source again.
    const CopyOutcome& lastCopy() const { return m_copy; }
    // The Arabic notice for the cashier about an incomplete copy.
    static QString incompleteCopyMessage(const CopyOutcome& copy);

    // Deletes a folder and everything in it without ever following a
    // symbolic link: a link is removed itself, its target is left alone.
    static bool removeTree(const QString& path, QString* error);

private:
    void removeRefusedOwnDirectory();

    QString m_workDir;
    qint64 m_pid;
    const ProcessAliveCheck* m_alive;
    std::unique_ptr<ProcessAliveCheck> m_ownAlive;
    CopyOutcome m_copy;
    bool m_madeOwnDirectory = false;
};
