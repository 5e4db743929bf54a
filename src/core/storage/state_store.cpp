#include "core/storage/state_store.h"

#include "core/common/log.h"
#include "core/preferences/preference_keys.h"
#include "core/state/app_state.h"
#include "core/storage/box/box_store.h"
#include "core/storage/data_persistence_manager.h"
#include "core/storage/preferences.h"
#include "core/storage/storage_health.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace {

constexpr int autoSaveMs = 30000;
constexpr int emergencyLimitMs = 3000;

QString what(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

QString timeOfDay() {
    return QDateTime::currentDateTime().toString(u"HH:mm:ss"_s);
}

} // namespace

// What one save writes, taken from the state when it began.
struct StateStore::SaveJob {
    std::unique_ptr<DataPersistenceManager::PendingSave> documents;
    StateDocumentWriter::Parts parts;
    std::string prices;
    bool dark = false;
    std::exception_ptr boxError;
};

StateStore::StateStore(DataPersistenceManager& documents, BoxStore& boxes, Preferences* prefs,
                       QObject* parent)
    : QObject(parent), m_documents(documents), m_prefs(prefs),
      m_boxHandle(new StateBoxHandle(boxes, this)) {
    m_writes.setMaxThreadCount(1);
    m_writes.setObjectName(u"state writer"_s);
}

StateStore::~StateStore() {
    m_writes.waitForDone();
}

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

QString StateStore::currentBoxName() const {
    return m_boxHandle->currentName();
}

void StateStore::setLockRetryDelayMs(int ms) {
    m_boxHandle->setLockRetryDelayMs(ms);
}

void StateStore::setBoxNameClock(std::function<qint64()> nowMs) {
    m_boxHandle->setNameClock(std::move(nowMs));
}

int StateStore::autoSaveIntervalMs() const {
    return autoSaveMs;
}

// ---- box handle ----------------------------------------------------------------

void StateStore::_getBox(BoxCallback done) {
    m_boxHandle->get(std::move(done));
}

void StateStore::safeCloseBox() {
    m_boxHandle->safeClose();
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
    auto job = std::make_shared<SaveJob>();
    try {
        job->documents = m_documents.beginSave(m_writer.wholeStateDocument(LocalDateTime::now()));
        if (!job->documents)
            m_documentError = m_documents.lastSaveError();
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote() << QString(u"خطأ في النظام المحسن: "_s + what(e));
        m_documentError = what(e);
    }
    job->parts = m_writer.parts();
    job->prices = m_writer.pricesObject();
    job->dark = m_state->data().isDarkMode;
    m_job = job;
    // The documents go to the disk now, whatever the box does meanwhile.
    if (DataPersistenceManager::PendingSave* documents = job->documents.get())
        m_writes.start([documents] { DataPersistenceManager::writeSave(*documents); });
    saveBox(false);
}

void StateStore::afterWrites(const std::shared_ptr<SaveJob>& job, std::function<void()> then) {
    m_writes.start([this, job, then = std::move(then)] {
        QMetaObject::invokeMethod(
            this,
            [this, job, then] {
                // A save already ended (at an emergency save) is not ended twice.
                if (job == m_job)
                    then();
            },
            Qt::QueuedConnection);
    });
}

void StateStore::endDocuments(SaveJob& job) {
    if (!job.documents)
        return;
    m_documents.endSave(std::move(job.documents));
    if (!m_documents.lastSaveSucceeded())
        m_documentError = m_documents.lastSaveError();
}

void StateStore::drainWrites() {
    m_writes.waitForDone();
    if (m_job)
        endDocuments(*m_job);
}

void StateStore::boxWritten(const std::shared_ptr<SaveJob>& job) {
    endDocuments(*job);
    if (job->boxError) {
        saveFailed(job->boxError);
        return;
    }
    m_lastSaveTime = LocalDateTime::now();
    qCInfo(lcStorage).noquote() << QString(u"💾 تم حفظ جميع البيانات بنجاح في: "_s + timeOfDay());
    reportOutcome();
    finishSave();
}

void StateStore::saveBox(bool reopened) {
    _getBox([this, reopened](std::shared_ptr<Box> box, std::exception_ptr error) {
        const std::shared_ptr<SaveJob> job = m_job;
        if (m_disposed || !job) {
            finishSave();
            return;
        }
        if (error) {
            afterWrites(job, [this, job, error] {
                endDocuments(*job);
                saveFailed(error);
            });
            return;
        }
        if (!box->isOpen()) {
            if (!reopened) {
                qCWarning(lcStorage).noquote() << "Warning: Box is not open, trying to reopen...";
                m_boxHandle->drop();
                saveBox(true);
                return;
            }
            afterWrites(job, [this, job] {
                endDocuments(*job);
                saveFailed(std::make_exception_ptr(BoxError::closed()));
            });
            return;
        }
        // The box is this store's alone: while the writer puts, nothing else
        // touches it.
        m_writes.start([this, job, box] {
            try {
                putAllKeys(*box, *job);
            } catch (...) {
                job->boxError = std::current_exception();
            }
            QMetaObject::invokeMethod(
                this,
                [this, job] {
                    if (job == m_job)
                        boxWritten(job);
                },
                Qt::QueuedConnection);
        });
    });
}

void StateStore::putAllKeys(Box& box, const SaveJob& job) {
    // The parts are those of this save's document.
    const StateDocumentWriter::Parts& p = job.parts;
    // The texts are UTF-8 already; the box writes them as they are.
    auto put = [&box](const char* key, const std::string& text) {
        box.put(QString::fromLatin1(key), BoxValue::fromUtf8Text(QByteArray::fromStdString(text)));
    };
    put("devicesData", p.devices);
    put("pricesData", job.prices);
    put("orderPricesData", p.orderPrices);
    put("customCategoriesData", p.customCategories);
    put("defaultCategoryNamesData", p.defaultCategoryNames);
    put("todayExpensesData", p.todayExpenses);
    put("manualRevenuesData", p.manualRevenues);
    put("completedMonthsData", p.completedMonths);
    put("debtsData", p.debts);
    put("deletedDevicesData", p.deletedDevices);
    box.put(u"isDarkMode"_s, BoxValue::fromBool(job.dark));
}

void StateStore::saveFailed(std::exception_ptr error) {
    bool lockLike = false;
    QString boxError;
    try {
        std::rethrow_exception(error);
    } catch (const StateBoxHandle::Unavailable& e) {
        qCWarning(lcStorage).noquote() << QString(u"❌ خطأ في حفظ الصندوق: "_s + what(e));
        lockLike = true;
        boxError = what(e);
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote() << QString(u"❌ خطأ في حفظ الصندوق: "_s + what(e));
        lockLike = StateBoxHandle::isLockOrAccess(e, true);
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
        m_boxHandle->closeForRecovery();
    }
    m_boxHandle->drop();
    if (_saveToSharedPrefs())
        qCInfo(lcStorage).noquote() << "✅ تم الحفظ في التفضيلات كنسخة احتياطية";
    else
        qCWarning(lcStorage).noquote() << "❌ فشل الحفظ في التفضيلات أيضاً";
    finishSave();
}

void StateStore::finishSave() {
    m_job.reset();
    m_saving = false;
    if (auto promise = std::move(m_runningSave))
        promise->finish();
    scheduleSave();
}

bool StateStore::_saveToSharedPrefs() {
    try {
        const StateDocumentWriter::Parts& parts = m_writer.update(m_state->data());
        Preferences& p = prefs();
        prefkeys::devicesCopy.writeUtf8(p, parts.devices);
        prefkeys::pricesCopy.writeUtf8(p, m_writer.pricesObject());
        prefkeys::darkModeCopy.write(p, m_state->data().isDarkMode);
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
    // Never beside a save's writes, and after them: what it writes is newer.
    drainWrites();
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
    // A refused copy may have held later changes than what is loaded: the
    // cashier reads from which save the data comes.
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

QString StateStore::copyRefusedMessage(const QStringList& kept,
                                       std::optional<qint64> loadedTimestamp) {
    QString what = u"تعذرت قراءة نسخة من البيانات المحفوظة فحُفظت جانباً بجانب الملف الرئيسي"_s;
    if (!kept.isEmpty())
        what += u" ("_s + QDir::toNativeSeparators(kept.join(u"، "_s)) + u')';
    if (loadedTimestamp)
        what += u"، وحُمّلت النسخة المحفوظة في "_s +
                QDateTime::fromMSecsSinceEpoch(*loadedTimestamp).toString(u"yyyy/MM/dd HH:mm"_s) +
                u": راجع ما أُدخل بعد هذا الوقت."_s;
    else
        what += u" ولم تُحمّل أي نسخة أخرى: راجع الأجهزة والحسابات."_s;
    return what;
}

void StateStore::tellCopyRefused(std::optional<qint64> loadedTimestamp) {
    const QString what = copyRefusedMessage(m_documents.keptAside(), loadedTimestamp);
    qCWarning(lcStorage).noquote() << u"⚠️ "_s + what;
    StorageHealth& health = this->health();
    // A notice from the copy of the earlier run's folder stays with it.
    health.setNotice(health.notice().isEmpty() ? what : health.notice() + u'\n' + what);
}

void StateStore::_loadFromSavedData(const ordered_json& doc) {
    try {
        reader().applyDocument(doc);
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote() << QString(u"❌ خطأ في تحميل البيانات: "_s + what(e));
        throw;
    }
}

StateDocumentReader StateStore::reader() {
    return StateDocumentReader(m_state->dataForStore(),
                               [this] { m_state->restartRunningClocks(); });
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
            reader().applyBox(*box);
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

void StateStore::_loadFromSharedPrefs() {
    try {
        const Preferences& p = prefs();
        reader().applyPreferencesCopy(prefkeys::devicesCopy.stored(p),
                                      prefkeys::pricesCopy.stored(p),
                                      prefkeys::darkModeCopy.stored(p));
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
