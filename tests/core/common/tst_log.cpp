#include "core/common/log.h"

#include <QtTest>

// Every subsystem logs under its own category so a person can filter them.
class TestLog final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void categoriesAreDistinct() {
        QCOMPARE(QLatin1String(lcState().categoryName()), QLatin1String("veltra.state"));
        QVERIFY(qstrcmp(lcBox().categoryName(), lcStorage().categoryName()) != 0);
    }
};

QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
