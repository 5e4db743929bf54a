#pragma once

#include <QString>

// The folder a run keeps its data in (data/, the per-process box folders, the
// main state file, the emergency copies).
class DataFolder {
public:
    // Creates the folder (with its parents) when missing and proves that a
    // file can be written, flushed and removed there. False, with the reason,
    // when it cannot: the program must not start on such a folder.
    static bool prepare(const QString& path, QString* error);

    // The Arabic message shown to the cashier when prepare failed.
    static QString unusableMessage(const QString& path, const QString& reason);
};
