#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class ProcessAliveCheck;

// The folders the box store keeps its files in. Each process gets its own
// "safe_data_<pid>" folder under the working folder, so two instances never
// share box files or locks; folders of ended processes are removed.
//
// The copy from the earlier run is checked (size and bytes) before anything
// is deleted; a copy that is not whole leaves the earlier folder in place as
// the source of the next start. What no start could copy (a link, a folder,
// an unreadable, empty or oversized box) is moved aside, named, and the copy
// goes on without it. Of the state
// boxes, which no start reads back, only the newest that holds anything is
// carried forward.
class StartupStorage {
public:
    static inline const QString processDirPrefix = QStringLiteral("safe_data_");
    static inline const QString checkFileName = QStringLiteral("test_init.txt");
    // An ended process's folder is renamed so before it is emptied.
    static inline const QString removingPrefix = QStringLiteral(".removing-");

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
        // "name: reason: where it was moved": what no start could copy (a
        // link, a folder, a pipe, an unreadable, empty or oversized box),
        // moved out of the source into the working folder.
        QStringList keptAside;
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
    // The same about the files set aside.
    static QString keptAsideMessage(const CopyOutcome& copy);

    // Deletes a folder and everything in it without ever following a
    // symbolic link: a link is removed itself, its target is left alone.
    static bool removeTree(const QString& path, QString* error);

private:
    void removeRefusedOwnDirectory();
    // Moves path into the working folder as "<name>.unreadable-<time>".
    QString setAside(const QString& path, QString* why) const;

    QString m_workDir;
    qint64 m_pid;
    const ProcessAliveCheck* m_alive;
    std::unique_ptr<ProcessAliveCheck> m_ownAlive;
    CopyOutcome m_copy;
    bool m_madeOwnDirectory = false;
};
