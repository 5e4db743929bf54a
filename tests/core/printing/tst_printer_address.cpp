/*
 * Checks how an address typed for a printer becomes an IPP URI, and which addresses are turned
 * away. The accepted rows come first in the table, the refused ones after them. One test function
 * runs once for each row and puts the same address to toUri and to isValid, so the two answers
 * can't drift apart. The rows share no state and can be added or removed freely.
 */
#include "core/printing/printer_address.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestPrinterAddress final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void toUri_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("uri"); // empty: refused
        QTest::newRow("ipv4") << u"192.168.1.100"_s << u"ipp://192.168.1.100/ipp/print"_s;
        QTest::newRow("ipv4 and port")
            << u"127.0.0.1:8631"_s << u"ipp://127.0.0.1:8631/ipp/print"_s;
        // A short form gets the ipp scheme in front and /ipp/print behind; a port, where given,
        // stays between host and path.
        QTest::newRow("host name") << u"kitchen-printer"_s << u"ipp://kitchen-printer/ipp/print"_s;
        QTest::newRow("dotted host and port")
            << u"epson.lounge.lan:631"_s << u"ipp://epson.lounge.lan:631/ipp/print"_s;
        // A full address comes back unchanged and keeps its own path, here /printers/kitchen
        // rather than /ipp/print.
        QTest::newRow("full ipp address") << u"ipp://192.168.1.20:631/printers/kitchen"_s
                                          << u"ipp://192.168.1.20:631/printers/kitchen"_s;
        QTest::newRow("full ipps address")
            << u"ipps://printer.local/ipp/print"_s << u"ipps://printer.local/ipp/print"_s;

        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("three parts") << u"192.168.1"_s << QString();
        QTest::newRow("five parts") << u"192.168.1.1.1"_s << QString();
        QTest::newRow("part over 255") << u"192.168.1.256"_s << QString();
        QTest::newRow("leading zero") << u"192.168.01.1"_s << QString();
        QTest::newRow("empty part") << u"192..1.1"_s << QString();
        QTest::newRow("port zero") << u"10.0.0.1:0"_s << QString();
        // A port is a 16-bit number, so 65535 is the highest and this is one past it.
        QTest::newRow("port too big") << u"10.0.0.1:65536"_s << QString();
        QTest::newRow("empty port") << u"10.0.0.1:"_s << QString();
        QTest::newRow("two ports") << u"10.0.0.1:80:81"_s << QString();
        QTest::newRow("label starts with dash") << u"-printer"_s << QString();
        QTest::newRow("space") << u"my printer"_s << QString();
        QTest::newRow("arabic") << u"طابعة"_s << QString();
        QTest::newRow("user part") << u"ipp://admin@10.0.0.1/ipp/print"_s << QString();
        QTest::newRow("other scheme") << u"file:///etc/passwd"_s << QString();
        QTest::newRow("http scheme") << u"http://10.0.0.1/ipp/print"_s << QString();
        QTest::newRow("path climbing") << u"ipp://10.0.0.1/../admin"_s << QString();
        QTest::newRow("query") << u"ipp://10.0.0.1/ipp/print?x=1"_s << QString();
        QTest::newRow("no path") << u"ipp://10.0.0.1"_s << QString();
        QTest::newRow("path on short form") << u"10.0.0.1/ipp/print"_s << QString();
    }
    void toUri() {
        QFETCH(QString, address);
        QFETCH(QString, uri);
        const std::optional<QString> got = PrinterAddress::toUri(address);
        // value_or turns nullopt into the empty text of the refused rows, so a row can't tell
        // nullopt from an empty result.
        QCOMPARE(got.value_or(QString()), uri);
        QCOMPARE(PrinterAddress::isValid(address), !uri.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPrinterAddress)
#include "tst_printer_address.moc"
