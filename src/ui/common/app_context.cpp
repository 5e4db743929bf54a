#include "ui/common/app_context.h"

namespace {

AppContext withPointers(AppContext c, const AppContext& from) {
    c.journal = from.journal;
    c.journalCopies = from.journalCopies;
    c.headOffice = from.headOffice;
    return c;
}

} // namespace

AppContext AppContext::with(AppState& other) const {
    return withPointers(
        {other, sound, auth, printer, persistence, boxes, prefs, health, clock, pulse}, *this);
}

AppContext AppContext::with(PrinterService& other) const {
    return withPointers(
        {state, sound, auth, other, persistence, boxes, prefs, health, clock, pulse}, *this);
}

AppContext AppContext::with(DataPersistenceManager& other) const {
    return withPointers({state, sound, auth, printer, other, boxes, prefs, health, clock, pulse},
                        *this);
}

AppContext AppContext::with(BoxStore& other) const {
    return withPointers(
        {state, sound, auth, printer, persistence, other, prefs, health, clock, pulse}, *this);
}

AppContext AppContext::with(Preferences& other) const {
    return withPointers(
        {state, sound, auth, printer, persistence, boxes, other, health, clock, pulse}, *this);
}

AppContext AppContext::with(StorageHealth& other) const {
    return withPointers(
        {state, sound, auth, printer, persistence, boxes, prefs, other, clock, pulse}, *this);
}

AppContext AppContext::with(const Clock& other) const {
    return withPointers(
        {state, sound, auth, printer, persistence, boxes, prefs, health, other, pulse}, *this);
}
