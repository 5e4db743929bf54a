#include "core/state/app_state.h"

#include "core/common/log.h"
#include "core/common/number_text.h"
#include "core/state/amount_check.h"
#include "core/state/amount_due.h"
#include "core/state/memory_state_storage.h"
#include "core/state/whole_dinars.h"

#include <QDebug>
#include <QPromise>
#include <QTimer>
#include <algorithm>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The longest gap one timer event may bill; anything longer is not play.
constexpr int kMaxCatchUpSeconds = 60;

void logInfo(const QString& line) {
    qCInfo(lcState).noquote() << line;
}

qint64 playedSeconds(const DeviceData& device) {
    return std::chrono::duration_cast<std::chrono::seconds>(device.elapsedTime).count();
}

} // namespace

AppState::AppState(std::unique_ptr<StateStorage> storage, QObject* parent)
    : QObject(parent),
      m_storage(storage ? std::move(storage) : std::make_unique<MemoryStateStorage>()) {
    logInfo(u"🚀 بدء تحميل البيانات من النظام المحسن..."_s);
    m_storage->attach(*this);
    m_storage->_loadFromPrefs();
    m_storage->initializeAutoSave();
    QTimer::singleShot(3000, this, [this] {
        m_storage->_saveToPrefs().then(this, [] { logInfo(u"✅ تم التحقق من عمل نظام الحفظ"_s); });
    });
}

AppState::~AppState() = default;

// ---- devices ---------------------------------------------------------------

OrderedMap<QString, DeviceData> AppState::devices() const {
    return m_data.devices;
}

DeviceData& AppState::getDeviceData(const QString& name) {
    DeviceData& device = m_registry.getDeviceData(name);
    if (m_registry.hasSpareRecords() && !m_spareReleaseQueued) {
        // Records of deleted names are dropped once the current event is done.
        m_spareReleaseQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_spareReleaseQueued = false;
            m_registry.releaseSpareRecords();
        });
    }
    return device;
}

QStringList AppState::getDevicesByType(const QString& kind) {
    return m_registry.getDevicesByType(kind);
}

bool AppState::canDeleteDevice(const QString& name) const {
    return m_registry.canDeleteDevice(name, hasSessionTimer(name));
}

QFuture<void> AppState::addDevice(const QString& name, const QString& kind) {
    if (auto error = m_registry.addDevice(name, kind))
        return failedFuture(*error);
    notifyChanged();
    return saveAfter(500);
}

QFuture<void> AppState::renameDevice(const QString& oldName, const QString& newName) {
    if (auto error = m_registry.renameDevice(oldName, newName))
        return failedFuture(*error);
    m_clocks.rename(oldName, newName);
    if (auto it = m_prepaid.find(oldName); it != m_prepaid.end()) {
        const PrepaidTime paid = *it;
        m_prepaid.erase(it);
        m_prepaid.insert(newName, paid);
        Q_EMIT prepaidChanged();
    }
    notifyChanged();
    return saveAfter(100);
}

QFuture<void> AppState::removeDevice(const QString& name) {
    if (!m_data.devices.contains(name))
        return failedFuture(m_registry.removeDevice(name).value_or(QString()));
    if (Recorded r = recordWipe(name, MoneyRecorder::Wipe::DeviceDeleted, QString()); !r)
        return failedFuture(r.message());
    m_clocks.cancel(name);
    m_registry.removeDevice(name);
    dropPrepaid(name);
    notifyChanged();
    return saveAfter(100);
}

void AppState::_ensureDefaultDevices() {
    const int created = m_registry.ensureDefaultDevices();
    if (created > 0) {
        logInfo(u"Saving new devices..."_s);
        requestSave();
    }
    logInfo(u"=== _ensureDefaultDevices finished ==="_s);
}

int AppState::_naturalSort(const QString& a, const QString& b) {
    return DeviceRegistry::naturalSort(a, b);
}

// ---- sessions ----------------------------------------------------------------

void AppState::startTimer(const QString& name) {
    if (m_clocks.has(name))
        return;
    DeviceData& device = getDeviceData(name);
    device.isRunning = true;
    logInfo(QString(u"⏰ بدء المؤقت للجهاز: "_s + name));
    m_clocks.start(name);
    notifyChanged();
    requestSave();
    logInfo(QString(u"✅ تم بدء وحفظ المؤقت: "_s + name));
}

bool AppState::tickSession(const QString& name) {
    return payTicks(name, 1);
}

bool AppState::payTicks(const QString& name, int seconds) {
    SessionClock* clock = m_clocks.find(name);
    if (!clock)
        return false;
    DeviceData& device = getDeviceData(name);
    const qint64 leftBefore = prepaidTimeLeft(name);
    bool save = false;
    for (int i = 0; i < seconds; ++i)
        save = clock->tick(device) || save;
    if (!m_disposed) {
        const QString outer = std::exchange(m_tickingDevice, name);
        Q_EMIT changed();
        m_tickingDevice = outer;
    }
    if (save) {
        requestSave();
        logInfo(QString(u"💾 حفظ تلقائي للمؤقت: "_s + name + u" - الوقت: "_s +
                        SessionClock::shortDurationText(device.elapsedTime)));
    }
    if (leftBefore > 0)
        checkPrepaidEnd(name, leftBefore);
    return true;
}

void AppState::checkPrepaidEnd(const QString& name, qint64 leftBefore) {
    const qint64 lead = m_prepaidRules.alertLeadMinutes * 60;
    const qint64 left = prepaidTimeLeft(name);
    if (left > 0 && left <= lead && leftBefore > lead && !m_disposed)
        Q_EMIT prepaidTimeEnding(name);
    if (left > 0 || !m_prepaid.contains(name))
        return;
    logInfo(QString(u"⏳ انتهى الوقت المدفوع للجهاز: "_s + name));
    // The owner's rule: the device waits to be emptied, or plays on as open time.
    if (!m_prepaidRules.openAfterEnd && m_clocks.has(name))
        stopTimer(name);
    if (!m_disposed)
        Q_EMIT prepaidTimeEnded(name);
}

void AppState::dropPrepaid(const QString& name) {
    if (m_prepaid.remove(name) > 0)
        Q_EMIT prepaidChanged();
}

void AppState::catchUpSession(const QString& name) {
    const int due = m_clocks.takeDueTicks(name).value_or(0);
    if (due <= 0)
        return;
    if (due > kMaxCatchUpSeconds) {
        qCWarning(lcState).noquote()
            << QString(u"⚠️ فجوة في مؤقت الجهاز لم تُحتسب: "_s + name +
                       u" - "_s + QString::number(due) + u" s"_s);
        return;
    }
    payTicks(name, due);
}

void AppState::stopTimer(const QString& name) {
    DeviceData& device = getDeviceData(name);
    device.isRunning = false;
    m_clocks.cancel(name);
    logInfo(QString(u"⏸️ إيقاف المؤقت للجهاز: "_s + name +
                    u" - إجمالي الوقت: "_s + SessionClock::shortDurationText(device.elapsedTime)));
    notifyChanged();
    requestSave();
    m_storage->_emergencySave();
    logInfo(QString(u"✅ تم حفظ إيقاف المؤقت: "_s + name));
}

bool AppState::isRunning(const QString& name) {
    return getDeviceData(name).isRunning;
}

AppState::Micros AppState::getElapsedTime(const QString& name) {
    return getDeviceData(name).elapsedTime;
}

QString AppState::getMode(const QString& name) {
    return getDeviceData(name).mode;
}

void AppState::setMode(const QString& name, const QString& mode) {
    DeviceData& device = getDeviceData(name);
    const QString oldMode = device.mode;
    if (m_modeChangePricing.segments && PriceBook::pricedByMode(name))
        modesegments::switchMode(device, mode);
    else
        device.mode = mode;
    if (auto it = m_prepaid.find(name); it != m_prepaid.end() && oldMode != mode) {
        // The paid time left buys time at the new mode's rate, by the owner's
        // rule for mode switches.
        it->reprice(playedSeconds(device), hourlyRate(name, oldMode), hourlyRate(name, mode),
                    !m_modeChangePricing.segments);
        Q_EMIT prepaidChanged();
    }
    notifyChanged();
    requestSave();
}

qint64 AppState::getCustomerCount(const QString& name) {
    return getDeviceData(name).customerCount;
}

void AppState::setCustomerCount(const QString& name, qint64 count) {
    getDeviceData(name).customerCount = count;
    notifyChanged();
    requestSave();
}

QString AppState::getNote(const QString& name) {
    return getDeviceData(name).notes;
}

void AppState::setNote(const QString& name, const QString& note) {
    getDeviceData(name).notes = note;
    notifyChanged();
    requestSave();
}

Recorded AppState::recordWipe(const QString& name, MoneyRecorder::Wipe why, const QString& source) {
    if (!m_moneyRecorder)
        return {};
    Recorded r{m_moneyRecorder->chargeWiping(name, why, source)};
    if (!r)
        qCWarning(lcState).noquote() << QString(u"❌ لم يُسجَّل المبلغ الممسوح في سجل المبيعات: "_s +
                                                name + u": "_s + r.failure);
    return r;
}

Recorded AppState::resetTimerOnly(const QString& name) {
    if (Recorded r = recordWipe(name, MoneyRecorder::Wipe::FinalStop, QString()); !r)
        return r;
    DeviceData& device = getDeviceData(name);
    device.elapsedTime = Micros{0};
    device.modeSegments.clear();
    device.isRunning = false;
    m_clocks.cancel(name);
    dropPrepaid(name);
    notifyChanged();
    requestSave();
    return {};
}

Recorded AppState::addClosedTime(const QString& name, qint64 seconds, bool add) {
    if (m_moneyRecorder) {
        if (Recorded r{m_moneyRecorder->closedTimeChosen(name, seconds, add)}; !r)
            return r;
    }
    if (!add || seconds <= 0)
        return {};
    const qint64 leftBefore = prepaidTimeLeft(name);
    getDeviceData(name).elapsedTime += std::chrono::seconds(seconds);
    if (leftBefore > 0)
        checkPrepaidEnd(name, leftBefore);
    logInfo(QString(u"⏱️ أُضيف وقت الإغلاق للجهاز: "_s + name + u" - "_s +
                    QString::number(seconds) + u" ثانية"_s));
    notifyChanged();
    requestSave();
    return {};
}

BillTotals AppState::billTotals(const QString& name, const BillTerms& terms) {
    return BillTotals::of(AmountDue::of(*this, name).total, terms);
}

Recorded AppState::resetDevice(const QString& name, const BillTerms& terms) {
    return emptyDevice(name, billTotals(name, terms), std::nullopt);
}

Recorded AppState::resetDeviceAsDebt(const QString& name, const BillTerms& terms,
                                     const QString& customer) {
    const BillTotals bill = billTotals(name, terms);
    if (customer.trimmed().isEmpty())
        return {u"اكتب اسم الزبون"_s};
    if (name == directSaleName() || !(bill.total > 0.0) ||
        !amountcheck::finite({bill.total}, u"resetDeviceAsDebt "_s + name))
        return {u"لا يوجد مبلغ مستحق"_s};
    const LedgerEntry debt =
        LedgerEntry::debt(customer.trimmed(), bill.total, LocalDateTime::now());
    if (Recorded r = emptyDevice(name, bill, debt); !r)
        return r;
    if (m_ledgers.addDebtEntry(debt)) {
        requestSave();
        notifyChanged();
    }
    return {};
}

Recorded AppState::emptyDevice(const QString& name, const BillTotals& bill,
                               const std::optional<LedgerEntry>& debt) {
    logInfo(QString(u"=== resetDevice called for: "_s + name + u" ==="_s));
    if (m_moneyRecorder) {
        Recorded r{m_moneyRecorder->deviceEmptying(name, bill, debt)};
        if (!r) {
            qCWarning(lcState).noquote() << QString(
                u"❌ لم يُفرَّغ الجهاز، لم يُسجَّل في سجل المبيعات: "_s + name + u": "_s + r.failure);
            return r;
        }
    }
    Q_EMIT deviceEmptying(name);
    m_clocks.cancel(name);
    DeviceData& device = getDeviceData(name);
    DeviceRegistry::resetSession(device);
    dropPrepaid(name);
    logInfo(QString(u"resetDevice: "_s + name + u" -> orders: "_s +
                    QString::number(device.orders.size()) + u", reservations: "_s +
                    QString::number(device.reservations.size()) + u", isRunning: false"_s +
                    u", elapsedTime: 0, notes: \"\", mode: single, customerCount: 1"_s));
    notifyChanged();
    m_storage->_saveToPrefs()
        .then(this, [name] { logInfo(QString(u"resetDevice: Save completed for "_s + name)); })
        .onFailed(this, [name](const std::exception& e) {
            logInfo(QString(u"resetDevice: Save failed for "_s + name + u": "_s +
                            QString::fromUtf8(e.what())));
        });
    logInfo(QString(u"=== resetDevice finished for: "_s + name + u" ==="_s));
    return {};
}

Recorded AppState::transferDeviceData(const QString& from, const QString& to) {
    if (m_data.deletedDevices.contains(to)) {
        qCWarning(lcState).noquote() << QString(
            u"⚠️ لا نقل إلى جهاز محذوف: "_s + from + u" -> "_s + to);
        return {};
    }
    // What transferSession refuses is not recorded either. The walk-in list
    // is no device: a session moved there could never be opened or billed.
    if (from == to || !m_data.devices.find(from) || to == directSaleName() ||
        from == directSaleName())
        return {};
    if (m_moneyRecorder) {
        // The move first: a move recorded that then did not happen moves no money.
        if (Recorded r{m_moneyRecorder->sessionTransferring(from, to)}; !r)
            return r;
        if (Recorded r = recordWipe(to, MoneyRecorder::Wipe::Transfer, from); !r)
            return r;
    }
    if (!m_registry.transferSession(from, to, LocalDateTime::now()))
        return {};
    // The paid time goes with the play it counts against; the target's own
    // was recorded as wiped above.
    const std::optional<PrepaidTime> carried = prepaid(from);
    m_prepaid.remove(from);
    m_prepaid.remove(to);
    if (carried)
        m_prepaid.insert(to, *carried);
    Q_EMIT prepaidChanged();
    m_clocks.cancel(from);
    const bool running = m_data.devices.find(to)->isRunning;
    if (running) {
        if (!m_clocks.has(to))
            startTimer(to);
    } else {
        m_clocks.cancel(to);
    }
    Q_EMIT sessionTransferred(from, to);
    notifyChanged();
    requestSave();
    return {};
}

double AppState::calculatePrice(const QString& name, Micros elapsed, const QString& mode) const {
    return m_prices.calculatePrice(name, elapsed, mode);
}

double AppState::sessionPrice(const QString& name) {
    const DeviceData& device = getDeviceData(name);
    if (auto it = m_prepaid.constFind(name); it != m_prepaid.cend()) {
        // The paid time was paid when it was bought: the bill charges the
        // open play alone, at the current mode.
        // The owner's step rounds that play up; the minimum is no concern of
        // a session already paid for.
        const qint64 open = billingStep().billedSeconds(it->openPlay(playedSeconds(device)));
        return wholedinars::of(calculatePrice(name, std::chrono::seconds(open), device.mode));
    }
    return m_prices.sessionPrice(name, device);
}

QList<PricedSegment> AppState::sessionSegments(const QString& name) {
    if (m_prepaid.contains(name))
        return {};
    return m_prices.sessionSegments(name, getDeviceData(name));
}

double AppState::hourlyRate(const QString& name, const QString& mode) const {
    return m_prices.calculatePrice(name, std::chrono::hours(1), mode);
}

Recorded AppState::startPrepaid(const QString& name, qint64 seconds, double amount,
                                const QString& package) {
    if (name == directSaleName() || m_data.deletedDevices.contains(name))
        return {u"لا يمكن بيع وقت على هذا الجهاز"_s};
    if (m_prepaid.contains(name))
        return {u"لهذا الجهاز وقت مدفوع، مدّده بدلاً من ذلك"_s};
    if (seconds <= 0 || !amountcheck::finite({amount}, u"startPrepaid "_s + name) || amount < 0.0)
        return {u"اختر وقتاً أو مبلغاً"_s};
    const double paid = wholedinars::of(amount);
    if (m_moneyRecorder) {
        if (Recorded r{m_moneyRecorder->prepaidPaying(
                name, MoneyRecorder::PrepaidPayment{seconds, paid, false, package})};
            !r)
            return r;
    }
    DeviceData& device = getDeviceData(name);
    const qint64 played = playedSeconds(device);
    // Play before the purchase was never paid: it stays open time.
    m_prepaid.insert(name, PrepaidTime{played, seconds, paid, played});
    logInfo(QString(u"⏳ وقت مدفوع مسبقاً للجهاز: "_s + name + u" - "_s + QString::number(seconds) +
                    u" ثانية بـ "_s + QString::number(paid, 'f', 0)));
    Q_EMIT prepaidChanged();
    if (!m_clocks.has(name))
        startTimer(name);
    notifyChanged();
    requestSave();
    return {};
}

Recorded AppState::extendPrepaid(const QString& name, qint64 seconds, double amount) {
    auto it = m_prepaid.find(name);
    if (it == m_prepaid.end())
        return {u"لا يوجد وقت مدفوع على هذا الجهاز"_s};
    if (seconds <= 0 || !amountcheck::finite({amount}, u"extendPrepaid "_s + name) || amount < 0.0)
        return {u"اختر وقتاً أو مبلغاً"_s};
    const double paid = wholedinars::of(amount);
    if (m_moneyRecorder) {
        if (Recorded r{m_moneyRecorder->prepaidPaying(
                name, MoneyRecorder::PrepaidPayment{seconds, paid, true, QString()})};
            !r)
            return r;
        it = m_prepaid.find(name);
        if (it == m_prepaid.end())
            return {};
    }
    it->extend(playedSeconds(getDeviceData(name)), seconds, paid);
    Q_EMIT prepaidChanged();
    // Time added after the end had stopped the clock is time to play now.
    if (!m_clocks.has(name))
        startTimer(name);
    notifyChanged();
    requestSave();
    return {};
}

std::optional<PrepaidTime> AppState::prepaid(const QString& name) const {
    if (auto it = m_prepaid.constFind(name); it != m_prepaid.cend())
        return *it;
    return std::nullopt;
}

qint64 AppState::prepaidTimeLeft(const QString& name) {
    auto it = m_prepaid.constFind(name);
    if (it == m_prepaid.cend())
        return 0;
    return it->timeLeft(playedSeconds(getDeviceData(name)));
}

bool AppState::prepaidEnded(const QString& name) {
    auto it = m_prepaid.constFind(name);
    return it != m_prepaid.cend() && it->ended(playedSeconds(getDeviceData(name)));
}

AppState::PrepaidAlert AppState::prepaidAlert(const QString& name) {
    if (!m_prepaid.contains(name))
        return PrepaidAlert::None;
    const qint64 left = prepaidTimeLeft(name);
    if (left == 0)
        return PrepaidAlert::Ended;
    return left <= m_prepaidRules.alertLeadMinutes * 60 ? PrepaidAlert::Ending : PrepaidAlert::None;
}

QStringList AppState::prepaidAlerts() {
    QStringList names;
    for (auto it = m_prepaid.cbegin(); it != m_prepaid.cend(); ++it)
        if (prepaidAlert(it.key()) != PrepaidAlert::None)
            names.append(it.key());
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return DeviceRegistry::naturalSort(a, b) < 0;
    });
    return names;
}

void AppState::restorePrepaidSessions(const QMap<QString, PrepaidTime>& sessions) {
    m_prepaid.clear();
    for (auto it = sessions.begin(); it != sessions.end(); ++it) {
        const DeviceData* device = m_data.devices.find(it.key());
        // A device emptied whose keeping was then lost holds no play to count against.
        if (!device || (!device->isRunning && device->elapsedTime.count() == 0))
            continue;
        if (playedSeconds(*device) < it->startSeconds)
            continue;
        m_prepaid.insert(it.key(), *it);
    }
    if (m_prepaid.size() != sessions.size())
        Q_EMIT prepaidChanged();
    notifyChanged();
}

double AppState::getPcPrice(const QString& name) const {
    return m_prices.getPcPrice(name);
}

double AppState::getTablePrice(const QString& name) const {
    return m_prices.getTablePrice(name);
}

double AppState::getPs4Price(const QString& name, const QString& mode) const {
    return m_prices.getPs4Price(name, mode);
}

void AppState::updatePcDevicePrice(const QString& name, double price) {
    if (!amountcheck::finite({price}, u"updatePcDevicePrice "_s + name))
        return;
    m_prices.updatePcDevicePrice(name, price);
    notifyChanged();
    requestSave();
}

void AppState::updateTablePrice(const QString& name, double price) {
    if (!amountcheck::finite({price}, u"updateTablePrice "_s + name))
        return;
    m_prices.updateTablePrice(name, price);
    notifyChanged();
    requestSave();
}

void AppState::updatePs4Prices(const QString& name, double single, double multi) {
    if (!amountcheck::finite({single, multi}, u"updatePs4Prices "_s + name))
        return;
    m_prices.updatePs4Prices(name, single, multi);
    notifyChanged();
    requestSave();
}

// ---- catalogue and orders ------------------------------------------------------

void AppState::addNewCategory(const QString& category) {
    logInfo(QString(u"📂 إضافة قسم جديد: "_s + category));
    m_catalogue.addNewCategory(category);
    requestSave();
    m_storage->_emergencySave();
    logInfo(QString(u"✅ تم حفظ القسم الجديد: "_s + category));
    notifyChanged();
}

void AppState::removeCategory(const QString& category) {
    m_catalogue.removeCategory(category);
    requestSave();
    notifyChanged();
}

void AppState::updateCategoryName(const QString& oldName, const QString& newName) {
    if (!m_catalogue.updateCategoryName(oldName, newName))
        return;
    Q_EMIT categoryRenamed(oldName, newName);
    logInfo(QString(u"🔄 تم تحديث اسم القسم من \""_s + oldName + u"\" إلى \""_s + newName +
                    u"\" مع الحفاظ على الربط بالطابعات"_s));
    requestSave();
    notifyChanged();
}

void AppState::addItemToCategory(const QString& category, const QString& item, double price) {
    if (!amountcheck::finite({price}, u"addItemToCategory "_s + item))
        return;
    logInfo(
        QString(u"🍽️ إضافة عنصر جديد: "_s + item + u" إلى القسم: "_s + category));
    if (!m_data.customCategories.contains(category))
        logInfo(QString(u"إنشاء قسم جديد: "_s + category));
    m_catalogue.addItemToCategory(category, item, price);
    requestSave();
    m_storage->_emergencySave();
    logInfo(QString(u"✅ تم حفظ العنصر: "_s + item + u" بسعر: "_s + shortestNumberText(price)));
    notifyChanged();
}

void AppState::removeItemFromCategory(const QString& category, const QString& item) {
    logInfo(QString(u"⚙️ حذف عنصر: "_s + item + u" من القسم: "_s + category));
    m_catalogue.removeItemFromCategory(category, item);
    requestSave();
    m_storage->_emergencySave();
    logInfo(QString(u"✅ تم حذف وحفظ العنصر: "_s + item));
    notifyChanged();
}

QStringList AppState::getCategoryItems(const QString& category) const {
    return m_catalogue.getCategoryItems(category);
}

QStringList AppState::getAvailableItemsForCategory(const QString& category) const {
    return m_catalogue.getAvailableItemsForCategory(category);
}

double AppState::getOrderPrice(const QString& item) const {
    return m_catalogue.getOrderPrice(item);
}

Recorded AppState::addOrders(const QString& device, const QList<OrderItem>& items) {
    if (!amountcheck::finite(items, u"addOrders "_s + device))
        return {};
    // Copy first: items may be the device's own list.
    const QList<OrderItem> given = items;
    if (m_moneyRecorder && device == directSaleName() && !given.isEmpty()) {
        if (Recorded r{m_moneyRecorder->walkInSale(given)}; !r)
            return r;
    } else if (m_moneyRecorder && !given.isEmpty()) {
        if (Recorded r{m_moneyRecorder->ordersAdding(device, given)}; !r)
            return r;
    }
    Catalogue::addOrders(getDeviceData(device).orders, given, LocalDateTime::now());
    Q_EMIT ordersAdded(device, given);
    notifyChanged();
    requestSave();
    return {};
}

Recorded AppState::removeOrderByIndex(const QString& device, qsizetype index) {
    QList<OrderItem>& lines = getDeviceData(device).orders;
    if (index < 0 || index >= lines.size())
        return {};
    const OrderItem line = lines.at(index);
    if (m_moneyRecorder) {
        if (Recorded r{m_moneyRecorder->orderLineRemoving(device, line)}; !r)
            return r;
    }
    if (!Catalogue::removeOrderByIndex(lines, index))
        return {};
    Q_EMIT orderLineRemoved(device, line);
    notifyChanged();
    requestSave();
    return {};
}

Recorded AppState::removeOrder(const OrderItem& item) {
    const OrderItem line = item; // item may be the list's own element
    QList<OrderItem>& lines = getDeviceData(directSaleName()).orders;
    const bool present = std::any_of(lines.cbegin(), lines.cend(), [&item](const OrderItem& o) {
        return &o == &item || o == item;
    });
    if (present && m_moneyRecorder) {
        if (Recorded r{m_moneyRecorder->orderLineRemoving(directSaleName(), line)}; !r)
            return r;
    }
    if (Catalogue::removeOrder(lines, item))
        Q_EMIT orderLineRemoved(directSaleName(), line);
    notifyChanged();
    requestSave();
    return {};
}

const QList<OrderItem>& AppState::getOrders(const QString& device) {
    return getDeviceData(device).orders;
}

const QList<ReservationItem>& AppState::getReservations(const QString& device) {
    return getDeviceData(device).reservations;
}

bool AppState::editOrder(const QString& device, qsizetype index, const OrderItem& edited) {
    if (!amountcheck::finite({edited.price}, u"editOrder "_s + device))
        return false;
    QList<OrderItem>& lines = getDeviceData(device).orders;
    if (index < 0 || index >= lines.size())
        return false;
    const OrderItem copy = edited;
    if (m_moneyRecorder) {
        if (Recorded r{m_moneyRecorder->orderLineEditing(device, lines.at(index), copy)}; !r) {
            qCWarning(lcState).noquote() << QString(
                u"❌ لم يُعدَّل الطلب، لم يُسجَّل في سجل المبيعات: "_s + device + u": "_s + r.failure);
            return false;
        }
    }
    OrderItem& line = lines[index];
    line.name = copy.name;
    line.price = copy.price;
    line.quantity = copy.quantity;
    line.notes = copy.notes;
    line.lastOrderTime = LocalDateTime::now();
    notifyChanged();
    return true;
}

// ---- ledgers -------------------------------------------------------------------

#define VELTRA_SAVE_AND_NOTIFY_IF(expr)                                                            \
    do {                                                                                           \
        if (expr) {                                                                                \
            requestSave();                                                                         \
            notifyChanged();                                                                       \
        }                                                                                          \
    } while (false)

Recorded AppState::recordLedger(MoneyRecorder::Ledger ledger,
                                const std::optional<LedgerEntry>& before,
                                const std::optional<LedgerEntry>& after) {
    if (!m_moneyRecorder)
        return {};
    Recorded r{m_moneyRecorder->ledgerChanging(ledger, before, after)};
    if (!r)
        qCWarning(lcState).noquote()
            << QString(u"❌ لم يُغيَّر الدفتر، لم يُسجَّل في سجل المبيعات: "_s + r.failure);
    return r;
}

namespace {

std::optional<LedgerEntry> findEntry(const QList<LedgerEntry>& ledger, const LedgerEntry& entry) {
    for (const LedgerEntry& e : ledger)
        if (e.isSameEntry(entry))
            return e;
    return std::nullopt;
}

} // namespace

Recorded AppState::addExpense(const LedgerEntry& entry) {
    if (!amountcheck::finite(entry, u"addExpense"_s))
        return {};
    if (Recorded r = recordLedger(MoneyRecorder::Ledger::Expense, std::nullopt, entry); !r)
        return r;
    VELTRA_SAVE_AND_NOTIFY_IF(m_ledgers.addExpense(entry));
    return {};
}
Recorded AppState::removeExpense(const LedgerEntry& entry) {
    if (const std::optional<LedgerEntry> present = findEntry(m_data.todayExpenses, entry)) {
        if (Recorded r = recordLedger(MoneyRecorder::Ledger::Expense, present, std::nullopt); !r)
            return r;
    }
    VELTRA_SAVE_AND_NOTIFY_IF(m_ledgers.removeExpense(entry));
    return {};
}
Recorded AppState::updateExpense(const LedgerEntry& entry, const LedgerEntry& edited) {
    if (!amountcheck::finite(edited, u"updateExpense"_s))
        return {};
    const std::optional<LedgerEntry> present = findEntry(m_data.todayExpenses, entry);
    if (Recorded r = recordLedger(MoneyRecorder::Ledger::Expense, present, edited); !r)
        return r;
    m_ledgers.removeExpense(entry);
    VELTRA_SAVE_AND_NOTIFY_IF(m_ledgers.addExpense(edited));
    return {};
}
Recorded AppState::addRevenue(const LedgerEntry& entry) {
    if (!amountcheck::finite(entry, u"addRevenue"_s))
        return {};
    if (Recorded r = recordLedger(MoneyRecorder::Ledger::Revenue, std::nullopt, entry); !r)
        return r;
    VELTRA_SAVE_AND_NOTIFY_IF(m_ledgers.addRevenue(entry));
    return {};
}
Recorded AppState::removeRevenue(const LedgerEntry& entry) {
    if (const std::optional<LedgerEntry> present = findEntry(m_data.manualRevenues, entry)) {
        if (Recorded r = recordLedger(MoneyRecorder::Ledger::Revenue, present, std::nullopt); !r)
            return r;
    }
    VELTRA_SAVE_AND_NOTIFY_IF(m_ledgers.removeRevenue(entry));
    return {};
}
Recorded AppState::updateRevenue(const LedgerEntry& entry, const LedgerEntry& edited) {
    if (!amountcheck::finite(edited, u"updateRevenue"_s))
        return {};
    const std::optional<LedgerEntry> present = findEntry(m_data.manualRevenues, entry);
    if (Recorded r = recordLedger(MoneyRecorder::Ledger::Revenue, present, edited); !r)
        return r;
    m_ledgers.removeRevenue(entry);
    VELTRA_SAVE_AND_NOTIFY_IF(m_ledgers.addRevenue(edited));
    return {};
}
void AppState::addCompletedMonth(const QString& key) {
    VELTRA_SAVE_AND_NOTIFY_IF(m_ledgers.addCompletedMonth(key));
}
void AppState::removeCompletedMonth(const QString& key) {
    VELTRA_SAVE_AND_NOTIFY_IF(m_ledgers.removeCompletedMonth(key));
}
void AppState::clearCurrentMonthData() {
    VELTRA_SAVE_AND_NOTIFY_IF(m_ledgers.clearCurrentMonthData());
}
Recorded AppState::recordMonthClosing(const QString& key) {
    if (!m_moneyRecorder)
        return {};
    Recorded r{m_moneyRecorder->monthClosing(key)};
    if (!r)
        qCWarning(lcState).noquote()
            << QString(u"❌ لم يُغلق الشهر، لم يُسجَّل في سجل المبيعات: "_s + key + u": "_s + r.failure);
    return r;
}
Recorded AppState::addDebt(const QString& name, double amount) {
    if (!amountcheck::finite({amount}, u"addDebt "_s + name))
        return {};
    const LedgerEntry entry = LedgerEntry::debt(name, amount, LocalDateTime::now());
    if (Recorded r = recordLedger(MoneyRecorder::Ledger::Debt, std::nullopt, entry); !r)
        return r;
    VELTRA_SAVE_AND_NOTIFY_IF(m_ledgers.addDebtEntry(entry));
    return {};
}
Recorded AppState::updateDebt(qsizetype index, const QString& name, double amount) {
    if (!amountcheck::finite({amount}, u"updateDebt "_s + name))
        return {};
    if (index >= 0 && index < m_data.debts.size()) {
        const LedgerEntry& old = m_data.debts.at(index);
        const LedgerEntry edited = LedgerBook::editedDebt(old, name, amount);
        if (Recorded r = recordLedger(MoneyRecorder::Ledger::Debt, old, edited); !r)
            return r;
    }
    VELTRA_SAVE_AND_NOTIFY_IF(m_ledgers.updateDebt(index, name, amount));
    return {};
}
Recorded AppState::removeDebt(qsizetype index) {
    if (index >= 0 && index < m_data.debts.size()) {
        if (Recorded r =
                recordLedger(MoneyRecorder::Ledger::Debt, m_data.debts.at(index), std::nullopt);
            !r)
            return r;
    }
    VELTRA_SAVE_AND_NOTIFY_IF(m_ledgers.removeDebt(index));
    return {};
}

#undef VELTRA_SAVE_AND_NOTIFY_IF

double AppState::getTotalDebts() const {
    return m_ledgers.getTotalDebts();
}

// ---- store side ----------------------------------------------------------------

void AppState::replaceData(LoungeData data) {
    m_data = std::move(data);
}

void AppState::restartRunningClocks() {
    QStringList stale;
    const QStringList running = m_clocks.names();
    for (const QString& name : running) {
        const DeviceData* d = m_data.devices.find(name);
        if (!d || !d->isRunning)
            stale.append(name);
    }
    for (const QString& name : stale)
        m_clocks.cancel(name);
    const QStringList names = m_data.devices.keys();
    for (const QString& name : names) {
        const DeviceData* d = m_data.devices.find(name);
        if (d && d->isRunning && !m_clocks.has(name))
            startTimer(name);
    }
}

void AppState::notifyChanged() {
    if (m_disposed)
        return;
    // A change made while a tick is being told is not a tick.
    const QString outer = std::exchange(m_tickingDevice, QString());
    Q_EMIT changed();
    m_tickingDevice = outer;
}

void AppState::dispose() {
    if (m_disposed)
        return;
    m_storage->dispose();
    m_clocks.cancelAll();
    m_disposed = true;
}

void AppState::requestSave() {
    m_storage->_saveToPrefs();
}

QFuture<void> AppState::saveAfter(int delayMs) {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    QTimer::singleShot(delayMs, this, [this, promise] {
        m_storage->_saveToPrefs()
            .then(this, [promise] { promise->finish(); })
            .onFailed(this, [promise] { promise->finish(); });
    });
    return future;
}

QFuture<void> AppState::failedFuture(const QString& message) {
    QPromise<void> promise;
    QFuture<void> future = promise.future();
    promise.start();
    promise.setException(std::make_exception_ptr(StateError(message)));
    promise.finish();
    return future;
}
