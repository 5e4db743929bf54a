#pragma once

class AppState;
class AuthService;
class BoxStore;
class DataPersistenceManager;
class Journal;
class JournalBackupService;
class PrinterService;
class SoundService;

// The services every screen may use, handed from the root window down to each
// page. Nothing here is owned. state, sound and auth are never null; printer
// is null in tests that do not print; persistence null means
// DataPersistenceManager::instance(), boxes null means BoxStore::instance();
// journal (the sales journal) is null where nothing reads it back: the day
// close and the reprints are then not offered. journalCopies keeps the
// journal's second copies (null: the backup screen lists them but makes none).
struct AppContext {
    AppState* state = nullptr;
    SoundService* sound = nullptr;
    AuthService* auth = nullptr;
    PrinterService* printer = nullptr;
    DataPersistenceManager* persistence = nullptr;
    BoxStore* boxes = nullptr;
    Journal* journal = nullptr;
    JournalBackupService* journalCopies = nullptr;
};
