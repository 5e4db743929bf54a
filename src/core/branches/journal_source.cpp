#include "core/branches/journal_source.h"

#include "core/journal/journal.h"

#include <algorithm>

QList<JournalEntry> JournalSourceOf::entriesAfter(qint64 number, int limit) const {
    const QList<JournalEntry>& all = m_journal.entries();
    auto it = std::upper_bound(all.begin(), all.end(), number,
                               [](qint64 n, const JournalEntry& e) { return n < e.number; });
    QList<JournalEntry> batch;
    for (; it != all.end() && batch.size() < limit; ++it)
        batch.append(*it);
    return batch;
}

qint64 JournalSourceOf::lastNumber() const {
    return m_journal.lastNumber();
}
