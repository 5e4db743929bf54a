#pragma once

#include "core/common/result.h"

#include <QString>

// The folder a run keeps its data in (data/, the per-process box folders, the
// main state file, the emergency copies).
class DataFolder {
public:
    // Creates the folder (with its parents) when missing and proves that a
    // file can be written, flushed and removed there. A failure, with the
    // reason, when it cannot: the program must not start on such a folder.
    static Result<void> prepare(const QString& path);

    // The Arabic message shown to the cashier when prepare failed.
    static QString unusableMessage(const QString& path, const QString& reason);
};
