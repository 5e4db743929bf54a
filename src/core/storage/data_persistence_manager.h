#pragma once

#include "core/storage/atomic_file.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Preferences;

// Keeper of the whole-state document: every document it is given goes to the
// preferences store, to the main file in the working folder and, at most once
// an hour, to a timestamped emergency file (only the newest three are kept).
// At start it finds the newest document among all these copies.
// No operation fails to its caller; failures are logged.
//
// Which copy is newest is decided by a save counter, not by the clock: a
// clock set back (or a copy stamped in the future) would otherwise make an
// old copy win. The counter of each copy is kept beside the stored forms,
// which stay as they were: for the files in "veltra_save_order.json" (the
// counter of each wrapper timestamp still on disk), for the preferences copy
// under its own key, with the folder that wrote it. Copies without a known
// counter (written before the counter existed, or by someone else) rank
// below every counted copy, among themselves by their timestamps.
class DataPersistenceManager {
public:
    using Clock = std::function<qint64()>; // milliseconds since the epoch

    static inline const QString mainFileName = QStringLiteral("veltra_gaming_backup.json");
    // The preferences copy's keys are prefkeys::stateCopy and those after it.
    static inline const QString orderFileName = QStringLiteral("veltra_save_order.json");
    static constexpr qint64 emergencyIntervalMs = 3600000;

    // workingDir empty: the process's current folder at construction.
    // prefs null: Preferences::instance() at each use. clock empty: the system clock.
    explicit DataPersistenceManager(QString workingDir = {}, Preferences* prefs = nullptr,
                                    Clock clock = {});

    // The program's one instance, made on first use in the current folder.
    static DataPersistenceManager& instance();

    void saveAllData(const nlohmann::ordered_json& document);
    // The same, for a document already in its compact JSON text.
    void saveAllDataText(const std::string& documentText);

    // A save in three steps, so that its waits for the disk can run on
    // another thread: beginSave (on the thread that uses this manager and the
    // preferences) sets the preferences' copy and writes each file's bytes
    // beside it; writeSave (any thread, one save at a time) flushes and
    // renames them and writes the hourly copy when one is due; endSave (back
    // on the first thread) records what reached the disk. saveAllDataText is
    // the three in a row. beginSave gives null when the save failed at once
    // (lastSaveError() says why).
    struct PendingSave {
        qint64 timestamp = 0;
        qint64 order = 0;
        QByteArray text;
        std::unique_ptr<atomicfile::Batch> batch;
        bool orderWritten = false;
        bool mainWritten = false;
        QString error;
        // The hourly copy this save makes, when one is due.
        QString emergencyPath;
        qint64 emergencyBefore = 0;
        bool emergencyWritten = false;
        QString emergencyError;
#ifndef Q_OS_WIN
        atomicfile::SystemCalls* calls = nullptr;
#endif
    };
    std::unique_ptr<PendingSave> beginSave(const std::string& documentText);
    static void writeSave(PendingSave& save);
    void endSave(std::unique_ptr<PendingSave> save);
#ifndef Q_OS_WIN
    // The file layer the saves write through (tests block or fail it); null:
    // the system's.
    void setSystemCalls(atomicfile::SystemCalls* calls) {
        m_calls = calls;
    }
#endif
    // One stored copy found at start.
    struct StoredCopy {
        enum class Place { Preferences, MainFile, EmergencyFile };
        Place place = Place::MainFile;
        QString path; // empty for the preferences copy
        qint64 timestamp = 0;
        std::optional<qint64> order; // the save counter, when known
        nlohmann::ordered_json data;
    };

    // False when the last save did not reach the main file (the reason in
    // lastSaveError()).
    bool lastSaveSucceeded() const {
        return m_lastSaveError.isEmpty();
    }
    QString lastSaveError() const {
        return m_lastSaveError;
    }

    // Every readable stored copy, newest first.
    std::vector<StoredCopy> loadCandidates();
    // The last loadCandidates found a copy unreadable (and kept it aside):
    // the preferences copy, the main file or an emergency file.
    bool latestCopyRefused() const {
        return m_latestCopyRefused;
    }
    // Where the refused copies of the last loadCandidates (and the rejectCopy
    // calls after it) were kept, as they were.
    QStringList keptAside() const {
        return m_keptAside;
    }
    // The newest stored document, or none.
    std::optional<nlohmann::ordered_json> loadAllData();
    // A copy whose document could not be applied: kept aside; an emergency
    // file is then removed so that it is not met again at every start.
    void rejectCopy(const StoredCopy& copy);
    // The log lines of the copy a load goes on with.
    void reportLoaded(const StoredCopy& copy);
    // {"total_files", "total_size_mb", "files": [{"name", "size_mb", "modified"}]}
    QVariantMap getBackupFilesInfo();
    // Keeps a stored document that could not be applied in a file of its own
    // beside the main file, so the saves that follow cannot lose it. Returns
    // its path, empty when it could not be written.
    QString keepRejectedDocument(const nlohmann::ordered_json& document);
    // The same for a stored copy that could not even be decoded: its bytes
    // as they were read.
    QString keepRejectedBytes(const QByteArray& bytes);
    // What a deletion of emergency files did, for the screen to tell.
    struct Deletion {
        QStringList deleted; // file names
        QStringList failed;  // file names that are still there
        // Set when the folder itself could not be read.
        QString error;
        bool complete() const { return failed.isEmpty() && error.isEmpty(); }
    };
    Deletion cleanupOldBackups(int keep);
    // Also forgets when the last emergency file was made, so the next save
    // makes a new one.
    Deletion deleteAllEmergencyBackups();

    QString workingDirectory() const {
        return m_dir;
    }
    QString mainFilePath() const;

    // The timestamp in an emergency file's name, 0 when it has none.
    static qint64 emergencyTimestamp(const QString& fileName);

private:
    Preferences& prefs() const;
    qint64 now() const;
    // Emergency files directly in the working folder, in listing order.
    // Throws when the folder cannot be listed.
    QList<QFileInfo> emergencyFiles() const;
    void autoCleanup();
    // Newest first by save counter, then timestamp in the name.
    void sortNewestFirst(QList<QFileInfo>& files);
    void loadOrder();
    std::optional<qint64> orderOf(qint64 timestamp);
    // The order file's text for a save of timestamp t with counter n.
    QByteArray orderText(qint64 t, qint64 n);
    QString canonicalFolder() const;
    // Moves a stored file that must not be read aside, without copying it.
    void moveAside(const QString& path, const QString& why);

    QString m_dir;
    Preferences* m_prefs;
    Clock m_clock;
    QString m_lastSaveError;
    bool m_latestCopyRefused = false;
    QStringList m_keptAside;
    // The save order of this folder, read once.
    bool m_orderLoaded = false;
    qint64 m_lastOrder = 0;
    std::map<qint64, qint64> m_orders; // wrapper timestamp -> counter
    qint64 m_lastSavedTimestamp = -1;  // of the last counted save
#ifndef Q_OS_WIN
    atomicfile::SystemCalls* m_calls = nullptr;
#endif
};
