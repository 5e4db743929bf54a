#pragma once

#include "core/common/local_date_time.h"
#include "core/state/catalogue.h"
#include "core/state/device_registry.h"
#include "core/state/ledger_book.h"
#include "core/state/lounge_data.h"
#include "core/state/mode_change_pricing.h"
#include "core/state/money_recorder.h"
#include "core/state/prepaid_time.h"
#include "core/state/price_book.h"
#include "core/state/session_clock.h"
#include "core/state/session_clocks.h"
#include "core/state/state_error.h"
#include "core/state/state_storage.h"

#include <QFuture>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

class QTimer;

// The one central state of the lounge: every device and its session, the
// price tables, the café catalogue, the ledgers and the deleted device names.
//
// Screens: keep no copy of state data. Read through the getters, call the
// operations, and redraw on changed() (one signal for every change, emitted
// also once a second per running session clock). Example:
//     connect(&state, &AppState::changed, this, &DeviceGrid::rebuild);
// Operations never validate their arguments (the screens do). The device
// add/rename/remove operations return a QFuture<void> that completes on the UI
// thread once the state is saved, or fails at once with a StateError whose
// message() is the Arabic text to show:
//     state.addDevice(name, u"PC"_s)
//         .then(this, [this] { ... })
//         .onFailed(this, [this](const StateError& e) { showError(e.message()); });
// Device lookups create unknown names (getDeviceData), as every per-device
// operation does. Durations are std::chrono::microseconds.
//
// The state store: see state_storage.h. AppState owns its StateStorage; the
// default (nullptr) is a MemoryStateStorage, which tests use.
//
// Tests drive session clocks without sleeping: setSessionTimersEnabled(false)
// before startTimer, then tickSession(name) for each second of play.
class AppState final : public QObject {
    Q_OBJECT
public:
    using Micros = std::chrono::microseconds;
    using PriceMap = LoungeData::PriceMap;

    explicit AppState(std::unique_ptr<StateStorage> storage = nullptr, QObject* parent = nullptr);
    ~AppState() override;

    // ---- devices -----------------------------------------------------------
    // A copy of the device map, in insertion order.
    OrderedMap<QString, DeviceData> devices() const;
    OrderedSet<QString> deletedDevices() const { return m_data.deletedDevices; }
    // The live record (changes to it are changes to the state, and nothing is
    // notified or saved for them). A deleted name gives a new default record
    // each time, stored nowhere and valid until control returns to the event
    // loop; an unknown name is created. No notification, no save.
    DeviceData& getDeviceData(const QString& name);
    // kind "PC", "PS4" or "Table" (any letter case); naturally sorted names.
    QStringList getDevicesByType(const QString& kind);
    bool canDeleteDevice(const QString& name) const;
    // Fails with "يوجد جهاز بهذا الاسم مسبقاً". kind "PS4" adds console prices.
    QFuture<void> addDevice(const QString& name, const QString& kind);
    // Fails with "الجهاز غير موجود" or "يوجد جهاز بهذا الاسم مسبقاً".
    QFuture<void> renameDevice(const QString& oldName, const QString& newName);
    // Fails with "الجهاز غير موجود". Does not check canDeleteDevice.
    QFuture<void> removeDevice(const QString& name);
    // Creates missing defaults Pc 1-16, Arabia 1-8, Table 1-6 (not deleted
    // names) and requests a save when it created any. Called by the store.
    void _ensureDefaultDevices();
    static int _naturalSort(const QString& a, const QString& b);

    // ---- sessions and prices -------------------------------------------------
    void startTimer(const QString& name);
    void stopTimer(const QString& name);
    bool isRunning(const QString& name);
    Micros getElapsedTime(const QString& name);
    QString getMode(const QString& name);
    // With the owner's choice of pricing mode changes from the switch on, a
    // console's switch first closes the stretch played in the old mode (see
    // modesegments::switchMode); otherwise only the mode changes.
    void setMode(const QString& name, const QString& mode);
    // The owner's choice; kept in the preferences, handed in at start and by
    // the prices screen. Whole until then.
    void setModeChangePricing(ModeChangePricing choice) { m_modeChangePricing = choice; }
    ModeChangePricing modeChangePricing() const { return m_modeChangePricing; }
    // The owner's billing step and minimum charge for open play (see
    // billing_step.h); per second with no minimum until handed in.
    void setBillingStep(const BillingStep& billing) { m_prices.setBilling(billing); }
    const BillingStep& billingStep() const { return m_prices.billing(); }
    qint64 getCustomerCount(const QString& name);
    void setCustomerCount(const QString& name, qint64 count);
    QString getNote(const QString& name);
    void setNote(const QString& name, const QString& note);
    // The final stop: the play time goes, recorded as wiped first.
    Recorded resetTimerOnly(const QString& name);
    // The money operations below first record their event (see
    // setMoneyRecorder); one that could not be recorded changes nothing and
    // says why.
    // Empties the device after its bill was paid, settled on terms (a
    // discount, the owner's rounding) that the journal records with it.
    Recorded resetDevice(const QString& name, const BillTerms& terms = {});
    // The same with the bill unpaid: its amount becomes a debt of customer
    // (journalled with the session as a debt given). Refused with the reason
    // for a blank name, a bill of nothing, or the walk-in list.
    Recorded resetDeviceAsDebt(const QString& name, const BillTerms& terms,
                               const QString& customer);
    // What the device's bill comes to now on those terms.
    BillTotals billTotals(const QString& name, const BillTerms& terms);
    Recorded transferDeviceData(const QString& from, const QString& to);

    // At start: the seconds the device's clock ran while the program was
    // closed, added to its play or not as the cashier answered; recorded
    // first either way.
    Recorded addClosedTime(const QString& name, qint64 seconds, bool add);

    double calculatePrice(const QString& name, Micros elapsed, const QString& mode) const;
    // What the device's play costs now (PriceBook::sessionPrice): what every
    // screen, bill and journal entry charges for the session's time.
    double sessionPrice(const QString& name);
    // The play split by mode with each stretch's price; empty while the
    // session is priced whole.
    QList<PricedSegment> sessionSegments(const QString& name);
    // The device's hourly rate in mode, as calculatePrice charges it.
    double hourlyRate(const QString& name, const QString& mode) const;

    // ---- time paid up front (prepaid_time.h) ----------------------------------
    // Sells seconds of play for amount (whole dinars) on the device in its
    // current mode, recorded first, and starts its clock. Refused with the
    // reason when nothing is bought, when the device already has paid time
    // (extend it instead), or for the walk-in list.
    Recorded startPrepaid(const QString& name, qint64 seconds, double amount,
                          const QString& package = QString());
    // Adds paid time to the device's paid time and runs its clock again when
    // the end had stopped it.
    Recorded extendPrepaid(const QString& name, qint64 seconds, double amount);
    std::optional<PrepaidTime> prepaid(const QString& name) const;
    // Seconds of paid time still to play; 0 without paid time.
    qint64 prepaidTimeLeft(const QString& name);
    QMap<QString, PrepaidTime> prepaidSessions() const { return m_prepaid; }
    // At start, after the load: the paid time kept beside the state. Entries
    // of devices that are gone or hold no session are dropped.
    void restorePrepaidSessions(const QMap<QString, PrepaidTime>& sessions);
    void setPrepaidRules(const PrepaidRules& rules) { m_prepaidRules = rules; }
    const PrepaidRules& prepaidRules() const { return m_prepaidRules; }
    // The paid time of one device ran out; with the owner's rule "stop" its
    // clock has stopped.
    bool prepaidEnded(const QString& name);
    // What the cashier is to be told of the device's paid time: nothing, that
    // it ends within the owner's lead, or that it has ended (until the device
    // is emptied or the time extended). Worked out from the play time, so it
    // holds across a restart.
    enum class PrepaidAlert { None, Ending, Ended };
    PrepaidAlert prepaidAlert(const QString& name);
    // The devices whose paid time is ending or has ended, naturally sorted.
    QStringList prepaidAlerts();

    double pcPrice() const { return m_data.pcPrice; }
    double getPcPrice(const QString& name) const;
    double getTablePrice(const QString& name) const;
    double getPs4Price(const QString& name, const QString& mode) const;
    void updatePcDevicePrice(const QString& name, double price);
    void updateTablePrice(const QString& name, double price);
    void updatePs4Prices(const QString& name, double single, double multi);
    PriceMap pcPrices() const { return m_data.pcPrices; }
    PriceMap tablePrices() const { return m_data.tablePrices; }
    OrderedMap<QString, PriceMap> ps4Prices() const { return m_data.ps4Prices; }

    // ---- catalogue and orders ----------------------------------------------
    OrderedMap<QString, QStringList> customCategories() const { return m_data.customCategories; }
    PriceMap orderPrices() const { return m_data.orderPrices; }
    OrderedMap<QString, QString> defaultCategoryNames() const {
        return m_data.defaultCategoryNames;
    }
    // A category that exists already keeps its items.
    void addNewCategory(const QString& category);
    void removeCategory(const QString& category);
    // Emits categoryRenamed (the printer assignment follows it) before saving.
    void updateCategoryName(const QString& oldName, const QString& newName);
    void addItemToCategory(const QString& category, const QString& item, double price);
    void removeItemFromCategory(const QString& category, const QString& item);
    QStringList getCategoryItems(const QString& category) const;
    QStringList getAvailableItemsForCategory(const QString& category) const;
    double getOrderPrice(const QString& item) const;

    // A walk-in basket (the direct-sale device) is a money event; a device's
    // orders are recorded with its session.
    Recorded addOrders(const QString& device, const QList<OrderItem>& items);
    Recorded removeOrderByIndex(const QString& device, qsizetype index);
    // Removes that line from the orders of "البيع المباشر": pass an element of
    // getOrders(directSaleName()) itself; a copy removes the first equal line.
    Recorded removeOrder(const OrderItem& item);

    // Who records the money events before they happen; null: nobody (not
    // owned). Set by the sales journal's recorder.
    void setMoneyRecorder(MoneyRecorder* recorder) { m_moneyRecorder = recorder; }
    MoneyRecorder* moneyRecorder() const { return m_moneyRecorder; }
    // The live lists (valid until the device map changes).
    const QList<OrderItem>& getOrders(const QString& device);
    const QList<ReservationItem>& getReservations(const QString& device);
    // The orders tab's edit: the line at index takes the name, price, quantity
    // and notes of edited, lastOrderTime := now; notifies; the next save stores
    // it. False when the index is outside the list.
    bool editOrder(const QString& device, qsizetype index, const OrderItem& edited);
    static QString directSaleName() { return DeviceRegistry::directSaleName; }

    // ---- ledgers -----------------------------------------------------------
    // Shallow copies: the entries are shared with the ledger.
    QList<LedgerEntry> todayExpenses() const { return m_data.todayExpenses; }
    QList<LedgerEntry> manualRevenues() const { return m_data.manualRevenues; }
    OrderedSet<QString> completedMonths() const { return m_data.completedMonths; }
    QList<LedgerEntry> debts() const { return m_data.debts; }
    // Every expense, revenue and debt change is recorded in the sales journal
    // first (before and after); one that could not be recorded changes nothing.
    Recorded addExpense(const LedgerEntry& entry);
    Recorded removeExpense(const LedgerEntry& entry);
    // removeExpense(entry) and addExpense(edited), journalled as one edit.
    Recorded updateExpense(const LedgerEntry& entry, const LedgerEntry& edited);
    Recorded addRevenue(const LedgerEntry& entry);
    Recorded removeRevenue(const LedgerEntry& entry);
    Recorded updateRevenue(const LedgerEntry& entry, const LedgerEntry& edited);
    void addCompletedMonth(const QString& key);
    void removeCompletedMonth(const QString& key);
    void clearCurrentMonthData();
    // Records the month's totals before its ledgers are emptied; call it
    // first when closing a month and stop when it fails.
    Recorded recordMonthClosing(const QString& key);
    Recorded addDebt(const QString& name, double amount);
    Recorded updateDebt(qsizetype index, const QString& name, double amount);
    Recorded removeDebt(qsizetype index);
    double getTotalDebts() const;

    bool isDarkMode() const { return m_data.isDarkMode; }

    // ---- the state store's side (see state_storage.h) ------------------------
    StateStorage& storage() { return *m_storage; }
    const LoungeData& data() const { return m_data; }
    // For the store only: change loaded fields in place.
    LoungeData& dataForStore() { return m_data; }
    // Replaces everything; no signal. Follow with restartRunningClocks() and
    // notifyChanged().
    void replaceData(LoungeData data);
    // Cancels clocks of devices that are gone or stopped, then startTimer for
    // every running device without a clock (it goes on from its stored time).
    void restartRunningClocks();
    void notifyChanged();
    // While changed() is emitted for one second of a running clock: that
    // device's name; empty for every other change. Such a tick changes the
    // device's play time and nothing else, so a listener that shows no play
    // time (or another device's) has nothing to redo.
    const QString& tickingDevice() const { return m_tickingDevice; }
    bool isSaving() const { return m_storage->isSaving(); }
    LocalDateTime lastSaveTime() const { return m_storage->lastSaveTime(); }
    // At exit: the store's last emergency save, clocks cancelled, no further
    // signals.
    void dispose();

    // ---- session clock seams -------------------------------------------------
    // Off: startTimer creates no QTimer; ticks come only from tickSession /
    // catchUpSession. Set before starting clocks.
    void setSessionTimersEnabled(bool enabled) { m_clocks.setTimersEnabled(enabled); }
    void setMonotonicClock(std::function<qint64()> nowMs) {
        m_clocks.setMonotonicClock(std::move(nowMs));
    }
    // One second of play on a running clock, exactly as its timer does it.
    // False when the device has no clock.
    bool tickSession(const QString& name);
    // What the timer runs: every whole second owed since the last event, with
    // one notification. A gap longer than a minute (a suspended machine, a
    // blocked loop) is logged and not billed.
    void catchUpSession(const QString& name);
    bool hasSessionTimer(const QString& name) const { return m_clocks.has(name); }
    QStringList runningClocks() const { return m_clocks.names(); }

Q_SIGNALS:
    void changed();
    // A catalogue category was renamed; the printer service moves its printer.
    void categoryRenamed(const QString& oldName, const QString& newName);
    // For the sales journal, each before changed():
    // resetDevice is about to empty the device; its session is still whole.
    void deviceEmptying(const QString& name);
    // addOrders stored these items (as given) on the device.
    void ordersAdded(const QString& device, const QList<OrderItem>& items);
    // removeOrderByIndex / removeOrder deleted this line of the device.
    void orderLineRemoved(const QString& device, const OrderItem& line);
    // transferDeviceData moved the session.
    void sessionTransferred(const QString& from, const QString& to);
    // The paid time of some device changed (bought, extended, re-priced,
    // moved or gone): what prepaidSessions() holds is to be kept again.
    void prepaidChanged();
    // The device's paid time ran out, on this tick (or with closed time added).
    void prepaidTimeEnded(const QString& name);
    // The device's paid time reached the owner's lead before its end.
    void prepaidTimeEnding(const QString& name);

private:
    void requestSave();
    Recorded recordWipe(const QString& name, MoneyRecorder::Wipe why, const QString& source);
    Recorded emptyDevice(const QString& name, const BillTotals& bill,
                         const std::optional<LedgerEntry>& debt);
    Recorded recordLedger(MoneyRecorder::Ledger ledger, const std::optional<LedgerEntry>& before,
                          const std::optional<LedgerEntry>& after);
    // Pays seconds of play on a running clock with one notification.
    bool payTicks(const QString& name, int seconds);
    // After play was added to paid time that had leftBefore: the owner's
    // lead reached, or the end, each told once.
    void checkPrepaidEnd(const QString& name, qint64 leftBefore);
    void dropPrepaid(const QString& name);
    QFuture<void> saveAfter(int delayMs);
    static QFuture<void> failedFuture(const QString& message);

    std::unique_ptr<StateStorage> m_storage;
    LoungeData m_data;
    DeviceRegistry m_registry{m_data};
    PriceBook m_prices{m_data};
    Catalogue m_catalogue{m_data};
    LedgerBook m_ledgers{m_data};
    SessionClocks m_clocks{*this, [this](const QString& name) { catchUpSession(name); }};
    MoneyRecorder* m_moneyRecorder = nullptr;
    bool m_spareReleaseQueued = false;
    bool m_disposed = false;
    ModeChangePricing m_modeChangePricing;
    QMap<QString, PrepaidTime> m_prepaid;
    PrepaidRules m_prepaidRules;
    QString m_tickingDevice;
};
