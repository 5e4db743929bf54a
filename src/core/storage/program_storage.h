#pragma once

#include "core/storage/state_store.h"

#include <QString>

#include <memory>

class BoxStore;
class ProcessAliveCheck;

// The program's storage wiring, called from main() before AppState is made.

// Prepares the per-process box folder under workingDir (default: the current
// folder) and opens the box store there. False, with the reason, when the
// folder's check file cannot be written: start-up must stop then. When the
// copy from the earlier run was not whole, *notice (when given) gets the
// Arabic message for the cashier; the start goes on.
bool prepareProgramStorage(QString* error, const QString& workingDir = {},
                           BoxStore* boxes = nullptr, const ProcessAliveCheck* alive = nullptr,
                           QString* notice = nullptr);

// Closes every open box of the store (default: the process-wide one) at the
// end of the run, after the state's final save: the files and locks are
// released while the program still runs, not left to a static destructor
// whose order against the other process-wide objects is not ours to choose.
// Logs a failure and goes on.
void closeProgramStorage(BoxStore* boxes = nullptr);

// AppState's storage for the program: the state store over the process-wide
// DataPersistenceManager, box store and preferences.
std::unique_ptr<StateStore> makeProgramStateStorage();
