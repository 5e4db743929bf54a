#pragma once

// The session fixture (recording printer, small catalogue) with a sales
// journal in a data folder of its own, fed by the state as in the program.

#include "core/journal/journal.h"
#include "core/journal/journal_recorder.h"
#include "ui/sessions/session_fixture.h"

#include <QTemporaryDir>

#include <memory>

namespace testsupport {

struct JournalFixture {
    JournalFixture() {
        journal = std::make_unique<Journal>(dir.path());
        journal->load();
        recorder = std::make_unique<JournalRecorder>(session.state(), *journal);
    }

    AppContext ctx() const {
        AppContext c = session.ctx();
        c.journal = journal.get();
        return c;
    }
    AppState& state() const { return session.state(); }
    RecordingPrintSink& printed() const { return *session.recorder; }

    SessionFixture session;
    QTemporaryDir dir;
    std::unique_ptr<Journal> journal;
    std::unique_ptr<JournalRecorder> recorder;
};

} // namespace testsupport
