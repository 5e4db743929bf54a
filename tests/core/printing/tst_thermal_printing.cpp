/*
 * Sends receipts through the printing service to fake ESC/POS printers, on the network and on a
 * USB port, and checks the bytes they receive. A case starts from the fresh store and sink that
 * init() installs, saves its settings with apply(), starts a print and waits for the future in
 * finish(). The received bytes are decoded into commands and a picture, which is compared with the
 * one expected() draws from the same content. Other cases check the raster encoder, the status
 * decoder and the stored settings without a printer.
 */
#include "core/printing/escpos.h"
#include "core/printing/escpos_print_sink.h"
#include "core/printing/print_error.h"
#include "core/printing/printer_routes.h"
#include "core/printing/printer_service.h"
#include "core/printing/printer_status.h"
#include "core/printing/printing_stack.h"
#include "core/printing/receipt_raster.h"
#include "core/printing/recording_print_sink.h"
#include "core/state/order_item.h"
#include "core/storage/preferences.h"
#include "support/escpos_capture.h"
#include "support/fake_escpos_printer.h"
#include "support/fake_usb_printer.h"
#include "support/following_preferences.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>
#include <thread>

using namespace Qt::StringLiterals;
using testsupport::EscPosCapture;
using testsupport::FakeEscPosPrinter;
using testsupport::FakeUsbPrinter;
using Command = EscPosCapture::Command;
using Kind = PrinterConnection::Kind;

namespace {

// The defaults serve cases where the name alone matters, such as mapping a dish to its category;
// the notes stay unset rather than empty unless a case passes them.
OrderItem item(const QString& name, double price = 1000.0, qint64 quantity = 1,
               std::optional<QString> notes = std::nullopt) {
    OrderItem i;
    i.name = name;
    i.price = price;
    i.quantity = quantity;
    i.notes = notes;
    return i;
}

// The failure text of a finished future; empty when it succeeded.
QString failureText(QFuture<void> future) {
    // waitForFinished() rethrows an exception stored in the future, which is how a failed print
    // reaches the tests. Just PrintError becomes text; another exception type passes through and
    // fails the case.
    try {
        future.waitForFinished();
    } catch (const PrintError& e) {
        return e.message();
    }
    return QString();
}

// A 60-line bill of Arabic items, names with spaces and punctuation.
QList<OrderItem> longBill() {
    const QStringList names{u"قهوة تركية"_s,     u"شاي بالنعناع"_s,    u"عصير برتقال طازج"_s,
                            u"أركيلة تفاحتين"_s, u"برغر لحم (كبير)"_s, u"بطاطا مقلية، حارة"_s};
    QList<OrderItem> items;
    // The running number makes the 60 names distinct, so a hash from name to category holds an
    // entry per line. The remainders vary the rest: i = 9 gives the fourth name with "10"
    // appended, price 250 * 3 = 750, quantity 2 and a note.
    for (int i = 0; i < 60; ++i)
        items.append(item(names.at(i % names.size()) + u" "_s + QString::number(i + 1),
                          250.0 * (i % 7 + 1), i % 4 + 1,
                          i % 9 == 0 ? std::optional<QString>(u"بدون سكر"_s) : std::nullopt));
    return items;
}

// Leaves a PNG among the test artifacts for a person to look at. No case reads it back, so it has
// no part in passing or failing.
void savePicture(const QImage& picture, const QString& name) {
    picture.convertToFormat(QImage::Format_RGB32)
        .save(testsupport::artifactsDir(u"thermal"_s) + u"/"_s + name + u".png"_s);
}

} // namespace

// One service instance lives through the whole run, so a case must not rely on settings, sink or
// clock left by an earlier one; init() replaces them before each case and each data row. The
// helpers above the slots are not run as tests because they are not private slots.
class TestThermalPrinting final : public QObject {
    Q_OBJECT

    // Each case installs a store of its own; the service reads whichever is there.
    testsupport::FollowingPreferences m_prefs;
    // Members are built in declaration order and destroyed in reverse, so m_prefs has to stay
    // declared above the service that is constructed from it.
    PrinterService m_service{m_prefs};
    PrinterService& service() { return m_service; }

    // Saves settings and category mapping the way the application would, then waits on the event
    // loop until the save has finished. Printing before that could still use the previous
    // settings. A failed check here returns from apply() alone: the case is marked failed, yet its
    // remaining lines still run.
    void apply(const PrinterSettings& s, const CategoryMapping& m = {}) {
        auto f = service().updatePrinterSettings(s, m);
        QTRY_VERIFY_WITH_TIMEOUT(f.isFinished(), 5000);
        QCOMPARE(failureText(f), QString());
    }

    // Waits on the event loop (never blocking it) for a print to finish.
    QString finish(QFuture<void> f, int timeoutMs = 15000) {
        // The QTRY macros leave their function with a plain return, which does not compile in one
        // that returns a QString, so the wait sits in a void lambda. After a timeout the future is
        // still running, and calling failureText() would block on it; the marker text is returned
        // instead.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(f.isFinished(), timeoutMs); }();
        return f.isFinished() ? failureText(f) : u"<not finished>"_s;
    }

    // Turns on the network switch and makes all printer records thermal network printers.
    // Addresses are left to the case, which fills in those it prints to after starting its fakes,
    // since their ports are known only then.
    static PrinterSettings thermalOnNetwork() {
        PrinterSettings s;
        s.useNetworkPrinters = true;
        for (PrinterRecord& printer : s.printers)
            printer.connection.kind = Kind::EscPosNetwork;
        return s;
    }

    // Draws the reference picture from the service's own receipt content, so it shares the fixed
    // clock and the applied settings with the printed job. Call it after apply(). As both sides
    // come from the same layout code, a match shows that encoding and transport kept the picture,
    // not that the layout itself is right.
    QImage expected(const QList<OrderItem>& items, const QString& device, const QString& title,
                    bool total, int dots) {
        return PrintingStack::receiptRaster(
            service()._receiptContent(items, std::nullopt, device, title, total), dots);
    }

    // Reset first (after the status queries), the picture, feed and cut last.
    static void checkFrame(const EscPosCapture& c, bool drawer) {
        QCOMPARE(c.unknownBytes, 0);
        // Query 2 asks for the cause of an offline state and query 4 for the paper sensor, in the
        // order PrinterStatus::fromAnswers() takes the two answers.
        QCOMPARE(c.statusQueries, QList<int>({2, 4}));
        // indexOf() gives -1 when there is no reset, so the check that follows has to come before
        // the index is used.
        const qsizetype reset = c.commands.indexOf(Command::Reset);
        QVERIFY(reset >= 0);
        // Nothing but status queries may come ahead of the reset, because the reset would wipe out
        // a setting sent before it.
        for (qsizetype i = 0; i < reset; ++i)
            QCOMPARE(c.commands.at(i), Command::StatusQuery);
        QCOMPARE(c.count(Command::DrawerPulse), drawer ? 1 : 0);
        // The pulse follows the reset at once, so the drawer opens before the picture prints
        // rather than after a long bill has run out.
        if (drawer)
            QCOMPARE(c.commands.at(reset + 1), Command::DrawerPulse);
        QVERIFY(c.endsWithCut());
        QCOMPARE(c.commands.at(c.commands.size() - 2), Command::Feed);
        // An empty band or one above the limit is a framing error even if the decoded picture
        // happens to look right.
        for (int rows : c.bandRows)
            QVERIFY(rows > 0 && rows <= EscPos::bandRows);
    }

private Q_SLOTS:
    void init() {
        // The new store must be in place before resetAndReload() below, which reads settings from
        // the current instance. In the other order the service would keep what the previous case
        // had saved.
        Preferences::setInstance(makeMemoryPreferences());
        service().setPrintSink(std::make_unique<EscPosPrintSink>());
        // With a fixed time, a job printed now and the reference picture drawn seconds later
        // cannot differ in their date or time.
        service().setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(18, 7, 9)); });
        service().resetAndReload();
    }

    void rasterRoundTrip_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QList<int>>("bands");
        // The heights sit around the 128-row band limit: 128 rows still fit one band, 129 spill a
        // single row into a second, and 300 split into 128 + 128 + 44.
        QTest::newRow("one row") << 576 << 1 << QList<int>{1};
        QTest::newRow("one band") << 576 << 128 << QList<int>{128};
        QTest::newRow("band and a row") << 512 << 129 << QList<int>{128, 1};
        QTest::newRow("three bands") << 576 << 300 << QList<int>{128, 128, 44};
        QTest::newRow("odd width") << 13 << 5 << QList<int>{5};
    }
    // Encodes a noise picture and decodes it again, expecting the same dots. The seed comes from
    // the size, so a failing row gives the same noise on the next run.
    void rasterRoundTrip() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QList<int>, bands);
        QImage picture(width, height, QImage::Format_Mono);
        // Index 0 is white and index 1 black, so a set bit is a printed dot. The check on the
        // padding columns below relies on this.
        picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        QRandomGenerator random(width * 1000 + height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.setPixel(x, y, random.bounded(2));
        // Garbage past the width must not print.
        if (width % 8)
            for (int y = 0; y < height; ++y)
                picture.scanLine(y)[width / 8] |= uchar(0xFF >> (width % 8));
        // The sent width is whole bytes. For 13 dots the last byte has 13 % 8 = 5 used bits, and
        // the loop above sets the other three with 0xFF >> 5 = 0x07. The encoder has to clear
        // them, or they would print as black dots along the right edge.
        const EscPosCapture c = EscPosCapture::decode(EscPos::receipt(picture, false));
        QCOMPARE(c.bandRows, bands);
        // Width is rounded up to a multiple of eight: 13 becomes (13 + 7) / 8 * 8 = 16, while 576
        // and 512 stay as they are.
        QCOMPARE(c.picture.width(), (width + 7) / 8 * 8);
        QString why;
        QVERIFY2(testsupport::samePicture(c.picture.copy(0, 0, width, height), picture, &why),
                 qPrintable(why));
        for (int y = 0; y < height; ++y)
            for (int x = width; x < c.picture.width(); ++x)
                QCOMPARE(c.picture.pixelIndex(x, y), 0);
        QCOMPARE(c.commands.first(), Command::Reset);
        QVERIFY(c.endsWithCut());
    }

    // White runs between the dots are fed, not sent: the bands leave them out
    // and the printed picture is the same. Short runs stay in their band.
    void whiteRowsAreFed_data() {
        QTest::addColumn<int>("gapAt");
        QTest::addColumn<int>("gapRows");
        QTest::addColumn<QList<int>>("bands");
        QTest::addColumn<QList<int>>("fed");
        // The picture has 200 rows. Rows 0 to 49 make a band of 50, the 20 white rows are fed, and
        // the 130 rows left split into 128 + 2.
        QTest::newRow("a line's gap") << 50 << 20 << QList<int>{50, 128, 2} << QList<int>{20};
        // One row below the threshold the gap is sent as white raster, so the 200 rows split as if
        // there were no gap: 128 + 72.
        QTest::newRow("too short to feed")
            << 50 << EscPos::feedRowsFrom - 1 << QList<int>{128, 72} << QList<int>{};
        QTest::newRow("just long enough") << 50 << EscPos::feedRowsFrom << QList<int>{50, 128, 14}
                                          << QList<int>{EscPos::feedRowsFrom};
        // One feed command carries at most 255 dots, so 300 white rows need two, 255 + 45. The
        // picture grows to 500 rows here, leaving 500 - 10 - 300 = 190 rows after the gap, sent as
        // 128 + 62.
        QTest::newRow("longer than one feed")
            << 10 << 300 << QList<int>{10, 128, 62} << QList<int>{255, 45};
    }
    void whiteRowsAreFed() {
        QFETCH(int, gapAt);
        QFETCH(int, gapRows);
        QFETCH(QList<int>, bands);
        QFETCH(QList<int>, fed);
        // A gap above 100 rows is added to the height, so that dots remain below it; white rows at
        // the very end would not test a gap between bands.
        const int height = 200 + (gapRows > 100 ? gapRows : 0);
        QImage picture(576, height, QImage::Format_Mono);
        picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        QRandomGenerator random(quint32(gapAt * 1000 + gapRows));
        // Rows inside the gap are white and the others are noise. At 576 random dots a row, an
        // accidental white row that would split a band is out of the question in practice.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 576; ++x)
                picture.setPixel(x, y, y >= gapAt && y < gapAt + gapRows ? 0 : random.bounded(2));
        const QByteArray sent = EscPos::receipt(picture, false);
        const EscPosCapture c = EscPosCapture::decode(sent);
        QCOMPARE(c.unknownBytes, 0);
        QCOMPARE(c.bandRows, bands);
        QCOMPARE(c.fedDots, fed);
        // Feeding counts in dots of the head.
        QCOMPARE(c.count(Command::MotionUnit), fed.isEmpty() ? 0 : 1);
        // The motion unit decides how far a feed of n moves the paper, so it has to be set before
        // the first feed or the gap would print at the wrong height.
        if (!fed.isEmpty())
            QVERIFY(c.commands.indexOf(Command::MotionUnit) <
                    c.commands.indexOf(Command::FeedDots));
        QString why;
        QVERIFY2(testsupport::samePicture(c.picture, picture, &why), qPrintable(why));
        // A sent row costs 576 / 8 = 72 bytes, and 100 bytes are allowed for commands. With the
        // 20-row gap the limit is 72 * 180 + 100 = 13060 bytes, which sending the gap as raster
        // would exceed.
        if (!fed.isEmpty())
            QVERIFY(sent.size() < 72 * (height - gapRows) + 100);
    }

    void statusAnswers_data() {
        QTest::addColumn<int>("cause"); // -1: no answer
        QTest::addColumn<int>("paper");
        QTest::addColumn<int>("fault");
        using F = PrinterStatus::Fault;
        // 0x12 is an answer with no condition flagged, and the other rows add bits to it. 0x1E
        // adds 0x0C, paper near its end, which must not stop a print. 0x72 adds 0x60 in the paper
        // answer, and the cause answer adds 0x20 for a stop at paper end, 0x04 for an open cover
        // and 0x40 for an error.
        QTest::newRow("ready") << 0x12 << 0x12 << int(F::None);
        QTest::newRow("paper near end only") << 0x12 << 0x1E << int(F::None);
        QTest::newRow("paper end sensor") << 0x12 << 0x72 << int(F::PaperOut);
        QTest::newRow("stopped at paper end") << 0x32 << -1 << int(F::PaperOut);
        QTest::newRow("cover open") << 0x16 << 0x12 << int(F::CoverOpen);
        // With two conditions at once, paper out is the one reported.
        QTest::newRow("cover open and paper out") << 0x16 << 0x72 << int(F::PaperOut);
        QTest::newRow("error") << 0x52 << 0x12 << int(F::Error);
        QTest::newRow("no answer") << -1 << -1 << int(F::None);
        // 0xFF has the fault bits set, but also bits 0 and 7, which are clear in the real answers
        // above. It counts as no answer, so stray bytes on the line do not block printing.
        QTest::newRow("not a status byte") << 0xFF << 0xFF << int(F::None);
    }
    void statusAnswers() {
        QFETCH(int, cause);
        QFETCH(int, paper);
        QFETCH(int, fault);
        // Data columns hold plain integers, so -1 stands in for a missing answer and becomes an
        // empty optional here.
        auto answer = [](int v) {
            return v < 0 ? std::nullopt : std::optional<unsigned char>(uchar(v));
        };
        QCOMPARE(int(PrinterStatus::fromAnswers(answer(cause), answer(paper))), fault);
    }

    // Gives the cards different connection kinds and checks the exact key names and values
    // written. Stored settings outlive a program update, so renaming a key or a value would make
    // existing installations fall back to defaults.
    void settingsStoredBesideTheOthers() {
        PrinterSettings s;
        s.of(PrinterKey::Kitchen).address = u"192.168.1.60:9101"_s;
        s.of(PrinterKey::Kitchen).connection.kind = Kind::EscPosNetwork;
        s.of(PrinterKey::Barista).connection = {Kind::EscPosNetwork, QString(),
                                                PrinterConnection::dots72mm};
        s.of(PrinterKey::Cashier).connection = {Kind::EscPosUsb, u"/dev/usb/lp0"_s,
                                                PrinterConnection::dots80mm};
        s.of(PrinterKey::Shisha).connection.kind = Kind::Queue;
        s.drawerOnWalkIn = false;
        apply(s);
        const Preferences& prefs = Preferences::instance();
        QCOMPARE(prefs.getString(u"kitchen_printer_connection"_s), u"escpos_network"_s);
        QCOMPARE(prefs.getString(u"cashier_printer_connection"_s), u"escpos_usb"_s);
        QCOMPARE(prefs.getString(u"cashier_printer_device"_s), u"/dev/usb/lp0"_s);
        QCOMPARE(prefs.getInt(u"barista_printer_dots"_s), qint64(512));
        QCOMPARE(prefs.getString(u"shisha_printer_connection"_s), u"queue"_s);
        // The backup card was not touched, so this pins the value written for the default kind.
        QCOMPARE(prefs.getString(u"backup_printer_connection"_s), u"ipp"_s);
        QCOMPARE(prefs.getBool(u"cash_drawer_on_walk_in"_s), false);
        // The existing keys keep their meaning.
        QCOMPARE(prefs.getString(u"kitchen_printer_ip"_s), u"192.168.1.60:9101"_s);
        // Reloading drops what the service holds in memory, so the comparison below proves that
        // the settings survive a trip through the store.
        service().resetAndReload();
        QCOMPARE(service().settings(), s);
    }

    // Writes values no settings page would offer, an unknown kind and a width of 1000 dots,
    // straight into the store. Loading replaces them with the IPP kind and the 80 mm width instead
    // of failing.
    void unknownStoredValuesFallBack() {
        Preferences& prefs = Preferences::instance();
        prefs.setString(u"kitchen_printer_connection"_s, u"serial"_s);
        prefs.setInt(u"kitchen_printer_dots"_s, 1000);
        service().resetAndReload();
        QCOMPARE(service().settings().of(PrinterKey::Kitchen).connection.kind, Kind::Ipp);
        QCOMPARE(service().settings().of(PrinterKey::Kitchen).connection.dots,
                 PrinterConnection::dots80mm);
    }

    // The network switch decides for the IPP kind (the address while on, the
    // queue otherwise); the queue kind never uses the address. The thermal
    // kind has no queue to fall back on: see the test below.
    void addressKindsFollowTheNetworkSwitch_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("network");
        QTest::addColumn<QString>("uri");
        QTest::newRow("queue, network on") << int(Kind::Queue) << true << QString();
        QTest::newRow("ipp, network on")
            << int(Kind::Ipp) << true << u"ipp://192.168.1.60/ipp/print"_s;
        QTest::newRow("ipp, network off") << int(Kind::Ipp) << false << QString();
    }
    void addressKindsFollowTheNetworkSwitch() {
        QFETCH(int, kind);
        QFETCH(bool, network);
        QFETCH(QString, uri);
        auto sink = std::make_unique<RecordingPrintSink>();
        // The service takes ownership of the sink, so the plain pointer is fetched before the
        // move. It stays usable while the service keeps this sink, that is, until init() installs
        // the next one.
        RecordingPrintSink* recorded = sink.get();
        service().setPrintSink(std::move(sink));
        PrinterSettings s;
        s.useNetworkPrinters = network;
        s.of(PrinterKey::Kitchen).address = u"192.168.1.60"_s;
        // The card has both an address and a queue, so an empty uri in the recorded job means the
        // address was passed over, not that none was set.
        s.of(PrinterKey::Kitchen).queue = u"Kitchen"_s;
        s.of(PrinterKey::Kitchen).connection.kind = Kind(kind);
        apply(s, {{u"وجبات"_s, u"kitchen"_s}});
        QCOMPARE(finish(service().printOrdersByCategory(
                     {item(u"برغر"_s)}, {{u"برغر"_s, u"وجبات"_s}}, std::nullopt, u"Pc 1"_s)),
                 QString());
        QCOMPARE(recorded->jobs().size(), 1);
        QVERIFY(recorded->jobs().first().pdf.startsWith("%PDF"));
        QCOMPARE(recorded->jobs().first().target.uri, uri);
        QVERIFY(!recorded->jobs().first().target.isThermal());
    }

    // A card set to a thermal printer on the network prints there whatever
    // the network switch says: the system queue cannot take its picture.
    void thermalCardPrintsAtItsAddressWithTheSwitchOff() {
        FakeEscPosPrinter kitchen;
        QVERIFY(kitchen.listening());
        PrinterSettings s = thermalOnNetwork();
        // The queue set below gives the service another place to send the job, so the receipt
        // reaching the fake shows that the thermal kind overrides the switch.
        s.useNetworkPrinters = false;
        s.of(PrinterKey::Kitchen).address = kitchen.address();
        s.of(PrinterKey::Kitchen).queue = u"Kitchen"_s;
        apply(s, {{u"وجبات"_s, u"kitchen"_s}});
        const OrderItem burger = item(u"برغر لحم (كبير)"_s, 7500, 2, u"بدون بصل"_s);
        QCOMPARE(finish(service().printOrdersByCategory({burger}, {{burger.name, u"وجبات"_s}},
                                                        std::nullopt, u"Pc 3"_s)),
                 QString());
        // The print future and the fake's reading are separate, so wait for the connection to
        // close before decoding; an earlier look could find a receipt without its end.
        QVERIFY(kitchen.waitForClosed(1));
        const EscPosCapture c = EscPosCapture::decode(kitchen.received());
        QCOMPARE(c.unknownBytes, 0);
        QVERIFY(c.endsWithCut());
        QString why;
        QVERIFY2(testsupport::samePicture(
                     c.picture, expected({burger}, u"Pc 3"_s, u"طلب المطبخ"_s, false, 576), &why),
                 qPrintable(why));
    }

    // A kitchen and a barista printer on two ports each get their own
    // receipt, drawn exactly as the layout draws it, and cut.
    void categoryReceiptsToTwoPrinters_data() {
        QTest::addColumn<int>("kitchenDots");
        QTest::addColumn<int>("baristaDots");
        QTest::newRow("80 mm") << 576 << 576;
        QTest::newRow("72 mm barista") << 576 << 512;
    }
    void categoryReceiptsToTwoPrinters() {
        QFETCH(int, kitchenDots);
        QFETCH(int, baristaDots);
        FakeEscPosPrinter kitchen, barista;
        QVERIFY(kitchen.listening() && barista.listening());
        PrinterSettings s = thermalOnNetwork();
        s.of(PrinterKey::Kitchen).address = kitchen.address();
        s.of(PrinterKey::Barista).address = barista.address();
        s.of(PrinterKey::Kitchen).connection.dots = kitchenDots;
        s.of(PrinterKey::Barista).connection.dots = baristaDots;
        // Categories map to printer keys, and the order below maps dishes to categories. Burger
        // and fries share a category and must arrive as one kitchen receipt in order, while the
        // coffee goes to the barista.
        apply(s, {{u"وجبات"_s, u"kitchen"_s}, {u"مشروبات ساخنة"_s, u"barista"_s}});

        const OrderItem burger = item(u"برغر لحم (كبير)"_s, 7500, 2, u"بدون بصل، مع صوص"_s);
        const OrderItem coffee = item(u"قهوة تركية"_s, 2000, 3);
        const OrderItem fries = item(u"بطاطا مقلية"_s, 1500, 1);
        const QString failure =
            finish(service().printOrdersByCategory({burger, coffee, fries},
                                                   {{burger.name, u"وجبات"_s},
                                                    {coffee.name, u"مشروبات ساخنة"_s},
                                                    {fries.name, u"وجبات"_s}},
                                                   std::nullopt, u"Pc 3"_s));
        QCOMPARE(failure, QString());
        QVERIFY(kitchen.waitForClosed(1) && barista.waitForClosed(1));

        struct Case {
            FakeEscPosPrinter* printer;
            QList<OrderItem> items;
            QString title;
            int dots;
            QString png;
        };
        // A single connection per printer shows that a receipt is sent once and in one piece. The
        // dot width is taken from the card, so the 72 mm row compares against a picture drawn 512
        // dots wide.
        for (const Case& c : {Case{&kitchen,
                                   {burger, fries},
                                   u"طلب المطبخ"_s,
                                   kitchenDots,
                                   u"kitchen-"_s + QString::number(kitchenDots)},
                              Case{&barista,
                                   {coffee},
                                   u"طلب الباريستا"_s,
                                   baristaDots,
                                   u"barista-"_s + QString::number(baristaDots)}}) {
            const EscPosCapture capture = EscPosCapture::decode(c.printer->received());
            checkFrame(capture, false);
            QCOMPARE(c.printer->connections(), 1);
            savePicture(capture.picture, c.png);
            const QImage drawn = expected(c.items, u"Pc 3"_s, c.title, false, c.dots);
            QCOMPARE(drawn.width(), c.dots);
            QString why;
            QVERIFY2(testsupport::samePicture(capture.picture, drawn, &why), qPrintable(why));
            // The table's borders stand a few dots in from the head's edges,
            // which stay white.
            QVERIFY(!capture.fedDots.isEmpty());
            // Scans for the outermost black columns. The start values lie outside the possible
            // result, so an all-white picture fails both comparisons instead of passing by chance.
            int leftmost = c.dots, rightmost = -1;
            for (int y = 0; y < capture.picture.height(); ++y)
                for (int x = 0; x < c.dots; ++x)
                    if (capture.picture.pixelIndex(x, y)) {
                        leftmost = std::min(leftmost, x);
                        rightmost = std::max(rightmost, x);
                    }
            QCOMPARE(leftmost, ReceiptRaster::edgeDots);
            // Columns count from zero, so the right border mirrors the left one: on a 576-dot head
            // it stands at 575 minus the edge width.
            QCOMPARE(rightmost, c.dots - 1 - ReceiptRaster::edgeDots);
        }
    }

    // The drawer opens with a bill for a device being emptied on the
    // cashier's printer, and never with a kitchen order.
    void drawer_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("drawerOnBill");
        QTest::addColumn<bool>("opens");
        QTest::newRow("bill when emptying") << u"settle"_s << true << true;
        QTest::newRow("bill when emptying, switched off") << u"settle"_s << false << false;
        QTest::newRow("bill printed from the control tab") << u"bill"_s << true << false;
        QTest::newRow("copy of a bill") << u"copy"_s << true << false;
        QTest::newRow("kitchen order on the cashier's printer") << u"order"_s << true << false;
    }
    void drawer() {
        QFETCH(QString, action);
        QFETCH(bool, drawerOnBill);
        QFETCH(bool, opens);
        FakeEscPosPrinter cashier, kitchen;
        PrinterSettings s = thermalOnNetwork();
        s.of(PrinterKey::Cashier).address = cashier.address();
        s.of(PrinterKey::Kitchen).address = kitchen.address();
        s.drawerOnBill = drawerOnBill;
        // Drinks go to the cashier's printer, so the "order" action puts a kitchen order on the
        // printer that has the drawer. This shows that the kind of job decides about the drawer,
        // not the printer alone.
        apply(s, {{u"وجبات"_s, u"kitchen"_s}, {u"مشروبات"_s, u"cashier"_s}});
        const QList<OrderItem> items{item(u"برغر"_s), item(u"كولا"_s)};
        QFuture<void> f;
        // "settle" and "bill" make the same call and differ in the last argument, which says
        // whether the device is being emptied. With "bill" the drawer stays shut even though
        // drawerOnBill is on.
        if (action == u"settle"_s || action == u"bill"_s)
            f = service().printCashierBill(items, std::nullopt, u"Table 2"_s,
                                           action == u"settle"_s);
        else if (action == u"copy"_s)
            f = service().printCashierReceipt(items, std::nullopt, u"Table 2"_s,
                                              u"حساب الطاولة (نسخة)"_s, true);
        else
            f = service().printOrdersByCategory(
                items, {{u"برغر"_s, u"وجبات"_s}, {u"كولا"_s, u"مشروبات"_s}}, std::nullopt,
                u"Table 2"_s);
        QCOMPARE(finish(f), QString());
        QVERIFY(cashier.waitForClosed(1));
        const EscPosCapture c = EscPosCapture::decode(cashier.received());
        checkFrame(c, opens);
        if (action == u"order"_s) {
            QVERIFY(kitchen.waitForClosed(1));
            checkFrame(EscPosCapture::decode(kitchen.received()), false);
        }
        if (action == u"settle"_s) {
            QString why;
            QVERIFY2(
                testsupport::samePicture(
                    c.picture, expected(items, u"Table 2"_s, u"حساب الطاولة"_s, true, 576), &why),
                qPrintable(why));
        }
    }

    // Both scripted answers report a fault, yet the captured commands must be exactly a reset and
    // a pulse. The comparison also shows that no status is queried and no paper is fed or cut.
    void drawerByHand() {
        FakeEscPosPrinter cashier({FakeEscPosPrinter::kCoverOpen, FakeEscPosPrinter::kPaperOut});
        PrinterSettings s = thermalOnNetwork();
        s.of(PrinterKey::Cashier).address = cashier.address();
        apply(s);
        // Paper out or the cover open does not keep the drawer shut.
        QCOMPARE(finish(service().openCashDrawer()), QString());
        QVERIFY(cashier.waitForClosed(1));
        const EscPosCapture c = EscPosCapture::decode(cashier.received());
        QCOMPARE(c.commands, QList<Command>({Command::Reset, Command::DrawerPulse}));
    }

    void drawerForWalkIn_data() {
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    // With the setting off the call still succeeds, but no connection is opened.
    void drawerForWalkIn() {
        QFETCH(bool, on);
        FakeEscPosPrinter cashier;
        PrinterSettings s = thermalOnNetwork();
        s.of(PrinterKey::Cashier).address = cashier.address();
        s.drawerOnWalkIn = on;
        apply(s);
        QCOMPARE(finish(service().openCashDrawerForWalkIn()), QString());
        // When the setting is off there is no connection to wait for, and waiting would just run
        // into its timeout.
        if (on)
            QVERIFY(cashier.waitForClosed(1));
        QCOMPARE(cashier.connections(), on ? 1 : 0);
        QCOMPARE(EscPosCapture::decode(cashier.received()).count(Command::DrawerPulse), on ? 1 : 0);
    }

    void drawerNeedsAThermalCashierPrinter() {
        // Default settings have no thermal cashier printer. Opening the drawer by hand then
        // reports why it cannot, while the walk-in call succeeds quietly so that a walk-in sale
        // does not show an error.
        apply(PrinterSettings());
        QCOMPARE(finish(service().openCashDrawer()),
                 u"تعذرت الطباعة على طابعة الكاشير: درج النقود يُفتح من طابعة كاشير حرارية فقط"_s);
        // Nothing is asked of a cashier printer that cannot open it.
        QCOMPARE(finish(service().openCashDrawerForWalkIn()), QString());
    }

    // A printer that reports a fault gets nothing and the cashier sees why.
    void printerFault_data() {
        QTest::addColumn<int>("cause");
        QTest::addColumn<int>("paper");
        QTest::addColumn<QString>("message");
        QTest::newRow("paper out")
            << 0x12 << int(FakeEscPosPrinter::kPaperOut) << u"نفد الورق في طابعة المطبخ"_s;
        QTest::newRow("stopped at paper end")
            << int(FakeEscPosPrinter::kPaperStopped) << 0x12 << u"نفد الورق في طابعة المطبخ"_s;
        QTest::newRow("cover open")
            << int(FakeEscPosPrinter::kCoverOpen) << 0x12 << u"الغطاء مفتوح في طابعة المطبخ"_s;
        QTest::newRow("error") << int(FakeEscPosPrinter::kError) << 0x12
                               << u"عطل في طابعة المطبخ"_s;
        // Silence is not a fault: a printer that does not answer status queries still gets the
        // receipt, hence the empty message.
        QTest::newRow("status not answered") << -1 << -1 << QString();
    }
    // The message column decides both outcomes: a text means nothing is printed or cut, an empty
    // one means the whole receipt went out.
    void printerFault() {
        QFETCH(int, cause);
        QFETCH(int, paper);
        QFETCH(QString, message);
        auto answer = [](int v) {
            return v < 0 ? std::nullopt : std::optional<unsigned char>(uchar(v));
        };
        FakeEscPosPrinter kitchen({answer(cause), answer(paper)});
        PrinterSettings s = thermalOnNetwork();
        s.of(PrinterKey::Kitchen).address = kitchen.address();
        apply(s, {{u"وجبات"_s, u"kitchen"_s}});
        QCOMPARE(finish(service().printOrdersByCategory(
                     {item(u"برغر"_s)}, {{u"برغر"_s, u"وجبات"_s}}, std::nullopt, u"Pc 1"_s)),
                 message);
        QVERIFY(kitchen.waitForClosed(1));
        const EscPosCapture c = EscPosCapture::decode(kitchen.received());
        QCOMPARE(c.has(Command::Raster), message.isEmpty());
        QCOMPARE(c.has(Command::Cut), message.isEmpty());
        // The card's test print asks first too.
        if (!message.isEmpty()) {
            // The settings are passed in directly, as the test print works on the card's values.
            // received() covers both connections, so the check after it rules out a picture in
            // either of them.
            QCOMPARE(finish(service().printTestReceipt(u"kitchen"_s, s)), message);
            QVERIFY(kitchen.waitForClosed(2));
            QVERIFY(!EscPosCapture::decode(kitchen.received()).has(Command::Raster));
        }
    }

    // A peer that accepts and never reads, and a closed port, fail within
    // the limit while the event loop keeps running.
    void deadPrinter_data() {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("reason");
        QTest::newRow("accepts, never answers") << true << u"انتهت مهلة الاتصال بالطابعة"_s;
        QTest::newRow("closed port") << false << u"تعذر الاتصال بالطابعة"_s;
    }
    void deadPrinter() {
        QFETCH(bool, silent);
        QFETCH(QString, reason);
        FakeEscPosPrinter::Script script;
        script.silent = true;
        // The peer is created just for the silent row. In the other row the address points at a
        // port with no listener, so the connection is refused rather than left hanging.
        std::optional<FakeEscPosPrinter> peer;
        if (silent)
            peer.emplace(script);
        PrinterSettings s = thermalOnNetwork();
        s.of(PrinterKey::Kitchen).address =
            silent ? peer->address()
                   : u"127.0.0.1:"_s + QString::number(FakeEscPosPrinter::closedPort());
        apply(s, {{u"وجبات"_s, u"kitchen"_s}});
        // A long bill: more than a printer's receive window.
        QList<OrderItem> items = longBill();
        QHash<QString, QString> categories;
        for (const OrderItem& i : items)
            categories.insert(i.name, u"وجبات"_s);
        QElapsedTimer clock;
        clock.start();
        QFuture<void> printed =
            service().printOrdersByCategory(items, categories, std::nullopt, u"Pc 1"_s);
        // From here on the receipt is drawn; only the hand-over is waited for.
        const qint64 drawn = clock.elapsed();
        int ticks = 0;
        QTimer ticker;
        // The ticker shares the thread with the service calls, so it counts up only while that
        // thread's event loop runs. A blocking wait for the printer would show as missing ticks.
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(50);
        const QString failure = finish(printed, 20000);
        const qint64 took = clock.elapsed();
        QCOMPARE(failure, u"تعذرت الطباعة على طابعة المطبخ: "_s + reason);
        // Bounded: the status limit, then the limit with no byte taken.
        const qint64 bound =
            (EscPosPrintSink::defaultStatusLimit + EscPosPrintSink::defaultTimeLimit).count() +
            3000;
        QVERIFY2(took < bound, qPrintable(QString::number(took)));
        // The loop turned all along, not only once it was over.
        QVERIFY2(ticks >= (took - drawn) / 50 / 2 - 1, qPrintable(QString::number(ticks)));
    }

    // A printer that takes a long bill slowly but steadily, each piece well
    // within the limit and the whole far longer: it prints whole, and the
    // hand-over succeeds.
    void slowButSteadyPrinterPrintsWhole_data() {
        QTest::addColumn<bool>("usb");
        QTest::newRow("on the network") << false;
        QTest::newRow("on a USB port") << true;
    }
    // The limit applies to a stretch in which no byte is taken, not to the whole job. A limit on
    // the total would cut off a long bill on a slow but working printer.
    void slowButSteadyPrinterPrintsWhole() {
        QFETCH(bool, usb);
        constexpr std::chrono::milliseconds limit{1000};
        auto sink = std::make_unique<EscPosPrintSink>();
        // The limit is set before the service takes the sink. One second is far above the 25 ms
        // pause between reads, yet well below the time the whole bill takes.
        sink->setTimeLimit(limit);
        service().setPrintSink(std::move(sink));
        FakeEscPosPrinter::Script slow;
        slow.readChunk = 4096;
        slow.readPauseMs = 25; // at most 160 KB a second: the bill's 320 KB take 2 s or more
        std::optional<FakeEscPosPrinter> network;
        std::optional<FakeUsbPrinter> port;
        PrinterSettings s;
        if (usb) {
            port.emplace(slow);
            QVERIFY(port->ready());
            s.of(PrinterKey::Cashier).connection = {Kind::EscPosUsb, port->path(),
                                                    PrinterConnection::dots80mm};
        } else {
            network.emplace(slow);
            QVERIFY(network->listening());
            s = thermalOnNetwork();
            s.of(PrinterKey::Cashier).address = network->address();
        }
        apply(s);
        const QList<OrderItem> bill = longBill();
        QElapsedTimer clock;
        clock.start();
        // The default wait of finish() could run out before a slow printer is done, so this one
        // allows two minutes.
        QCOMPARE(
            finish(service().printCashierBill(bill, std::nullopt, u"Arabia 4"_s, true), 120000),
            QString());
        // A USB port has no connection whose closing marks the end of the job, so the cut command
        // serves as the end mark there.
        if (usb)
            QVERIFY(port->waitForCut());
        else
            QVERIFY(network->waitForClosed(1));
        // The printer's own pace made the whole take far longer than the limit.
        QVERIFY2(clock.elapsed() > 2 * limit.count(), qPrintable(QString::number(clock.elapsed())));
        const EscPosCapture c = EscPosCapture::decode(usb ? port->received() : network->received());
        QCOMPARE(c.unknownBytes, 0);
        QVERIFY(c.endsWithCut());
        QString why;
        QVERIFY2(
            testsupport::samePicture(
                c.picture, expected(bill, u"Arabia 4"_s, u"حساب البلايستيشن"_s, true, 576), &why),
            qPrintable(why));
    }

    // A printer that drops the connection mid-job fails as a broken
    // connection, not as one that stopped taking bytes; its next job first
    // ends the band left open, then resets, so the printer reads that job
    // whole: its status queries as queries, its picture as drawn, one cut.
    void droppedMidJob() {
        FakeEscPosPrinter::Script script;
        // A full band is 128 rows of 72 bytes, 9216 bytes in all, so a drop this early can fall
        // inside raster data, with the printer still expecting the rest of the band.
        script.dropFirstAfter = 3000;
        FakeEscPosPrinter kitchen(script);
        QVERIFY(kitchen.listening());
        PrinterSettings s = thermalOnNetwork();
        s.of(PrinterKey::Kitchen).address = kitchen.address();
        apply(s, {{u"وجبات"_s, u"kitchen"_s}});
        const QList<OrderItem> items = longBill();
        QHash<QString, QString> categories;
        for (const OrderItem& i : items)
            categories.insert(i.name, u"وجبات"_s);
        QCOMPARE(
            finish(service().printOrdersByCategory(items, categories, std::nullopt, u"Pc 1"_s)),
            u"تعذرت الطباعة على طابعة المطبخ: انقطع الاتصال بالطابعة أثناء الطباعة"_s);
        QVERIFY(kitchen.waitForClosed(1));

        // This job goes through the same sink as the broken one, which lets the sink know that it
        // has to clear up first. Its single item differs from the first bill, so the two pictures
        // cannot be mistaken for each other.
        const OrderItem tea = item(u"شاي عراقي"_s, 1000, 2, u"سكر قليل"_s);
        QCOMPARE(finish(service().printOrdersByCategory({tea}, {{tea.name, u"وجبات"_s}},
                                                        std::nullopt, u"Pc 2"_s)),
                 QString());
        QVERIFY(kitchen.waitForClosed(2));
        QCOMPARE(kitchen.connections(), 2);

        // The two connections as one stream, the way the printer reads them.
        const EscPosCapture c = EscPosCapture::decode(kitchen.received());
        QCOMPARE(c.unknownBytes, 0);
        // If the open band were not filled up first, the printer would swallow the second pair of
        // queries as picture data and fewer than four would be counted.
        QCOMPARE(c.statusQueries, QList<int>({2, 4, 2, 4}));
        // The first job broke off before its cut, so the one cut belongs to the second.
        QCOMPARE(c.count(Command::Cut), 1);
        QVERIFY(c.endsWithCut());
        // The filler that ends the open band is made of NUL bytes; those beyond the band's end are
        // counted here.
        QVERIFY(c.nulBytes > 0);
        const QImage drawn = expected({tea}, u"Pc 2"_s, u"طلب المطبخ"_s, false, 576);
        // The decoded picture starts with what the first job had printed before the drop. The new
        // receipt is therefore compared with the last drawn.height() rows rather than with the
        // whole.
        QVERIFY(c.picture.height() > drawn.height());
        QString why;
        QVERIFY2(testsupport::samePicture(
                     c.picture.copy(0, c.picture.height() - drawn.height(), 576, drawn.height()),
                     drawn, &why),
                 qPrintable(why));
    }

    // The thermal picture is drawn where the job is handed over, on the
    // print worker: making the job draws nothing.
    void pictureDrawnWhereSent() {
        PrinterSettings s = thermalOnNetwork();
        // Nothing connects to this address; the case builds the job and calls its make() without
        // handing it to a sink.
        s.of(PrinterKey::Kitchen).address = u"127.0.0.1:9100"_s;
        const ReceiptLayout::Content content =
            service()._receiptContent(longBill(), std::nullopt, u"Pc 1"_s, u"طلب"_s, false);
        const std::optional<PrintJob> job =
            PrinterRoutes::thermalJob(s, u"kitchen"_s, u"المطبخ"_s, content, false);
        QVERIFY(job && job->make);
        // A thermal job carries a make function in place of a finished PDF, so the drawing can be
        // left to whichever thread calls it.
        QVERIFY(job->pdf.isEmpty());
        QByteArray made;
        // The worker writes made by reference, so it must be joined before the bytes are read.
        // Running make() off the main thread shows that the drawing does not depend on it.
        std::thread worker([&] { made = job->make(); });
        worker.join();
        const EscPosCapture c = EscPosCapture::decode(made);
        QString why;
        QVERIFY2(
            testsupport::samePicture(c.picture, PrintingStack::receiptRaster(content, 576), &why),
            qPrintable(why));
    }

    // A USB printer: the bytes go into its port (a pseudo-terminal standing
    // in), which is asked its state first like a printer on the network.
    void usbPort() {
        FakeUsbPrinter port;
        QVERIFY(port.ready());
        PrinterSettings s;
        s.of(PrinterKey::Cashier).connection = {Kind::EscPosUsb, port.path(),
                                                PrinterConnection::dots80mm};
        apply(s);
        const QList<OrderItem> bill = longBill();
        QCOMPARE(finish(service().printCashierBill(bill, std::nullopt, u"Arabia 4"_s, true)),
                 QString());
        QVERIFY(port.waitForCut());
        const EscPosCapture c = EscPosCapture::decode(port.received());
        // The bill is for a device being emptied and the settings are the defaults apart from the
        // connection, so the expected pulse also shows that the drawer option is on by default.
        checkFrame(c, true);
        savePicture(c.picture, u"long-bill"_s);
        QString why;
        QVERIFY2(
            testsupport::samePicture(
                c.picture, expected(bill, u"Arabia 4"_s, u"حساب البلايستيشن"_s, true, 576), &why),
            qPrintable(why));
        // A long bill keeps its size on the roll: far taller than a page.
        QVERIFY(c.picture.height() > 2 * 576);
    }

    // A stored USB path that is not a printer port gets nothing: an ordinary
    // file, a link to one or to a port, a folder, a pipe. The bill fails in
    // red and every file is as it was.
    void usbPathThatIsNoPortGetsNothing_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("an ordinary file") << u"file"_s;
        QTest::newRow("a link to an ordinary file") << u"linkToFile"_s;
        QTest::newRow("a link to a printer port") << u"linkToPort"_s;
        QTest::newRow("a folder") << u"folder"_s;
        QTest::newRow("a pipe") << u"pipe"_s;
    }
    // The path is stored directly, as an outdated or hand-edited setting could be. The refusal has
    // to come before writing, and for a pipe before an ordinary open too, since opening a pipe for
    // writing blocks until someone reads it.
    void usbPathThatIsNoPortGetsNothing() {
        QFETCH(QString, what);
        QTemporaryDir dir;
        FakeUsbPrinter port;
        QVERIFY(port.ready());
        const QString file = dir.filePath(u"حسابات.txt"_s);
        const QByteArray content("دفتر الصالة\n");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(content), content.size());
        }
        const QString device = dir.filePath(u"lp0"_s);
        // The link to a port leads to a fake that works, so that row fails because the path is a
        // link and not because its target is unusable.
        if (what == u"file"_s)
            QVERIFY(QFile::copy(file, device));
        else if (what == u"linkToFile"_s)
            QVERIFY(QFile::link(file, device));
        else if (what == u"linkToPort"_s)
            QVERIFY(QFile::link(port.path(), device));
        else if (what == u"folder"_s)
            QVERIFY(QDir().mkpath(device));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(device).constData(), 0600), 0);
        PrinterSettings s;
        s.of(PrinterKey::Cashier).connection = {Kind::EscPosUsb, device,
                                                PrinterConnection::dots80mm};
        apply(s);
        // The path is wrapped in U+2066 and U+2069, the Unicode left-to-right isolate and its end,
        // so that it reads in the right order inside the Arabic message.
        QCOMPARE(finish(service().printCashierBill(longBill(), std::nullopt, u"Arabia 4"_s, true)),
                 u"تعذرت الطباعة على طابعة الكاشير: ليس منفذ طابعة: "_s + QChar(0x2066) + device +
                     QChar(0x2069));
        // For a link this is the target, so it must not have been truncated or written through the
        // link. The copy made for the plain file row is checked separately below.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
        if (what == u"file"_s) {
            QFile copy(device);
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), content);
        }
        // Gives stray bytes time to reach the port, as an immediate check could pass before they
        // arrive.
        QThread::msleep(100);
        QVERIFY(port.received().isEmpty());
    }

    // The device path lies in an empty temporary folder, like a port whose printer was unplugged.
    // Opening it with a flag that creates files would leave an ordinary file there and lose the
    // bill in it, hence the final check.
    void usbPrinterRemoved() {
        QTemporaryDir dir;
        PrinterSettings s;
        const QString device = dir.filePath(u"lp9"_s);
        s.of(PrinterKey::Cashier).connection = {Kind::EscPosUsb, device,
                                                PrinterConnection::dots80mm};
        apply(s);
        QCOMPARE(finish(service().printCashierBill({item(u"كولا"_s)}, std::nullopt, u"Pc 2"_s)),
                 u"تعذرت الطباعة على طابعة الكاشير: الطابعة غير موصولة ("_s + QChar(0x2066) +
                     device + QChar(0x2069) + u")"_s);
        // Nothing was made in its place.
        QVERIFY(!QFile::exists(device));
    }

    // A printer given by name: looked up on a thread of its own, so a name
    // the resolver knows prints, and one it does not fails in red in time.
    void printerByName_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("prints");
        QTest::newRow("localhost") << u"localhost"_s << true;
        // The .invalid top-level domain is reserved and never registered, so a working resolver
        // reports this name as not found.
        QTest::newRow("a name nobody has") << u"no-such-printer.invalid"_s << false;
    }
    void printerByName() {
        QFETCH(QString, host);
        QFETCH(bool, prints);
        FakeEscPosPrinter kitchen;
        QVERIFY(kitchen.listening());
        PrinterSettings s = thermalOnNetwork();
        s.of(PrinterKey::Kitchen).address = host + u":"_s + kitchen.address().section(u':', -1);
        apply(s, {{u"وجبات"_s, u"kitchen"_s}});
        QElapsedTimer clock;
        clock.start();
        const QString failure =
            finish(service().printOrdersByCategory({item(u"برغر"_s)}, {{u"برغر"_s, u"وجبات"_s}},
                                                   std::nullopt, u"Pc 1"_s),
                   20000);
        if (prints) {
            QCOMPARE(failure, QString());
            QVERIFY(kitchen.waitForClosed(1));
            QVERIFY(EscPosCapture::decode(kitchen.received()).endsWithCut());
            return;
        }
        // Not found, or, where the resolver does not answer, out of time.
        QVERIFY2(failure == u"تعذرت الطباعة على طابعة المطبخ: تعذر العثور على الطابعة: "_s + host ||
                     failure == u"تعذرت الطباعة على طابعة المطبخ: انتهت مهلة الاتصال بالطابعة"_s,
                 qPrintable(failure));
        // Name lookup counts against the same limit as the connection, so a resolver that does not
        // answer cannot hold up the cashier for longer.
        QVERIFY2(clock.elapsed() < EscPosPrintSink::defaultTimeLimit.count() + 3000,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(kitchen.connections(), 0);
    }

    // A full IPP address suits the IPP kind but not a thermal printer. It is refused with the
    // address quoted in the message, so the cashier can see which setting to correct.
    void badThermalAddressIsRefused() {
        PrinterSettings s = thermalOnNetwork();
        s.of(PrinterKey::Kitchen).address = u"ipp://192.168.1.60/ipp/print"_s;
        apply(s, {{u"وجبات"_s, u"kitchen"_s}});
        QCOMPARE(finish(service().printOrdersByCategory(
                     {item(u"برغر"_s)}, {{u"برغر"_s, u"وجبات"_s}}, std::nullopt, u"Pc 1"_s)),
                 u"تعذرت الطباعة على طابعة المطبخ: عنوان الطابعة غير صالح: "_s + QChar(0x2066) +
                     u"ipp://192.168.1.60/ipp/print"_s + QChar(0x2069));
    }
};

// Supplies main() with an application object, which the event loop waits need. The moc file has to
// be included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestThermalPrinting)
#include "tst_thermal_printing.moc"
