#pragma once

#include "core/printing/category_mapping.h"
#include "core/printing/print_report.h"
#include "core/printing/print_run.h"
#include "core/printing/print_sink.h"
#include "core/printing/printer_settings.h"
#include "core/printing/receipt_layout.h"
#include "core/state/bill_totals.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct OrderItem;
class Preferences;

// The lounge's five printers ("kitchen", "barista", "shisha", "cashier",
// "backup"): which of them print, which category goes to which, and the
// printing of category receipts and of the bill. The Program makes one.
//
// Futures complete on the UI thread; wait on them with QFuture::then(context,
// ...) or a QFutureWatcher, never with waitForFinished() on the UI thread.
// Receipts go to each printer's own queue (or the default queue), or with
// network printing on straight to the printer's address; the hand-over runs
// off the UI thread within a time limit, so a printing future finishes later
// (at once with a sink that finishes at once). A failure carries a PrintError
// whose message is the text to show ("تعذرت الطباعة على طابعة المطبخ: ...").
// A settings save completes 200 ms later on the event loop.
// Tests swap the print sink for a RecordingPrintSink so nothing reaches a
// real printer.
class PrinterService final : public QObject {
    Q_OBJECT
public:
    // Settings read from and saved to `prefs`; documents go to `sink`
    // (none: the system printing service).
    explicit PrinterService(Preferences& prefs, std::unique_ptr<PrintSink> sink = nullptr);

    // Loads the settings once per process; later calls return at once.
    void ensureInitialized();
    // Forgets the loaded settings and reads them again from the store.
    void resetAndReload();
    bool isInitialized() const { return m_initialized; }

    // Replaces every setting and the mapping, then saves; fails when the
    // store cannot be written.
    QFuture<void> updatePrinterSettings(const PrinterSettings& settings,
                                        const CategoryMapping& mapping);

    PrinterSettings settings() const { return m_settings; }
    CategoryMapping categoryToPrinter() const { return m_mapping; }
    std::optional<QString> getPrinterForCategory(const QString& category) const;
    // Moves a category's printer to its new name and starts a save; a category
    // without a printer changes nothing.
    void updateCategoryName(const QString& oldName, const QString& newName);

    // The packaged receipt logo, or none when it cannot be read.
    std::optional<QImage> loadLogoFromAssets();

    // One receipt per printer, printers in the order first met among the
    // items; `itemCategories` maps item name to category name. Every printer
    // gets its receipt whatever became of the others; the report says which
    // printed and which did not (it never fails).
    QFuture<PrintReport> printOrders(const QList<OrderItem>& items,
                                     const QHash<QString, QString>& itemCategories,
                                     const std::optional<QImage>& logo, const QString& deviceName);
    // The same, failing with the first printer that did not print.
    QFuture<void> printOrdersByCategory(const QList<OrderItem>& items,
                                        const QHash<QString, QString>& itemCategories,
                                        const std::optional<QImage>& logo,
                                        const QString& deviceName);
    // The receipts of the printers that failed in `report` once more, routed
    // by the settings as they are now; the printers that printed are left
    // alone. The new report holds the printers tried again.
    QFuture<PrintReport> reprintFailed(const PrintReport& report);
    // The bill with its totals, on the cashier's printer. A bill `settling`
    // a device being emptied opens the cash drawer first, when the cashier's
    // printer is thermal and its card says so.
    // A bill with a discount or rounding prints them under the total, with
    // what is to be paid.
    QFuture<void> printCashierBill(const QList<OrderItem>& items, const std::optional<QImage>& logo,
                                   const QString& deviceName, bool settling = false,
                                   const std::optional<BillTotals>& bill = std::nullopt);
    // A copy of a bill (reprint) under its own title, with the bill's
    // discount and rounding when it had them.
    QFuture<void> printCashierCopy(const QList<OrderItem>& items, const std::optional<QImage>& logo,
                                   const QString& deviceName, const QString& title,
                                   const BillTotals& bill);
    // Another receipt of the cashier's (the day report, a copy of a bill)
    // under its own title, on the cashier's printer; like the bill, nothing
    // is printed while the cashier's receipts are off.
    QFuture<void> printCashierReceipt(const QList<OrderItem>& items,
                                      const std::optional<QImage>& logo, const QString& deviceName,
                                      const QString& title, bool showTotal);

    // A short sample receipt (printer name, date, a line of text) on one
    // printer ("kitchen", ...), sent where `settings` say, saved or not.
    QFuture<void> printTestReceipt(const QString& printerKey, const PrinterSettings& settings);
    // Opens the cash drawer on the cashier's thermal printer; fails saying so
    // when the cashier's printer is not thermal.
    QFuture<void> openCashDrawer();
    // The same after a walk-in basket is saved, when the cashier's card says
    // so; otherwise nothing.
    QFuture<void> openCashDrawerForWalkIn();
    // The queues the system's printing service knows.
    QFuture<QStringList> availableQueues();

    // The day report on the cashier's printer: its own table (see
    // ReceiptLayout::Content::report): each item's price is the row's amount,
    // its quantity the count (0: none), its notes the row's detail.
    QFuture<void> printDayReport(const QList<OrderItem>& rows, const std::optional<QImage>& logo,
                                 const QString& title);

    // The content every receipt is drawn from, PDF or thermal.
    ReceiptLayout::Content _receiptContent(const QList<OrderItem>& items,
                                           const std::optional<QImage>& logo,
                                           const QString& deviceName, const QString& title,
                                           bool showTotal, bool report = false,
                                           const std::optional<BillTotals>& bill = {}) const;

    // Test seams: where documents go (default: the system printing service),
    // and the clock printed on receipts.
    void setPrintSink(std::unique_ptr<PrintSink> sink);
    PrintSink& printSink() const { return *m_sink; }
    void setClock(std::function<QDateTime()> clock);

private:
    void _loadPrinterSettings();
    QFuture<void> _savePrinterSettings();
    // Writes the settings to the store and commits; on failure puts the
    // store's earlier values back and says why.
    bool _writePrinterSettings(const PrinterSettings& settings, const CategoryMapping& mapping,
                               QString* error);
    // Finishes 200 ms later on the event loop.
    QFuture<void> _settled();
    // The three steps below add the receipts they make to `jobs`, which are
    // handed over in order once all are made.
    void _printToSpecificPrinter(const QList<OrderItem>& items, const QString& printerKey,
                                 const std::optional<QImage>& logo, const QString& deviceName,
                                 QList<PrintJob>& jobs);
    void _printKitchenReceipt(const QList<OrderItem>& items, const QString& printerWord,
                              const std::optional<QImage>& logo, const QString& deviceName,
                              QList<PrintJob>& jobs);
    void _printToNetworkPrinter(const QByteArray& document, const QString& address,
                                const QString& printerWord, QList<PrintJob>& jobs);
    QFuture<void> _handOver(QList<PrintJob> jobs);
    // Each group's receipt on its printer, all of them tried.
    QFuture<PrintReport> _printGroups(QList<PrintReport::Printer> groups,
                                      const std::optional<QImage>& logo, const QString& deviceName);
    // A receipt of the cashier's printer under its title and job name.
    QFuture<void> _printOnCashier(const QList<OrderItem>& items, const std::optional<QImage>& logo,
                                  const QString& deviceName, const QString& title, bool showTotal,
                                  const QString& jobName, bool openDrawer, bool report = false,
                                  const std::optional<BillTotals>& bill = std::nullopt);

    Preferences& m_prefs;
    PrinterSettings m_settings;
    CategoryMapping m_mapping;
    bool m_initialized = false;
    std::shared_ptr<PrintSink> m_sink;
    std::function<QDateTime()> m_clock;
};
