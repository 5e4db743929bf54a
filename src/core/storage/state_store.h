#pragma once

#include "core/common/local_date_time.h"
#include "core/state/state_storage.h"
#include "core/storage/state_box_handle.h"
#include "core/storage/state_document_reader.h"
#include "core/storage/state_document_writer.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <optional>

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <memory>

class AppState;
class Box;
class BoxStore;
class DataPersistenceManager;
class Preferences;
class QTimer;
class StorageHealth;

// AppState's storage in the program. Every save writes three layers:
//   1. the whole-state document, through DataPersistenceManager (preferences,
//      main file, hourly emergency files);
//   2. the box store: eleven keys in a box of the per-process folder;
//   3. only when the box store fails, a reduced copy in the preferences.
// A load takes the newest document, else the box, else the preferences copy.
//
// Saves are requested: a request schedules one save on the event loop, and
// requests made before it runs (or while one runs) are served together by the
// next save. Requests made before the initial load has ended are held until it
// ends, so the unloaded default state never replaces stored data, and while
// saves are held (holdSaves).
//
// A save takes its texts from the state at once, on the state's thread (a
// consistent picture of one moment), and leaves the waits for the disk (the
// flushes and renames of the documents, the box's writes) to a writer thread
// of its own, so the window goes on meanwhile; it is reported done when they
// are on the disk. An emergency save (and so the final one at exit) first
// waits for a save under way, then writes the state as it is then, itself.
class StateStore final : public QObject, public StateStorage {
    Q_OBJECT
public:
    static inline const char* const boxKeys[] = {"devicesData",
                                                 "pricesData",
                                                 "orderPricesData",
                                                 "customCategoriesData",
                                                 "defaultCategoryNamesData",
                                                 "todayExpensesData",
                                                 "manualRevenuesData",
                                                 "completedMonthsData",
                                                 "debtsData",
                                                 "deletedDevicesData",
                                                 "isDarkMode"};

    // prefs null: Preferences::instance() at each use.
    StateStore(DataPersistenceManager& documents, BoxStore& boxes, Preferences* prefs = nullptr,
               QObject* parent = nullptr);
    ~StateStore() override;

    // StateStorage
    void attach(AppState& state) override;
    QFuture<void> _loadFromPrefs() override;
    void initializeAutoSave() override;
    QFuture<void> _saveToPrefs() override;
    void _emergencySave() override;
    void dispose() override;
    // Holds the saves requested from now on (not the emergency saves) until
    // releaseSaves(), which runs what was held. The program holds the saves of
    // its start until its first screen is painted: what they write then (the
    // defaults of a first start, a state read from an older copy) can be made
    // again from what is on disk if the program ends before.
    void holdSaves() { m_savesHeld = true; }
    void releaseSaves();
    bool isSaving() const override { return m_saving; }
    LocalDateTime lastSaveTime() const override { return m_lastSaveTime; }

    // The texts of the last save (documents and box values).
    const StateDocumentWriter& writer() const { return m_writer; }

    // Applies a stored document to the attached state; throws on the first key
    // that does not read (the keys applied before it stay).
    void _loadFromSavedData(const nlohmann::ordered_json& document);

    // One tick of the 30-second auto-save (public so tests need not wait).
    void autoSaveTick();
    int autoSaveIntervalMs() const;
    bool isLoaded() const { return m_loaded; }
    // The name of the box the saves write to, empty when none is open.
    QString currentBoxName() const;
    // Waiting time before the emergency box is tried after a lock failure.
    void setLockRetryDelayMs(int ms);
    // The clock that names new boxes (milliseconds since the epoch); tests fix
    // it to know the names in advance.
    void setBoxNameClock(std::function<qint64()> nowMs);
    // Where the outcome of each save is told (default: the process-wide one).
    void setHealth(StorageHealth* health) { m_health = health; }

private:
    using BoxCallback = StateBoxHandle::Callback;

    Preferences& prefs() const;
    StorageHealth& health() const;
    void reportOutcome();
    void _getBox(BoxCallback done);
    void scheduleSave();
    void runSave();
    void saveBox(bool reopened);
    void saveFailed(std::exception_ptr error);
    void finishSave();
    struct SaveJob;
    static void putAllKeys(Box& box, const SaveJob& job);
    // Runs then on this thread once the writes handed to the writer so far
    // are done.
    void afterWrites(const std::shared_ptr<SaveJob>& job, std::function<void()> then);
    // Waits for the writer and records the documents' outcome of the save
    // under way.
    void drainWrites();
    void endDocuments(SaveJob& job);
    void boxWritten(const std::shared_ptr<SaveJob>& job);
    bool _saveToSharedPrefs();
    void loadFromBox();
    // Tells the cashier (the storage notice) that a copy of the data was
    // refused at start, and from which save the loaded data comes.
    void tellCopyRefused(std::optional<qint64> loadedTimestamp);

public:
    // What tellCopyRefused says: the refused copies kept aside, and the save
    // loaded in their place (none: nothing loaded).
    static QString copyRefusedMessage(const QStringList& keptAside,
                                      std::optional<qint64> loadedTimestamp);

private:
    // Reads stored forms into the attached state.
    StateDocumentReader reader();
    void _loadFromSharedPrefs();
    void finishLoad();
    void safeCloseBox();

    DataPersistenceManager& m_documents;
    Preferences* m_prefs;
    StorageHealth* m_health = nullptr;
    AppState* m_state = nullptr;
    QString m_documentError; // of the save under way

    StateBoxHandle* m_boxHandle; // the cached handle, a child
    StateDocumentWriter m_writer;
    QTimer* m_autoSave = nullptr;
    LocalDateTime m_lastSaveTime = LocalDateTime::now();

    bool m_saving = false;
    bool m_loaded = false;
    bool m_disposed = false;
    bool m_heldEmergencySave = false;
    bool m_savesHeld = false;
    // The save that will serve the requests made so far; null when none is
    // waiting. Its run is scheduled unless a save is running or the load has
    // not ended.
    std::shared_ptr<QPromise<void>> m_nextSave;
    bool m_nextScheduled = false;
    std::shared_ptr<QPromise<void>> m_runningSave;
    std::shared_ptr<QPromise<void>> m_load;
    // The save whose writes the writer runs, one at a time.
    std::shared_ptr<SaveJob> m_job;
    QThreadPool m_writes;
};
