#pragma once

class AppState;
class AuthService;
class BoxStore;
class BusyPulse;
class Clock;
class DataPersistenceManager;
class HeadOffice;
class Journal;
class JournalBackupService;
class Preferences;
class PrinterService;
class SoundService;
class StockBook;
class StorageHealth;

// The services every screen may use, made once by the Program and handed from
// the root window down to each page. Nothing here is owned, and every
// reference is to a live service: a test that does not print hands in a
// printer service whose sink records instead of printing, never nothing.
// The pointers are features a run may not have: journal (the sales journal)
// is null where nothing reads it back, and the day close and the reprints are
// then not offered; journalCopies keeps the journal's second copies (null: the
// backup screen lists them but makes none); headOffice is null when the
// program sends to no head office; stock is the café's stock (null: no counts
// are shown or kept).
struct AppContext {
    AppState& state;
    SoundService& sound;
    AuthService& auth;
    PrinterService& printer;
    DataPersistenceManager& persistence;
    BoxStore& boxes;
    Preferences& prefs;
    StorageHealth& health;
    const Clock& clock;
    // The busy cards' shared pulse.
    BusyPulse& pulse;
    Journal* journal = nullptr;
    JournalBackupService* journalCopies = nullptr;
    HeadOffice* headOffice = nullptr;
    StockBook* stock = nullptr;

    // The same context with one service in place of its own.
    AppContext with(AppState& other) const;
    AppContext with(PrinterService& other) const;
    AppContext with(DataPersistenceManager& other) const;
    AppContext with(BoxStore& other) const;
    AppContext with(Preferences& other) const;
    AppContext with(StorageHealth& other) const;
    AppContext with(const Clock& other) const;
};
