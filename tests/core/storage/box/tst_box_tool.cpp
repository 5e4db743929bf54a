#include "core/storage/box/box_store.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the inspection tool as a separate process, in UTC so that date-times print alike.
Run runTool(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"TZ"_s, u"UTC"_s);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELTRA_BINARY_DIR "/tools/veltra-box/veltra-box"), args);
    if (!p.waitForFinished(30000))
        return {};
    // Lines end in CR LF on a Windows console, as every tool's there do.
    const auto text = [](const QByteArray& bytes) {
        return QString::fromUtf8(bytes).replace(u"\r\n"_s, u"\n"_s);
    };
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            text(p.readAllStandardOutput()), text(p.readAllStandardError())};
}

} // namespace

// veltra-box against boxes written by the store, including one this process holds.
class TestBoxTool final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusesAHeldBox() {
        QTemporaryDir dir;
        BoxStore store;
        store.init(dir.path());
        auto box = store.openBox(u"reservationsBox"_s);
        box->put(u"reservations"_s, BoxValue::fromText(u"[]"_s));

        for (const QStringList& args : {QStringList{u"dump"_s, dir.path(), u"reservationsBox"_s},
                                        QStringList{u"put"_s, dir.path(), u"reservationsbox"_s,
                                                    u"k"_s, u"--bool"_s, u"true"_s}}) {
            const Run run = runTool(args);
            QCOMPARE(run.exitCode, 3);
            QVERIFY2(run.err.contains(u"is held by a running program"_s), qPrintable(run.err));
            QVERIFY(run.out.isEmpty());
        }
        // The holder's box is untouched and still usable.
        QVERIFY(QFile::exists(dir.filePath(u"reservationsbox.lock"_s)));
        box->put(u"reservations"_s, BoxValue::fromText(u"[1]"_s));
        QCOMPARE(box->length(), 1);

        store.closeAll();
        const Run run = runTool({u"dump"_s, dir.path(), u"reservationsBox"_s});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, u"{\n  \"reservations\": \"[1]\"\n}\n"_s);
    }

    void dumpShowsEveryKind() {
        QTemporaryDir dir;
        {
            BoxStore store;
            store.init(dir.path());
            auto box = store.openBox(u"b"_s);
            using V = BoxValue;
            box->put(u"text"_s, V::fromText(u"{\"a\":\"ب\"}"_s));
            box->put(u"isDarkMode"_s, V::fromBool(false));
            box->put(u"int"_s, V::fromInt(-3));
            box->put(u"double"_s, V::fromDouble(1500.0));
            box->put(u"bytes"_s, V::fromBytes(QByteArray("\x01\xff", 2)));
            box->put(u"list"_s, V::fromList({V(), V::fromTextList({u"x"_s}),
                                             V::fromDoubleList({0.5}), V::fromBoolList({true})}));
            box->put(u"map"_s, V::fromMap({{V::fromText(u"k"_s), V::fromIntList({1, 2})},
                                           {V::fromInt(7), V::fromBigInt(u"12"_s)}}));
            box->put(u"when"_s, V::fromDateTimeZoned(1718000000123, true));
            box->put(7u, V::fromText(u"index key"_s));
        }
        const Run run = runTool({u"dump"_s, dir.path(), u"B"_s});
        QCOMPARE(run.exitCode, 0);
        const QString expected = QString::fromUtf8("{\n"
                                                   "  \"7\": \"index key\",\n"
                                                   "  \"bytes\": [\n"
                                                   "    1,\n"
                                                   "    255\n"
                                                   "  ],\n"
                                                   "  \"double\": 1500.0,\n"
                                                   "  \"int\": -3,\n"
                                                   "  \"isDarkMode\": false,\n"
                                                   "  \"list\": [\n"
                                                   "    null,\n"
                                                   "    [\n"
                                                   "      \"x\"\n"
                                                   "    ],\n"
                                                   "    [\n"
                                                   "      0.5\n"
                                                   "    ],\n"
                                                   "    [\n"
                                                   "      true\n"
                                                   "    ]\n"
                                                   "  ],\n"
                                                   "  \"map\": {\n"
                                                   "    \"k\": [\n"
                                                   "      1,\n"
                                                   "      2\n"
                                                   "    ],\n"
                                                   "    \"7\": 12\n"
                                                   "  },\n"
                                                   "  \"text\": \"{\\\"a\\\":\\\"ب\\\"}\",\n"
                                                   "  \"when\": \"2024-06-10T06:13:20.123Z\"\n"
                                                   "}\n");
        QCOMPARE(run.out, expected);
    }

    void putStatAndCompact() {
        QTemporaryDir dir;
        const QString d = dir.path();
        QCOMPARE(runTool({u"put"_s, d, u"b"_s, u"devicesData"_s, u"--text"_s, u"{}"_s}).exitCode,
                 0);
        QCOMPARE(
            runTool({u"put"_s, d, u"b"_s, u"devicesData"_s, u"--text"_s, u"{\"x\":1}"_s}).exitCode,
            0);
        QCOMPARE(runTool({u"put"_s, d, u"b"_s, u"isDarkMode"_s, u"--bool"_s, u"true"_s}).exitCode,
                 0);
        Run run = runTool({u"stat"_s, d, u"b"_s});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, u"live keys: 2\nstale frames: 1\nlog bytes: 83\n"_s);
        run = runTool({u"compact"_s, d, u"b"_s});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, u"log bytes: 83 -> 55\n"_s);
        QVERIFY(!QFile::exists(dir.filePath(u"b.lock"_s)));

        BoxStore store;
        store.init(d);
        auto box = store.openBox(u"b"_s);
        QCOMPARE(box->get(u"devicesData"_s)->toText(), u"{\"x\":1}"_s);
        QCOMPARE(box->get(u"isDarkMode"_s), std::optional(BoxValue::fromBool(true)));
        QCOMPARE(box->staleCount(), 0);
    }

    void badArgumentsGetTheUsageLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("none") << QStringList();
        QTest::newRow("unknown command") << QStringList{u"list"_s, u"d"_s, u"b"_s};
        QTest::newRow("put without value") << QStringList{u"put"_s, u"d"_s, u"b"_s, u"k"_s};
        QTest::newRow("bad bool") << QStringList{u"put"_s, u"d"_s,      u"b"_s,
                                                 u"k"_s,   u"--bool"_s, u"yes"_s};
        QTest::newRow("extra argument") << QStringList{u"stat"_s, u"d"_s, u"b"_s, u"x"_s};
    }
    void badArgumentsGetTheUsageLine() {
        QFETCH(QStringList, args);
        const Run run = runTool(args);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.startsWith(u"usage: veltra-box "_s), qPrintable(run.err));
    }

    void missingBoxIsReportedNotCreated() {
        QTemporaryDir dir;
        const Run run = runTool({u"dump"_s, dir.path(), u"nothing"_s});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains(u"no box"_s));
        QVERIFY(QDir(dir.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestBoxTool)
#include "tst_box_tool.moc"
