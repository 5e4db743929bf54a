// Helper process for tst_kill_restart. Modes:
//   loop <folder>          load, then change and save the state forever,
//                          printing "loaded <k>" and "saved <k>" lines; after
//                          each save it sells one walk-in line, printing
//                          "journalled <number>" once its entry is stored
//   wait <folder>          load, change one note, print "ready", run until a
//                          termination signal ends the event loop
//   hold <folder> <box>... open these boxes there, print "held", wait for stdin
#include "core/journal/journal.h"
#include "core/journal/journal_recorder.h"
#include "core/state/app_state.h"
#include "core/storage/box/box_store.h"
#include "core/storage/preferences.h"
#include "core/storage/program_storage.h"
#include "core/storage/termination_signals.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <string>

using namespace Qt::StringLiterals;

namespace {

void say(const QString& line) {
    std::fputs(QString(line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// One step: the note, the customer count and the one expense all carry k, so
// a loaded state that mixes two saves is caught.
void step(AppState& state, qint64 k) {
    const QString pc = u"Pc 1"_s;
    state.setNote(pc, u"n"_s + QString::number(k));
    state.setCustomerCount(pc, k);
    for (const LedgerEntry& e : state.todayExpenses())
        state.removeExpense(e);
    state.addExpense(
        LedgerEntry::expense(u"test"_s, static_cast<double>(k), u"k"_s, LocalDateTime::now()));
}

// One walk-in line of k teas: the recorder journals it at once.
void sell(AppState& state, qint64 k) {
    const LocalDateTime now = LocalDateTime::now();
    state.addOrders(AppState::directSaleName(),
                    {OrderItem{u"شاي بالحليب"_s, 750.0, k, now, now, std::nullopt}});
}

void loop(AppState& state, qint64 k) {
    step(state, k);
    state.storage()._saveToPrefs().then(&state, [&state, k] {
        say(u"saved "_s + QString::number(k));
        sell(state, k);
        QTimer::singleShot(0, &state, [&state, k] { loop(state, k + 1); });
    });
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString mode = args.at(1);
    const QString folder = args.at(2);
    if (!QDir().mkpath(folder) || !QDir::setCurrent(folder))
        return 3;

    if (mode == u"hold"_s) {
        BoxStore::instance().init(folder);
        std::vector<std::shared_ptr<Box>> held;
        for (qsizetype i = 3; i < args.size(); ++i)
            held.push_back(BoxStore::instance().openBox(args.at(i)));
        say(u"held"_s);
        std::string line;
        std::getline(std::cin, line);
        return 0;
    }

    Preferences::setInstance(makeFilePreferences(QDir(folder).filePath(u"prefs.json"_s)));
    QString error;
    if (!prepareProgramStorage(&error))
        return 4;
    AppState state(makeProgramStateStorage());
    Journal journal(folder);
    journal.load();
    JournalRecorder recorder(state, journal);
    QObject::connect(&journal, &Journal::appended, [](const JournalEntry& e) {
        say(u"journalled "_s + QString::number(e.number));
    });
    const qint64 k = state.getCustomerCount(u"Pc 1"_s);
    say(u"loaded "_s + QString::number(k));

    if (mode == u"loop"_s) {
        QTimer::singleShot(0, &state, [&state, k] { loop(state, k + 1); });
    } else if (mode == u"wait"_s) {
        TerminationSignals::install();
        runOnCleanExit([&state] { state.dispose(); });
        state.setNote(u"Pc 1"_s, u"bye"_s);
        say(u"ready"_s);
    } else {
        return 2;
    }
    return QCoreApplication::exec();
}
