/*
 * Joins the start-up folder work to a box store, the caller's or else the process-wide one.
 * Start-up copies the earlier run's files, opens the store on this process's folder and gathers
 * messages for the cashier; the closing function must be given the same store. The state store
 * takes only the process-wide objects.
 */
#include "core/storage/program_storage.h"

#include "core/common/log.h"
#include "core/storage/box/box_store.h"
#include "core/storage/data_persistence_manager.h"
#include "core/storage/startup_storage.h"
#include "core/storage/state_store.h"

#include <QCoreApplication>
#include <QDir>

using namespace Qt::StringLiterals;

bool prepareProgramStorage(QString* error, const QString& workingDir, BoxStore* boxes,
                           const ProcessAliveCheck* alive, QString* notice) {
    BoxStore& store = boxes ? *boxes : BoxStore::instance();
    StartupStorage storage(workingDir.isEmpty() ? QDir::currentPath() : workingDir,
                           QCoreApplication::applicationPid(), alive);
    // Both callbacks run inside this call, after the copy: closeAll first, then init, even when
    // the copy is incomplete.
    const bool ready = storage.prepare([&store] { store.closeAll(); },
                                       [&store](const QString& dir) { store.init(dir); }, error);
    // A refused start leaves *notice untouched; a start with nothing to report empties it.
    if (ready && notice) {
        QStringList lines;
        if (!storage.lastCopy().keptAside.isEmpty())
            lines << StartupStorage::keptAsideMessage(storage.lastCopy());
        if (!storage.lastCopy().complete())
            lines << StartupStorage::incompleteCopyMessage(storage.lastCopy());
        *notice = lines.join(u"\n\n"_s);
    }
    return ready;
}

void closeProgramStorage(BoxStore* boxes) {
    BoxStore& store = boxes ? *boxes : BoxStore::instance();
    try {
        store.closeAll();
        qCInfo(lcStorage).noquote() << u"🔒 تم إغلاق جميع الصناديق"_s;
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote()
            << QString(u"تحذير عند إغلاق الصناديق: "_s + QString::fromUtf8(e.what()));
    }
}

std::unique_ptr<StateStore> makeProgramStateStorage() {
    return std::make_unique<StateStore>(DataPersistenceManager::instance(), BoxStore::instance());
}
