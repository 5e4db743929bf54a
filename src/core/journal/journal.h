#pragma once

#include "core/journal/journal_entry.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class Box;
class BoxStore;

// The sales journal: an append-only list of money events (see
// journal_entry.h) in its own box, "journalBox", in the store's home folder
// (the process's box folder, so it is carried to the next process with the
// other boxes). Each entry is one frame under its running number as an
// integer key, holding the entry's JSON text; a frame is written once and
// never replaced, so the box never compacts and a kill in the middle of an
// append loses at most that one entry (the box cuts a torn tail at opening).
//
// Reads never touch the file: the entries are parsed once by load() (the
// first append loads too) and kept in number order. An entry that cannot be
// read is skipped, logged and counted; its number is never given again.
// A box that cannot be opened because a frame inside it is damaged is moved
// beside the box folder as "journal-unreadable-<time>.box" and a new journal
// is started, so that recording goes on.
//
// The business day runs from one "close" entry to the next: openDay() is
// everything after the last close, whatever the dates.
//
//   Journal journal(BoxStore::instance());
//   journal.load();
//   JournalEntry sale;
//   sale.type = JournalEntry::Type::Sale;
//   sale.lines = {...};
//   sale.total = sale.linesAmount();
//   journal.append(sale); // numbered, timed, stored
class Journal final : public QObject {
    Q_OBJECT
public:
    static inline const QString boxName = QStringLiteral("journalBox");
    static inline const QString asidePrefix = QStringLiteral("journal-unreadable-");

    explicit Journal(BoxStore& boxes, QObject* parent = nullptr);
    ~Journal() override;

    // Opens the box and reads every entry again. False (logged) when the box
    // could not be opened; the next load or append tries again.
    bool load();
    bool isLoaded() const { return m_loaded; }

    // Every readable entry, by number.
    const QList<JournalEntry>& entries() const { return m_entries; }
    qsizetype unreadableCount() const { return m_unreadable; }
    // The highest number in the box (readable or not), 0 for an empty box.
    qint64 lastNumber() const { return m_lastNumber; }
    // Where a damaged box was moved, empty when none was.
    QString keptAsidePath() const { return m_asidePath; }

    // Stores the entry under the next number with the current local time,
    // and returns it as stored; nullopt (logged) when it could not be
    // written. Amounts that are not finite numbers have no stored form: they
    // are recorded as 0 with a warning, so the rest of the event is kept.
    std::optional<JournalEntry> append(JournalEntry entry);

    // ---- the business day ----------------------------------------------
    std::optional<JournalEntry> lastClose() const;
    // Every close, oldest first.
    QList<JournalEntry> closes() const;
    // The entries after the last close (no close entry among them).
    QList<JournalEntry> openDay() const;
    // The entries the given close closed: after its previous close, before it.
    QList<JournalEntry> dayClosedBy(const JournalEntry& close) const;

    // ---- for reprints ----------------------------------------------------
    std::optional<JournalEntry> lastSession(const QString& device) const;
    std::optional<JournalEntry> lastSale() const;

Q_SIGNALS:
    void appended(const JournalEntry& entry);

private:
    std::shared_ptr<Box> openBox();
    std::shared_ptr<Box> openOrKeepAside();
    QList<JournalEntry> between(qint64 afterNumber, qint64 beforeNumber) const;

    BoxStore& m_boxes;
    QList<JournalEntry> m_entries;
    qint64 m_lastNumber = 0;
    qsizetype m_unreadable = 0;
    bool m_loaded = false;
    QString m_asidePath;
};
