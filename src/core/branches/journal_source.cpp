#include "core/branches/journal_source.h"

using namespace Qt::StringLiterals;

QList<StoredEntry> JournalSourceOf::storedAfter(qint64 number, int limit) const {
    return m_journal.storedAfter(number, limit);
}

qint64 JournalSourceOf::lastNumber() const {
    return m_journal.lastNumber();
}

QString JournalSourceOf::hashAt(qint64 number) const {
    return m_journal.hashAt(number);
}

qint64 JournalSourceOf::takeBack(const QList<StoredEntry>& rows) {
    return m_journal.takeBack(rows, u"المكتب الرئيسي"_s).count();
}
