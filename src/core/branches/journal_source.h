#pragma once

#include "core/journal/journal.h"

#include <QList>

// What the branch sender reads of the local journal: the entries after a
// number, in number order, a batch at a time, with their chain; and where
// the head office holds entries the journal lacks, the journal takes them
// back. Read on the UI thread (the journal's own), only the network waits on
// the sender's thread.
class JournalSource {
public:
    virtual ~JournalSource() = default;
    virtual QList<StoredEntry> storedAfter(qint64 number, int limit) const = 0;
    virtual qint64 lastNumber() const = 0;
    // The hash of the entry of that number (the chain's start for 0), empty when none.
    virtual QString hashAt(qint64 number) const = 0;
    // Rows continuing the chain after lastNumber(); how many were taken.
    virtual qint64 takeBack(const QList<StoredEntry>& rows) = 0;
};

// The program's journal as a source.
class JournalSourceOf final : public JournalSource {
public:
    explicit JournalSourceOf(Journal& journal) : m_journal(journal) {}
    QList<StoredEntry> storedAfter(qint64 number, int limit) const override;
    qint64 lastNumber() const override;
    QString hashAt(qint64 number) const override;
    qint64 takeBack(const QList<StoredEntry>& rows) override;

private:
    Journal& m_journal;
};
