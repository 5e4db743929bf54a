// A full state save of a busy lounge against the floor of writing the same
// bytes raw. The save is the program's own: the whole-state document to the
// preferences and the main file, and the eleven box puts.
#include "core/state/app_state.h"
#include "core/storage/box/box_store.h"
#include "core/storage/data_persistence_manager.h"
#include "core/storage/preferences.h"
#include "core/storage/state_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// 100 devices, 2,000 order lines (20 per device), 5,000 ledger entries.
LoungeData heavyState() {
    LoungeData data;
    const LocalDateTime t(2024, 3, 5, 18, 7, 9, 120);
    for (int i = 1; i <= 100; ++i) {
        const QString name = u"Pc "_s + QString::number(i);
        DeviceData d(name);
        d.elapsedTime = std::chrono::seconds(3600 + i);
        d.isRunning = i % 3 == 0;
        d.notes = u"ملاحظة الجهاز "_s + QString::number(i);
        for (int j = 0; j < 20; ++j) {
            OrderItem o;
            o.name = u"عصير برتقال "_s + QString::number(j);
            o.price = 2000.0 + j * 250;
            o.quantity = 1 + j % 4;
            o.firstOrderTime = t;
            o.lastOrderTime = t + std::chrono::minutes(j);
            if (j % 5 == 0)
                o.notes = u"بدون سكر"_s;
            d.orders.append(o);
        }
        data.devices.insert(name, d);
        data.pcPrices.insert(name, 1500.0 + i);
    }
    for (int i = 0; i < 5000; ++i) {
        const LocalDateTime when = t + std::chrono::minutes(i);
        if (i % 3 == 0)
            data.todayExpenses.append(LedgerEntry::expense(
                u"كهرباء"_s, 1000.0 + i, u"فاتورة رقم "_s + QString::number(i), when));
        else if (i % 3 == 1)
            data.manualRevenues.append(
                LedgerEntry::revenue(500.0 + i, u"إيراد يدوي "_s + QString::number(i), when));
        else
            data.debts.append(LedgerEntry::debt(u"زبون "_s + QString::number(i), 750.0 + i, when));
    }
    for (int i = 0; i < 60; ++i)
        data.orderPrices.insert(u"صنف "_s + QString::number(i), 1000.0 + i);
    return data;
}

struct SaveFixture {
    QTemporaryDir dir;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<DataPersistenceManager> dpm;
    BoxStore boxes;
    std::unique_ptr<AppState> state;
    StateStore* store = nullptr;

    explicit SaveFixture(bool prefsOnFile = true) {
        prefs = prefsOnFile ? makeFilePreferences(dir.filePath(u"prefs.json"_s))
                            : makeMemoryPreferences();
        dpm = std::make_unique<DataPersistenceManager>(dir.path(), prefs.get());
        boxes.init(dir.filePath(u"safe_data_1"_s));
        auto storage = std::make_unique<StateStore>(*dpm, boxes, prefs.get());
        store = storage.get();
        state = std::make_unique<AppState>(std::move(storage));
        state->setSessionTimersEnabled(false);
        state->replaceData(heavyState());
        save(); // the first save also makes the hourly emergency file
    }
    void save() {
        QFuture<void> done = store->_saveToPrefs();
        while (!done.isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
};

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void rawReplace(const QByteArray& path, const QByteArray& bytes, bool sync) {
    const QByteArray temp = path + ".tmp";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size())
        std::abort();
    if (sync)
        ::fdatasync(fd);
    ::close(fd);
    ::rename(temp.constData(), path.constData());
}

void fullSave(benchmark::State& st, bool prefsOnFile) {
    SaveFixture f(prefsOnFile);
    qint64 k = 0;
    for (auto _ : st) {
        // A real change each time, as after a cashier's action.
        f.state->dataForStore().devices.find(u"Pc 1"_s)->notes = QString::number(++k);
        f.save();
    }
    const qint64 bytes = QFileInfo(f.dpm->mainFilePath()).size();
    st.counters["doc_MB"] = static_cast<double>(bytes) / 1048576.0;
}

void BM_FullSave(benchmark::State& st) {
    fullSave(st, true);
}

// The same save with the preferences store in memory: what the state store
// itself costs, without the preferences file.
void BM_FullSaveNoPrefsFile(benchmark::State& st) {
    fullSave(st, false);
}

// The same bytes: the preferences file, the main file and the eleven box
// values, each written with one write and one rename; optionally the main
// file flushed to disk as the save does, optionally without the preferences
// file.
void rawFloor(benchmark::State& st, bool flushMain, bool withPrefs) {
    SaveFixture f;
    const QByteArray prefsBytes = readAll(f.dir.filePath(u"prefs.json"_s));
    const QByteArray mainBytes = readAll(f.dpm->mainFilePath());
    QByteArray boxBytes;
    const auto box = f.boxes.box(f.store->currentBoxName());
    for (const char* key : StateStore::boxKeys) {
        const auto v = box->get(QString::fromLatin1(key));
        boxBytes += v->isText() ? v->toText().toUtf8() : QByteArray(1, '\1');
    }
    const QByteArray dir = QFile::encodeName(f.dir.path());
    for (auto _ : st) {
        if (withPrefs)
            rawReplace(dir + "/raw_prefs.json", prefsBytes, false);
        rawReplace(dir + "/raw_main.json", mainBytes, flushMain);
        rawReplace(dir + "/raw_box.hive", boxBytes, false);
    }
    st.counters["bytes_MB"] = static_cast<double>((withPrefs ? prefsBytes.size() : 0) +
                                                  mainBytes.size() + boxBytes.size()) /
                              1048576.0;
}

void BM_RawFloor(benchmark::State& st) {
    rawFloor(st, false, true);
}

void BM_RawFloorWithMainFlush(benchmark::State& st) {
    rawFloor(st, true, true);
}

void BM_RawFloorNoPrefsFileWithMainFlush(benchmark::State& st) {
    rawFloor(st, true, false);
}

} // namespace

BENCHMARK(BM_FullSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawFloorWithMainFlush)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullSaveNoPrefsFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawFloorNoPrefsFileWithMainFlush)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(u"veltra.*.info=false"_s);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
