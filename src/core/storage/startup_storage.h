#pragma once

#include <QString>

#include <functional>

class ProcessAliveCheck;

// The folders the box store keeps its files in. Each process gets its own
// "safe_data_<pid>" folder under the working folder, so two instances never
// share box files or locks; folders of ended processes are removed.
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

    // The single steps, each logging its own failures.
    void createDirectories();
    void copyFromNewestDirectory();
    bool writeCheckFile(QString* error);
    void removeEndedProcessDirectories();

    // Deletes a folder and everything in it without ever following a
    // symbolic link: a link is removed itself, its target is left alone.
    static bool removeTree(const QString& path, QString* error);

private:
    QString m_workDir;
    qint64 m_pid;
    const ProcessAliveCheck* m_alive;
    std::unique_ptr<ProcessAliveCheck> m_ownAlive;
};
