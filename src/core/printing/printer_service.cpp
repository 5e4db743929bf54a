#include "core/printing/printer_service.h"

#include "core/common/log.h"
#include "core/printing/print_error.h"
#include "core/printing/printer_address.h"
#include "core/printing/printing_stack.h"
#include "core/state/order_item.h"
#include "core/storage/preferences.h"

#include <QImageReader>
#include <QPromise>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Preference keys.
const QString kKitchenIp = u"kitchen_printer_ip"_s;
const QString kBaristaIp = u"barista_printer_ip"_s;
const QString kShishaIp = u"shisha_printer_ip"_s;
const QString kCashierIp = u"cashier_printer_ip"_s;
const QString kBackupIp = u"backup_printer_ip"_s;
const QString kUseNetwork = u"use_network_printers"_s;
const QString kPrintKitchen = u"print_kitchen_receipts"_s;
const QString kPrintBarista = u"print_barista_receipts"_s;
const QString kPrintShisha = u"print_shisha_receipts"_s;
const QString kPrintCashier = u"print_cashier_receipts"_s;
const QString kPrintBackup = u"print_backup_receipts"_s;
const QString kMapping = u"category_to_printer_mapping"_s;
// The system queue of each printer; absent or empty means the default queue.
const QString kKitchenQueue = u"kitchen_printer_queue"_s;
const QString kBaristaQueue = u"barista_printer_queue"_s;
const QString kShishaQueue = u"shisha_printer_queue"_s;
const QString kCashierQueue = u"cashier_printer_queue"_s;
const QString kBackupQueue = u"backup_printer_queue"_s;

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

// One printer of the table: its word on receipts, its switch, the address
// that chooses the network path (none for the cashier's category receipts)
// and its queue.
struct Route {
    const char* key;
    QString word;
    bool on;
    std::optional<QString> address;
    QString queue;
};

QList<Route> routesOf(const PrinterSettings& s) {
    return {
        {"kitchen", kKitchenWord, s.printKitchenReceipts, s.kitchenPrinterIp,
         s.kitchenPrinterQueue},
        {"barista", kBaristaWord, s.printBaristaReceipts, s.baristaPrinterIp,
         s.baristaPrinterQueue},
        {"shisha", kShishaWord, s.printShishaReceipts, s.shishaPrinterIp, s.shishaPrinterQueue},
        {"backup", kBackupWord, s.printBackupReceipts, s.backupPrinterIp, s.backupPrinterQueue},
        {"cashier", kCashierWord, s.printCashierReceipts, std::nullopt, s.cashierPrinterQueue},
    };
}

std::optional<Route> routeByKey(const PrinterSettings& s, const QString& key) {
    for (const Route& r : routesOf(s))
        if (key == QLatin1String(r.key))
            return r;
    return std::nullopt;
}

std::optional<Route> routeByWord(const PrinterSettings& s, const QString& word) {
    for (const Route& r : routesOf(s))
        if (word == r.word)
            return r;
    return std::nullopt;
}

} // namespace

PrinterService* PrinterService::_instance = nullptr;

PrinterService* PrinterService::_internal() {
    return new PrinterService();
}

PrinterService& PrinterService::instance() {
    if (!_instance)
        _instance = _internal();
    return *_instance;
}

PrinterService::PrinterService()
    : m_sink(std::make_shared<SystemPrintSink>()),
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
        const Preferences& prefs = Preferences::instance();
        const PrinterSettings defaults;
        auto text = [&](const QString& key, const QString& fallback) {
            return prefs.getString(key).value_or(fallback);
        };
        auto flag = [&](const QString& key, bool fallback) {
            return prefs.getBool(key).value_or(fallback);
        };
        PrinterSettings s;
        s.kitchenPrinterIp = text(kKitchenIp, defaults.kitchenPrinterIp);
        s.baristaPrinterIp = text(kBaristaIp, defaults.baristaPrinterIp);
        s.shishaPrinterIp = text(kShishaIp, defaults.shishaPrinterIp);
        s.cashierPrinterIp = text(kCashierIp, defaults.cashierPrinterIp);
        s.backupPrinterIp = text(kBackupIp, defaults.backupPrinterIp);
        s.useNetworkPrinters = flag(kUseNetwork, defaults.useNetworkPrinters);
        s.printKitchenReceipts = flag(kPrintKitchen, defaults.printKitchenReceipts);
        s.printBaristaReceipts = flag(kPrintBarista, defaults.printBaristaReceipts);
        s.printShishaReceipts = flag(kPrintShisha, defaults.printShishaReceipts);
        s.printCashierReceipts = flag(kPrintCashier, defaults.printCashierReceipts);
        s.printBackupReceipts = flag(kPrintBackup, defaults.printBackupReceipts);
        s.kitchenPrinterQueue = text(kKitchenQueue, defaults.kitchenPrinterQueue);
        s.baristaPrinterQueue = text(kBaristaQueue, defaults.baristaPrinterQueue);
        s.shishaPrinterQueue = text(kShishaQueue, defaults.shishaPrinterQueue);
        s.cashierPrinterQueue = text(kCashierQueue, defaults.cashierPrinterQueue);
        s.backupPrinterQueue = text(kBackupQueue, defaults.backupPrinterQueue);
        m_settings = s;

        const QString stored = text(kMapping, u"{}"_s);
        m_mapping = CategoryMapping();
        if (!stored.isEmpty() && stored != u"{}"_s) {
            QString error;
            if (auto mapping = CategoryMapping::fromJson(stored, &error))
                m_mapping = std::move(*mapping);
            else
                qCWarning(lcPrinting).noquote()
                    << QString(u"❌ Error parsing category mapping JSON: "_s + error);
        }
    } catch (const std::exception& e) {
        m_settings = PrinterSettings();
        m_mapping = CategoryMapping();
        qCWarning(lcPrinting).noquote()
            << QString(u"❌ Critical error loading settings: "_s + errorText(e));
        qCWarning(lcPrinting).noquote() << u"🔧 Using default settings due to error"_s;
    }
}

QFuture<void> PrinterService::_savePrinterSettings() {
    try {
        Preferences& prefs = Preferences::instance();
        prefs.setString(kKitchenIp, m_settings.kitchenPrinterIp);
        prefs.setString(kBaristaIp, m_settings.baristaPrinterIp);
        prefs.setString(kShishaIp, m_settings.shishaPrinterIp);
        prefs.setString(kCashierIp, m_settings.cashierPrinterIp);
        prefs.setString(kBackupIp, m_settings.backupPrinterIp);
        prefs.setBool(kUseNetwork, m_settings.useNetworkPrinters);
        prefs.setBool(kPrintKitchen, m_settings.printKitchenReceipts);
        prefs.setBool(kPrintBarista, m_settings.printBaristaReceipts);
        prefs.setBool(kPrintShisha, m_settings.printShishaReceipts);
        prefs.setBool(kPrintCashier, m_settings.printCashierReceipts);
        prefs.setBool(kPrintBackup, m_settings.printBackupReceipts);
        prefs.setString(kKitchenQueue, m_settings.kitchenPrinterQueue);
        prefs.setString(kBaristaQueue, m_settings.baristaPrinterQueue);
        prefs.setString(kShishaQueue, m_settings.shishaPrinterQueue);
        prefs.setString(kCashierQueue, m_settings.cashierPrinterQueue);
        prefs.setString(kBackupQueue, m_settings.backupPrinterQueue);

        QString json = u"{}"_s;
        try {
            json = m_mapping.toJson();
        } catch (const std::exception& e) {
            json = u"{}"_s;
            qCWarning(lcPrinting).noquote()
                << QString(u"Error encoding category mapping: "_s + QString::fromUtf8(e.what()));
        }
        prefs.setString(kMapping, json);
        if (!prefs.commit())
            throw PrintError(u"تعذر حفظ إعدادات الطابعات في ملف التفضيلات"_s);
    } catch (const std::exception& e) {
        const QString message = errorText(e);
        qCWarning(lcPrinting).noquote() << QString(u"❌ Error saving settings: "_s + message);
        return failedPrint(message);
    }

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
    m_settings = settings;
    m_mapping = mapping;
    return _savePrinterSettings();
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

QByteArray PrinterService::_createUnifiedReceipt(const QList<OrderItem>& items,
                                                 const std::optional<QImage>& logo,
                                                 const QString& deviceName, const QString& title,
                                                 bool showTotal, bool report) const {
    ReceiptLayout::Content content;
    content.lines.reserve(items.size());
    for (const OrderItem& item : items)
        content.lines.append(ReceiptLine{item.name, item.price, item.quantity, item.notes});
    content.logo = logo;
    content.deviceName = deviceName;
    content.title = title;
    content.showTotal = showTotal;
    content.report = report;
    content.now = m_clock();
    return PrintingStack::receiptPdf(content);
}

QFuture<void> PrinterService::printOrdersByCategory(const QList<OrderItem>& items,
                                                    const QHash<QString, QString>& itemCategories,
                                                    const std::optional<QImage>& logo,
                                                    const QString& deviceName) {
    if (items.isEmpty())
        return finishedFuture();
    ensureInitialized();

    // Groups in the order their printer is first met.
    QList<std::pair<QString, QList<OrderItem>>> groups;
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
                               [&](const auto& g) { return g.first == *printer; });
        if (it == groups.end())
            groups.append({*printer, {item}});
        else
            it->second.append(item);
    }

    QList<PrintJob> jobs;
    try {
        for (const auto& [printer, group] : groups)
            _printToSpecificPrinter(group, printer, logo, deviceName, jobs);
    } catch (const std::exception& e) {
        return failedPrint(errorText(e));
    }
    return _handOver(std::move(jobs));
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
    const QByteArray document =
        _createUnifiedReceipt(items, logo, deviceName, u"طلب "_s + printerWord);
    // The cashier's word has no address here: its receipts always take the
    // named job.
    const std::optional<Route> route = routeByWord(m_settings, printerWord);
    const QString address = route ? route->address.value_or(QString()) : QString();

    if (m_settings.useNetworkPrinters && !address.isEmpty()) {
        _printToNetworkPrinter(document, address, printerWord, jobs);
        return;
    }
    PrintJob job;
    job.pdf = document;
    job.jobName = QString(u"طلب "_s + printerWord + u" - "_s + deviceName);
    job.target.queue = route ? route->queue : QString();
    job.printerWord = printerWord;
    jobs.append(job);
}

QFuture<void> PrinterService::printCashierBill(const QList<OrderItem>& items,
                                               const std::optional<QImage>& logo,
                                               const QString& deviceName) {
    return _printOnCashier(items, logo, deviceName, u"حساب الطاولة"_s, true,
                           QString(u"حساب الكاشير - "_s + deviceName));
}

QFuture<void> PrinterService::printCashierReceipt(const QList<OrderItem>& items,
                                                  const std::optional<QImage>& logo,
                                                  const QString& deviceName, const QString& title,
                                                  bool showTotal) {
    return _printOnCashier(items, logo, deviceName, title, showTotal,
                           deviceName.isEmpty() ? title : QString(title + u" - "_s + deviceName));
}

QFuture<void> PrinterService::printDayReport(const QList<OrderItem>& rows,
                                             const std::optional<QImage>& logo,
                                             const QString& title) {
    return _printOnCashier(rows, logo, QString(), title, false, title, true);
}

QFuture<void> PrinterService::_printOnCashier(const QList<OrderItem>& items,
                                              const std::optional<QImage>& logo,
                                              const QString& deviceName, const QString& title,
                                              bool showTotal, const QString& jobName, bool report) {
    if (!m_settings.printCashierReceipts || items.isEmpty())
        return finishedFuture();
    QList<PrintJob> jobs;
    try {
        const QByteArray document =
            _createUnifiedReceipt(items, logo, deviceName, title, showTotal, report);
        if (m_settings.useNetworkPrinters && !m_settings.cashierPrinterIp.isEmpty()) {
            _printToNetworkPrinter(document, m_settings.cashierPrinterIp, kCashierWord, jobs);
        } else {
            PrintJob job;
            job.pdf = document;
            job.jobName = jobName;
            job.target.queue = m_settings.cashierPrinterQueue;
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
        job.refusal = u"عنوان الطابعة غير صالح: "_s + address;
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
        job.pdf = _createUnifiedReceipt({line}, std::nullopt, QString(),
                                        u"طباعة تجريبية - طابعة "_s + route->word);
    } catch (const std::exception& e) {
        return failedPrint(errorText(e));
    }
    // The cashier's address serves the bill, so its test goes the same way.
    const QString address =
        printerKey == u"cashier"_s ? settings.cashierPrinterIp : route->address.value_or(QString());
    if (settings.useNetworkPrinters && !address.isEmpty()) {
        QList<PrintJob> jobs;
        _printToNetworkPrinter(job.pdf, address, route->word, jobs);
        jobs.first().jobName = QString(u"طباعة تجريبية - طابعة "_s + route->word);
        return _handOver(std::move(jobs));
    }
    job.jobName = QString(u"طباعة تجريبية - طابعة "_s + route->word);
    job.target.queue = route->queue;
    return _handOver({job});
}

QFuture<QStringList> PrinterService::availableQueues() {
    return m_sink->queues();
}
