// The box store against its physical floor and against SQLite, on the same
// keys and values: JSON texts of 10 KB and 200 KB like the state keys.
//
//   BM_BoxPut          our put of one key (encode, CRC-32, one write call; the
//                      compaction every 62nd put included)
//   BM_BoxPutAppendOnly our put of new keys: the put path without compaction
//   BM_BoxPutUtf8AppendOnly the same put of text handed in as UTF-8 (the state
//                      store's path): no conversion, no copy into the frame
//   BM_StateTextToValue making a put's value from the state store's std::string
//   BM_BoxEncode       encoding alone (UTF-8, CRC-32), no write
//   BM_RawAppend       the same frame bytes appended with one write call
//   BM_SqlitePut       INSERT OR REPLACE into a key-value table (WAL, synchronous=NORMAL)
//   BM_BoxOpen         opening a 20 MB log (read, parse, CRC, build the live values)
//   BM_BoxScan         the parse alone over the same 20 MB in memory
//   BM_Crc32           zlib crc32 over the same 20 MB in memory (the reference)
//   BM_Crc32Box        the box's CRC-32 (ISA-L crc32_gzip_refl) over the same bytes
//   BM_Crc32Libdeflate libdeflate_crc32 over the same bytes (when it is installed)
//   BM_BoxCompact      one compaction of a log with stale frames
//   BM_FileCopy        a plain copy of the live bytes into a new file

#include "core/storage/box/box_frame_codec.h"
#include "core/storage/box/box_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <sqlite3.h>
#ifdef VELTRA_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// A devices document of about the given size: ASCII keys with Arabic item names.
QString stateJson(qsizetype bytes) {
    QString json = u"{"_s;
    for (int i = 1; json.toUtf8().size() < bytes; ++i) {
        if (i > 1)
            json += u',';
        json +=
            QString(u"\"Pc %1\":{\"name\":\"Pc %1\",\"type\":0,\"isRunning\":%2,"
                    "\"elapsedSeconds\":%3,\"mode\":\"single\",\"customerCount\":1,"
                    "\"note\":\"\",\"orders\":[{\"name\":\"شاي\",\"price\":1000.0,"
                    "\"quantity\":2},{\"name\":\"نسكافيه\",\"price\":1500.0,\"quantity\":1}]}"_s)
                .arg(i)
                .arg(i % 2 ? u"true"_s : u"false"_s)
                .arg(i * 37);
    }
    json += u'}';
    return json;
}

const QString& jsonOfSize(int64_t kb) {
    static const QString small = stateJson(10 * 1024);
    static const QString large = stateJson(200 * 1024);
    return kb == 10 ? small : large;
}

QByteArray frameBytes(const QString& key, const BoxValue& value) {
    BoxFrameCodec::Buffer buffer;
    BoxFrameCodec::encode(buffer, BoxKey(key), &value);
    return QByteArray(buffer.data(), qsizetype(buffer.size()));
}

// Steady state of one key written again and again: every 62nd put compacts
// the log (with its flush to disk), as the store does on its own.
void BM_BoxPut(benchmark::State& state) {
    QTemporaryDir dir;
    BoxStore store;
    store.init(dir.path());
    auto box = store.openBox(u"bench"_s);
    const BoxValue value = BoxValue::fromText(jsonOfSize(state.range(0)));
    for (auto _ : state)
        box->put(u"devicesData"_s, value);
    state.SetBytesProcessed(state.iterations() * frameBytes(u"devicesData"_s, value).size());
}
BENCHMARK(BM_BoxPut)->Arg(10)->Arg(200);

// The put path alone: new keys, so that nothing is stale and nothing compacts.
constexpr int kAppendPuts = 1000;
// Puts `value` under a new key each time: nothing to compact.
void putAppendOnly(benchmark::State& state, const BoxValue& value) {
    QTemporaryDir dir;
    BoxStore store;
    store.init(dir.path());
    auto box = store.openBox(u"bench"_s);
    QStringList keys;
    for (int i = 0; i < kAppendPuts; ++i)
        keys.append(QString(u"devicesData%1"_s).arg(i, 4, 10, QChar(u'0')));
    int i = 0;
    for (auto _ : state)
        box->put(keys[i++], value);
    state.SetBytesProcessed(state.iterations() * frameBytes(keys[0], value).size());
}

void BM_BoxPutAppendOnly(benchmark::State& state) {
    putAppendOnly(state, BoxValue::fromText(jsonOfSize(state.range(0))));
}
BENCHMARK(BM_BoxPutAppendOnly)->Arg(10)->Arg(200)->Iterations(kAppendPuts);

// The same puts of text handed in as UTF-8 (head, the caller's bytes and the
// CRC in one writev), the value made beforehand as for the QString put above.
void BM_BoxPutUtf8AppendOnly(benchmark::State& state) {
    putAppendOnly(state, BoxValue::fromUtf8Text(jsonOfSize(state.range(0)).toUtf8()));
}
BENCHMARK(BM_BoxPutUtf8AppendOnly)->Arg(10)->Arg(200)->Iterations(kAppendPuts);

// Making the value of a put from the std::string the state store holds:
// before, through a QString (utf8=0); now as UTF-8 (utf8=1: a copy and the
// UTF-8 check).
void BM_StateTextToValue(benchmark::State& state) {
    const std::string text = jsonOfSize(state.range(0)).toStdString();
    const bool utf8 = state.range(1) != 0;
    for (auto _ : state) {
        const BoxValue v = utf8 ? BoxValue::fromUtf8Text(QByteArray::fromStdString(text))
                                : BoxValue::fromText(QString::fromStdString(text));
        benchmark::DoNotOptimize(v.kind());
    }
    state.SetBytesProcessed(state.iterations() * qint64(text.size()));
}
BENCHMARK(BM_StateTextToValue)->ArgNames({"kb", "utf8"})->ArgsProduct({{10, 200}, {0, 1}});

// Encoding alone (UTF-8 and CRC-32 into the reused buffer), no write.
void BM_BoxEncode(benchmark::State& state) {
    const BoxValue value = BoxValue::fromText(jsonOfSize(state.range(0)));
    const BoxKey key(u"devicesData"_s);
    BoxFrameCodec::Buffer buffer;
    for (auto _ : state) {
        buffer.clear();
        benchmark::DoNotOptimize(BoxFrameCodec::encode(buffer, key, &value));
    }
    state.SetBytesProcessed(state.iterations() * qint64(buffer.size()));
}
BENCHMARK(BM_BoxEncode)->Arg(10)->Arg(200);

// The physical floor: the same frame bytes appended with one write call each.
void BM_RawAppend(benchmark::State& state) {
    QTemporaryDir dir;
    const QByteArray frame =
        frameBytes(u"devicesData0000"_s, BoxValue::fromText(jsonOfSize(state.range(0))));
    const std::string path = dir.filePath(u"raw"_s).toStdString();
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    for (auto _ : state) {
        if (::write(fd, frame.constData(), std::size_t(frame.size())) != frame.size())
            state.SkipWithError("write failed");
    }
    ::close(fd);
    state.SetBytesProcessed(state.iterations() * frame.size());
}
BENCHMARK(BM_RawAppend)->Arg(10)->Arg(200)->Iterations(kAppendPuts);

void BM_SqlitePut(benchmark::State& state) {
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    sqlite3_open(dir.filePath(u"bench.sqlite"_s).toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE kv (key TEXT PRIMARY KEY, value TEXT);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv (key, value) VALUES (?, ?)", -1, &put,
                       nullptr);
    const QString& json = jsonOfSize(state.range(0));
    for (auto _ : state) {
        // The text goes in as the box's put takes it: from a QString.
        const QByteArray utf8 = json.toUtf8();
        sqlite3_bind_text(put, 1, "devicesData", -1, SQLITE_STATIC);
        sqlite3_bind_text(put, 2, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
        if (sqlite3_step(put) != SQLITE_DONE)
            state.SkipWithError("sqlite step failed");
        sqlite3_reset(put);
    }
    sqlite3_finalize(put);
    sqlite3_close(db);
    state.SetBytesProcessed(state.iterations() * json.toUtf8().size());
}
BENCHMARK(BM_SqlitePut)->Arg(10)->Arg(200);

// A 20 MB log of the eleven state keys written over and over, as a day of saves leaves it.
struct BigLog {
    QTemporaryDir dir;
    QByteArray bytes;
    BigLog() {
        const QStringList keys = {u"devicesData"_s,
                                  u"pricesData"_s,
                                  u"orderPricesData"_s,
                                  u"customCategoriesData"_s,
                                  u"defaultCategoryNamesData"_s,
                                  u"todayExpensesData"_s,
                                  u"manualRevenuesData"_s,
                                  u"completedMonthsData"_s,
                                  u"debtsData"_s,
                                  u"deletedDevicesData"_s};
        while (bytes.size() < 20 * 1024 * 1024) {
            bytes += frameBytes(keys[0], BoxValue::fromText(jsonOfSize(200)));
            for (qsizetype i = 1; i < keys.size(); ++i)
                bytes += frameBytes(keys[i], BoxValue::fromText(jsonOfSize(10)));
            bytes += frameBytes(u"isDarkMode"_s, BoxValue::fromBool(true));
        }
        QFile f(dir.filePath(u"big.box"_s));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write the log");
    }
};

BigLog& bigLog() {
    static BigLog log;
    return log;
}

void BM_BoxOpen(benchmark::State& state) {
    BigLog& log = bigLog();
    BoxStore store;
    store.init(log.dir.path());
    for (auto _ : state) {
        auto box = store.openBox(u"big"_s);
        benchmark::DoNotOptimize(box->length());
        box->close();
    }
    state.SetBytesProcessed(state.iterations() * log.bytes.size());
}
BENCHMARK(BM_BoxOpen)->Unit(benchmark::kMillisecond);

// The parse alone (frames, CRC-32, UTF-8 checks) over the log in memory.
void BM_BoxScan(benchmark::State& state) {
    const QByteArray& bytes = bigLog().bytes;
    for (auto _ : state)
        benchmark::DoNotOptimize(BoxFrameCodec::scan(bytes.constData(), bytes.size()).end);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_BoxScan)->Unit(benchmark::kMillisecond);

void BM_Crc32(benchmark::State& state) {
    const QByteArray& bytes = bigLog().bytes;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            crc32_z(0, reinterpret_cast<const Bytef*>(bytes.constData()), z_size_t(bytes.size())));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);

void BM_Crc32Box(benchmark::State& state) {
    const QByteArray& bytes = bigLog().bytes;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            BoxFrameCodec::crc32(bytes.constData(), std::size_t(bytes.size())));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_Crc32Box)->Unit(benchmark::kMillisecond);

#ifdef VELTRA_HAVE_LIBDEFLATE
void BM_Crc32Libdeflate(benchmark::State& state) {
    const QByteArray& bytes = bigLog().bytes;
    for (auto _ : state)
        benchmark::DoNotOptimize(libdeflate_crc32(0, bytes.constData(), std::size_t(bytes.size())));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_Crc32Libdeflate)->Unit(benchmark::kMillisecond);
#endif

// Each compaction starts from a fresh copy of the 20 MB log (eleven live keys,
// about 300 KB live, the rest stale); the copy and the opening are not timed.
void BM_BoxCompact(benchmark::State& state) {
    BigLog& log = bigLog();
    QTemporaryDir dir;
    BoxStore store;
    store.init(dir.path());
    const QString path = dir.filePath(u"c.box"_s);
    qint64 live = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        QFile::copy(log.dir.filePath(u"big.box"_s), path);
        auto box = store.openBox(u"c"_s);
        state.ResumeTiming();
        box->compact();
        state.PauseTiming();
        live = box->logSize();
        box->close();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * live);
    state.counters["live_bytes"] = double(live);
}
BENCHMARK(BM_BoxCompact)->Unit(benchmark::kMicrosecond);

// The floor for a compaction: the live bytes copied into a new file, through
// the same 64000-byte chunks, with and without flushing to disk.
void BM_FileCopy(benchmark::State& state) {
    const bool flush = state.range(0) != 0;
    QTemporaryDir dir;
    // The live bytes as one file.
    const std::string source = dir.filePath(u"live"_s).toStdString();
    {
        QTemporaryDir tmp;
        BoxStore store;
        store.init(tmp.path());
        QFile::copy(bigLog().dir.filePath(u"big.box"_s), tmp.filePath(u"l.box"_s));
        auto box = store.openBox(u"l"_s);
        box->compact();
        box->close();
        std::filesystem::copy_file(tmp.filePath(u"l.box"_s).toStdString(), source);
    }
    const std::string target = dir.filePath(u"copy"_s).toStdString();
    std::vector<char> buffer(64000);
    int64_t copied = 0;
    for (auto _ : state) {
        const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        copied = 0;
        for (ssize_t n; (n = ::read(in, buffer.data(), buffer.size())) > 0; copied += n) {
            if (::write(out, buffer.data(), std::size_t(n)) != n)
                state.SkipWithError("write failed");
        }
        if (flush)
            ::fsync(out);
        ::close(in);
        ::close(out);
        ::rename(target.c_str(), (target + ".done").c_str());
    }
    state.SetBytesProcessed(state.iterations() * copied);
}
BENCHMARK(BM_FileCopy)->ArgName("fsync")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
