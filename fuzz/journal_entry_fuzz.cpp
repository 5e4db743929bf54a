// Feeds arbitrary text to the journal entry's JSON reader, as a row of the
// journal (or an entry of the old journal box) is read back. A damaged text
// may only be refused with an exception; anything else is a finding: a crash,
// a sanitizer report, or an entry the reader takes that does not come back
// the same from its own stored form.

#include "core/journal/journal_entry.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    JournalEntry entry;
    try {
        entry = JournalEntry::fromText(text);
    } catch (const std::exception&) {
        return 0; // refused, as a damaged entry must be
    }
    const QString again = entry.toText();
    JournalEntry back;
    try {
        back = JournalEntry::fromText(again);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "finding: the reader refused its own entry: %s\n%s\n", e.what(),
                     again.toStdString().c_str());
        std::abort();
    }
    if (!(back == entry)) {
        std::fprintf(stderr, "finding: the entry did not read back the same\n%s\n",
                     again.toStdString().c_str());
        std::abort();
    }
    return 0;
}
