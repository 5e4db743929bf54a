#include "core/storage/box/box_frame_codec.h"
#include "core/storage/box/box_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray frameBytes(const QString& key, const BoxValue& value) {
    BoxFrameCodec::Buffer buffer;
    BoxFrameCodec::encode(buffer, BoxKey(key), &value);
    return QByteArray(buffer.data(), qsizetype(buffer.size()));
}

QByteArray deletionBytes(const QString& key) {
    BoxFrameCodec::Buffer buffer;
    BoxFrameCodec::encode(buffer, BoxKey(key), nullptr);
    return QByteArray(buffer.data(), qsizetype(buffer.size()));
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

using Contents = QMap<QString, QString>;

// The live keys of a box with their values in readable form.
Contents contents(Box& box) {
    Contents c;
    for (const BoxKey& key : box.keys()) {
        const BoxValue v = *box.get(key);
        c[key.toString()] = v.isBool() ? (v.toBool() ? u"true"_s : u"false"_s) : v.toText();
    }
    return c;
}

struct Step {
    QByteArray frame;
    QString key;
    std::optional<QString> value; // none for a deletion
};

} // namespace

// The log on disk: cutting a damaged tail, compaction and its crash points, and
// a failed write that must not spoil later ones.
class TestBoxLog final : public QObject {
    Q_OBJECT
private:
    // A small log: a truth value, a text replaced later, a deletion, an Arabic text.
    std::vector<Step> steps() const {
        return {
            {frameBytes(u"isDarkMode"_s, BoxValue::fromBool(true)), u"isDarkMode"_s, u"true"_s},
            {frameBytes(u"devicesData"_s, BoxValue::fromText(u"{}"_s)), u"devicesData"_s, u"{}"_s},
            {frameBytes(u"gone"_s, BoxValue::fromText(u"x"_s)), u"gone"_s, u"x"_s},
            {frameBytes(u"devicesData"_s, BoxValue::fromText(u"{\"Pc 1\":1}"_s)), u"devicesData"_s,
             u"{\"Pc 1\":1}"_s},
            {deletionBytes(u"gone"_s), u"gone"_s, std::nullopt},
            {frameBytes(u"note"_s, BoxValue::fromText(u"البيع المباشر"_s)), u"note"_s,
             u"البيع المباشر"_s},
        };
    }

private Q_SLOTS:
    void init() { QStandardPaths::setTestModeEnabled(true); }

    // Cutting the log anywhere gives back exactly the whole frames before the cut.
    void everyTruncationRecoversWholeFrames() {
        const auto log = steps();
        QByteArray all;
        for (const Step& s : log)
            all += s.frame;
        for (qsizetype cut = 0; cut <= all.size(); ++cut) {
            QTemporaryDir dir;
            writeFile(dir.filePath(u"b.box"_s), all.left(cut));
            Contents expected;
            qsizetype whole = 0;
            for (const Step& s : log) {
                if (whole + s.frame.size() > cut)
                    break;
                whole += s.frame.size();
                if (s.value)
                    expected[s.key] = *s.value;
                else
                    expected.remove(s.key);
            }
            if (whole < cut)
                QTest::ignoreMessage(QtWarningMsg, "Recovering corrupted box.");
            BoxStore store;
            store.init(dir.path());
            store.setAsideDirectory(dir.filePath(u"aside"_s));
            auto box = store.openBox(u"b"_s);
            QCOMPARE(contents(*box), expected);
            QCOMPARE(box->logSize(), whole);
            QCOMPARE(QFileInfo(dir.filePath(u"b.box"_s)).size(), whole);
            // New frames go right after the last whole one.
            box->put(u"after"_s, BoxValue::fromBool(false));
            store.closeAll();
            auto again = store.openBox(u"b"_s);
            expected[u"after"_s] = u"false"_s;
            QCOMPARE(contents(*again), expected);
        }
    }

    // A changed byte anywhere in a frame fails its checksum: the box opens
    // with every sound frame, those after the damaged one too; the file is
    // first kept aside byte for byte, then written anew without the damage.
    void changedByteSkipsOnlyItsFrame() {
        const auto log = steps();
        QByteArray all;
        for (const Step& s : log)
            all += s.frame;
        Contents expected;
        for (std::size_t i = 0; i < log.size(); ++i) {
            if (i == 1)
                continue;
            if (log[i].value)
                expected[log[i].key] = *log[i].value;
            else
                expected.remove(log[i].key);
        }
        const qsizetype start = log[0].frame.size();
        const qsizetype end = start + log[1].frame.size();
        for (qsizetype at = start; at < end; ++at) {
            QTemporaryDir dir;
            QByteArray damaged = all;
            damaged[at] = char(damaged[at] ^ 0x20);
            writeFile(dir.filePath(u"b.box"_s), damaged);
            QTest::ignoreMessage(QtWarningMsg, "Recovering corrupted box.");
            BoxStore store;
            store.init(dir.filePath(u"home"_s));
            QDir().mkpath(store.homeDirectory());
            QVERIFY(QFile::rename(dir.filePath(u"b.box"_s), store.homeDirectory() + u"/b.box"_s));
            auto box = store.openBox(u"b"_s);
            QCOMPARE(contents(*box), expected);
            const QStringList aside = QDir(dir.path()).entryList({u"b.box.damaged-*"_s});
            QCOMPARE(aside.size(), 1);
            QCOMPARE(readFile(dir.filePath(aside.first())), damaged);
            QCOMPARE(QFileInfo(store.homeDirectory() + u"/b.box"_s).size(),
                     all.size() - log[1].frame.size() - log[2].frame.size() - log[4].frame.size());
            store.closeAll();
            QCOMPARE(contents(*store.openBox(u"b"_s)), expected);
        }
    }

    // A frame whose checksum holds but whose value does not read (a type
    // byte nobody writes) is left out; the frames around it are kept.
    void unreadableFrameIsSkipped() {
        QTemporaryDir dir;
        QByteArray body = QByteArray("\1\1k", 3) + char(12);
        QByteArray f(4, '\0');
        qToLittleEndian(quint32(body.size() + 8), f.data());
        f += body;
        QByteArray crc(4, '\0');
        qToLittleEndian(BoxFrameCodec::crc32(f.constData(), std::size_t(f.size())), crc.data());
        const QByteArray log = steps()[0].frame + f + crc + steps()[5].frame;
        QDir().mkpath(dir.filePath(u"home"_s));
        writeFile(dir.filePath(u"home/b.box"_s), log);
        BoxStore store;
        store.init(dir.filePath(u"home"_s));
        auto box = store.openBox(u"b"_s);
        QCOMPARE(contents(*box),
                 Contents({{u"isDarkMode"_s, u"true"_s}, {u"note"_s, u"البيع المباشر"_s}}));
        const QStringList aside = QDir(dir.path()).entryList({u"b.box.damaged-*"_s});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readFile(dir.filePath(aside.first())), log);
        QCOMPARE(readFile(dir.filePath(u"home/b.box"_s)), steps()[0].frame + steps()[5].frame);
    }

    // Without a copy kept aside nothing is cut: the opening fails and the
    // damaged log stays as it was.
    void damagedBoxIsNotCutWithoutItsCopy() {
        QTemporaryDir dir;
        QByteArray log = steps()[0].frame + steps()[1].frame + steps()[5].frame;
        log[steps()[0].frame.size() + 6] = 'X';
        writeFile(dir.filePath(u"b.box"_s), log);
        writeFile(dir.filePath(u"not-a-folder"_s), "x");
        BoxStore store;
        store.init(dir.path());
        store.setAsideDirectory(dir.filePath(u"not-a-folder"_s));
        QVERIFY_THROWS_EXCEPTION(BoxError, store.openBox(u"b"_s));
        QCOMPARE(readFile(dir.filePath(u"b.box"_s)), log);
        QVERIFY(!store.isBoxOpen(u"b"_s));
    }

    void shortLogOpensEmpty() {
        QTemporaryDir dir;
        writeFile(dir.filePath(u"b.box"_s), QByteArray(3, '\x16'));
        QTest::ignoreMessage(QtWarningMsg, "Recovering corrupted box.");
        BoxStore store;
        store.init(dir.path());
        store.setAsideDirectory(dir.filePath(u"aside"_s));
        QCOMPARE(store.openBox(u"b"_s)->length(), 0);
        QCOMPARE(QFileInfo(dir.filePath(u"b.box"_s)).size(), 0);
    }

    // 61 puts of one key leave 60 stale frames; the 62nd compacts to one frame.
    void sixtyTwoPutsCompactToOneFrame() {
        QTemporaryDir dir;
        BoxStore store;
        store.init(dir.path());
        auto box = store.openBox(u"b"_s);
        const QString path = dir.filePath(u"b.box"_s);
        qint64 written = 0;
        for (int i = 1; i <= 61; ++i) {
            const BoxValue v = BoxValue::fromText(QString::number(i));
            box->put(u"devicesData"_s, v);
            written += frameBytes(u"devicesData"_s, v).size();
        }
        QCOMPARE(box->staleCount(), 60);
        QCOMPARE(QFileInfo(path).size(), written);
        box->put(u"devicesData"_s, BoxValue::fromText(u"62"_s));
        QCOMPARE(box->staleCount(), 0);
        const QByteArray last = frameBytes(u"devicesData"_s, BoxValue::fromText(u"62"_s));
        QCOMPARE(readFile(path), last);
        QVERIFY(!QFile::exists(QString(path + u'c')));
        // Appends continue after the compacted frame, and a reopen sees both.
        box->put(u"isDarkMode"_s, BoxValue::fromBool(false));
        store.closeAll();
        auto again = store.openBox(u"b"_s);
        QCOMPARE(contents(*again),
                 Contents({{u"devicesData"_s, u"62"_s}, {u"isDarkMode"_s, u"false"_s}}));
        QCOMPARE(again->staleCount(), 0);
    }

    // Compaction keeps each live frame's bytes unchanged, in log order, and
    // drops replaced frames and deletions.
    void compactionKeepsLiveFramesInOrder() {
        QTemporaryDir dir;
        BoxStore store;
        store.init(dir.path());
        auto box = store.openBox(u"b"_s);
        const BoxValue big = BoxValue::fromText(QString(70000, u'x')); // spans copy buffers
        box->put(u"a"_s, BoxValue::fromText(u"old"_s));
        box->put(u"big"_s, big);
        box->put(u"gone"_s, BoxValue::fromBool(true));
        box->put(u"a"_s, BoxValue::fromText(u"new"_s));
        box->remove(u"gone"_s);
        box->put(u"z"_s, BoxValue::fromBool(false));
        box->compact();
        const QByteArray expected = frameBytes(u"big"_s, big) +
                                    frameBytes(u"a"_s, BoxValue::fromText(u"new"_s)) +
                                    frameBytes(u"z"_s, BoxValue::fromBool(false));
        QCOMPARE(readFile(dir.filePath(u"b.box"_s)), expected);
        QCOMPARE(box->logSize(), expected.size());
        store.closeAll();
        auto again = store.openBox(u"b"_s);
        QCOMPARE(again->get(u"big"_s), std::optional(big));
        QCOMPARE(again->length(), 3);
    }

    // Two compactions in one run: the second copies frames by the offsets the
    // first one gave them. A key written before the first compaction and not
    // since must still be found there, and at the next opening.
    void secondCompactionUsesNewOffsets() {
        QTemporaryDir dir;
        BoxStore store;
        store.init(dir.path());
        auto box = store.openBox(u"b"_s);
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        const BoxValue early = BoxValue::fromText(u"شاي بالحليب (كبير)"_s);
        const BoxValue between = BoxValue::fromText(u"نرگيلة (تفاحتين)"_s);
        box->put(u"hot"_s, BoxValue::fromText(u"0"_s));
        box->put(u"early"_s, early);
        // The hot key's frames vary in length, so a stale offset points into
        // the middle of another frame.
        int compactions = 0;
        qint64 lastStale = 0;
        int i = 1;
        auto putHot = [&] {
            box->put(u"hot"_s,
                     BoxValue::fromText(QString::number(i * 7919, 36).repeated(i % 5 + 1)));
            if (box->staleCount() < lastStale)
                ++compactions;
            lastStale = box->staleCount();
            ++i;
        };
        while (compactions < 1)
            putHot();
        box->put(u"between"_s, between);
        while (compactions < 2)
            putHot();
        for (int extra = 0; extra < 300; ++extra)
            putHot();
        QVERIFY(compactions >= 3);
        const BoxValue hot = *box->get(u"hot"_s);
        box->compact();
        QCOMPARE(box->staleCount(), 0);
        // The log is exactly the live frames, each found at its recorded place.
        const QByteArray log = readFile(dir.filePath(u"b.box"_s));
        QCOMPARE(log.size(), frameBytes(u"hot"_s, hot).size() +
                                 frameBytes(u"early"_s, early).size() +
                                 frameBytes(u"between"_s, between).size());
        QVERIFY(log.contains(frameBytes(u"early"_s, early)));
        QVERIFY(log.contains(frameBytes(u"between"_s, between)));
        QVERIFY(log.contains(frameBytes(u"hot"_s, hot)));

        store.closeAll();
        auto again = store.openBox(u"b"_s);
        QCOMPARE(again->get(u"early"_s), std::optional(early));
        QCOMPARE(again->get(u"between"_s), std::optional(between));
        QCOMPARE(again->get(u"hot"_s), std::optional(hot));
        QCOMPARE(again->length(), 3);
        QCOMPARE(again->staleCount(), 0);
    }

    // A crash during compaction leaves the old log and a compaction file.
    void leftoverCompactionFileIsDeleted() {
        QTemporaryDir dir;
        const QByteArray log = steps()[0].frame;
        writeFile(dir.filePath(u"b.box"_s), log);
        writeFile(dir.filePath(u"b.boxc"_s), steps()[1].frame.left(5));
        BoxStore store;
        store.init(dir.path());
        auto box = store.openBox(u"b"_s);
        QCOMPARE(contents(*box), Contents({{u"isDarkMode"_s, u"true"_s}}));
        QVERIFY(!QFile::exists(dir.filePath(u"b.boxc"_s)));
        QCOMPARE(readFile(dir.filePath(u"b.box"_s)), log);
    }

    // A compaction file without a log is the finished compaction: it becomes the log.
    void lonelyCompactionFileIsRestored() {
        QTemporaryDir dir;
        writeFile(dir.filePath(u"b.boxc"_s), steps()[1].frame);
        QTest::ignoreMessage(QtInfoMsg, "Restoring compacted file.");
        BoxStore store;
        store.init(dir.path());
        auto box = store.openBox(u"B"_s);
        QCOMPARE(contents(*box), Contents({{u"devicesData"_s, u"{}"_s}}));
        QVERIFY(!QFile::exists(dir.filePath(u"b.boxc"_s)));
        QCOMPARE(readFile(dir.filePath(u"b.box"_s)), steps()[1].frame);
    }

    // A write that fails half-way must leave neither the value nor a partial
    // frame behind: later frames would otherwise sit behind garbage and be cut
    // off by the next opening.
    // Puts of texts in UTF-8 leave the log a put of the same texts as QStrings
    // leaves, and read back after a reopening and a compaction.
    void utf8PutsWriteTheSameLog() {
        const QString texts[] = {u"{}"_s, u"نرگيلة (تفاحتين)، شاي بالحليب"_s, QString(),
                                 QString(70000, u'ش') + u"🎮"_s};
        QTemporaryDir dir;
        BoxStore store;
        store.init(dir.path());
        auto viaQString = store.openBox(u"q"_s);
        auto viaUtf8 = store.openBox(u"u"_s);
        for (const QString& t : texts) {
            viaQString->put(u"devicesData"_s, BoxValue::fromText(t));
            viaUtf8->put(u"devicesData"_s, BoxValue::fromUtf8Text(t.toUtf8()));
            viaQString->put(QString(u"k"_s + t.left(3)), BoxValue::fromText(t));
            viaUtf8->put(QString(u"k"_s + t.left(3)), BoxValue::fromUtf8Text(t.toUtf8()));
        }
        QCOMPARE(viaUtf8->get(u"devicesData"_s)->toText(), texts[3]);
        QCOMPARE(viaUtf8->logSize(), viaQString->logSize());
        store.closeAll();
        const QByteArray log = readFile(dir.filePath(u"u.box"_s));
        QCOMPARE(log, readFile(dir.filePath(u"q.box"_s)));

        auto again = store.openBox(u"u"_s);
        QCOMPARE(again->get(u"devicesData"_s)->toText(), texts[3]);
        QCOMPARE(again->get(QString(u"k"_s + texts[1].left(3)))->toText(), texts[1]);
        again->compact();
        QCOMPARE(again->staleCount(), 0);
        store.closeAll();
        auto compacted = store.openBox(u"u"_s);
        QCOMPARE(compacted->length(), 5);
        QCOMPARE(compacted->get(u"devicesData"_s)->toText(), texts[3]);
        QCOMPARE(compacted->get(u"k"_s)->toText(), QString());
    }

    void failedWriteLeavesNoPartialFrame_data() {
        QTest::addColumn<bool>("asUtf8");
        QTest::newRow("text from a QString") << false;
        QTest::newRow("text in UTF-8, written in pieces") << true;
    }
    void failedWriteLeavesNoPartialFrame() {
        QFETCH(bool, asUtf8);
        QTemporaryDir dir;
        BoxStore store;
        store.init(dir.path());
        auto box = store.openBox(u"b"_s);
        box->put(u"devicesData"_s, BoxValue::fromText(u"{}"_s));
        const qint64 before = box->logSize();

        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        small.rlim_cur = rlim_t(before + 100);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        bool failed = false;
        try {
            const QString text(5000, u'y');
            box->put(u"devicesData"_s,
                     asUtf8 ? BoxValue::fromUtf8Text(text.toUtf8()) : BoxValue::fromText(text));
        } catch (const BoxError& e) {
            failed = true;
            QCOMPARE(e.kind(), BoxError::Kind::Io);
        }
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &old), 0);
        QVERIFY(failed);

        QCOMPARE(box->get(u"devicesData"_s)->toText(), u"{}"_s);
        QCOMPARE(box->logSize(), before);
        QCOMPARE(QFileInfo(dir.filePath(u"b.box"_s)).size(), before);
        box->put(u"isDarkMode"_s, BoxValue::fromBool(true));
        store.closeAll();
        auto again = store.openBox(u"b"_s);
        QCOMPARE(contents(*again),
                 Contents({{u"devicesData"_s, u"{}"_s}, {u"isDarkMode"_s, u"true"_s}}));
    }
};

QTEST_GUILESS_MAIN(TestBoxLog)
#include "tst_box_log.moc"
