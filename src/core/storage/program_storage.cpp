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
                           const ProcessAliveCheck* alive) {
    BoxStore& store = boxes ? *boxes : BoxStore::instance();
    StartupStorage storage(workingDir.isEmpty() ? QDir::currentPath() : workingDir,
                           QCoreApplication::applicationPid(), alive);
    return storage.prepare([&store] { store.closeAll(); },
                           [&store](const QString& dir) { store.init(dir); }, error);
}

std::unique_ptr<StateStorage> makeProgramStateStorage() {
    return std::make_unique<StateStore>(DataPersistenceManager::instance(), BoxStore::instance());
}
