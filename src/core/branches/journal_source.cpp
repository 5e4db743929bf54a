#include "core/branches/journal_source.h"

#include "core/journal/journal.h"

QList<JournalEntry> JournalSourceOf::entriesAfter(qint64 number, int limit) const {
    return m_journal.entriesAfter(number, limit);
}

qint64 JournalSourceOf::lastNumber() const {
    return m_journal.lastNumber();
}
