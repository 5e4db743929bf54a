/*
 * Drives a PrinterService against a sink that records print jobs instead of sending them, and
 * reads the recorded PDFs back as text to see what each printer would have received. init() gives
 * each case an empty in-memory store, a new sink and a fixed clock, then makes the service reload.
 * Cases usually bring settings in through applySettings(), which saves them and empties the sink,
 * so job indexes start at zero afterwards. Cases that write to the store directly must reload the
 * service themselves. Reading the PDFs back needs pdftotext on the machine.
 */
#include "core/printing/pdf_probe.h"
#include "core/printing/print_error.h"
#include "core/printing/printer_service.h"
#include "core/printing/printer_settings_store.h"
#include "core/printing/printing_stack.h"
#include "core/printing/receipt_header.h"
#include "core/printing/recording_print_sink.h"
#include "core/state/order_item.h"
#include "core/storage/preferences.h"
#include "support/following_preferences.h"
#include "support/test_support.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A store that cannot be written, to see a failed save reach the caller.
class FailingPreferences final : public Preferences {
public:
    // Reads and writes go through to a working memory store, so whatever a save has set can be
    // read back afterwards. Only commit() differs, which lets a case tell "set but not committed"
    // from "never set".
    std::optional<bool> getBool(const QString& k) const override { return m_inner->getBool(k); }
    std::optional<qint64> getInt(const QString& k) const override { return m_inner->getInt(k); }
    std::optional<QString> getString(const QString& k) const override {
        return m_inner->getString(k);
    }
    void setBool(const QString& k, bool v) override { m_inner->setBool(k, v); }
    void setInt(const QString& k, qint64 v) override { m_inner->setInt(k, v); }
    void setString(const QString& k, const QString& v) override { m_inner->setString(k, v); }
    bool contains(const QString& k) const override { return m_inner->contains(k); }
    void remove(const QString& k) override { m_inner->remove(k); }
    // Reporting false after the setters have already worked is the awkward kind of failure: the
    // new values may sit in the store by then, so a caller has to put the old ones back itself.
    bool commit() override { return false; }

private:
    // Starts empty and shares nothing with the store installed before it, so a case that needs
    // earlier values here has to write them in first.
    std::unique_ptr<Preferences> m_inner = makeMemoryPreferences();
};

// The defaults suit cases that only look at where an item is printed; cases that check amounts
// pass their own price and quantity.
OrderItem item(const QString& name, double price = 1000.0, qint64 quantity = 1) {
    OrderItem i;
    i.name = name;
    i.price = price;
    i.quantity = quantity;
    return i;
}

// Sets the queue alone and leaves the address as PrintTarget makes it; uriTarget() is the
// counterpart for receipts that go to an address.
PrintTarget queueTarget(const QString& queue) {
    PrintTarget t;
    t.queue = queue;
    return t;
}

PrintTarget uriTarget(const QString& uri) {
    PrintTarget t;
    t.uri = uri;
    return t;
}

// The text comes back squeezed, so expected strings must be written without spaces: "Table 2" is
// looked for as "Table2". It is empty when pdftotext cannot run or fails, so a check that some
// text is absent only means something beside a check that other text is present.
QString pdfText(const QByteArray& pdf) {
    return pdfprobe::text(pdf);
}

// "job name|item,item" for every recorded job; "<network>" for the default name.
QStringList describeJobs(const RecordingPrintSink& sink, const QStringList& candidates) {
    // Candidates are matched against squeezed text, so a name containing a space would not be
    // found. A name counts once per receipt, at its first appearance, and it should not also occur
    // in a title or header, or it would be taken for an item.
    QStringList out;
    for (const auto& job : sink.jobs()) {
        const QString text = pdfText(job.pdf);
        QList<std::pair<qsizetype, QString>> found;
        for (const QString& name : candidates) {
            const qsizetype at = text.indexOf(name);
            if (at >= 0)
                found.append({at, name});
        }
        // Pairs compare by position first, so the names come out in the order of the receipt's
        // text, not in the order of the candidates. With candidates Burger, Coffee and a receipt
        // where Coffee is at 30 and Burger at 45, the result is "Coffee,Burger".
        std::sort(found.begin(), found.end());
        QStringList names;
        for (const auto& f : found)
            names << f.second;
        // A job without a name is how a receipt sent to a network address shows itself here, so
        // "<network>" in an expected list also states which way the receipt went.
        out << QString(job.jobName.value_or(u"<network>"_s) + u"|"_s + names.join(u','));
    }
    return out;
}

// waitForFinished() rethrows the exception stored in the future, and only a PrintError is turned
// into text; another type would leave the test function. The call blocks without running the event
// loop, so a future that needs the loop must first be waited for with QTRY_VERIFY, as
// applySettings() does.
template <typename T> QString failureText(QFuture<T> future) {
    try {
        future.waitForFinished();
    } catch (const PrintError& e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TestPrinterService final : public QObject {
    Q_OBJECT

    // Each case installs a store of its own; the service reads whichever is there.
    testsupport::FollowingPreferences m_prefs;
    // Constructed from m_prefs, so it has to stay declared after it. One service lives through all
    // the cases, which is why init() has to replace its sink and make it forget the settings of
    // the case before.
    PrinterService m_service{m_prefs};
    PrinterService& service() { return m_service; }
    // Not owned: the service holds the sink, and init() points this at the new one for each case.
    // It must not be used once the service has been given another sink.
    RecordingPrintSink* m_sink = nullptr;

    // Goes through the real save, so afterwards both the service and the installed store hold the
    // settings. The save finishes only after a delay, hence the wait that keeps the event loop
    // running. A failed check in here returns from this helper only; the calling case carries on,
    // though it is recorded as failed.
    void applySettings(const PrinterSettings& s, const CategoryMapping& m) {
        auto f = service().updatePrinterSettings(s, m);
        QTRY_VERIFY_WITH_TIMEOUT(f.isFinished(), 5000);
        QCOMPARE(failureText(f), QString());
        // Lets a case apply settings a second time and still find its next job at index 0, as
        // billTakesTheCashierQueueOrAddress() does.
        m_sink->clear();
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so rows cannot
    // influence each other through the store, the sink or the service.
    void init() {
        Preferences::setInstance(makeMemoryPreferences());
        auto sink = std::make_unique<RecordingPrintSink>();
        // The raw pointer has to be taken before the move, which leaves the local unique_ptr
        // empty.
        m_sink = sink.get();
        service().setPrintSink(std::move(sink));
        // A fixed time makes the printed date predictable: testReceipt() looks for 5 March 2024 in
        // Arabic digits.
        service().setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(18, 7, 9)); });
        // Has to come after the new store is installed, because the reload reads whichever store
        // is current; earlier, it would bring back the settings of the previous case.
        service().resetAndReload();
    }

    // Comparing with PrinterSettings() alone would still pass if the defaults themselves changed,
    // so the switches are also spelled out: receipts are on for four printers and off for the
    // backup, and network printing is off.
    void defaultsWhenNothingStored() {
        QCOMPARE(service().settings(), PrinterSettings());
        const PrinterSettings s = service().settings();
        QVERIFY(
            s.of(PrinterKey::Kitchen).printsReceipts && s.of(PrinterKey::Barista).printsReceipts &&
            s.of(PrinterKey::Shisha).printsReceipts && s.of(PrinterKey::Cashier).printsReceipts);
        QVERIFY(!s.of(PrinterKey::Backup).printsReceipts && !s.useNetworkPrinters);
        QVERIFY(service().categoryToPrinter().isEmpty());
    }

    // Loading is all or nothing: text that is not an object, or an object with a single value that
    // is not a string, gives an empty mapping and a logged error instead of the usable part.
    void loadMapping_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("expected"); // "category=key", in order
        QTest::addColumn<bool>("logsError");
        QTest::newRow("braces") << u"{}"_s << QStringList() << false;
        QTest::newRow("empty text") << u""_s << QStringList() << false;
        // The keys are deliberately not in sorted order. أ (U+0623) sorts before م (U+0645), so a
        // loader that went through QJsonObject, which sorts its keys, would put مشروبات last and
        // fail this row.
        QTest::newRow("entries keep order")
            << uR"({"مشروبات":"barista","أكل":"kitchen","أراكيل":"shisha"})"_s
            << QStringList{u"مشروبات=barista"_s, u"أكل=kitchen"_s, u"أراكيل=shisha"_s} << false;
        QTest::newRow("not json") << u"{kitchen"_s << QStringList() << true;
        QTest::newRow("array") << u"[\"kitchen\"]"_s << QStringList() << true;
        // The kitchen entry before the number is valid, yet the expected mapping is empty: one bad
        // value drops the entries around it too.
        QTest::newRow("number value")
            << uR"({"أكل":"kitchen","مشروبات":2})"_s << QStringList() << true;
        QTest::newRow("null value") << uR"({"أكل":null})"_s << QStringList() << true;
    }
    void loadMapping() {
        QFETCH(QString, stored);
        QFETCH(QStringList, expected);
        QFETCH(bool, logsError);
        // Written straight into the store, because a save through the service could not produce
        // the malformed texts. The service notices nothing until it reloads.
        Preferences::instance().setString(u"category_to_printer_mapping"_s, stored);
        // This is an expectation as much as a filter: Qt Test fails the case when an announced
        // message never arrives. It has to be registered before the reload that logs it.
        if (logsError)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(u"^❌ Error parsing category mapping JSON: "_s));
        service().resetAndReload();
        QStringList got;
        // Kept in a variable of its own so that it outlives the loop. A temporary inside the range
        // expression could be destroyed before the first pass, leaving entries() to refer to
        // nothing.
        const CategoryMapping loaded = service().categoryToPrinter();
        for (const auto& [category, key] : loaded.entries())
            got << QString(category + u"="_s + key);
        QCOMPARE(got, expected);
    }

    // Each value differs from its default and from its neighbours where it can: the four receipt
    // switches that start on are stored as off, the backup's as on, and the addresses end in 1 to
    // 5. A key that is not read, or two addresses swapped, therefore shows up.
    void loadReadsEveryKey() {
        Preferences& p = Preferences::instance();
        p.setString(u"kitchen_printer_ip"_s, u"10.0.0.1"_s);
        p.setString(u"barista_printer_ip"_s, u"10.0.0.2"_s);
        p.setString(u"shisha_printer_ip"_s, u"10.0.0.3"_s);
        p.setString(u"cashier_printer_ip"_s, u"10.0.0.4"_s);
        p.setString(u"backup_printer_ip"_s, u"10.0.0.5"_s);
        p.setBool(u"use_network_printers"_s, true);
        p.setBool(u"print_kitchen_receipts"_s, false);
        p.setBool(u"print_barista_receipts"_s, false);
        p.setBool(u"print_shisha_receipts"_s, false);
        p.setBool(u"print_cashier_receipts"_s, false);
        p.setBool(u"print_backup_receipts"_s, true);
        service().ensureInitialized();
        QCOMPARE(service().settings().of(PrinterKey::Kitchen).address,
                 QString()); // already loaded: no re-read
        // The service had already loaded in init(), so only a forced reload makes it look at the
        // store again.
        service().resetAndReload();
        const PrinterSettings s = service().settings();
        QCOMPARE(s.of(PrinterKey::Kitchen).address, u"10.0.0.1"_s);
        QCOMPARE(s.of(PrinterKey::Barista).address, u"10.0.0.2"_s);
        QCOMPARE(s.of(PrinterKey::Shisha).address, u"10.0.0.3"_s);
        QCOMPARE(s.of(PrinterKey::Cashier).address, u"10.0.0.4"_s);
        QCOMPARE(s.of(PrinterKey::Backup).address, u"10.0.0.5"_s);
        QVERIFY(s.useNetworkPrinters && s.of(PrinterKey::Backup).printsReceipts);
        QVERIFY(!s.of(PrinterKey::Kitchen).printsReceipts &&
                !s.of(PrinterKey::Barista).printsReceipts &&
                !s.of(PrinterKey::Shisha).printsReceipts &&
                !s.of(PrinterKey::Cashier).printsReceipts);
    }

    // The mapping is stored as compact JSON in the order its entries were added, and a mapping
    // without entries as "{}", so the key is written in either case.
    void saveWritesEveryKey_data() {
        QTest::addColumn<bool>("withMapping");
        QTest::addColumn<QString>("storedMapping");
        QTest::newRow("mapping") << true << uR"({"مشروبات":"barista","أكل":"kitchen"})"_s;
        QTest::newRow("empty mapping") << false << u"{}"_s;
    }
    // Checks the raw keys first and the round trip second. The round trip alone would pass if
    // loading and saving agreed on a wrong key name, and the raw keys alone would not show that
    // loading understands what was saved.
    void saveWritesEveryKey() {
        QFETCH(bool, withMapping);
        QFETCH(QString, storedMapping);
        PrinterSettings s;
        s.of(PrinterKey::Kitchen).address = u"192.168.1.10"_s;
        s.of(PrinterKey::Cashier).address = u"192.168.1.13"_s;
        s.useNetworkPrinters = true;
        s.of(PrinterKey::Shisha).printsReceipts = false;
        s.of(PrinterKey::Backup).printsReceipts = true;
        const CategoryMapping mapping =
            withMapping ? CategoryMapping{{u"مشروبات"_s, u"barista"_s}, {u"أكل"_s, u"kitchen"_s}}
                        : CategoryMapping{};
        applySettings(s, mapping);
        const Preferences& p = Preferences::instance();
        QCOMPARE(p.getString(u"category_to_printer_mapping"_s), std::optional(storedMapping));
        QCOMPARE(p.getString(u"kitchen_printer_ip"_s), std::optional(u"192.168.1.10"_s));
        // The barista's address was never set, yet its key must exist: the expected value is an
        // optional holding an empty string, not an empty optional.
        QCOMPARE(p.getString(u"barista_printer_ip"_s), std::optional(QString()));
        QCOMPARE(p.getString(u"cashier_printer_ip"_s), std::optional(u"192.168.1.13"_s));
        QCOMPARE(p.getBool(u"use_network_printers"_s), std::optional(true));
        QCOMPARE(p.getBool(u"print_shisha_receipts"_s), std::optional(false));
        QCOMPARE(p.getBool(u"print_backup_receipts"_s), std::optional(true));
        QCOMPARE(p.getBool(u"print_kitchen_receipts"_s), std::optional(true));

        // Without the reload the comparison would only see the settings the service still had in
        // memory.
        service().resetAndReload();
        QCOMPARE(service().settings(), s);
        QCOMPARE(service().categoryToPrinter(), mapping);
    }

    // The future must be unfinished when the call returns and take at least 190 ms to complete.
    // The timer starts before the call, and slow polling can only lengthen the measured time, so a
    // busy machine does not make the lower limit fail.
    void saveWaitsBeforeCompleting() {
        QElapsedTimer timer;
        timer.start();
        auto f = service().updatePrinterSettings(PrinterSettings(), CategoryMapping());
        QVERIFY(!f.isFinished());
        QTRY_VERIFY_WITH_TIMEOUT(f.isFinished(), 5000);
        QVERIFY(timer.elapsed() >= 190);
    }

    void saveFailureReachesCaller() {
        // Installed after init() and without a reload: the service works through m_prefs, which
        // follows the current store, so the save already meets the failing one.
        Preferences::setInstance(std::make_unique<FailingPreferences>());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^❌ Error saving settings: "_s));
        auto f = service().updatePrinterSettings(PrinterSettings(), CategoryMapping());
        QTRY_VERIFY_WITH_TIMEOUT(f.isFinished(), 5000);
        const QString error = failureText(f);
        QVERIFY(!error.isEmpty());
        QVERIFY2(error.contains(u"تعذر حفظ"_s), qPrintable(error));
    }

    // A save that did not reach the store changes nothing: not the settings
    // in use, not the values a later commit of the store would write.
    void failedSaveIsNotApplied() {
        PrinterSettings before;
        before.of(PrinterKey::Kitchen).address = u"192.168.1.20"_s;
        before.of(PrinterKey::Backup).printsReceipts = true;
        // Must succeed on the working store first, so that the service has known settings and a
        // known mapping in use when the later save fails.
        applySettings(before, CategoryMapping{{u"مشروبات"_s, u"barista"_s}});

        auto failing = std::make_unique<FailingPreferences>();
        // The store is about to be moved into Preferences, but the checks below still need to look
        // inside it. The pointer stays good because no other store is installed during this case.
        FailingPreferences* store = failing.get();
        // The failing store starts with what the working one held.
        store->setString(u"kitchen_printer_ip"_s, u"192.168.1.20"_s);
        // Only three keys are put in. The rest stay absent on purpose, so that the checks can tell
        // a key restored to its old value from one that should not exist at all.
        store->setBool(u"print_backup_receipts"_s, true);
        store->setString(u"category_to_printer_mapping"_s, u"{\"مشروبات\":\"barista\"}"_s);
        Preferences::setInstance(std::move(failing));

        // Changes something of every sort: values the store already holds, values it does not, the
        // mapping, a queue and the thermal connection. A setting left out of the undoing would
        // then show in one of the checks below.
        PrinterSettings after = before;
        after.of(PrinterKey::Kitchen).address = u"10.0.0.99"_s;
        after.of(PrinterKey::Backup).printsReceipts = false;
        after.useNetworkPrinters = true;
        after.of(PrinterKey::Shisha).queue = u"Shisha"_s;
        after.of(PrinterKey::Cashier).connection.kind = PrinterConnection::Kind::EscPosUsb;
        after.of(PrinterKey::Cashier).connection.device = u"/dev/usb/lp0"_s;
        after.of(PrinterKey::Kitchen).connection.dots = PrinterConnection::dots72mm;
        after.drawerOnBill = false;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^❌ Error saving settings: "_s));
        auto f = service().updatePrinterSettings(after, CategoryMapping{{u"أكل"_s, u"kitchen"_s}});
        QTRY_VERIFY_WITH_TIMEOUT(f.isFinished(), 5000);
        QVERIFY(!failureText(f).isEmpty());

        // Both sides are checked, since they can go wrong separately: the service could take over
        // the new settings before the commit is known to have worked, and the store could keep new
        // values that the next successful commit would write out.
        QCOMPARE(service().settings(), before);
        QCOMPARE(service().categoryToPrinter(), (CategoryMapping{{u"مشروبات"_s, u"barista"_s}}));
        QCOMPARE(store->getString(u"kitchen_printer_ip"_s), std::optional(u"192.168.1.20"_s));
        QCOMPARE(store->getBool(u"print_backup_receipts"_s), std::optional(true));
        QCOMPARE(store->getString(u"category_to_printer_mapping"_s),
                 std::optional(u"{\"مشروبات\":\"barista\"}"_s));
        // Keys that were never stored are not stored now.
        QVERIFY(!store->contains(u"use_network_printers"_s));
        QVERIFY(!store->contains(u"shisha_printer_queue"_s));
        // The thermal connection keys too, whatever the type of their value.
        for (const QString& key : PrinterSettingsStore::connectionKeys())
            QVERIFY2(!store->contains(key), qPrintable(key));
    }

    // A row gives the mapping, a named change to the default settings that routing() carries out,
    // the items, the jobs in the form made by describeJobs(), and the warnings that must be
    // logged. The order of the jobs counts, not only which ones there are.
    void routing_data() {
        QTest::addColumn<QString>("mapping");
        QTest::addColumn<QString>("tweak");
        QTest::addColumn<QStringList>("items"); // "name:category", "name:-" = no category
        QTest::addColumn<QStringList>("jobs");
        QTest::addColumn<QStringList>("warnings");

        const QString device = u" - Pc 1"_s;
        // An item whose category has no printer is skipped with a warning; the other item still
        // prints and the call as a whole succeeds.
        QTest::newRow("one printer mapped, other item only logged")
            << uR"({"drinks":"barista"})"_s << QString()
            << QStringList{u"Coffee:drinks"_s, u"Burger:food"_s}
            << QStringList{u"طلب الباريستا"_s + device + u"|Coffee"_s}
            << QStringList{
                   u"⚠️ لا توجد طابعة مخصصة للعنصر: Burger (قسم: food)"_s};
        // Receipts are grouped by printer, not by category. Coffee belongs to another category
        // than its neighbours but still stands between Burger and Fries, as ordered.
        QTest::newRow("two categories on one printer make one receipt in order")
            << uR"({"drinks":"kitchen","food":"kitchen"})"_s << QString()
            << QStringList{u"Burger:food"_s, u"Coffee:drinks"_s, u"Fries:food"_s}
            << QStringList{u"طلب المطبخ"_s + device + u"|Burger,Coffee,Fries"_s} << QStringList();
        // The mapping names the kitchen first, but the first item is a Coffee, so the barista's
        // receipt goes out first. Tea, the last item, joins that receipt instead of opening a
        // second one.
        QTest::newRow("printers in first-met order")
            << uR"({"food":"kitchen","drinks":"barista","pipes":"shisha"})"_s << QString()
            << QStringList{u"Coffee:drinks"_s, u"Burger:food"_s, u"Apple:pipes"_s, u"Tea:drinks"_s}
            << QStringList{u"طلب الباريستا"_s + device + u"|Coffee,Tea"_s,
                           u"طلب المطبخ"_s + device + u"|Burger"_s,
                           u"طلب الأراكيل"_s + device + u"|Apple"_s}
            << QStringList();
        // A printer that is switched off is a choice, not a mistake, so no warning is expected,
        // unlike for an item whose category has no printer.
        QTest::newRow("backup switched off prints nothing")
            << uR"({"food":"backup"})"_s << QString() << QStringList{u"Burger:food"_s}
            << QStringList() << QStringList();
        QTest::newRow("backup switched on")
            << uR"({"food":"backup"})"_s << u"backupOn"_s << QStringList{u"Burger:food"_s}
            << QStringList{u"طلب احتياطية"_s + device + u"|Burger"_s} << QStringList();
        QTest::newRow("kitchen switched off, barista still prints")
            << uR"({"food":"kitchen","drinks":"barista"})"_s << u"kitchenOff"_s
            << QStringList{u"Burger:food"_s, u"Coffee:drinks"_s}
            << QStringList{u"طلب الباريستا"_s + device + u"|Coffee"_s} << QStringList();
        // The item is missing from the category table handed to the service and is then looked up
        // under the category "unknown", which the owner can map like any other.
        QTest::newRow("item without category is unknown")
            << uR"({"unknown":"kitchen"})"_s << QString() << QStringList{u"Water:-"_s}
            << QStringList{u"طلب المطبخ"_s + device + u"|Water"_s} << QStringList();
        // The mapping itself is accepted with a key that names no printer; the problem only shows
        // when an item is routed, and it is logged with a different text from that of an unmapped
        // category.
        QTest::newRow("key outside the printer table")
            << uR"({"food":"bar"})"_s << QString() << QStringList{u"Burger:food"_s} << QStringList()
            << QStringList{u"⚠️ عنصر غير مخصص: لن يتم طباعته"_s};
        // The network switch is on and the cashier has an address, yet its category receipt keeps
        // its job name. Only the cashier's bill follows the address.
        QTest::newRow("cashier receipts always take the named job")
            << uR"({"food":"cashier"})"_s << u"networkAll"_s << QStringList{u"Burger:food"_s}
            << QStringList{u"طلب الكاشير"_s + device + u"|Burger"_s} << QStringList();
        // The switch is shared but the decision is made per printer: the kitchen has an address
        // and goes by network, while the barista has none and stays on the named job within the
        // same order.
        QTest::newRow("kitchen with network and address goes by network")
            << uR"({"food":"kitchen","drinks":"barista"})"_s << u"networkKitchenOnly"_s
            << QStringList{u"Burger:food"_s, u"Coffee:drinks"_s}
            << QStringList{u"<network>|Burger"_s, u"طلب الباريستا"_s + device + u"|Coffee"_s}
            << QStringList();
        QTest::newRow("address without network switch takes the named job")
            << uR"({"food":"kitchen"})"_s << u"addressesOnly"_s << QStringList{u"Burger:food"_s}
            << QStringList{u"طلب المطبخ"_s + device + u"|Burger"_s} << QStringList();
    }
    void routing() {
        QFETCH(QString, mapping);
        QFETCH(QString, tweak);
        QFETCH(QStringList, items);
        QFETCH(QStringList, jobs);
        QFETCH(QStringList, warnings);

        PrinterSettings s;
        if (tweak == u"backupOn"_s)
            s.of(PrinterKey::Backup).printsReceipts = true;
        if (tweak == u"kitchenOff"_s)
            s.of(PrinterKey::Kitchen).printsReceipts = false;
        // The two conditions for network printing are set apart here: "networkAll" has the switch
        // and addresses everywhere, "addressesOnly" the addresses without the switch, and
        // "networkKitchenOnly" the switch with a single address.
        if (tweak == u"networkAll"_s || tweak == u"networkKitchenOnly"_s)
            s.useNetworkPrinters = true;
        if (tweak == u"networkAll"_s || tweak == u"addressesOnly"_s) {
            s.of(PrinterKey::Kitchen).address = s.of(PrinterKey::Barista).address =
                s.of(PrinterKey::Shisha).address = s.of(PrinterKey::Cashier).address =
                    s.of(PrinterKey::Backup).address = u"10.0.0.9"_s;
        }
        if (tweak == u"networkKitchenOnly"_s)
            s.of(PrinterKey::Kitchen).address = u"10.0.0.9"_s;
        // The result is dereferenced without a check, so the mapping in each row must be one that
        // parses.
        applySettings(s, *CategoryMapping::fromJson(mapping, nullptr));

        QList<OrderItem> order;
        QHash<QString, QString> categories;
        QStringList names;
        for (const QString& entry : items) {
            // Each entry needs its colon, since the second part is read without a check. "Water:-"
            // splits into "Water" and "-", and the item is then ordered without being entered in
            // the category table.
            const QStringList parts = entry.split(u':');
            order << item(parts[0]);
            names << parts[0];
            if (parts[1] != u"-"_s)
                categories.insert(parts[0], parts[1]);
        }
        // Each announced warning must appear with exactly this text, or Qt Test fails the row.
        for (const QString& w : warnings)
            QTest::ignoreMessage(QtWarningMsg, w.toUtf8().constData());
        auto f = service().printOrdersByCategory(order, categories, std::nullopt, u"Pc 1"_s);
        QTRY_VERIFY(f.isFinished());
        QCOMPARE(failureText(f), QString());
        QCOMPARE(describeJobs(*m_sink, names), jobs);
    }

    void categoryReceiptCarriesItsTitle() {
        applySettings(PrinterSettings(), CategoryMapping{{u"food"_s, u"kitchen"_s}});
        auto f = service().printOrdersByCategory({item(u"Burger"_s)}, {{u"Burger"_s, u"food"_s}},
                                                 std::nullopt, u"Table 2"_s);
        // No wait is needed before this: with the recording sink the print future is already
        // finished on return, as oneFailedPrinterDoesNotStopTheOthers() checks outright.
        QCOMPARE(failureText(f), QString());
        QCOMPARE(m_sink->jobs().size(), 1);
        QVERIFY(m_sink->jobs()[0].pdf.startsWith("%PDF-"));
        const QString text = pdfText(m_sink->jobs()[0].pdf);
        QVERIFY2(text.contains(u"Table2"_s), qPrintable(text));
        QVERIFY2(!text.contains(u"شكر"_s), "a category receipt has no totals block");
    }

    // The receipt prints the lounge's name and phone the owner stored, and
    // the usual header while none is stored.
    void receiptsCarryTheLoungesNameAndPhone() {
        applySettings(PrinterSettings(), CategoryMapping{{u"food"_s, u"kitchen"_s}});
        QCOMPARE(failureText(service().printCashierBill({item(u"Tea"_s)}, std::nullopt, u"Pc 1"_s)),
                 QString());
        // The sink is not cleared between the two prints of this case, so last() picks the newest
        // receipt.
        QString text = pdfText(m_sink->jobs().last().pdf);
        QVERIFY2(text.contains(u"VELTRAGAME"_s), qPrintable(text));

        ReceiptHeader header;
        header.name = u"  Star Lounge "_s;
        header.phone = u"07701234567"_s;
        // The header goes straight into the store and the service is not told to reload, yet the
        // next receipt must show it. The header is therefore read when a receipt is made, not kept
        // with the printer settings. Storing also trims the blanks around the name.
        header.store(Preferences::instance());
        QCOMPARE(Preferences::instance().getString(u"lounge_name"_s),
                 std::optional<QString>(u"Star Lounge"_s));
        QCOMPARE(failureText(service().printOrdersByCategory(
                     {item(u"Burger"_s)}, {{u"Burger"_s, u"food"_s}}, std::nullopt, u"Pc 1"_s)),
                 QString());
        text = pdfText(m_sink->jobs().last().pdf);
        QVERIFY2(text.contains(u"StarLounge"_s), qPrintable(text));
        QVERIFY2(text.contains(u"07701234567"_s), qPrintable(text));
        QVERIFY2(!text.contains(u"VELTRA"_s), qPrintable(text));

        // A blank name is the usual header again; no phone, no phone line.
        ReceiptHeader{}.store(Preferences::instance());
        // Storing a blank header removes the two keys instead of keeping empty texts under them,
        // so reading it back gives the same as a store that never had one.
        QVERIFY(!Preferences::instance().getString(u"lounge_name"_s));
        QVERIFY(!Preferences::instance().getString(u"lounge_phone"_s));
        QCOMPARE(ReceiptHeader::from(Preferences::instance()), ReceiptHeader{});
    }

    void noItemsPrintNothing() {
        applySettings(PrinterSettings(), CategoryMapping{{u"food"_s, u"kitchen"_s}});
        QCOMPARE(failureText(service().printOrdersByCategory({}, {}, std::nullopt, u"x"_s)),
                 QString());
        QCOMPARE(failureText(service().printCashierBill({}, std::nullopt, u"x"_s)), QString());
        // attempts() also counts tries that fail, so zero here says that nothing was handed over
        // at all, which an empty job list would not prove.
        QCOMPARE(m_sink->attempts(), 0);
    }

    // The bill goes by network only with both the switch and an address; with either one missing
    // it falls back to the named job. Switching the cashier's receipts off overrides both, and the
    // call still succeeds without printing.
    void bill_data() {
        QTest::addColumn<bool>("network");
        QTest::addColumn<QString>("cashierIp");
        QTest::addColumn<bool>("cashierOn");
        QTest::addColumn<QStringList>("jobs");
        const QStringList named{u"حساب الكاشير - Table 3|Tea"_s};
        QTest::newRow("plain") << false << QString() << true << named;
        QTest::newRow("address alone") << false << u"10.1.1.1"_s << true << named;
        QTest::newRow("network without address") << true << QString() << true << named;
        QTest::newRow("network and address")
            << true << u"10.1.1.1"_s << true << QStringList{u"<network>|Tea"_s};
        QTest::newRow("cashier off") << true << u"10.1.1.1"_s << false << QStringList();
    }
    void bill() {
        QFETCH(bool, network);
        QFETCH(QString, cashierIp);
        QFETCH(bool, cashierOn);
        QFETCH(QStringList, jobs);
        PrinterSettings s;
        s.useNetworkPrinters = network;
        s.of(PrinterKey::Cashier).address = cashierIp;
        s.of(PrinterKey::Cashier).printsReceipts = cashierOn;
        applySettings(s, CategoryMapping());
        auto f = service().printCashierBill({item(u"Tea"_s, 2.5, 3)}, std::nullopt, u"Table 3"_s);
        QCOMPARE(failureText(f), QString());
        QCOMPARE(describeJobs(*m_sink, {u"Tea"_s}), jobs);
        if (!jobs.isEmpty()) {
            const QString text = pdfText(m_sink->jobs()[0].pdf);
            // Three at 2.5 make 7.5, and the receipt must say 7: the fraction is cut off, where
            // rounding would give 8. Both orders are accepted because the extracted text may put
            // the currency on either side of the number.
            QVERIFY2(text.contains(u"7د.ع"_s) || text.contains(u"د.ع7"_s), qPrintable(text));
        }
    }

    // A network receipt gets two tries at most. One failure means 2 attempts and 1 printed
    // receipt; two failures mean 2 attempts, none printed, and an error for the caller.
    void networkRetriesOnce_data() {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("printed");
        QTest::addColumn<bool>("fails");
        QTest::newRow("first try") << 0 << 1 << 1 << false;
        QTest::newRow("second try") << 1 << 2 << 1 << false;
        QTest::newRow("both fail") << 2 << 2 << 0 << true;
    }
    void networkRetriesOnce() {
        QFETCH(int, failures);
        QFETCH(int, attempts);
        QFETCH(int, printed);
        QFETCH(bool, fails);
        PrinterSettings s;
        s.useNetworkPrinters = true;
        s.of(PrinterKey::Cashier).address = u"10.1.1.1"_s;
        applySettings(s, CategoryMapping());
        m_sink->failNext(failures, u"الطابعة لا تستجيب"_s);
        auto f = service().printCashierBill({item(u"Tea"_s)}, std::nullopt, u"Pc 2"_s);
        // The caller's message puts the printer's name in front of the reason given by the sink.
        QCOMPARE(failureText(f),
                 fails ? u"تعذرت الطباعة على طابعة الكاشير: الطابعة لا تستجيب"_s : QString());
        QCOMPARE(m_sink->attempts(), attempts);
        QCOMPARE(m_sink->jobs().size(), printed);
    }

    // One printer that fails does not stop the others: each gets its
    // receipt, and the caller learns which printed and which did not.
    void oneFailedPrinterDoesNotStopTheOthers() {
        applySettings(PrinterSettings(), CategoryMapping{{u"food"_s, u"kitchen"_s},
                                                         {u"drinks"_s, u"barista"_s},
                                                         {u"pipes"_s, u"shisha"_s}});
        // Attempts are numbered from 1 and follow the order of the items, not of the mapping:
        // Coffee makes the barista the first, Burger the kitchen the second and Apple the shisha
        // the third. Reordering the items below would make another printer fail.
        m_sink->failAttempts({2}, u"الطابعة لا تقبل مهام الطباعة الآن"_s);
        QTest::ignoreMessage(QtWarningMsg,
                             "❌ تعذرت الطباعة على طابعة المطبخ (default queue): الطابعة لا "
                             "تقبل مهام الطباعة الآن");
        const QList<OrderItem> items = {item(u"Coffee"_s), item(u"Burger"_s), item(u"Apple"_s)};
        const QHash<QString, QString> categories = {
            {u"Burger"_s, u"food"_s}, {u"Coffee"_s, u"drinks"_s}, {u"Apple"_s, u"pipes"_s}};
        // Unlike printOrdersByCategory(), this future does not fail when a printer does; the
        // outcome for each printer is in its report.
        auto f = service().printOrders(items, categories, std::nullopt, u"Pc 1"_s);
        QVERIFY(f.isFinished());
        const PrintReport report = f.result();
        QCOMPARE(report.printers.size(), 3);
        QCOMPARE(report.printedWords(), (QStringList{u"الباريستا"_s, u"الأراكيل"_s}));
        QCOMPARE(report.failed().size(), 1);
        QCOMPARE(report.failed().first().key, u"kitchen"_s);
        QCOMPARE(report.failed().first().error, u"الطابعة لا تقبل مهام الطباعة الآن"_s);
        // Three receipts and three attempts: a receipt for a queue gets no second try, in contrast
        // to one sent to a network address.
        QCOMPARE(m_sink->attempts(), 3);
        QCOMPARE(describeJobs(*m_sink, {u"Burger"_s, u"Coffee"_s, u"Apple"_s}),
                 (QStringList{u"طلب الباريستا - Pc 1|Coffee"_s, u"طلب الأراكيل - Pc 1|Apple"_s}));

        // Again on the failed printer only: no second barista or water-pipe
        // receipt.
        m_sink->clear();
        // The report is all that is handed over, so it has to carry enough to print the failed
        // receipts again, including the "Pc 1" that returns in the job name.
        auto again = service().reprintFailed(report);
        QVERIFY(again.isFinished());
        QVERIFY(again.result().allPrinted());
        QCOMPARE(again.result().printedWords(), QStringList{u"المطبخ"_s});
        QCOMPARE(describeJobs(*m_sink, {u"Burger"_s, u"Coffee"_s, u"Apple"_s}),
                 QStringList{u"طلب المطبخ - Pc 1|Burger"_s});

        // The older call still fails with the printer that did not print.
        m_sink->clear();
        // Clearing the sink has restarted the count, so attempt 1 is again the barista, the
        // printer of the first item.
        m_sink->failAttempts({1}, u"الطابعة لا ترد"_s);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^❌ تعذرت الطباعة على طابعة "_s
                                                              u"الباريستا"_s));
        auto old = service().printOrdersByCategory(items, categories, std::nullopt, u"Pc 1"_s);
        QCOMPARE(failureText(old), u"تعذرت الطباعة على طابعة الباريستا: الطابعة لا ترد"_s);
        // The future failed, but the kitchen and the shisha still got their receipts, so a caller
        // that simply repeats the whole order would print those twice.
        QCOMPARE(m_sink->jobs().size(), 2);
    }

    // Every network receipt of one order gets its own second try, however
    // the receipts before it went.
    void eachNetworkReceiptGetsItsRetry() {
        PrinterSettings s;
        s.useNetworkPrinters = true;
        s.of(PrinterKey::Kitchen).address = u"192.168.1.50"_s;
        s.of(PrinterKey::Barista).address = u"192.168.1.51"_s;
        s.of(PrinterKey::Shisha).address = u"192.168.1.52"_s;
        applySettings(s, CategoryMapping{{u"food"_s, u"kitchen"_s},
                                         {u"drinks"_s, u"barista"_s},
                                         {u"pipes"_s, u"shisha"_s}});
        // Each printer fails once, then takes the receipt.
        m_sink->failAttempts({1, 3, 5}, u"الطابعة لا ترد"_s);
        auto f = service().printOrders(
            {item(u"Burger"_s), item(u"Coffee"_s), item(u"Apple"_s)},
            {{u"Burger"_s, u"food"_s}, {u"Coffee"_s, u"drinks"_s}, {u"Apple"_s, u"pipes"_s}},
            std::nullopt, u"Pc 1"_s);
        QVERIFY(f.isFinished());
        // value(0) yields an empty entry when no printer failed, where first() on an empty list
        // would not be allowed.
        QVERIFY2(f.result().allPrinted(), qPrintable(f.result().failed().value(0).error));
        QCOMPARE(m_sink->attempts(), 6);
        QCOMPARE(m_sink->jobs().size(), 3);
        QCOMPARE(m_sink->jobs()[2].target.uri, u"ipp://192.168.1.52/ipp/print"_s);
    }

    // Each printer's receipts go to its own queue, or to its address with
    // network printing on; the cashier's category receipts never take the
    // address, its bill does.
    void targets_data() {
        // A target names either a queue or an address, and each row expects the other one to be
        // empty. A bare host becomes an ipp address with the path /ipp/print, and a port typed
        // with it is kept.
        QTest::addColumn<bool>("network");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QString>("uri");
        QTest::newRow("kitchen queue") << false << u"kitchen"_s << u"Kitchen_EPSON"_s << QString();
        QTest::newRow("barista queue") << false << u"barista"_s << u"bar-80mm"_s << QString();
        QTest::newRow("shisha queue") << false << u"shisha"_s << u"Shisha"_s << QString();
        QTest::newRow("backup queue") << false << u"backup"_s << u"spare"_s << QString();
        QTest::newRow("cashier queue") << false << u"cashier"_s << u"Front_desk"_s << QString();
        QTest::newRow("kitchen address")
            << true << u"kitchen"_s << QString() << u"ipp://192.168.1.50/ipp/print"_s;
        QTest::newRow("barista address with port")
            << true << u"barista"_s << QString() << u"ipp://192.168.1.51:8631/ipp/print"_s;
        QTest::newRow("backup host name")
            << true << u"backup"_s << QString() << u"ipp://spare-printer.local/ipp/print"_s;
        QTest::newRow("cashier category receipt keeps its queue")
            << true << u"cashier"_s << u"Front_desk"_s << QString();
    }
    void targets() {
        QFETCH(bool, network);
        QFETCH(QString, printer);
        QFETCH(QString, queue);
        QFETCH(QString, uri);
        PrinterSettings s;
        // The backup prints nothing by default, so without this its rows would produce no job to
        // look at.
        s.of(PrinterKey::Backup).printsReceipts = true;
        s.useNetworkPrinters = network;
        s.of(PrinterKey::Kitchen).queue = u"Kitchen_EPSON"_s;
        s.of(PrinterKey::Barista).queue = u"bar-80mm"_s;
        s.of(PrinterKey::Shisha).queue = u"Shisha"_s;
        s.of(PrinterKey::Backup).queue = u"spare"_s;
        s.of(PrinterKey::Cashier).queue = u"Front_desk"_s;
        s.of(PrinterKey::Kitchen).address = u"192.168.1.50"_s;
        s.of(PrinterKey::Barista).address = u"192.168.1.51:8631"_s;
        s.of(PrinterKey::Backup).address = u"spare-printer.local"_s;
        // On the rows with the network switch off every printer has both a queue and an address,
        // which shows that the address is ignored there. No row sends a shisha receipt with the
        // switch on.
        s.of(PrinterKey::Shisha).address = network ? QString() : u"192.168.1.52"_s;
        s.of(PrinterKey::Cashier).address = u"192.168.1.53"_s;
        applySettings(s, CategoryMapping{{u"cat"_s, printer}});
        auto f = service().printOrdersByCategory(
            {item(u"شاي بالحليب"_s)}, {{u"شاي بالحليب"_s, u"cat"_s}}, std::nullopt, u"Pc 1"_s);
        QCOMPARE(failureText(f), QString());
        QCOMPARE(m_sink->jobs().size(), 1);
        QCOMPARE(m_sink->jobs()[0].target.queue, queue);
        QCOMPARE(m_sink->jobs()[0].target.uri, uri);
    }

    // A receipt for a queue carries what its PDF was drawn from, so a sink
    // that draws on the printer itself (Windows) prints the same receipt; a
    // receipt sent to an address goes as its PDF alone.
    void queueReceiptsCarryTheirContent_data() {
        // An empty title marks the row that must carry no content. The bill's printed title is not
        // its job name: the job is called "حساب الكاشير - …", while the receipt of a Pc is headed
        // "حساب الحاسوب".
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("network");
        QTest::addColumn<QString>("title");
        QTest::newRow("category receipt") << u"category"_s << false << u"طلب المطبخ"_s;
        QTest::newRow("bill") << u"bill"_s << false << u"حساب الحاسوب"_s;
        QTest::newRow("test receipt") << u"test"_s << false << u"طباعة تجريبية - طابعة المطبخ"_s;
        QTest::newRow("day report") << u"report"_s << false << u"تقرير اليوم ٣"_s;
        QTest::newRow("bill to an address") << u"bill"_s << true << QString();
    }
    void queueReceiptsCarryTheirContent() {
        QFETCH(QString, kind);
        QFETCH(bool, network);
        QFETCH(QString, title);
        PrinterSettings s;
        s.useNetworkPrinters = network;
        s.of(PrinterKey::Kitchen).queue = u"Kitchen_EPSON"_s;
        s.of(PrinterKey::Cashier).queue = u"Front_desk"_s;
        // Set on all rows but used only by the bill with the switch on; on the other rows it must
        // not draw the receipt away from its queue.
        s.of(PrinterKey::Cashier).address = u"10.0.0.9"_s;
        applySettings(s, CategoryMapping{{u"food"_s, u"kitchen"_s}});
        const QList<OrderItem> items{item(u"برغر لحم"_s, 7500, 2), item(u"شاي"_s, 1000, 3)};
        QFuture<void> f;
        if (kind == u"category"_s)
            f = service().printOrdersByCategory(items,
                                                {{u"برغر لحم"_s, u"food"_s}, {u"شاي"_s, u"food"_s}},
                                                std::nullopt, u"Pc 1"_s);
        else if (kind == u"bill"_s)
            f = service().printCashierBill(items, std::nullopt, u"Pc 1"_s);
        else if (kind == u"report"_s)
            f = service().printDayReport(items, std::nullopt, u"تقرير اليوم ٣"_s);
        else
            f = service().printTestReceipt(u"kitchen"_s, s);
        QCOMPARE(failureText(f), QString());
        QCOMPARE(m_sink->jobs().size(), 1);
        const RecordingPrintSink::Job& job = m_sink->jobs().constFirst();
        // The receipt that goes to an address has nothing further to compare, and reading its
        // content below would mean dereferencing an empty value.
        if (title.isEmpty()) {
            QVERIFY(!job.receipt);
            return;
        }
        QVERIFY(job.receipt);
        QCOMPARE(job.receipt->title, title);
        // Drawn again, the content is the PDF that was handed over.
        QCOMPARE(pdfText(PrintingStack::receiptPdf(*job.receipt)), pdfText(job.pdf));
    }

    void billTakesTheCashierQueueOrAddress() {
        PrinterSettings s;
        s.of(PrinterKey::Cashier).queue = u"Front_desk"_s;
        s.of(PrinterKey::Kitchen).queue = u"Kitchen_EPSON"_s;
        // A full address, with scheme, port and path, must reach the sink unchanged; the usual
        // path is added only to a bare host.
        s.of(PrinterKey::Cashier).address = u"ipp://10.0.0.7:631/printers/bills"_s;
        applySettings(s, CategoryMapping());
        auto f = service().printCashierBill({item(u"Tea"_s)}, std::nullopt, u"Pc 2"_s);
        QCOMPARE(failureText(f), QString());
        QCOMPARE(m_sink->jobs().size(), 1);
        // The address is already stored at this point, but with the network switch off the
        // cashier's queue wins.
        QCOMPARE(m_sink->jobs()[0].target, (queueTarget(u"Front_desk"_s)));

        s.useNetworkPrinters = true;
        applySettings(s, CategoryMapping());
        f = service().printCashierBill({item(u"Tea"_s)}, std::nullopt, u"Pc 2"_s);
        QCOMPARE(failureText(f), QString());
        QCOMPARE(m_sink->jobs().size(), 1);
        QCOMPARE(m_sink->jobs()[0].target, (uriTarget(u"ipp://10.0.0.7:631/printers/bills"_s)));
    }

    // An address stored before addresses were checked is refused at print
    // time, named in the failure, and never handed to the printing service.
    void badStoredAddressFailsWithoutHandOver() {
        PrinterSettings s;
        s.useNetworkPrinters = true;
        // Saving this succeeds, so the check that refuses it is the one made while printing. It
        // has three numbers where an IPv4 address written out in full has four.
        s.of(PrinterKey::Kitchen).address = u"192.168.1"_s;
        applySettings(s, CategoryMapping{{u"food"_s, u"kitchen"_s}});
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^❌ تعذرت الطباعة على طابعة المطبخ"_s));
        auto f = service().printOrdersByCategory({item(u"Burger"_s)}, {{u"Burger"_s, u"food"_s}},
                                                 std::nullopt, u"Pc 1"_s);
        // The two characters are the Unicode left-to-right isolate and its closing mark. They keep
        // the address in its own reading order inside the right-to-left sentence.
        QCOMPARE(failureText(f), u"تعذرت الطباعة على طابعة المطبخ: عنوان الطابعة غير صالح: "_s +
                                     QChar(0x2066) + u"192.168.1"_s + QChar(0x2069));
        // The address is refused before the sink is called, so the second try that network
        // receipts get does not reach it either.
        QCOMPARE(m_sink->attempts(), 0);
    }

    // A failure is logged with the printer and where the receipt was going.
    void failureIsLoggedWithItsQueue() {
        PrinterSettings s;
        s.of(PrinterKey::Barista).queue = u"bar-80mm"_s;
        applySettings(s, CategoryMapping{{u"drinks"_s, u"barista"_s}});
        // One failure is enough, because a receipt for a queue is not tried again.
        m_sink->failNext(1, u"الطابعة مطفأة"_s);
        QTest::ignoreMessage(QtWarningMsg,
                             "❌ تعذرت الطباعة على طابعة الباريستا (bar-80mm): الطابعة مطفأة");
        auto f = service().printOrdersByCategory({item(u"Tea"_s)}, {{u"Tea"_s, u"drinks"_s}},
                                                 std::nullopt, u"Pc 1"_s);
        // The queue's name is in the log only; the text for the caller leaves it out.
        QCOMPARE(failureText(f), u"تعذرت الطباعة على طابعة الباريستا: الطابعة مطفأة"_s);
    }

    // A test receipt keeps its job name even when it goes to an address, where orders and bills
    // lose theirs. The cashier's follows the address like its bill, not like its category
    // receipts. The backup row prints although the backup's receipts are off by default, so that
    // switch does not hold back a test.
    void testReceipt_data() {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<bool>("network");
        QTest::addColumn<QString>("jobName");
        QTest::addColumn<PrintTarget>("target");
        QTest::newRow("barista queue")
            << u"barista"_s << false << u"طباعة تجريبية - طابعة الباريستا"_s
            << queueTarget(u"bar-80mm"_s);
        QTest::newRow("kitchen address")
            << u"kitchen"_s << true << u"طباعة تجريبية - طابعة المطبخ"_s
            << uriTarget(u"ipp://10.0.0.8/ipp/print"_s);
        QTest::newRow("cashier address")
            << u"cashier"_s << true << u"طباعة تجريبية - طابعة الكاشير"_s
            << uriTarget(u"ipp://10.0.0.9/ipp/print"_s);
        QTest::newRow("backup default queue")
            << u"backup"_s << false << u"طباعة تجريبية - طابعة احتياطية"_s << PrintTarget{};
    }
    void testReceipt() {
        QFETCH(QString, printer);
        QFETCH(bool, network);
        QFETCH(QString, jobName);
        QFETCH(PrintTarget, target);
        // Unsaved settings: the page tests what the cashier sees.
        PrinterSettings s;
        s.useNetworkPrinters = network;
        s.of(PrinterKey::Barista).queue = u"bar-80mm"_s;
        s.of(PrinterKey::Kitchen).address = u"10.0.0.8"_s;
        s.of(PrinterKey::Cashier).address = u"10.0.0.9"_s;
        auto f = service().printTestReceipt(printer, s);
        QCOMPARE(failureText(f), QString());
        QCOMPARE(m_sink->jobs().size(), 1);
        QCOMPARE(m_sink->jobs()[0].jobName, std::optional(jobName));
        QCOMPARE(m_sink->jobs()[0].target, target);
        const QString text = pdfText(m_sink->jobs()[0].pdf);
        // The date is the one from the clock set in init(), written in Arabic-Indic digits.
        QVERIFY2(text.contains(u"تجريبية"_s) && text.contains(u"٢٠٢٤/٠٣/٠٥"_s), qPrintable(text));
        QVERIFY(service().settings() == PrinterSettings()); // nothing stored
    }

    // Preferences written before printers had queues load with the default
    // queue everywhere; chosen queues survive a write and a read of the file.
    void queuesThroughThePreferencesFile() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"preferences.json"_s);
        {
            // Lives in a block of its own so that it is gone before the same file is opened again.
            // It writes no queue keys, which is what makes the file look like one from before
            // queues existed.
            auto today = makeFilePreferences(path);
            today->setString(u"kitchen_printer_ip"_s, u"192.168.1.10"_s);
            today->setString(u"barista_printer_ip"_s, QString());
            today->setString(u"shisha_printer_ip"_s, QString());
            today->setString(u"cashier_printer_ip"_s, u"192.168.1.13"_s);
            today->setString(u"backup_printer_ip"_s, QString());
            today->setBool(u"use_network_printers"_s, true);
            today->setBool(u"print_backup_receipts"_s, true);
            today->setString(u"category_to_printer_mapping"_s, uR"({"مشروبات":"barista"})"_s);
            QVERIFY(today->commit());
        }
        Preferences::setInstance(makeFilePreferences(path));
        service().resetAndReload();
        PrinterSettings s = service().settings();
        QCOMPARE(s.of(PrinterKey::Kitchen).address, u"192.168.1.10"_s);
        QVERIFY(s.useNetworkPrinters && s.of(PrinterKey::Backup).printsReceipts);
        // Missing queue keys must load as empty names, which stand for the default queue, and must
        // not disturb the settings that are there.
        for (const QString& q : {s.of(PrinterKey::Kitchen).queue, s.of(PrinterKey::Barista).queue,
                                 s.of(PrinterKey::Shisha).queue, s.of(PrinterKey::Cashier).queue,
                                 s.of(PrinterKey::Backup).queue})
            QCOMPARE(q, QString());

        s.of(PrinterKey::Kitchen).queue = u"Kitchen_EPSON"_s;
        s.of(PrinterKey::Barista).queue = u"bar-80mm"_s;
        s.of(PrinterKey::Shisha).queue = u"Shisha"_s;
        s.of(PrinterKey::Cashier).queue = u"Front_desk"_s;
        s.of(PrinterKey::Backup).queue = u"spare"_s;
        // A save replaces settings and mapping together, so the loaded mapping is handed back; an
        // empty one here would erase the barista's entry checked at the end.
        applySettings(s, service().categoryToPrinter());

        // The file itself holds the new keys beside the old ones.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Read as plain bytes and not through Preferences, to prove that the save reached the disk
        // and under which names.
        const QByteArray raw = file.readAll();
        QVERIFY2(raw.contains("\"kitchen_printer_queue\"") &&
                     raw.contains("\"backup_printer_queue\"") &&
                     raw.contains("\"kitchen_printer_ip\""),
                 raw.constData());

        // A second store object on the same path can only know what the file holds, so the
        // comparison below does not rest on values left in memory.
        Preferences::setInstance(makeFilePreferences(path));
        service().resetAndReload();
        QCOMPARE(service().settings(), s);
        QCOMPARE(service().categoryToPrinter(), (CategoryMapping{{u"مشروبات"_s, u"barista"_s}}));
    }

    void renameCategory() {
        applySettings(PrinterSettings(),
                      CategoryMapping{{u"أكل"_s, u"kitchen"_s}, {u"مشروبات"_s, u"barista"_s}});
        QTest::ignoreMessage(QtInfoMsg,
                             "🔄 تم تحديث اسم القسم في الطابعات: أكل -> وجبات (طابعة: kitchen)");
        service().updateCategoryName(u"أكل"_s, u"وجبات"_s);
        // The renamed category keeps its printer but moves to the end: أكل was first, and وجبات
        // now follows مشروبات. The stored text below shows the same order.
        const CategoryMapping expected{{u"مشروبات"_s, u"barista"_s}, {u"وجبات"_s, u"kitchen"_s}};
        QCOMPARE(service().categoryToPrinter(), expected);
        QCOMPARE(service().getPrinterForCategory(u"وجبات"_s), std::optional(u"kitchen"_s));
        QCOMPARE(service().getPrinterForCategory(u"أكل"_s), std::optional<QString>());
        // The rename gives no future to wait for; the store must already hold the new mapping when
        // the call returns.
        QCOMPARE(Preferences::instance().getString(u"category_to_printer_mapping"_s),
                 std::optional(uR"({"مشروبات":"barista","وجبات":"kitchen"})"_s));
    }

    void renameUnmappedCategorySavesNothing() {
        service().updateCategoryName(u"حلويات"_s, u"كيك"_s);
        QVERIFY(service().categoryToPrinter().isEmpty());
        QVERIFY(!Preferences::instance().contains(u"category_to_printer_mapping"_s));
        // A save writes the address keys along with the mapping, so the absence of this one shows
        // that no save took place, not merely that the mapping was left out.
        QVERIFY(!Preferences::instance().contains(u"kitchen_printer_ip"_s));
    }

    void logoFromAssets() {
        const std::optional<QImage> logo = service().loadLogoFromAssets();
        QVERIFY(logo.has_value());
        // Checked apart from has_value(), since an optional can hold an image that is itself null.
        QVERIFY(!logo->isNull());
    }
};

// Runs on a QCoreApplication: there is an event loop for the waits above but no display, so the
// receipt drawing tested here has to work without a QGuiApplication.
QTEST_GUILESS_MAIN(TestPrinterService)
#include "tst_printer_service.moc"
