// Helper process for tst_power_cut: a busy lounge day through the program's
// own storage, in a folder on the power-cut simulator.
//   day <folder> <seed>
//   start <folder>   only the start: the box folder prepared as the program
//                    prepares it, then "booked <count> <digest>" and exit
// At start it loads the folder as the program does and prints what it
// found, then "ready"; then it works until the power is cut, printing a line
// for each thing the program reported as stored:
//   loaded <k> <digest>          the state's step and digest as loaded
//   notice <text>                what the start tells the cashier, word for
//                                word (line breaks as \n, backslashes as \\)
//   entry <number> <digest>      each journal entry that loads
//   journal said <text>          the journal's red bar at start, when it has one
//   journal refused <text>       why the journal did not open, when it did not
//   booked <count> <digest>      the reservations that load ("-" when none)
//   setting <value>              the kitchen printer's address that loads
//   state <k> <digest>           the state about to be saved at step k
//   saved <k>                    the save of step k reported done
//   journalled <number> <digest> an entry the journal reported stored
//   reserved <count> <digest>    a reservations save reported done
//   set <value>                  a setting reported saved
#include "core/journal/day_close.h"
#include "core/journal/journal.h"
#include "core/journal/journal_recorder.h"
#include "core/reservations/reservation_store.h"
#include "core/state/app_state.h"
#include "core/storage/box/box_store.h"
#include "core/storage/data_folder.h"
#include "core/storage/preferences.h"
#include "core/storage/program_storage.h"
#include "core/storage/storage_health.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace {

const QString marker = u"Table 6"_s;
const QString kitchenKey = u"kitchen_printer_ip"_s;

void say(const QString& line) {
    std::fputs(QString(line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString digest(const std::string& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha1)
            .toHex()
            .left(16));
}

// Everything the day changes except the running clocks' seconds.
QString stateDigest(const AppState& state) {
    const LoungeData& d = state.data();
    ordered_json j;
    for (const auto& [name, device] : d.devices) {
        ordered_json dj = device.toJson();
        dj.erase("elapsedTime");
        dj.erase("modeSegments");
        j["devices"].push_back(dj);
    }
    for (const LedgerEntry& e : d.todayExpenses)
        j["expenses"].push_back(e.json());
    for (const LedgerEntry& e : d.debts)
        j["debts"].push_back(e.json());
    for (const auto& [name, price] : d.pcPrices)
        j["pcPrices"][name.toStdString()] = price;
    for (const auto& [name, price] : d.orderPrices)
        j["orderPrices"][name.toStdString()] = price;
    j["pcPrice"] = d.pcPrice;
    j["dark"] = d.isDarkMode;
    return digest(j.dump());
}

qint64 stepOf(AppState& state) {
    const QString note = state.getNote(marker);
    return note.startsWith(u"step "_s) ? note.mid(5).toLongLong() : 0;
}

QString entryDigest(const JournalEntry& e) {
    return digest(e.toText().toStdString());
}

QString bookingsDigest(const QList<Reservation>& list) {
    return digest(reservationsToJsonText(list).toStdString());
}

QString oneLine(QString text) {
    return text.replace(u'\n', u" / "_s);
}

QString escaped(QString text) {
    return text.replace(u'\\', u"\\\\"_s).replace(u'\n', u"\\n"_s);
}

class Day final : public QObject {
public:
    Day(AppState& state, Journal& journal, ReservationStore& bookings, QList<Reservation> list,
        quint64 seed)
        : m_state(state), m_journal(journal), m_bookings(bookings), m_list(std::move(list)),
          m_random(quint32(seed)), m_step(stepOf(state)) {}

    // A save may run between any two changes of a step (stopping a clock
    // saves at once): each state the step passes through is named.
    void mark() { say(u"state "_s + QString::number(m_step) + u' ' + stateDigest(m_state)); }

    // Stopping a clock saves at once, before control comes back: the state it
    // saves is named first (the stop changes only the running flag among
    // what the digest covers).
    void stop(const QString& device) {
        DeviceData& live = m_state.getDeviceData(device);
        live.isRunning = false;
        mark();
        live.isRunning = true;
        m_state.stopTimer(device);
        mark();
    }

    void next() {
        ++m_step;
        // The marker moves first, so every state of this step names it.
        m_state.setNote(marker, u"step "_s + QString::number(m_step));
        mark();
        const int what = int(m_random.bounded(100));
        if (what < 55)
            changeState();
        else if (what < 80)
            money();
        else if (what < 92)
            book();
        else
            setting();
        mark();
        const qint64 k = m_step;
        m_state.storage()._saveToPrefs().then(this, [this, k] {
            if (!StorageHealth::instance().savingStopped())
                say(u"saved "_s + QString::number(k));
            QTimer::singleShot(int(m_random.bounded(3)), this, [this] { next(); });
        });
    }

private:
    QString someDevice() {
        static const QStringList names = {u"Pc 1"_s,     u"Pc 2"_s,     u"Pc 7"_s,
                                          u"Arabia 1"_s, u"Arabia 3"_s, u"Table 2"_s};
        return names.at(int(m_random.bounded(names.size())));
    }

    void changeState() {
        const QString device = someDevice();
        switch (m_random.bounded(7)) {
        case 0:
            if (!m_state.isRunning(device))
                m_state.startTimer(device);
            break;
        case 1:
            if (m_state.isRunning(device))
                stop(device);
            break;
        case 2:
            m_state.setNote(device, u"ملاحظة "_s + QString::number(m_step));
            break;
        case 3:
            m_state.setCustomerCount(device, 1 + qint64(m_random.bounded(4)));
            break;
        case 4: {
            const LocalDateTime now = LocalDateTime::now();
            m_state.addOrders(device, {OrderItem{u"شاي"_s, 500.0, 1 + qint64(m_random.bounded(3)),
                                                 now, now, std::nullopt}});
            break;
        }
        case 5:
            m_state.updatePcDevicePrice(u"Pc 1"_s, 1500.0 + 250.0 * m_random.bounded(5));
            break;
        default:
            m_state.addDebt(u"زبون "_s + QString::number(m_step), 1000.0);
            break;
        }
    }

    // Walk-in sales, bills and now and then a day close: the journal's work.
    void money() {
        const int what = int(m_random.bounded(10));
        if (what < 5) {
            const LocalDateTime now = LocalDateTime::now();
            m_state.addOrders(AppState::directSaleName(),
                              {OrderItem{u"بيبسي"_s, 750.0, 1 + qint64(m_random.bounded(4)), now,
                                         now, std::nullopt}});
        } else if (what < 9) {
            const QString device = someDevice();
            if (m_state.isRunning(device))
                stop(device);
            if (!m_state.getOrders(device).isEmpty() || m_state.getElapsedTime(device).count() > 0)
                m_state.resetDevice(device);
        } else {
            DayClose::close(m_journal, 1000.0 * double(m_random.bounded(50)));
        }
    }

    void book() {
        Reservation r;
        r.name = u"حجز "_s + QString::number(m_step);
        r.phone = u"0770 000 "_s + QString::number(m_step);
        r.time = LocalDateTime(2030, 1, 2, 20, 15, 0, 0, 0);
        r.duration = 60;
        r.count = 2;
        QList<Reservation> next = m_list;
        next.append(r);
        if (m_bookings.save(next)) {
            m_list = next;
            say(u"reserved "_s + QString::number(m_list.size()) + u' ' + bookingsDigest(m_list));
        }
    }

    void setting() {
        const QString value = u"kitchen-"_s + QString::number(m_step);
        Preferences& p = Preferences::instance();
        p.setString(kitchenKey, value);
        if (p.commit())
            say(u"set "_s + value);
    }

    AppState& m_state;
    Journal& m_journal;
    ReservationStore& m_bookings;
    QList<Reservation> m_list;
    QRandomGenerator m_random;
    qint64 m_step = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool startOnly = args.size() == 3 && args.at(1) == u"start"_s;
    if (!startOnly && (args.size() < 4 || args.at(1) != u"day"_s))
        return 2;
    const QString folder = args.at(2);
    const quint64 seed = startOnly ? 0 : args.at(3).toULongLong();
    // The folder is made and proven as the program makes it.
    const Result<void> prepared = DataFolder::prepare(folder);
    if (!prepared || !QDir::setCurrent(folder)) {
        say(u"refused "_s + prepared.error());
        return 3;
    }

    Preferences::setInstance(makeFilePreferences(QDir(folder).filePath(u"prefs.json"_s)));
    QString error;
    QString notice;
    if (!prepareProgramStorage(&error, {}, nullptr, nullptr, &notice)) {
        say(u"refused "_s + oneLine(error));
        return 4;
    }
    if (!notice.isEmpty())
        StorageHealth::instance().setNotice(notice);
    if (startOnly) {
        ReservationStore bookings(BoxStore::instance());
        const ReservationStore::LoadResult loaded = bookings.load();
        say(u"booked "_s + QString::number(loaded.list.size()) + u' ' +
            (loaded.list.isEmpty() ? u"-"_s : bookingsDigest(loaded.list)));
        return 0;
    }
    std::unique_ptr<StateStore> storage = makeProgramStateStorage();
    StateStore* store = storage.get();
    AppState state(std::move(storage));
    while (!store->isLoaded())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Journal journal(folder);
    journal.load();
    JournalRecorder recorder(state, journal);
    ReservationStore bookings(BoxStore::instance());
    const ReservationStore::LoadResult loaded = bookings.load();

    say(u"loaded "_s + QString::number(stepOf(state)) + u' ' + stateDigest(state));
    if (!StorageHealth::instance().notice().isEmpty())
        say(u"notice "_s + escaped(StorageHealth::instance().notice()));
    if (!journal.problem().isEmpty())
        say(u"journal said "_s + escaped(journal.problem().text()));
    if (!journal.openError().isEmpty())
        say(u"journal refused "_s + escaped(journal.openError()));
    for (const JournalEntry& e : journal.entriesAfter(0, 1 << 30))
        say(u"entry "_s + QString::number(e.number) + u' ' + entryDigest(e));
    if (loaded.status == ReservationStore::LoadStatus::Failed)
        say(u"booked failed "_s + oneLine(loaded.error));
    else
        say(u"booked "_s + QString::number(loaded.list.size()) + u' ' +
            (loaded.list.isEmpty() ? u"-"_s : bookingsDigest(loaded.list)));
    say(u"setting "_s + Preferences::instance().getString(kitchenKey).value_or(u"-"_s));
    QObject::connect(&journal, &Journal::appended, [](const JournalEntry& e) {
        say(u"journalled "_s + QString::number(e.number) + u' ' + entryDigest(e));
    });
    say(u"ready"_s);

    Day day(state, journal, bookings, loaded.list, seed);
    QTimer::singleShot(0, &day, [&day] { day.next(); });
    return QCoreApplication::exec();
}
