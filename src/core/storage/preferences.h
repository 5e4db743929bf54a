#pragma once

#include "core/preferences/preferences.h"

#include <QString>

#include <memory>

// JSON file at a given path, held in memory and replaced atomically on a
// commit that has changes. A damaged file is kept as "<path>.damaged-<ms>".
std::unique_ptr<Preferences> makeFilePreferences(const QString& path);
