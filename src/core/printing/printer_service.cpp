#include "core/printing/printer_service.h"

#include "core/common/log.h"
#include "core/printing/print_error.h"
#include "core/printing/printer_address.h"
#include "core/printing/printer_routes.h"
#include "core/printing/printer_settings_store.h"
#include "core/printing/printing_stack.h"
#include "core/printing/receipt_header.h"
#include "core/state/order_item.h"
#include "core/storage/preferences.h"

#include <QImageReader>
#include <QPromise>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QString kKitchenWord = u"المطبخ"_s;
const QString kBaristaWord = u"الباريستا"_s;
const QString kShishaWord = u"الأراكيل"_s;
const QString kBackupWord = u"احتياطية"_s;
const QString kCashierWord = u"الكاشير"_s;

QFuture<void> finishedFuture() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

QString errorText(const std::exception& e) {
    if (const auto* pe = dynamic_cast<const PrintError*>(&e))
        return pe->message();
    return QString::fromUtf8(e.what());
}

// One printer of the table: its key, its word on receipts, its switch, the
// address that chooses the network path (none for the cashier's category
// receipts) and its queue.
struct Route {
    PrinterKey key;
    QString word;
    bool on;
    std::optional<QString> address;
    QString queue;
};

QString wordOf(PrinterKey key) {
    switch (key) {
    case PrinterKey::Kitchen:
        return kKitchenWord;
    case PrinterKey::Barista:
        return kBaristaWord;
    case PrinterKey::Shisha:
        return kShishaWord;
    case PrinterKey::Cashier:
        return kCashierWord;
    case PrinterKey::Backup:
        return kBackupWord;
    }
    return kBackupWord;
}

Route routeOf(const PrinterSettings& s, PrinterKey key) {
    const PrinterRecord& r = s.of(key);
    return {key, wordOf(key), r.printsReceipts,
            key == PrinterKey::Cashier ? std::nullopt : std::optional(r.address), r.queue};
}

std::optional<Route> routeByKey(const PrinterSettings& s, const QString& name) {
    if (const std::optional<PrinterKey> key = PrinterKeys::fromName(name))
        return routeOf(s, *key);
    return std::nullopt;
}

std::optional<Route> routeByWord(const PrinterSettings& s, const QString& word) {
    for (PrinterKey key : PrinterKeys::all)
        if (word == wordOf(key))
            return routeOf(s, key);
    return std::nullopt;
}

} // namespace

PrinterService::PrinterService(Preferences& prefs, std::unique_ptr<PrintSink> sink)
    : m_prefs(prefs), m_sink(sink ? std::shared_ptr<PrintSink>(std::move(sink))
                                  : std::make_shared<SystemPrintSink>()),
      m_clock([] { return QDateTime::currentDateTime(); }) {}

void PrinterService::setPrintSink(std::unique_ptr<PrintSink> sink) {
    m_sink = std::move(sink);
}

void PrinterService::setClock(std::function<QDateTime()> clock) {
    m_clock = std::move(clock);
}

void PrinterService::ensureInitialized() {
    if (m_initialized)
        return;
    _loadPrinterSettings();
    m_initialized = true;
}

void PrinterService::resetAndReload() {
    m_initialized = false;
    ensureInitialized();
}

void PrinterService::_loadPrinterSettings() {
    try {
        const PrinterSettingsStore store(m_prefs);
        m_settings = store.load();
        m_mapping = store.loadMapping();
    } catch (const std::exception& e) {
        m_settings = PrinterSettings();
        m_mapping = CategoryMapping();
        qCWarning(lcPrinting).noquote()
            << QString(u"❌ Critical error loading settings: "_s + errorText(e));
        qCWarning(lcPrinting).noquote() << u"🔧 Using default settings due to error"_s;
    }
}

bool PrinterService::_writePrinterSettings(const PrinterSettings& settings,
                                           const CategoryMapping& mapping, QString* error) {
    return PrinterSettingsStore(m_prefs).save(settings, mapping, error);
}

QFuture<void> PrinterService::_savePrinterSettings() {
    QString error;
    if (!_writePrinterSettings(m_settings, m_mapping, &error))
        return failedPrint(error);
    return _settled();
}

QFuture<void> PrinterService::_settled() {
    // The short pause before completing gives the store time to settle
    // before a screen reads the settings back.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    QTimer::singleShot(200, this, [promise] { promise->finish(); });
    return future;
}

QFuture<void> PrinterService::updatePrinterSettings(const PrinterSettings& settings,
                                                    const CategoryMapping& mapping) {
    ensureInitialized();
    // Applied only once stored: a failed save leaves the settings in use,
    // and those in the store, as they were.
    QString error;
    if (!_writePrinterSettings(settings, mapping, &error))
        return failedPrint(error);
    m_settings = settings;
    m_mapping = mapping;
    return _settled();
}

std::optional<QString> PrinterService::getPrinterForCategory(const QString& category) const {
    return m_mapping.value(category);
}

void PrinterService::updateCategoryName(const QString& oldName, const QString& newName) {
    const std::optional<QString> key = m_mapping.value(oldName);
    if (!key)
        return;
    m_mapping.remove(oldName);
    m_mapping.insert(newName, *key);
    // Started, not waited for: a failure is logged by the save itself.
    _savePrinterSettings();
    qCInfo(lcPrinting).noquote() << QString(u"🔄 تم تحديث اسم القسم في الطابعات: "_s + oldName +
                                            u" -> "_s + newName + u" (طابعة: "_s + *key + u")"_s);
}

std::optional<QImage> PrinterService::loadLogoFromAssets() {
    QImageReader reader(u":/assets/logo.png"_s);
    QImage image;
    if (!reader.read(&image)) {
        qCWarning(lcPrinting).noquote()
            << QString(u"خطأ في تحميل اللوغو: "_s + reader.errorString());
        return std::nullopt;
    }
    return image;
}

ReceiptLayout::Content
PrinterService::_receiptContent(const QList<OrderItem>& items, const std::optional<QImage>& logo,
                                const QString& deviceName, const QString& title, bool showTotal,
                                bool report, const std::optional<BillTotals>& bill) const {
    ReceiptLayout::Content content;
    if (bill && bill->adjusted()) {
        ReceiptLayout::Content::Settlement settled;
        if (bill->discountGiven) {
            settled.discount = bill->discount;
            settled.discountReason = bill->discountGiven->reason.trimmed();
            if (bill->discountGiven->kind == BillDiscount::Kind::Percent)
                settled.discountPercent = bill->discountGiven->value;
        }
        settled.rounding = bill->rounding;
        settled.due = bill->total;
        content.settlement = settled;
    }
    content.lines.reserve(items.size());
    for (const OrderItem& item : items)
        content.lines.append(ReceiptLine{item.name, item.price, item.quantity, item.notes});
    content.logo = logo;
    content.deviceName = deviceName;
    content.title = title;
    content.showTotal = showTotal;
    const ReceiptHeader header = ReceiptHeader::from(m_prefs);
    content.brand = header.name;
    content.phone = header.phone;
    content.report = report;
    content.now = m_clock();
    return content;
}

QFuture<PrintReport> PrinterService::printOrders(const QList<OrderItem>& items,
                                                 const QHash<QString, QString>& itemCategories,
                                                 const std::optional<QImage>& logo,
                                                 const QString& deviceName) {
    if (items.isEmpty())
        return QtFuture::makeReadyFuture(PrintReport{{}, logo, deviceName});
    ensureInitialized();

    // Groups in the order their printer is first met.
    QList<PrintReport::Printer> groups;
    for (const OrderItem& item : items) {
        const QString category = itemCategories.value(item.name, u"unknown"_s);
        const std::optional<QString> printer = m_mapping.value(category);
        if (!printer) {
            qCWarning(lcPrinting).noquote()
                << QString(u"⚠️ لا توجد طابعة مخصصة للعنصر: "_s +
                           item.name + u" (قسم: "_s + category + u")"_s);
            continue;
        }
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const PrintReport::Printer& g) { return g.key == *printer; });
        if (it == groups.end())
            groups.append({*printer, QString(), {item}, QString(), PrintError::Kind::Failure});
        else
            it->items.append(item);
    }
    return _printGroups(std::move(groups), logo, deviceName);
}

QFuture<void> PrinterService::printOrdersByCategory(const QList<OrderItem>& items,
                                                    const QHash<QString, QString>& itemCategories,
                                                    const std::optional<QImage>& logo,
                                                    const QString& deviceName) {
    // Finished at once when the hand-overs are, as the other printing calls.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    auto settle = [promise](const PrintReport& report) {
        const QList<PrintReport::Printer> failed = report.failed();
        if (!failed.isEmpty())
            promise->setException(PrintError(PrintRun::failureMessage(
                failed.first().word, failed.first().error, failed.first().kind)));
        promise->finish();
    };
    QFuture<PrintReport> printed = printOrders(items, itemCategories, logo, deviceName);
    if (printed.isFinished())
        settle(printed.result());
    else
        printed.then(this, settle);
    return future;
}

QFuture<PrintReport> PrinterService::reprintFailed(const PrintReport& report) {
    ensureInitialized();
    QList<PrintReport::Printer> groups = report.failed();
    for (PrintReport::Printer& g : groups) {
        g.error.clear();
        g.kind = PrintError::Kind::Failure;
    }
    return _printGroups(std::move(groups), report.logo, report.deviceName);
}

QFuture<PrintReport> PrinterService::_printGroups(QList<PrintReport::Printer> groups,
                                                  const std::optional<QImage>& logo,
                                                  const QString& deviceName) {
    PrintReport report{{}, logo, deviceName};
    QList<PrintJob> jobs;
    QList<qsizetype> jobOf; // the report's printer of each job
    for (PrintReport::Printer& group : groups) {
        const std::optional<Route> route = routeByKey(m_settings, group.key);
        group.word = route ? route->word : group.key;
        const qsizetype before = jobs.size();
        try {
            _printToSpecificPrinter(group.items, group.key, logo, deviceName, jobs);
        } catch (const std::exception& e) {
            group.error = errorText(e);
            qCWarning(lcPrinting).noquote()
                << QString(u"❌ تعذرت الطباعة على طابعة "_s + group.word + u": "_s + group.error);
            report.printers.append(group);
            continue;
        }
        // A printer switched off (or not in the table) makes no receipt and
        // is not reported.
        if (jobs.size() == before)
            continue;
        report.printers.append(group);
        jobOf.append(report.printers.size() - 1);
    }
    if (jobs.isEmpty())
        return QtFuture::makeReadyFuture(report);

    auto promise = std::make_shared<QPromise<PrintReport>>();
    promise->start();
    QFuture<PrintReport> future = promise->future();
    PrintRun::run(m_sink, std::move(jobs), this,
                  [promise, report, jobOf](const PrintRun::Outcomes& outcomes) mutable {
                      for (qsizetype i = 0; i < outcomes.size() && i < jobOf.size(); ++i) {
                          report.printers[jobOf.at(i)].error = outcomes.at(i).reason;
                          report.printers[jobOf.at(i)].kind = outcomes.at(i).kind;
                      }
                      promise->addResult(report);
                      promise->finish();
                  });
    return future;
}

void PrinterService::_printToSpecificPrinter(const QList<OrderItem>& items,
                                             const QString& printerKey,
                                             const std::optional<QImage>& logo,
                                             const QString& deviceName, QList<PrintJob>& jobs) {
    if (items.isEmpty())
        return;
    if (const std::optional<Route> route = routeByKey(m_settings, printerKey)) {
        if (route->on)
            _printKitchenReceipt(items, route->word, logo, deviceName, jobs);
        return;
    }
    qCWarning(lcPrinting).noquote()
        << u"⚠️ عنصر غير مخصص: لن يتم طباعته"_s;
}

void PrinterService::_printKitchenReceipt(const QList<OrderItem>& items, const QString& printerWord,
                                          const std::optional<QImage>& logo,
                                          const QString& deviceName, QList<PrintJob>& jobs) {
    const std::optional<Route> route = routeByWord(m_settings, printerWord);
    const QString key = route ? PrinterKeys::name(route->key) : QString();
    if (route) {
        if (std::optional<PrintJob> job = PrinterRoutes::thermalJob(
                m_settings, key, printerWord,
                _receiptContent(items, logo, deviceName, QString(u"طلب "_s + printerWord), false),
                false)) {
            jobs.append(*job);
            return;
        }
    }
    const ReceiptLayout::Content content =
        _receiptContent(items, logo, deviceName, u"طلب "_s + printerWord, false);
    const QByteArray document = PrintingStack::receiptPdf(content);
    // The cashier's word has no address here: its receipts always take the
    // named job.
    const QString address = route ? route->address.value_or(QString()) : QString();

    if (m_settings.useNetworkPrinters && !address.isEmpty() &&
        PrinterRoutes::ippAllowed(m_settings, key)) {
        _printToNetworkPrinter(document, address, printerWord, jobs);
        return;
    }
    PrintJob job;
    job.pdf = document;
    job.receipt = content;
    job.jobName = QString(u"طلب "_s + printerWord + u" - "_s + deviceName);
    job.target.queue = route ? route->queue : QString();
    job.printerWord = printerWord;
    jobs.append(job);
}

QFuture<void> PrinterService::printCashierBill(const QList<OrderItem>& items,
                                               const std::optional<QImage>& logo,
                                               const QString& deviceName, bool settling,
                                               const std::optional<BillTotals>& bill) {
    return _printOnCashier(items, logo, deviceName, ReceiptLayout::billTitle(deviceName), true,
                           QString(u"حساب الكاشير - "_s + deviceName),
                           settling && m_settings.drawerOnBill, false, bill);
}

QFuture<void> PrinterService::printCashierCopy(const QList<OrderItem>& items,
                                               const std::optional<QImage>& logo,
                                               const QString& deviceName, const QString& title,
                                               const BillTotals& bill) {
    return _printOnCashier(items, logo, deviceName, title, true,
                           deviceName.isEmpty() ? title : QString(title + u" - "_s + deviceName),
                           false, false, bill);
}

QFuture<void> PrinterService::printCashierReceipt(const QList<OrderItem>& items,
                                                  const std::optional<QImage>& logo,
                                                  const QString& deviceName, const QString& title,
                                                  bool showTotal) {
    return _printOnCashier(items, logo, deviceName, title, showTotal,
                           deviceName.isEmpty() ? title : QString(title + u" - "_s + deviceName),
                           false);
}

QFuture<void> PrinterService::printDayReport(const QList<OrderItem>& rows,
                                             const std::optional<QImage>& logo,
                                             const QString& title) {
    return _printOnCashier(rows, logo, QString(), title, false, title, false, true);
}

QFuture<void> PrinterService::_printOnCashier(const QList<OrderItem>& items,
                                              const std::optional<QImage>& logo,
                                              const QString& deviceName, const QString& title,
                                              bool showTotal, const QString& jobName,
                                              bool openDrawer, bool report,
                                              const std::optional<BillTotals>& bill) {
    if (!m_settings.of(PrinterKey::Cashier).printsReceipts || items.isEmpty())
        return finishedFuture();
    QList<PrintJob> jobs;
    try {
        if (std::optional<PrintJob> job = PrinterRoutes::thermalJob(
                m_settings, u"cashier"_s, kCashierWord,
                _receiptContent(items, logo, deviceName, title, showTotal, report, bill),
                openDrawer)) {
            job->jobName = jobName;
            return _handOver({*job});
        }
        const ReceiptLayout::Content content =
            _receiptContent(items, logo, deviceName, title, showTotal, report, bill);
        const QByteArray document = PrintingStack::receiptPdf(content);
        if (m_settings.useNetworkPrinters &&
            !m_settings.of(PrinterKey::Cashier).address.isEmpty() &&
            PrinterRoutes::ippAllowed(m_settings, u"cashier"_s)) {
            _printToNetworkPrinter(document, m_settings.of(PrinterKey::Cashier).address,
                                   kCashierWord, jobs);
        } else {
            PrintJob job;
            job.pdf = document;
            job.receipt = content;
            job.jobName = jobName;
            job.target.queue = m_settings.of(PrinterKey::Cashier).queue;
            job.printerWord = kCashierWord;
            jobs.append(job);
        }
    } catch (const std::exception& e) {
        return failedPrint(errorText(e));
    }
    return _handOver(std::move(jobs));
}

void PrinterService::_printToNetworkPrinter(const QByteArray& document, const QString& address,
                                            const QString& printerWord, QList<PrintJob>& jobs) {
    // Straight to the printer at its address under the service's default job
    // name, with one more try on failure.
    PrintJob job;
    job.pdf = document;
    job.printerWord = printerWord;
    job.retryOnce = true;
    if (const std::optional<QString> uri = PrinterAddress::toUri(address))
        job.target.uri = *uri;
    else
        job.refusal = u"عنوان الطابعة غير صالح: "_s + leftToRight(address);
    jobs.append(job);
}

QFuture<void> PrinterService::_handOver(QList<PrintJob> jobs) {
    if (jobs.isEmpty())
        return finishedFuture();
    return PrintRun::start(m_sink, std::move(jobs), this);
}

QFuture<void> PrinterService::printTestReceipt(const QString& printerKey,
                                               const PrinterSettings& settings) {
    const std::optional<Route> route = routeByKey(settings, printerKey);
    if (!route)
        return failedPrint(u"طابعة غير معروفة: "_s + printerKey);
    PrintJob job;
    job.printerWord = route->word;
    try {
        OrderItem line;
        line.name = u"هذه طباعة تجريبية، الطابعة تعمل"_s;
        line.quantity = 1;
        const QString title = u"طباعة تجريبية - طابعة "_s + route->word;
        // A thermal printer is asked its state and printed to like any receipt.
        if (std::optional<PrintJob> thermal = PrinterRoutes::thermalJob(
                settings, printerKey, route->word,
                _receiptContent({line}, std::nullopt, QString(), title, false), false))
            return _handOver({*thermal});
        job.receipt = _receiptContent({line}, std::nullopt, QString(), title, false);
        job.pdf = PrintingStack::receiptPdf(*job.receipt);
    } catch (const std::exception& e) {
        return failedPrint(errorText(e));
    }
    // The cashier's address serves the bill, so its test goes the same way.
    const QString address = printerKey == u"cashier"_s ? settings.of(PrinterKey::Cashier).address
                                                       : route->address.value_or(QString());
    if (settings.useNetworkPrinters && !address.isEmpty() &&
        PrinterRoutes::ippAllowed(settings, printerKey)) {
        QList<PrintJob> jobs;
        _printToNetworkPrinter(job.pdf, address, route->word, jobs);
        jobs.first().jobName = QString(u"طباعة تجريبية - طابعة "_s + route->word);
        return _handOver(std::move(jobs));
    }
    job.jobName = QString(u"طباعة تجريبية - طابعة "_s + route->word);
    job.target.queue = route->queue;
    return _handOver({job});
}

QFuture<void> PrinterService::openCashDrawer() {
    ensureInitialized();
    return _handOver({PrinterRoutes::drawerJob(m_settings, kCashierWord)});
}

QFuture<void> PrinterService::openCashDrawerForWalkIn() {
    ensureInitialized();
    if (!m_settings.drawerOnWalkIn || !m_settings.of(PrinterKey::Cashier).connection.isThermal())
        return finishedFuture();
    return openCashDrawer();
}

QFuture<QStringList> PrinterService::availableQueues() {
    return m_sink->queues();
}
