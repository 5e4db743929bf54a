#pragma once

#include "core/common/clock.h"
#include "core/common/start_options.h"
#include "ui/common/app_context.h"

#include <memory>

class AppState;
class AuthService;
class BoxStore;
class BusyPulse;
class DataPersistenceManager;
class FontWarmup;
class HeadOffice;
class Journal;
class JournalBackupService;
class JournalRecorder;
class JournalSourceOf;
class MyApp;
class Preferences;
class PrepaidKeeper;
class PrinterService;
class SingleInstance;
class StaffGuard;
class SoundService;
class StockBook;
class StockRecorder;
class StorageHealth;

// The program's one composition root: it makes every service once, in the
// order the start needs them, and hands the window (and through it every
// screen) what it uses in one context. Nothing below it looks a service up.
// Made in main() after the window system, run once, gone before it.
class Program final {
public:
    Program(const StartOptions& options, FontWarmup& fonts);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The whole run, from claiming the data folder to the final save; the
    // process's exit code.
    int run();

private:
    int refuseUnusableFolder(const QString& reason) const;
    AppContext context() const;

    const StartOptions m_options;
    FontWarmup& m_fonts;

    SystemClock m_clock;
    std::unique_ptr<SingleInstance> m_instance;
    Preferences* m_prefs = nullptr;
    StorageHealth* m_health = nullptr;
    std::unique_ptr<BoxStore> m_boxes;
    std::unique_ptr<DataPersistenceManager> m_persistence;
    std::unique_ptr<PrinterService> m_printer;
    std::unique_ptr<SoundService> m_sound;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<PrepaidKeeper> m_prepaidKeeper;
    std::unique_ptr<Journal> m_journal;
    std::unique_ptr<JournalRecorder> m_recorder;
    std::unique_ptr<StaffGuard> m_staffGuard;
    std::unique_ptr<StockBook> m_stock;
    std::unique_ptr<StockRecorder> m_stockRecorder;
    std::unique_ptr<JournalBackupService> m_journalCopies;
    std::unique_ptr<JournalSourceOf> m_journalSource;
    std::unique_ptr<HeadOffice> m_headOffice;
    std::unique_ptr<BusyPulse> m_pulse;
    std::unique_ptr<MyApp> m_window;
};
