#include "core/storage/preferences.h"

#include <QTemporaryDir>
#include <QtTest>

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
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
