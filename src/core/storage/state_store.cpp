#include "core/storage/state_store.h"

#include "core/common/log.h"
#include "core/state/app_state.h"
#include "core/state/json_fields.h"
#include "core/state/json_format_error.h"
#include "core/storage/box/box_store.h"
#include "core/storage/data_persistence_manager.h"
#include "core/storage/preferences.h"
#include "core/storage/storage_health.h"
#include "core/storage/stored_json.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;
using jsonfields::requireObject;
using nlohmann::ordered_json;

namespace {

const QString devicesBackupKey = u"devicesData_backup"_s;
const QString pricesBackupKey = u"pricesData_backup"_s;
const QString darkModeBackupKey = u"isDarkMode_backup"_s;
constexpr int autoSaveMs = 30000;
constexpr int emergencyLimitMs = 3000;

// The box store cannot be used at all, not even under an emergency name.
class BoxStoreUnavailable : public std::runtime_error {
public:
    BoxStoreUnavailable()
        : std::runtime_error("Box store is completely unavailable; using the preferences store "
                             "instead") {}
};

QString what(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// Locked boxes and access problems get one try under an emergency name.
bool isLockOrAccess(const std::exception& e, bool lockWord) {
    if (const auto* be = dynamic_cast<const BoxError*>(&e)) {
        if (be->kind() == BoxError::Kind::Locked || be->kind() == BoxError::Kind::Access)
            return true;
    }
    const QString text = what(e);
    return text.contains(u"cannot access the file"_s) ||
           text.contains(lockWord ? u"lock"_s : u"lock failed"_s);
}

std::string dump(const ordered_json& j) {
    return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

QString toText(const ordered_json& j) {
    return QString::fromStdString(dump(j));
}

// Any JSON number.
// A number too large for a double reads as infinity: refused, or no save
// could store the state again.
double number(const ordered_json& j, const char* what) {
    if (!j.is_number() || !std::isfinite(j.get<double>()))
        throw JsonFormatError(std::string(what) + " must be a finite number");
    return j.get<double>();
}

// Only a number written with a fraction: 2000.0 reads, 2000 does not.
double floatNumber(const ordered_json& j, const char* what) {
    if (!j.is_number_float() || !std::isfinite(j.get<double>()))
        throw JsonFormatError(std::string(what) + " must be a finite floating-point number");
    return j.get<double>();
}

void requireArray(const ordered_json& j, const char* what) {
    if (!j.is_array())
        throw JsonFormatError(std::string(what) + " must be an array");
}

LoungeData::PriceMap priceMap(const ordered_json& j, const char* what, bool strict) {
    requireObject(j, what);
    LoungeData::PriceMap map;
    for (const auto& [key, value] : j.items())
        map.insert(QString::fromStdString(key),
                   strict ? floatNumber(value, what) : number(value, what));
    return map;
}

OrderedMap<QString, LoungeData::PriceMap> consolePriceMap(const ordered_json& j) {
    requireObject(j, "ps4Prices");
    OrderedMap<QString, LoungeData::PriceMap> map;
    for (const auto& [key, value] : j.items())
        map.insert(QString::fromStdString(key), priceMap(value, "ps4Prices", false));
    return map;
}

OrderedMap<QString, QStringList> categories(const ordered_json& j) {
    requireObject(j, "customCategories");
    OrderedMap<QString, QStringList> map;
    for (const auto& [key, value] : j.items()) {
        requireArray(value, "customCategories");
        QStringList items;
        for (const auto& item : value)
            items.append(jsonfields::asString(item, "customCategories"));
        map.insert(QString::fromStdString(key), items);
    }
    return map;
}

// A value as text: a string as it is, anything else in its JSON form.
QString anyText(const ordered_json& j) {
    return j.is_string() ? QString::fromStdString(j.get<std::string>()) : toText(j);
}

OrderedMap<QString, QString> textMap(const ordered_json& j, const char* what) {
    requireObject(j, what);
    OrderedMap<QString, QString> map;
    for (const auto& [key, value] : j.items())
        map.insert(QString::fromStdString(key), anyText(value));
    return map;
}

QList<LedgerEntry> entries(const ordered_json& j, const char* what) {
    requireArray(j, what);
    QList<LedgerEntry> list;
    for (const auto& e : j) {
        requireObject(e, what);
        const auto amount = e.find("amount");
        if (amount != e.end() && amount->is_number_float() && !std::isfinite(amount->get<double>()))
            throw JsonFormatError(std::string(what) + ": an amount must be a finite number");
        list.append(LedgerEntry(e));
    }
    return list;
}

OrderedSet<QString> textSet(const ordered_json& j, const char* what) {
    requireArray(j, what);
    OrderedSet<QString> set;
    for (const auto& e : j)
        set.insert(jsonfields::asString(e, what));
    return set;
}

// A box value that holds JSON text.
ordered_json boxJson(const BoxValue& v, const char* key) {
    if (!v.isText())
        throw JsonFormatError(std::string(key) + " must be stored as text");
    return storedjson::parse(v.toText());
}

QString timeOfDay() {
    return QDateTime::currentDateTime().toString(u"HH:mm:ss"_s);
}

} // namespace

StateStore::StateStore(DataPersistenceManager& documents, BoxStore& boxes, Preferences* prefs,
                       QObject* parent)
    : QObject(parent), m_documents(documents), m_boxes(boxes), m_prefs(prefs) {}

StateStore::~StateStore() = default;

// The next start reads the whole state from the document copies (this run's
// box is not read back): a save that did not reach the main file is a save
// that did not happen, and the cashier is told until one succeeds.
void StateStore::reportOutcome() {
    if (m_documentError.isEmpty())
        health().reportSaved();
    else
        health().reportFailed(m_documentError);
}

StorageHealth& StateStore::health() const {
    return m_health ? *m_health : StorageHealth::instance();
}

Preferences& StateStore::prefs() const {
    return m_prefs ? *m_prefs : Preferences::instance();
}

void StateStore::attach(AppState& state) {
    m_state = &state;
}

QString StateStore::newBoxName(const QString& prefix) const {
    const qint64 now = m_boxNameClock ? m_boxNameClock() : QDateTime::currentMSecsSinceEpoch();
    return QString(prefix + QString::number(now));
}

QString StateStore::currentBoxName() const {
    return m_box && m_box->isOpen() ? m_box->name() : QString();
}

int StateStore::autoSaveIntervalMs() const {
    return autoSaveMs;
}

// ---- box handle ----------------------------------------------------------------

void StateStore::_getBox(BoxCallback done) {
    if (m_box && m_box->isOpen()) {
        qCInfo(lcStorage).noquote()
            << QString(u"استخدام الصندوق المفتوح مسبقاً: "_s + m_box->name());
        done(m_box, nullptr);
        return;
    }
    // A run keeps one box: a save that failed opens the same one again
    // rather than leaving an empty box behind at every failure.
    if (m_boxName.isEmpty())
        m_boxName = newBoxName(u"safeDevicesBox_"_s);
    const QString name = m_boxName;
    try {
        qCInfo(lcStorage).noquote() << QString(u"محاولة فتح "_s + name + u"..."_s);
        m_box = m_boxes.openBox(name);
        qCInfo(lcStorage).noquote() << QString(u"✅ تم فتح "_s + name + u" بنجاح في المسار الآمن"_s);
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote() << QString(u"Error opening box: "_s + what(e));
        m_box.reset();
        if (!isLockOrAccess(e, false)) {
            done(nullptr, std::current_exception());
            return;
        }
        qCWarning(lcStorage).noquote() << "Lock file issue detected in _getBox, waiting...";
        QTimer::singleShot(m_lockRetryDelayMs, this,
                           [this, done = std::move(done)] { openEmergencyBox(done); });
        return;
    }
    done(m_box, nullptr);
}

void StateStore::openEmergencyBox(BoxCallback done) {
    if (m_emergencyBoxName.isEmpty())
        m_emergencyBoxName = newBoxName(u"emergencyBox_"_s);
    const QString name = m_emergencyBoxName;
    try {
        qCWarning(lcStorage).noquote() << QString(u"🚨 محاولة فتح صندوق طوارئ: "_s + name);
        m_box = m_boxes.openBox(name);
        qCInfo(lcStorage).noquote() << QString(u"✅ تم فتح صندوق الطوارئ بنجاح: "_s + name);
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote() << QString(u"Fallback box also failed: "_s + what(e));
        m_box.reset();
        done(nullptr, std::make_exception_ptr(BoxStoreUnavailable()));
        return;
    }
    done(m_box, nullptr);
}

void StateStore::safeCloseBox() {
    if (!m_box)
        return;
    try {
        if (m_box->isOpen())
            m_box->close();
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote() << QString(u"Error safely closing box: "_s + what(e));
    }
    m_box.reset();
}

// ---- save ----------------------------------------------------------------------

QFuture<void> StateStore::_saveToPrefs() {
    if (!m_nextSave) {
        m_nextSave = std::make_shared<QPromise<void>>();
        m_nextSave->start();
    }
    QFuture<void> future = m_nextSave->future();
    if (m_disposed) {
        // Nothing saves after the final save; do not leave a caller waiting.
        auto promise = std::move(m_nextSave);
        promise->finish();
        return future;
    }
    scheduleSave();
    return future;
}

void StateStore::scheduleSave() {
    // Held while the load runs, while saves are held, and while a save runs
    // (its end schedules it).
    if (!m_nextSave || m_nextScheduled || !m_loaded || m_saving || m_savesHeld)
        return;
    m_nextScheduled = true;
    QTimer::singleShot(0, this, &StateStore::runSave);
}

void StateStore::releaseSaves() {
    if (!m_savesHeld)
        return;
    m_savesHeld = false;
    scheduleSave();
}

void StateStore::runSave() {
    m_nextScheduled = false;
    if (!m_nextSave || m_saving)
        return;
    if (m_disposed || !m_state) {
        auto promise = std::move(m_nextSave);
        promise->finish();
        return;
    }
    m_saving = true;
    m_runningSave = std::move(m_nextSave);

    try {
        m_writer.update(m_state->data());
    } catch (const std::exception& e) {
        // A state that would not read back is written nowhere: every layer
        // keeps its older copy.
        qCWarning(lcStorage).noquote() << QString(u"خطأ في النظام المحسن: "_s + what(e));
        m_documentError = what(e);
        reportOutcome();
        finishSave();
        return;
    }
    m_documentError.clear();
    try {
        m_documents.saveAllDataText(m_writer.wholeStateDocument(LocalDateTime::now()));
        if (!m_documents.lastSaveSucceeded())
            m_documentError = m_documents.lastSaveError();
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote() << QString(u"خطأ في النظام المحسن: "_s + what(e));
        m_documentError = what(e);
    }
    saveBox(false);
}

void StateStore::saveBox(bool reopened) {
    _getBox([this, reopened](std::shared_ptr<Box> box, std::exception_ptr error) {
        if (m_disposed) {
            finishSave();
            return;
        }
        if (error) {
            saveFailed(error);
            return;
        }
        if (!box->isOpen()) {
            if (!reopened) {
                qCWarning(lcStorage).noquote() << "Warning: Box is not open, trying to reopen...";
                m_box.reset();
                saveBox(true);
                return;
            }
            saveFailed(std::make_exception_ptr(BoxError::closed()));
            return;
        }
        try {
            putAllKeys(*box);
        } catch (...) {
            saveFailed(std::current_exception());
            return;
        }
        m_lastSaveTime = LocalDateTime::now();
        qCInfo(lcStorage).noquote()
            << QString(u"💾 تم حفظ جميع البيانات بنجاح في: "_s + timeOfDay());
        reportOutcome();
        finishSave();
    });
}

void StateStore::putAllKeys(Box& box) {
    // The parts are those of this save's document.
    const StateDocumentWriter::Parts& p = m_writer.parts();
    // The texts are UTF-8 already; the box writes them as they are.
    auto put = [&box](const char* key, const std::string& text) {
        box.put(QString::fromLatin1(key), BoxValue::fromUtf8Text(QByteArray::fromStdString(text)));
    };
    put("devicesData", p.devices);
    put("pricesData", m_writer.pricesObject());
    put("orderPricesData", p.orderPrices);
    put("customCategoriesData", p.customCategories);
    put("defaultCategoryNamesData", p.defaultCategoryNames);
    put("todayExpensesData", p.todayExpenses);
    put("manualRevenuesData", p.manualRevenues);
    put("completedMonthsData", p.completedMonths);
    put("debtsData", p.debts);
    put("deletedDevicesData", p.deletedDevices);
    box.put(u"isDarkMode"_s, BoxValue::fromBool(m_state->data().isDarkMode));
}

void StateStore::saveFailed(std::exception_ptr error) {
    bool lockLike = false;
    QString boxError;
    try {
        std::rethrow_exception(error);
    } catch (const BoxStoreUnavailable& e) {
        qCWarning(lcStorage).noquote() << QString(u"❌ خطأ في حفظ الصندوق: "_s + what(e));
        lockLike = true;
        boxError = what(e);
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote() << QString(u"❌ خطأ في حفظ الصندوق: "_s + what(e));
        lockLike = isLockOrAccess(e, true);
        boxError = what(e);
    } catch (...) {
        qCWarning(lcStorage).noquote() << "❌ خطأ في حفظ الصندوق";
    }
    reportOutcome();
    if (lockLike) {
        qCWarning(lcStorage).noquote()
            << "⚠️ مشكلة في الوصول إلى الصندوق - استخدام "
               "التفضيلات "
               "كنسخة احتياطية فوراً";
        if (m_box) {
            try {
                if (m_box->isOpen())
                    m_box->close();
            } catch (const std::exception& e) {
                qCWarning(lcStorage).noquote()
                    << QString(u"Error closing box during recovery: "_s + what(e));
            }
        }
    }
    m_box.reset();
    if (_saveToSharedPrefs())
        qCInfo(lcStorage).noquote() << "✅ تم الحفظ في التفضيلات كنسخة احتياطية";
    else
        qCWarning(lcStorage).noquote() << "❌ فشل الحفظ في التفضيلات أيضاً";
    finishSave();
}

void StateStore::finishSave() {
    m_saving = false;
    if (auto promise = std::move(m_runningSave))
        promise->finish();
    scheduleSave();
}

bool StateStore::_saveToSharedPrefs() {
    try {
        const StateDocumentWriter::Parts& parts = m_writer.update(m_state->data());
        Preferences& p = prefs();
        p.setUtf8String(devicesBackupKey, parts.devices);
        p.setUtf8String(pricesBackupKey, m_writer.pricesObject());
        p.setBool(darkModeBackupKey, m_state->data().isDarkMode);
        if (!p.commit())
            throw std::runtime_error("the preferences file could not be written");
        qCInfo(lcStorage).noquote() << "✅ تم حفظ النسخة الاحتياطية في التفضيلات";
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote() << QString(u"❌ خطأ في حفظ التفضيلات: "_s + what(e));
        return false;
    }
}

void StateStore::_emergencySave() {
    if (!m_state)
        return;
    if (!m_loaded) {
        // Before the load ends the state is not yet the stored one.
        m_heldEmergencySave = true;
        return;
    }
    qCInfo(lcStorage).noquote() << "🔥 بدء الحفظ الطارئ الشامل - جميع البيانات!";
    try {
        QElapsedTimer timer;
        timer.start();
        m_writer.update(m_state->data());
        m_documents.saveAllDataText(m_writer.emergencyDocument(LocalDateTime::now()));
        if (timer.elapsed() > emergencyLimitMs)
            qCWarning(lcStorage).noquote()
                << "⚠️ تجاوز الحفظ الطارئ المهلة المحددة";
        qCInfo(lcStorage).noquote() << "✅ تم الحفظ الطارئ المحسن بنجاح";
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote() << QString(u"خطأ في الحفظ الطارئ المحسن: "_s + what(e));
        if (_saveToSharedPrefs())
            qCInfo(lcStorage).noquote() << "✅ تم الحفظ الطارئ التقليدي بنجاح";
        else
            qCWarning(lcStorage).noquote() << QString(
                u"⚠️ تحذير: فشل جميع أنظمة الحفظ الطارئ: "_s +
                what(e));
    }
}

// ---- auto-save -----------------------------------------------------------------

void StateStore::initializeAutoSave() {
    delete m_autoSave;
    m_autoSave = new QTimer(this);
    m_autoSave->setInterval(autoSaveMs);
    connect(m_autoSave, &QTimer::timeout, this, &StateStore::autoSaveTick);
    m_autoSave->start();
    qCInfo(lcStorage).noquote() << "🔄 تم تفعيل نظام الحفظ التلقائي - كل 30 ثانية";
}

void StateStore::autoSaveTick() {
    const auto since = LocalDateTime::now() - m_lastSaveTime;
    if (std::chrono::duration_cast<std::chrono::seconds>(since).count() > 25) {
        qCInfo(lcStorage).noquote() << "🔄 حفظ تلقائي دوري...";
        _saveToPrefs();
    }
}

// ---- load ----------------------------------------------------------------------

QFuture<void> StateStore::_loadFromPrefs() {
    if (m_load)
        return m_load->future();
    m_load = std::make_shared<QPromise<void>>();
    m_load->start();
    QFuture<void> future = m_load->future();
    if (!m_state) {
        finishLoad();
        return future;
    }

    // The newest copy that applies wins. A copy that reads but is refused
    // is kept aside and the next one is tried from the state as it was
    // before it, never the defaults while an older good copy exists.
    std::vector<DataPersistenceManager::StoredCopy> copies;
    try {
        copies = m_documents.loadCandidates();
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote() << QString(u"تحذير النظام المحسن: "_s + what(e));
    }
    // A refused copy that every save writes may have held later changes than
    // what is loaded: the cashier reads from which save the data comes.
    bool latestRefused = m_documents.latestCopyRefused();
    if (!copies.empty()) {
        const LoungeData before = m_state->data();
        std::vector<std::pair<qint64, std::optional<qint64>>> rejected;
        for (const DataPersistenceManager::StoredCopy& copy : copies) {
            try {
                _loadFromSavedData(copy.data);
                m_documents.reportLoaded(copy);
                qCInfo(lcStorage).noquote() << "✅ تم تحميل البيانات من النظام المحسن بنجاح!";
                if (latestRefused)
                    tellCopyRefused(copy.timestamp);
                m_state->notifyChanged();
                finishLoad();
                return future;
            } catch (const std::exception& e) {
                qCWarning(lcStorage).noquote() << QString(u"تحذير النظام المحسن: "_s + what(e));
                // What could not be applied stays readable beside the main
                // file, whatever the saves after this load write (once per
                // save: the preferences and the main file hold the same).
                const std::pair<qint64, std::optional<qint64>> save(copy.timestamp, copy.order);
                if (std::find(rejected.begin(), rejected.end(), save) == rejected.end()) {
                    rejected.push_back(save);
                    m_documents.rejectCopy(copy);
                } else if (copy.place == DataPersistenceManager::StoredCopy::Place::EmergencyFile) {
                    m_documents.rejectCopy(copy);
                }
                if (copy.place != DataPersistenceManager::StoredCopy::Place::EmergencyFile)
                    latestRefused = true;
                m_state->replaceData(before);
                m_state->restartRunningClocks();
            }
        }
    }
    if (latestRefused)
        tellCopyRefused(std::nullopt);
    loadFromBox();
    return future;
}

void StateStore::tellCopyRefused(std::optional<qint64> loadedTimestamp) {
    QString what = u"تعذرت قراءة نسخة من البيانات المحفوظة فحُفظت جانباً بجانب الملف الرئيسي"_s;
    if (loadedTimestamp)
        what += u"، وحُمّلت النسخة المحفوظة في "_s +
                QDateTime::fromMSecsSinceEpoch(*loadedTimestamp).toString(u"yyyy/MM/dd HH:mm"_s) +
                u": راجع ما أُدخل بعد هذا الوقت."_s;
    else
        what += u" ولم تُحمّل أي نسخة أخرى: راجع الأجهزة والحسابات."_s;
    qCWarning(lcStorage).noquote() << u"⚠️ "_s + what;
    StorageHealth& health = StorageHealth::instance();
    // A notice from the copy of the earlier run's folder stays with it.
    health.setNotice(health.notice().isEmpty() ? what : health.notice() + u'\n' + what);
}

void StateStore::_loadFromSavedData(const ordered_json& doc) {
    try {
        requireObject(doc, "document");
        LoungeData& d = m_state->dataForStore();
        auto present = [&doc](const char* key) -> const ordered_json* {
            const auto it = doc.find(key);
            return it == doc.end() || it->is_null() ? nullptr : &*it;
        };
        if (const auto* v = present("devices")) {
            d.devices = LoungeData::devicesFromJson(*v);
            m_state->restartRunningClocks();
        }
        d.pcPrice = present("pcPrice") ? number(*present("pcPrice"), "pcPrice") : 1500.0;
        if (const auto* v = present("ps4Prices"))
            d.ps4Prices = consolePriceMap(*v);
        if (const auto* v = present("pcPrices"))
            d.pcPrices = priceMap(*v, "pcPrices", true);
        if (const auto* v = present("tablePrices"))
            d.tablePrices = priceMap(*v, "tablePrices", true);
        if (const auto* v = present("orderPrices"))
            d.orderPrices = priceMap(*v, "orderPrices", false);
        if (const auto* v = present("customCategories"))
            d.customCategories = categories(*v);
        if (const auto* v = present("defaultCategoryNames"))
            d.defaultCategoryNames = textMap(*v, "defaultCategoryNames");
        if (const auto* v = present("todayExpenses"))
            d.todayExpenses = entries(*v, "todayExpenses");
        if (const auto* v = present("manualRevenues"))
            d.manualRevenues = entries(*v, "manualRevenues");
        if (const auto* v = present("debts"))
            d.debts = entries(*v, "debts");
        if (const auto* v = present("completedMonths"))
            d.completedMonths = textSet(*v, "completedMonths");
        if (const auto* v = present("deletedDevices")) {
            d.deletedDevices = textSet(*v, "deletedDevices");
            qCInfo(lcStorage).noquote() << QString(u"✅ تم تحميل الأجهزة المحذوفة: "_s +
                                                   d.deletedDevices.values().join(u", "_s));
        }
        auto count = [&](const char* key, qsizetype n, const QString& head, const QString& tail) {
            if (present(key))
                qCInfo(lcStorage).noquote() << QString(head + QString::number(n) + tail);
        };
        count("todayExpenses", d.todayExpenses.size(), u"✅ تم تحميل المصروفات: "_s, u" مصروف"_s);
        count("manualRevenues", d.manualRevenues.size(), u"✅ تم تحميل الإيرادات: "_s, u" إيراد"_s);
        count("completedMonths", d.completedMonths.size(), u"✅ تم تحميل الأشهر المكتملة: "_s,
              u" شهر"_s);
        count("debts", d.debts.size(), u"✅ تم تحميل الديون: "_s, u" دين"_s);
        if (const auto* v = present("isDarkMode")) {
            if (!v->is_boolean())
                throw JsonFormatError("isDarkMode must be a boolean");
            d.isDarkMode = v->get<bool>();
        } else {
            d.isDarkMode = true;
        }
        qCInfo(lcStorage).noquote() << "✅ تم تحميل جميع البيانات من النظام المحسن";
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote() << QString(u"❌ خطأ في تحميل البيانات: "_s + what(e));
        throw;
    }
}

void StateStore::loadFromBox() {
    _getBox([this](std::shared_ptr<Box> box, std::exception_ptr error) {
        if (m_disposed) {
            finishLoad();
            return;
        }
        try {
            if (error)
                std::rethrow_exception(error);
            readBox(*box);
            m_state->_ensureDefaultDevices();
            qCInfo(lcStorage).noquote() << "✅ تم تحميل البيانات من الصندوق بنجاح";
            m_state->notifyChanged();
        } catch (const std::exception& e) {
            qCWarning(lcStorage).noquote()
                << QString(u"❌ خطأ في تحميل البيانات من الصندوق: "_s + what(e));
            _loadFromSharedPrefs();
        }
        finishLoad();
    });
}

void StateStore::readBox(Box& box) {
    LoungeData& d = m_state->dataForStore();
    auto get = [&box](const char* key) -> std::optional<ordered_json> {
        const auto v = box.get(QString::fromLatin1(key));
        if (!v)
            return std::nullopt;
        return boxJson(*v, key);
    };
    if (const auto v = get("devicesData")) {
        d.devices = LoungeData::devicesFromJson(*v);
        m_state->restartRunningClocks();
    }
    if (const auto v = get("pricesData")) {
        requireObject(*v, "pricesData");
        const auto pc = v->find("pcPrice");
        d.pcPrice = pc == v->end() || pc->is_null() ? 1500.0 : number(*pc, "pcPrice");
        if (v->contains("ps4Prices"))
            d.ps4Prices = consolePriceMap(v->at("ps4Prices"));
        if (v->contains("pcPrices"))
            d.pcPrices = priceMap(v->at("pcPrices"), "pcPrices", true);
        if (v->contains("tablePrices"))
            d.tablePrices = priceMap(v->at("tablePrices"), "tablePrices", true);
    }
    if (const auto v = get("orderPricesData")) {
        for (const auto& [key, value] : priceMap(*v, "orderPricesData", false))
            d.orderPrices.insert(key, value);
    }
    if (const auto v = get("customCategoriesData"))
        d.customCategories = categories(*v);
    if (const auto v = get("defaultCategoryNamesData")) {
        for (const auto& [key, value] : textMap(*v, "defaultCategoryNamesData"))
            d.defaultCategoryNames.insert(key, value);
    }
    if (const auto v = get("todayExpensesData"))
        d.todayExpenses = entries(*v, "todayExpensesData");
    if (const auto v = get("manualRevenuesData"))
        d.manualRevenues = entries(*v, "manualRevenuesData");
    if (const auto v = get("completedMonthsData"))
        d.completedMonths = textSet(*v, "completedMonthsData");
    if (const auto v = get("debtsData"))
        d.debts = entries(*v, "debtsData");
    if (const auto v = get("deletedDevicesData")) {
        d.deletedDevices = textSet(*v, "deletedDevicesData");
        qCInfo(lcStorage).noquote() << QString(u"✅ تم تحميل الأجهزة المحذوفة: "_s +
                                               d.deletedDevices.values().join(u", "_s));
    } else {
        qCInfo(lcStorage).noquote() << "=== NO DELETED DEVICES DATA FOUND - STARTING FRESH ===";
        d.deletedDevices.clear();
    }
    if (const auto v = box.get(u"isDarkMode"_s)) {
        if (!v->isBool())
            throw JsonFormatError("isDarkMode must be a boolean");
        d.isDarkMode = v->toBool();
    } else {
        d.isDarkMode = true;
    }
}

void StateStore::_loadFromSharedPrefs() {
    try {
        LoungeData& d = m_state->dataForStore();
        Preferences& p = prefs();
        if (const auto text = p.getString(devicesBackupKey)) {
            d.devices = LoungeData::devicesFromJson(storedjson::parse(*text));
            m_state->restartRunningClocks();
        }
        if (const auto text = p.getString(pricesBackupKey)) {
            const ordered_json prices = storedjson::parse(*text);
            requireObject(prices, "pricesData_backup");
            const auto pc = prices.find("pcPrice");
            d.pcPrice = pc == prices.end() ? 1500.0 : floatNumber(*pc, "pcPrice");
            if (prices.contains("ps4Prices"))
                d.ps4Prices = consolePriceMap(prices.at("ps4Prices"));
            if (prices.contains("pcPrices"))
                d.pcPrices = priceMap(prices.at("pcPrices"), "pcPrices", true);
            if (prices.contains("tablePrices"))
                d.tablePrices = priceMap(prices.at("tablePrices"), "tablePrices", true);
        }
        d.isDarkMode = p.getBool(darkModeBackupKey).value_or(true);
        m_state->_ensureDefaultDevices();
        qCInfo(lcStorage).noquote() << "✅ تم تحميل البيانات الاحتياطية من التفضيلات";
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote()
            << QString(u"❌ خطأ في تحميل البيانات من التفضيلات: "_s + what(e));
        m_state->_ensureDefaultDevices();
    }
    m_state->notifyChanged();
}

void StateStore::finishLoad() {
    m_loaded = true;
    if (m_load)
        m_load->finish();
    if (m_heldEmergencySave && !m_disposed) {
        m_heldEmergencySave = false;
        _emergencySave();
    }
    scheduleSave();
}

// ---- exit ----------------------------------------------------------------------

void StateStore::dispose() {
    if (m_disposed)
        return;
    qCInfo(lcStorage).noquote() << "🔄 بدء الحفظ الطارئ النهائي...";
    if (m_loaded)
        _emergencySave();
    else
        qCWarning(lcStorage).noquote()
            << "⚠️ لم يكتمل التحميل - لا حفظ طارئ نهائي";
    if (m_autoSave) {
        m_autoSave->stop();
        delete m_autoSave;
        m_autoSave = nullptr;
    }
    m_disposed = true;
    safeCloseBox();
    // Nobody waits forever for a save that will not run now.
    if (auto promise = std::move(m_nextSave))
        promise->finish();
}
