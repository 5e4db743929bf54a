#include "core/state/app_state.h"
#include "core/storage/box/box_store.h"
#include "core/storage/data_persistence_manager.h"
#include "core/storage/preferences.h"
#include "core/storage/state_document_writer.h"
#include "core/storage/state_store.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace {

// Generated lounge states: devices with orders and reservation lines, price
// tables, the catalogue, ledgers with the very same entry more than once,
// numbers from the whole range and names in Arabic with punctuation.
class StateGenerator {
public:
    explicit StateGenerator(quint32 seed) : m_rng(seed) {}

    LoungeData next() {
        LoungeData d;
        const int devices = below(8);
        for (int i = 0; i < devices; ++i) {
            DeviceData dev(name());
            if (d.devices.contains(dev.name))
                continue;
            dev.elapsedTime = std::chrono::seconds(below(2) ? qint64(below(100000))
                                                            : qint64(m_rng.bounded(1 << 30)));
            dev.isRunning = below(2);
            for (int o = below(4); o > 0; --o)
                dev.orders.append(OrderItem{name(), amount(), count(), time(), time(),
                                            below(2) ? std::optional(name()) : std::nullopt});
            for (int r = below(3); r > 0; --r)
                dev.reservations.append(ReservationItem{name(), amount(), count(), time(), name()});
            dev.notes = below(2) ? name() : QString();
            dev.mode = below(3) == 0 ? u"multi"_s : below(2) ? u"single"_s : name();
            dev.customerCount = count();
            d.devices.insert(dev.name, dev);
        }
        for (int i = below(4); i > 0; --i)
            d.deletedDevices.insert(name());
        d.pcPrice = amount();
        fill(d.pcPrices);
        fill(d.tablePrices);
        fill(d.orderPrices);
        if (below(3) == 0)
            d.ps4Prices.clear();
        for (int i = below(3); i > 0; --i)
            d.ps4Prices.insert(name(), LoungeData::consolePrices(amount(), amount()));
        for (int i = below(4); i > 0; --i) {
            QStringList items;
            for (int k = below(4); k > 0; --k)
                items << name();
            d.customCategories.insert(name(), items);
        }
        for (int i = below(3); i > 0; --i)
            d.defaultCategoryNames.insert(name(), name());
        ledger(d.todayExpenses, [&] {
            return LedgerEntry::expense(name(), amount(), below(2) ? name() : QString(), time());
        });
        ledger(d.manualRevenues, [&] { return LedgerEntry::revenue(amount(), name(), time()); });
        ledger(d.debts, [&] { return LedgerEntry::debt(name(), amount(), time()); });
        for (int i = below(4); i > 0; --i)
            d.completedMonths.insert(QString::asprintf("20%02d-%02d", below(100), 1 + below(12)));
        d.isDarkMode = below(2);
        return d;
    }

private:
    int below(int n) { return int(m_rng.bounded(n)); }

    QString name() {
        static const QStringList names = {u"شاي بالحليب"_s,
                                          u"نرگيلة (تفاحتين)"_s,
                                          u"قهوة \"تركية\" - كبير"_s,
                                          u"Pc 1"_s,
                                          u"Arabia 12"_s,
                                          u"طاولة ٣، الزاوية؛ قرب النافذة!"_s,
                                          u"back\\slash / and \ttab"_s,
                                          u"سطر\nجديد"_s,
                                          u"😀 بيتزا"_s,
                                          u""_s,
                                          u"البيع المباشر"_s};
        QString n = names.at(below(int(names.size())));
        if (below(3) == 0)
            n += u' ' + QString::number(below(1000));
        return n;
    }

    double amount() {
        static const double specials[] = {0.0,
                                          -0.0,
                                          1500.0,
                                          0.1,
                                          1.0 / 3.0,
                                          1e15,
                                          1e15 + 0.5,
                                          1e21,
                                          1e22,
                                          9007199254740993.0,
                                          1e-7,
                                          1.5e-7,
                                          1e-5,
                                          std::numeric_limits<double>::max(),
                                          std::numeric_limits<double>::min(),
                                          std::numeric_limits<double>::denorm_min(),
                                          -2500.25};
        if (below(2))
            return specials[below(int(std::size(specials)))];
        // Any finite double, from its bits.
        for (;;) {
            const quint64 bits = m_rng.generate64();
            double v;
            std::memcpy(&v, &bits, sizeof v);
            if (std::isfinite(v))
                return v;
        }
    }

    qint64 count() {
        switch (below(4)) {
        case 0:
            return 0;
        case 1:
            return std::numeric_limits<qint64>::max();
        case 2:
            return -qint64(below(5));
        default:
            return below(20) + 1;
        }
    }

    LocalDateTime time() {
        return LocalDateTime(2000 + below(40), 1 + below(12), 1 + below(28), 12, below(60),
                             below(60), below(1000), below(2) ? 0 : below(1000));
    }

    void fill(LoungeData::PriceMap& map) {
        for (int i = below(4); i > 0; --i)
            map.insert(name(), amount());
    }

    template <typename Make> void ledger(QList<LedgerEntry>& list, Make make) {
        for (int i = below(5); i > 0; --i) {
            list.append(make());
            // The very same entry again, as an entry added twice would be.
            if (below(3) == 0)
                list.append(list.at(below(int(list.size()))));
        }
    }

    QRandomGenerator m_rng;
};

} // namespace

// Every document the writer emits is read back by the strict reader (the
// loader of the state store) to an equal state: the whole-state document, the
// emergency document, and the box values of a real save.
class TestStateRoundTrip final : public QObject {
    Q_OBJECT

    static void compareStates(const LoungeData& got, const LoungeData& want) {
        QCOMPARE(got.devices, want.devices);
        QCOMPARE(got.deletedDevices, want.deletedDevices);
        QVERIFY(got.pcPrice == want.pcPrice);
        QCOMPARE(got.pcPrices, want.pcPrices);
        QCOMPARE(got.tablePrices, want.tablePrices);
        QCOMPARE(got.ps4Prices, want.ps4Prices);
        QCOMPARE(got.orderPrices, want.orderPrices);
        QCOMPARE(got.customCategories, want.customCategories);
        QCOMPARE(got.defaultCategoryNames, want.defaultCategoryNames);
        QCOMPARE(got.completedMonths, want.completedMonths);
        QCOMPARE(got.isDarkMode, want.isDarkMode);
        auto same = [](const QList<LedgerEntry>& a, const QList<LedgerEntry>& b) {
            if (a.size() != b.size())
                return false;
            for (qsizetype i = 0; i < a.size(); ++i) {
                if (a.at(i).json() != b.at(i).json())
                    return false;
            }
            return true;
        };
        QVERIFY(same(got.todayExpenses, want.todayExpenses));
        QVERIFY(same(got.manualRevenues, want.manualRevenues));
        QVERIFY(same(got.debts, want.debts));
    }

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QLoggingCategory::setFilterRules(u"*.info=false"_s);
    }

    void documentsReadBackEqual() {
        QTemporaryDir dir;
        auto prefs = makeMemoryPreferences();
        DataPersistenceManager documents(dir.path(), prefs.get());
        BoxStore boxes;
        boxes.init(dir.filePath(u"safe_data_1"_s));
        auto owned = std::make_unique<StateStore>(documents, boxes, prefs.get());
        StateStore& store = *owned;
        AppState state(std::move(owned));
        state.setSessionTimersEnabled(false);
        QTRY_VERIFY(store.isLoaded());

        StateGenerator gen(20241215);
        // One writer for the whole run, as in the program: later documents
        // reuse the texts of earlier ones.
        StateDocumentWriter writer;
        for (int i = 0; i < 300; ++i) {
            const LoungeData want = gen.next();
            writer.update(want);
            const LocalDateTime when(2024, 3, 5, 18, 7, 9, 120);
            for (const std::string& text :
                 {writer.wholeStateDocument(when), writer.emergencyDocument(when)}) {
                ordered_json doc;
                try {
                    doc = ordered_json::parse(text);
                } catch (const std::exception& e) {
                    QFAIL(qPrintable(
                        u"state %1: not JSON: %2"_s.arg(i).arg(QString::fromUtf8(e.what()))));
                }
                state.dataForStore() = LoungeData();
                try {
                    store._loadFromSavedData(doc);
                } catch (const std::exception& e) {
                    QFAIL(qPrintable(
                        u"state %1: refused: %2"_s.arg(i).arg(QString::fromUtf8(e.what()))));
                }
                compareStates(state.data(), want);
                if (QTest::currentTestFailed())
                    QFAIL(qPrintable(u"state %1"_s.arg(i)));
            }
        }
    }

    // A real save into every layer, then a fresh store that finds only the
    // box: the box texts read back to the same state (beside the default
    // devices that a box load adds).
    void boxValuesReadBackEqual() {
        StateGenerator gen(77);
        for (int i = 0; i < 25; ++i) {
            const LoungeData want = gen.next();
            QTemporaryDir dir;
            auto prefs = makeMemoryPreferences();
            DataPersistenceManager documents(dir.path(), prefs.get());
            BoxStore boxes;
            boxes.init(dir.filePath(u"safe_data_1"_s));
            {
                auto owned = std::make_unique<StateStore>(documents, boxes, prefs.get());
                owned->setBoxNameClock([] { return qint64(1718000000000); });
                StateStore& store = *owned;
                AppState state(std::move(owned));
                state.setSessionTimersEnabled(false);
                QTRY_VERIFY(store.isLoaded());
                state.dataForStore() = want;
                QFuture<void> saved = store._saveToPrefs();
                QTRY_VERIFY(saved.isFinished());
                state.dispose();
            }
            // Only the box is left.
            QVERIFY(QFile::remove(dir.filePath(u"veltra_gaming_backup.json"_s)));
            for (const QString& f : QDir(dir.path()).entryList({u"emergency_backup_*"_s}))
                QVERIFY(QFile::remove(dir.filePath(f)));
            auto freshPrefs = makeMemoryPreferences();
            DataPersistenceManager none(dir.path(), freshPrefs.get());
            auto owned = std::make_unique<StateStore>(none, boxes, freshPrefs.get());
            owned->setBoxNameClock([] { return qint64(1718000000000); });
            StateStore& store = *owned;
            AppState state(std::move(owned));
            state.setSessionTimersEnabled(false);
            QTRY_VERIFY(store.isLoaded());
            LoungeData got = state.data();
            // The box load adds the default devices that are neither present
            // nor deleted; leave those out.
            OrderedMap<QString, DeviceData> kept;
            for (const auto& [name, device] : got.devices) {
                if (want.devices.contains(name))
                    kept.insert(name, device);
            }
            got.devices = kept;
            // ...and the console prices that the load gives such new defaults.
            const OrderedMap<QString, DeviceData> loadedDevices = state.data().devices;
            auto withoutCreated = [&](const OrderedMap<QString, LoungeData::PriceMap>& m) {
                QMap<QString, QList<std::pair<QString, double>>> out;
                for (const auto& [name, modes] : m) {
                    if (loadedDevices.contains(name) && !want.devices.contains(name))
                        continue;
                    for (const auto& [mode, price] : modes)
                        out[name].append({mode, price});
                }
                return out;
            };
            QVERIFY(withoutCreated(got.ps4Prices) == withoutCreated(want.ps4Prices));
            got.ps4Prices = want.ps4Prices;
            compareStates(got, want);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(u"state %1"_s.arg(i)));
            state.dispose();
        }
    }
};

QTEST_GUILESS_MAIN(TestStateRoundTrip)
#include "tst_state_round_trip.moc"
