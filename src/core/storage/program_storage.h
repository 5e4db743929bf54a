#pragma once

#include <QString>

#include <memory>

class BoxStore;
class ProcessAliveCheck;
class StateStorage;

// The program's storage wiring, called from main() before AppState is made.

// Prepares the per-process box folder under workingDir (default: the current
// folder) and opens the box store there. False, with the reason, when the
// folder's check file cannot be written: start-up must stop then.
bool prepareProgramStorage(QString* error, const QString& workingDir = {},
                           BoxStore* boxes = nullptr, const ProcessAliveCheck* alive = nullptr);

// AppState's storage for the program: the state store over the process-wide
// DataPersistenceManager, box store and preferences.
std::unique_ptr<StateStorage> makeProgramStateStorage();
