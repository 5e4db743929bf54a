#pragma once

#include <QString>

// Folders the program and its tools make are their owner's alone (0700),
// whatever the umask: they hold the lounge's data, its copies and secrets.
namespace privatefolder {

// Makes path with every missing parent; each folder made here gets the
// owner's rights only, folders that already exist are left as they are.
// True when path is a folder afterwards.
bool make(const QString& path);

} // namespace privatefolder
