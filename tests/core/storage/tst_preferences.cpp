#include "core/auth/auth_service.h"
#include "core/storage/preferences.h"

#include "core/storage/atomic_file.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Identity of the file behind a name: a replacement gets a new inode.
struct FileStamp {
    ino_t inode = 0;
    qint64 mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stamp(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_ino, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The file's text as the writer has always made it: every byte copied but
// quote, backslash and control characters, escaped one by one.
QByteArray quotedAsBefore(const QByteArray& utf8) {
    static constexpr char hex[] = "0123456789abcdef";
    QByteArray out = "\"";
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xf];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

// A whole-state copy as the save stores it: JSON inside the wrapper, Arabic
// names, escapes in notes, every control character at some place.
QString heavyBackup() {
    QString s = u"{\"timestamp\":1734271200123,\"data\":{\"devices\":{"_s;
    for (int i = 1; i <= 400; ++i) {
        s += u"\"Pc %1\":{\"name\":\"Pc %1\",\"orders\":[{\"name\":\"شاي بالحليب\","
             "\"price\":1000.0},{\"name\":\"نرگيلة (تفاحتين)\",\"notes\":\"قل \\\"لا\\\" "
             "C:\\\\path 🎮\"}],\"note\":\"%2\"},"_s.arg(i)
                 .arg(QString(QChar(i % 0x20)));
    }
    s += u"\"end\":{}},\"lastSaveTime\":\"2024-12-15T18:07:09.120\"}}"_s;
    return s;
}

} // namespace

// Both stores must behave alike: a value comes back only as the kind it was
// written with, and the file store keeps it across a reopen.
class TestPreferences final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void kinds_data() {
        QTest::addColumn<bool>("onFile");
        QTest::newRow("memory") << false;
        QTest::newRow("file") << true;
    }
    void kinds() {
        QFETCH(bool, onFile);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.ini"));
        auto prefs = onFile ? makeFilePreferences(path) : makeMemoryPreferences();
        prefs->setBool(QStringLiteral("sound_enabled"), false);
        prefs->setInt(QStringLiteral("last_save_timestamp"), 1718000000123);
        prefs->setString(QStringLiteral("json"), QStringLiteral("{\"a\": [1, 2]} b:true = ;"));
        QVERIFY(prefs->commit());
        if (onFile)
            prefs = makeFilePreferences(path);
        QCOMPARE(prefs->getBool(QStringLiteral("sound_enabled")), std::optional<bool>(false));
        QCOMPARE(prefs->getInt(QStringLiteral("last_save_timestamp")),
                 std::optional<qint64>(1718000000123));
        QCOMPARE(prefs->getString(QStringLiteral("json")),
                 std::optional<QString>(QStringLiteral("{\"a\": [1, 2]} b:true = ;")));
        QVERIFY(!prefs->getString(QStringLiteral("sound_enabled")));
        QVERIFY(!prefs->getBool(QStringLiteral("last_save_timestamp")));
        prefs->remove(QStringLiteral("json"));
        QVERIFY(!prefs->contains(QStringLiteral("json")));
        QVERIFY(!prefs->getString(QStringLiteral("missing")));
    }

    // Texts that an INI-like writer would have to escape come back exactly,
    // also as keys; a 1 MB value (the size of the state copy) too.
    void textsRoundTrip_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("quotes") << u"q"_s << u"say \"hi\" and 'bye' \\ back\\slash"_s;
        QTest::newRow("newlines") << u"n"_s << u"line 1\nline 2\r\nline 3\n\ttab\u0001"_s;
        QTest::newRow("arabic") << u"اسم_الجهاز"_s << u"جهاز 1 – بلايستيشن ٥ (١٢٬٥٠٠ د.ع)"_s;
        QTest::newRow("equals") << u"a=b"_s << u"=x==y; [section] #not a comment"_s;
        QTest::newRow("slashes in key") << u"group/sub\\key"_s << u"/"_s;
        QTest::newRow("empty") << u"empty"_s << QString();
        QString controls;
        for (char16_t c = 0; c < 0x20; ++c)
            controls += QChar(c);
        QTest::newRow("control characters") << u"c"_s << QString(controls + u"\u007f"_s);
        QTest::newRow("emoji") << u"e"_s << u"🎮 ✅ 🚨"_s;
        QString large;
        large.reserve(1 << 20);
        while (large.size() < (1 << 20))
            large += u"{\"name\": \"طاولة\", \"n\": 12}\n"_s;
        QTest::newRow("1 MB") << u"veltra_gaming_backup_data"_s << large;
    }
    void textsRoundTrip() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"p.json"_s);
        auto prefs = makeFilePreferences(path);
        prefs->setString(key, value);
        prefs->setInt(u"after"_s, -7);
        QVERIFY(prefs->commit());
        prefs = makeFilePreferences(path);
        QCOMPARE(prefs->getString(key), std::optional<QString>(value));
        QCOMPARE(prefs->getInt(u"after"_s), std::optional<qint64>(-7));
    }

    // The stored bytes are exactly those the writer has always made, whether
    // the value comes as QString or as UTF-8, and read back the same.
    void fileBytesAsBefore_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("asUtf8");
        QString controls;
        for (char16_t c = 0; c < 0x20; ++c)
            controls += QString(QChar(c)) + u"ab\"\\"_s.left(c % 4);
        for (const bool utf8 : {false, true}) {
            const char* how = utf8 ? "UTF-8" : "QString";
            QTest::addRow("heavy backup, %s", how) << heavyBackup() << utf8;
            QTest::addRow("controls and escapes, %s", how) << controls << utf8;
            QTest::addRow("only quotes, %s", how) << QString(77, u'"') << utf8;
            QTest::addRow("empty, %s", how) << QString() << utf8;
        }
    }
    void fileBytesAsBefore() {
        QFETCH(QString, value);
        QFETCH(bool, asUtf8);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"p.json"_s);
        auto prefs = makeFilePreferences(path);
        prefs->setBool(u"sound_enabled"_s, true);
        const QByteArray utf8 = value.toUtf8();
        if (asUtf8)
            prefs->setUtf8String(u"veltra_gaming_backup_data"_s,
                                 std::string_view(utf8.constData(), std::size_t(utf8.size())));
        else
            prefs->setString(u"veltra_gaming_backup_data"_s, value);
        prefs->setInt(u"last_save_timestamp"_s, 1734271200123);
        QVERIFY(prefs->commit());
        QCOMPARE(readAll(path),
                 QByteArray("{\"sound_enabled\":true,\"veltra_gaming_backup_data\":" +
                            quotedAsBefore(utf8) + ",\"last_save_timestamp\":1734271200123}\n"));
        prefs = makeFilePreferences(path);
        QCOMPARE(prefs->getString(u"veltra_gaming_backup_data"_s), std::optional<QString>(value));
        QCOMPARE(prefs->getInt(u"last_save_timestamp"_s), std::optional<qint64>(1734271200123));
    }

    // Committed as part of a batch (with the main file, as a save does): the
    // file appears only when the batch is committed, with the bytes a commit
    // makes, and it reads back. A change made meanwhile stays pending.
    void commitWithBatch() {
        QTemporaryDir dir;
        const QString viaCommit = dir.filePath(u"commit.json"_s);
        const QString viaBatch = dir.filePath(u"batch.json"_s);
        const QByteArray utf8 = heavyBackup().toUtf8();
        const std::string_view backup(utf8.constData(), std::size_t(utf8.size()));
        auto reference = makeFilePreferences(viaCommit);
        auto prefs = makeFilePreferences(viaBatch);
        for (Preferences* p : {reference.get(), prefs.get()}) {
            p->setUtf8String(u"veltra_gaming_backup_data"_s, backup);
            p->setInt(u"last_save_timestamp"_s, 1734271200123);
        }
        QVERIFY(reference->commit());

        std::optional<bool> told;
        {
            atomicfile::Batch batch;
            prefs->commitWith(batch, [&told](bool written) { told = written; });
            QVERIFY(batch.add(dir.filePath(u"veltra_gaming_backup.json"_s), utf8));
            QVERIFY(!told.has_value());
            QVERIFY(!QFileInfo::exists(viaBatch));
            prefs->setString(u"theme"_s, u"داكن"_s); // after the file's bytes were made
            QVERIFY(batch.commit());
        }
        QCOMPARE(told, std::optional<bool>(true));
        QCOMPARE(readAll(viaBatch), readAll(viaCommit));
        auto reread = makeFilePreferences(viaBatch);
        QCOMPARE(reread->getString(u"veltra_gaming_backup_data"_s),
                 std::optional<QString>(heavyBackup()));
        QVERIFY(!reread->contains(u"theme"_s));

        // The change made meanwhile is written by the next commit; after it
        // there is nothing left to write and the batch is told so at once.
        QVERIFY(prefs->commit());
        QCOMPARE(makeFilePreferences(viaBatch)->getString(u"theme"_s),
                 std::optional<QString>(u"داكن"_s));
        atomicfile::Batch idle;
        told.reset();
        prefs->commitWith(idle, [&told](bool written) { told = written; });
        QCOMPARE(told, std::optional<bool>(true));
        QVERIFY(idle.commit());
    }

    // Bytes that are not UTF-8 are stored as QString would have made them
    // (U+FFFD), so the file stays readable and is not set aside next time.
    void utf8StringThatIsNotUtf8() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"p.json"_s);
        auto prefs = makeFilePreferences(path);
        const QByteArray broken("abc\xff\xc3(\xed\xa0\x80 شاي");
        prefs->setUtf8String(u"s"_s,
                             std::string_view(broken.constData(), std::size_t(broken.size())));
        QVERIFY(prefs->commit());
        prefs = makeFilePreferences(path);
        QCOMPARE(prefs->getString(u"s"_s), std::optional<QString>(QString::fromUtf8(broken)));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
                 QStringList({u"p.json"_s, u"p.json.copy"_s}));
    }

    // The file is one JSON object whose members keep the order they were
    // first written in and JSON's own kinds; a hand-written file is read.
    void fileShape() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"p.json"_s);
        auto prefs = makeFilePreferences(path);
        prefs->setBool(u"sound_enabled"_s, true);
        prefs->setInt(u"last_save_timestamp"_s, 1718000000123);
        prefs->setString(u"theme"_s, u"داكن"_s);
        prefs->setBool(u"sound_enabled"_s, false);
        QVERIFY(prefs->commit());
        QCOMPARE(readAll(path), QByteArray("{\"sound_enabled\":false,\"last_save_timestamp\":"
                                           "1718000000123,\"theme\":\"داكن\"}\n"));

        QVERIFY(writeAll(path, "{ \"max\": 9223372036854775807, \"min\": -9223372036854775808,"
                               " \"zero\": 0, \"t\": \"\\u0627\\n\" }"));
        prefs = makeFilePreferences(path);
        QCOMPARE(prefs->getInt(u"max"_s),
                 std::optional<qint64>(std::numeric_limits<qint64>::max()));
        QCOMPARE(prefs->getInt(u"min"_s),
                 std::optional<qint64>(std::numeric_limits<qint64>::min()));
        QCOMPARE(prefs->getInt(u"zero"_s), std::optional<qint64>(0));
        QCOMPARE(prefs->getString(u"t"_s), std::optional<QString>(u"ا\n"_s));
    }

    // Members that are no bool, 64-bit integer or text are skipped; the rest
    // of the file is still used and the file is not set aside.
    void unknownEntriesSkipped() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"p.json"_s);
        QVERIFY(writeAll(path, "{\"f\": 1.5, \"n\": null, \"a\": [1], \"o\": {\"x\": 1},"
                               " \"big\": 18446744073709551615, \"i\": 3, \"s\": \"x\","
                               " \"b\": true}"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"skipped 5 entries of unknown kind"_s));
        auto prefs = makeFilePreferences(path);
        for (const QString& key : {u"f"_s, u"n"_s, u"a"_s, u"o"_s, u"big"_s}) {
            QVERIFY2(!prefs->contains(key), qPrintable(key));
            QVERIFY(!prefs->getInt(key));
            QVERIFY(!prefs->getString(key));
            QVERIFY(!prefs->getBool(key));
        }
        QCOMPARE(prefs->getInt(u"i"_s), std::optional<qint64>(3));
        QCOMPARE(prefs->getString(u"s"_s), std::optional<QString>(u"x"_s));
        QCOMPARE(prefs->getBool(u"b"_s), std::optional<bool>(true));
        // The file as it was is kept beside, as the next commit drops them.
        const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files.size(), 2);
        QVERIFY(files.contains(u"p.json"_s));
        QCOMPARE(prefs->droppedKeys().size(), 5);
    }

    // A file that cannot be parsed does not crash the start and is not lost:
    // it is kept beside under "<name>.damaged-<ms>" and the store starts
    // empty; the next commit writes a fresh file next to it.
    void damagedFileSetAside_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("garbage") << QByteArray("\x00\xff\xfe not json at all");
        QTest::newRow("torn write") << QByteArray("{\"last_save_timestamp\": 17180, \"veltra_");
        QTest::newRow("old ini") << QByteArray("[General]\nsound_enabled=b:true\n");
        QTest::newRow("array") << QByteArray("[1, 2, 3]");
        QTest::newRow("bad utf-8") << QByteArray("{\"s\": \"\xc3\x28\"}");
        QTest::newRow("empty") << QByteArray();
    }
    void damagedFileSetAside() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"p.json"_s);
        QVERIFY(writeAll(path, bytes));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"Preferences file is damaged; kept as .*p\\.json"
                                                u"\\.damaged-\\d+ and starting empty"_s));
        auto prefs = makeFilePreferences(path);
        QVERIFY(!prefs->contains(u"last_save_timestamp"_s));
        prefs->setInt(u"last_save_timestamp"_s, 5);
        QVERIFY(prefs->commit());

        const QStringList aside =
            QDir(dir.path()).entryList({u"p.json.damaged-*"_s}, QDir::Files | QDir::Hidden);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(dir.filePath(aside.first())), bytes);
        QCOMPARE(makeFilePreferences(path)->getInt(u"last_save_timestamp"_s),
                 std::optional<qint64>(5));
    }

    // After each write that succeeded the same bytes stand under a second
    // name; a file found damaged at start gives way to it, and the cashier
    // reads which file was damaged and from which copy, of when, the
    // settings come.
    void damagedFileGivesWayToTheSecondCopy_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("torn") << u"torn"_s;
        QTest::newRow("zero-length") << u"empty"_s;
        QTest::newRow("a list") << u"list"_s;
        QTest::newRow("nested 100000 deep") << u"deep"_s;
        QTest::newRow("a folder in its place") << u"folder"_s;
        QTest::newRow("the copy damaged too") << u"both"_s;
    }
    void damagedFileGivesWayToTheSecondCopy() {
        QFETCH(QString, fault);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"preferences.json"_s);
        {
            auto prefs = makeFilePreferences(path);
            prefs->setString(u"kitchen_printer_ip"_s, u"192.168.1.40"_s);
            prefs->setBool(u"is_logged_in"_s, true);
            prefs->setString(u"logged_in_username"_s, u"علي"_s);
            QVERIFY(prefs->commit());
            QCOMPARE(readAll(path + u".copy"_s), readAll(path));
            prefs->setBool(u"sound_enabled"_s, false);
            QVERIFY(prefs->commit());
            QCOMPARE(readAll(path + u".copy"_s), readAll(path));
        }
        const QByteArray whole = readAll(path);
        QByteArray bytes;
        if (fault == u"torn" || fault == u"both")
            bytes = whole.left(whole.size() / 2);
        else if (fault == u"list")
            bytes = '[' + whole + ']';
        else if (fault == u"deep")
            bytes = QByteArray(100000, '[') + QByteArray(100000, ']');
        QVERIFY(QFile::remove(path));
        if (fault == u"folder")
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(writeAll(path, bytes));
        if (fault == u"both")
            QVERIFY(writeAll(path + u".copy"_s, "{\"kitchen_printer_ip\": "));

        auto prefs = makeFilePreferences(path);
        const QString damaged = prefs->damagedCopy();
        QVERIFY(!damaged.isEmpty());
        if (fault == u"folder")
            QVERIFY(QFileInfo(damaged).isDir());
        else
            QCOMPARE(readAll(damaged), bytes);
        AuthService auth({{u"علي"_s, "$argon2id$v=19$x"}}, *prefs);
        const QString notice = auth.notices().join(u'\n');
        QVERIFY2(notice.contains(damaged), qPrintable(notice));
        if (fault == u"both") {
            QVERIFY(prefs->loadedCopy().isEmpty());
            QVERIFY(!prefs->contains(u"kitchen_printer_ip"_s));
            QVERIFY(notice.contains(u"نُسي الدخول المحفوظ"_s));
            return;
        }
        QCOMPARE(prefs->loadedCopy(), path + u".copy"_s);
        QVERIFY2(notice.contains(prefs->loadedCopy()), qPrintable(notice));
        QVERIFY(notice.contains(prefs->loadedCopyTime()));
        QCOMPARE(prefs->getString(u"kitchen_printer_ip"_s),
                 std::optional<QString>(u"192.168.1.40"_s));
        QCOMPARE(prefs->getBool(u"sound_enabled"_s), std::optional<bool>(false));
        QVERIFY(auth.isLoggedIn());
        // Written whole again by the next commit.
        QVERIFY(prefs->commit());
        QCOMPARE(readAll(path), whole);
    }

    // Values of a kind the store does not keep are left out, but the file
    // as it was is kept and the cashier reads which keys were left out.
    void unknownEntriesAreKeptAndNamed() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"p.json"_s);
        const QByteArray bytes = "{\"is_logged_in\": true, \"logged_in_username\": \"ali\","
                                 " \"login_time\": 1.5e12, \"kitchen_printer_ip\": null}";
        QVERIFY(writeAll(path, bytes));
        auto prefs = makeFilePreferences(path);
        QCOMPARE(prefs->droppedKeys(), QStringList({u"login_time"_s, u"kitchen_printer_ip"_s}));
        QCOMPARE(readAll(prefs->damagedCopy()), bytes);
        QCOMPARE(prefs->getBool(u"is_logged_in"_s), std::optional<bool>(true));
        AuthService auth({{u"ali"_s, "$argon2id$v=19$x"}}, *prefs);
        const QString notice = auth.notices().join(u'\n');
        QVERIFY(notice.contains(u"login_time"_s));
        QVERIFY(notice.contains(prefs->damagedCopy()));
    }

    // A missing file is an empty store, and nothing is written until there
    // is something to write.
    void missingFileIsEmpty() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"p.json"_s);
        auto prefs = makeFilePreferences(path);
        QVERIFY(!prefs->contains(u"x"_s));
        QVERIFY(prefs->commit());
        QVERIFY(!QFile::exists(path));
        prefs->remove(u"x"_s);
        QVERIFY(prefs->commit());
        QVERIFY(!QFile::exists(path));
    }

    // A commit without changes leaves the file alone (same inode, same
    // modification time), also when a value is set to what it already is;
    // a real change replaces it.
    void commitWithoutChangesKeepsFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"p.json"_s);
        auto prefs = makeFilePreferences(path);
        prefs->setString(u"s"_s, u"text"_s);
        prefs->setInt(u"i"_s, 42);
        prefs->setBool(u"b"_s, true);
        QVERIFY(prefs->commit());
        const FileStamp first = stamp(path);
        QVERIFY(first.inode != 0);

        QVERIFY(prefs->commit());
        prefs->setString(u"s"_s, u"text"_s);
        prefs->setInt(u"i"_s, 42);
        prefs->setBool(u"b"_s, true);
        prefs->remove(u"missing"_s);
        QVERIFY(prefs->commit());
        QCOMPARE(stamp(path), first);

        auto reopened = makeFilePreferences(path);
        reopened->setInt(u"i"_s, 42);
        QVERIFY(reopened->commit());
        QCOMPARE(stamp(path), first);

        // The same number as text is a change of kind.
        reopened->setString(u"i"_s, u"42"_s);
        QVERIFY(reopened->commit());
        QVERIFY(stamp(path).inode != first.inode);
        QCOMPARE(makeFilePreferences(path)->getString(u"i"_s), std::optional<QString>(u"42"_s));
    }

    // A write that fails part-way (here: the file size limit, which holds
    // even for root) reports false, leaves the old file whole and no
    // temporary behind, and the changes are written by a later commit.
    void failedWriteKeepsOldFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"p.json"_s);
        auto prefs = makeFilePreferences(path);
        prefs->setString(u"s"_s, u"old"_s);
        QVERIFY(prefs->commit());
        const QByteArray before = readAll(path);

        prefs->setString(u"s"_s, QString(200000, u'x'));
        rlimit saved{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 4096;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Preferences not written: "_s));
        const bool ok = prefs->commit();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!ok);

        QCOMPARE(readAll(path), before);
        // No temporary left; the second copy is still the last good write's.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList({u"p.json"_s, u"p.json.copy"_s}));
        QCOMPARE(readAll(path + u".copy"_s), before);
        QCOMPARE(makeFilePreferences(path)->getString(u"s"_s), std::optional<QString>(u"old"_s));

        QVERIFY(prefs->commit());
        QCOMPARE(makeFilePreferences(path)->getString(u"s"_s),
                 std::optional<QString>(QString(200000, u'x')));
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
