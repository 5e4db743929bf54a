// Prints one receipt through the Windows build's own printing paths, for a
// test on the Linux side that holds the other end (a loopback thermal
// printer, a private CUPS scheduler that Wine's spooler hands jobs to):
//   windows_print_probe <result> network <host> <port> <made>
//   windows_print_probe <result> queue-raw <queue> <made>
//   windows_print_probe <result> system <queue> <pdf>
//   windows_print_probe <result> queues
// <made> gets the ESC/POS bytes the program made, <pdf> the same receipt as
// the PDF the Linux program prints, both before printing; <result> gets "ok"
// or "failed: <the cashier's text>" (the queue list for "queues"). Output of
// a program under Wine does not reliably reach a pipe, so all goes to files.
#include "core/printing/escpos.h"
#include "core/printing/escpos_print_sink.h"
#include "core/printing/print_error.h"
#include "core/printing/printing_stack.h"
#include "core/printing/receipt_layout.h"

#include <QCoreApplication>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

ReceiptLayout::Content bill() {
    ReceiptLayout::Content content;
    content.title = u"حساب البلايستيشن"_s;
    content.deviceName = u"بلايستيشن ٣"_s;
    content.lines = {{u"شاي"_s, 1000, 2, std::nullopt},
                     {u"نركيلة تفاحتين"_s, 5000, 1, std::nullopt},
                     {u"لعب ساعة ونصف"_s, 4500, 1, std::nullopt}};
    content.showTotal = true;
    content.now = QDateTime(QDate(2027, 1, 3), QTime(21, 30));
    return content;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Waits for the hand-over; its failure as the cashier would read it.
QString outcome(QFuture<void> handed) {
    try {
        handed.waitForFinished();
        return {};
    } catch (const PrintError& e) {
        return e.message();
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return 2;
    const QString resultPath = args.at(0);
    const QString mode = args.at(1);
    const QString jobName = u"حساب الكاشير - بلايستيشن ٣"_s;
    QString failure;
    QByteArray result = "ok";
    try {
        if (mode == u"network"_s && args.size() == 5) {
            const QByteArray made =
                EscPos::receipt(PrintingStack::receiptRaster(bill(), 576), false);
            if (!writeFile(args.at(4), made))
                return 3;
            PrintTarget target;
            target.host = args.at(2);
            target.port = args.at(3).toInt();
            EscPosPrintSink sink;
            failure = outcome(sink.print(made, jobName, target));
        } else if (mode == u"queue-raw"_s && args.size() == 4) {
            const QByteArray made =
                EscPos::receipt(PrintingStack::receiptRaster(bill(), 576), false);
            if (!writeFile(args.at(3), made))
                return 3;
            // A receipt printer installed as a Windows printer: the card's USB
            // kind names its queue.
            PrintTarget target;
            target.device = args.at(2);
            EscPosPrintSink sink;
            failure = outcome(sink.print(made, jobName, target));
        } else if (mode == u"system"_s && args.size() == 4) {
            const ReceiptLayout::Content content = bill();
            const QByteArray pdf = PrintingStack::receiptPdf(content);
            if (!writeFile(args.at(3), pdf))
                return 3;
            PrintTarget target;
            target.queue = args.at(2);
            SystemPrintSink sink;
            failure = outcome(sink.printReceipt(content, pdf, jobName, target));
        } else if (mode == u"queues"_s) {
            SystemPrintSink sink;
            result = sink.queues().result().join(u'\n').toUtf8();
        } else {
            return 2;
        }
    } catch (const PrintError& e) {
        failure = e.message();
    }
    if (!failure.isEmpty())
        result = "failed: " + failure.toUtf8();
    return writeFile(resultPath, result) ? 0 : 3;
}
