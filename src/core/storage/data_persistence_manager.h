#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

class Preferences;

// Keeper of the whole-state document: every document it is given goes to the
// preferences store, to the main file in the working folder and, at most once
// an hour, to a timestamped emergency file (only the newest three are kept).
// At start it finds the newest document among all these copies.
// No operation fails to its caller; failures are logged.
class DataPersistenceManager {
public:
    using Clock = std::function<qint64()>; // milliseconds since the epoch

    static inline const QString mainFileName = QStringLiteral("veltra_gaming_backup.json");
    static inline const QString prefsDataKey = QStringLiteral("veltra_gaming_backup_data");
    static inline const QString prefsTimestampKey = QStringLiteral("last_save_timestamp");
    static inline const QString prefsEmergencyKey = QStringLiteral("last_emergency_backup");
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
    // The newest stored document, or none.
    std::optional<nlohmann::ordered_json> loadAllData();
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

    QString workingDirectory() const { return m_dir; }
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

    QString m_dir;
    Preferences* m_prefs;
    Clock m_clock;
};
