#pragma once

#include "core/branches/journal_source.h"
#include "core/journal/journal.h"

#include <QString>

#include <memory>

namespace testsupport {

// One lounge's sales journal in a data folder of its own, as the program
// keeps it, with the source a branch sender reads.
class BranchJournal {
public:
    explicit BranchJournal(const QString& folder) {
        m_journal = std::make_unique<Journal>(folder);
        m_journal->load();
        m_source = std::make_unique<JournalSourceOf>(*m_journal);
    }
    ~BranchJournal() {
        m_source.reset();
        m_journal.reset();
    }

    Journal& journal() { return *m_journal; }
    const Journal& journal() const { return *m_journal; }
    JournalSource& source() { return *m_source; }

private:
    std::unique_ptr<Journal> m_journal;
    std::unique_ptr<JournalSourceOf> m_source;
};

} // namespace testsupport
