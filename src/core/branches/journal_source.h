#pragma once

#include "core/journal/journal_entry.h"

#include <QList>

class Journal;

// What the branch sender reads of the local journal: the entries after a
// number, in number order, a batch at a time. Read on the UI thread (the
// journal's own), only the network waits on the sender's thread.
class JournalSource {
public:
    virtual ~JournalSource() = default;
    virtual QList<JournalEntry> entriesAfter(qint64 number, int limit) const = 0;
    virtual qint64 lastNumber() const = 0;
};

// The program's journal as a source.
class JournalSourceOf final : public JournalSource {
public:
    explicit JournalSourceOf(const Journal& journal) : m_journal(journal) {}
    QList<JournalEntry> entriesAfter(qint64 number, int limit) const override;
    qint64 lastNumber() const override;

private:
    const Journal& m_journal;
};
