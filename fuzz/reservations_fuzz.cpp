// Feeds arbitrary text to the reservation list reader, as the stored value of
// the reservations box is read at start. A damaged list may only be refused
// with an exception; anything else is a finding: a crash, a sanitizer report,
// or a list the reader takes that does not come back the same from the text
// the store would write for it.

#include "core/reservations/reservation.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<Reservation> list;
    try {
        list = reservationsFromJsonText(text);
    } catch (const std::exception&) {
        return 0; // refused, as a damaged list must be
    }
    const QString again = reservationsToJsonText(list);
    QList<Reservation> back;
    try {
        back = reservationsFromJsonText(again);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "finding: the reader refused its own list: %s\n%s\n", e.what(),
                     again.toStdString().c_str());
        std::abort();
    }
    if (back != list) {
        std::fprintf(stderr, "finding: the list did not read back the same\n%s\n",
                     again.toStdString().c_str());
        std::abort();
    }
    return 0;
}
