#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace atomicfile {
class Batch;
}

// The preferences store: small typed values by key. The program uses one JSON
// file in its configuration folder; tests use the in-memory form.
class Preferences {
public:
    virtual ~Preferences() = default;

    virtual std::optional<bool> getBool(const QString& key) const = 0;
    virtual std::optional<qint64> getInt(const QString& key) const = 0;
    virtual std::optional<QString> getString(const QString& key) const = 0;
    virtual void setBool(const QString& key, bool value) = 0;
    virtual void setInt(const QString& key, qint64 value) = 0;
    virtual void setString(const QString& key, const QString& value) = 0;
    // The same for text already in UTF-8 (bytes that are not UTF-8 become
    // U+FFFD, as through QString); spares a large value two conversions.
    virtual void setUtf8String(const QString& key, std::string_view utf8);
    virtual bool contains(const QString& key) const = 0;
    virtual void remove(const QString& key) = 0;
    // Writes pending changes to disk; false when the store could not be written.
    virtual bool commit() = 0;
    // The same, with the file replaced as part of batch, together with the
    // caller's own files, when the caller commits the batch; written is told
    // whether the store was written (at once when nothing is to be written or
    // it cannot be). Stores without a file commit at once.
    virtual void commitWith(atomicfile::Batch& batch, const std::function<void(bool)>& written);

    // Where a damaged file found at start was kept aside (the store then
    // started empty, or from the second copy); empty when none was.
    virtual QString damagedCopy() const { return {}; }
    // The second copy the values were loaded from because the file was
    // damaged, and when that copy was written; empty when none was.
    virtual QString loadedCopy() const { return {}; }
    virtual QString loadedCopyTime() const { return {}; }
    // Keys whose values were of no kind the store keeps, left out at start
    // (the file as it was is then the damaged copy).
    virtual QStringList droppedKeys() const { return {}; }
    // True when the file could not be read or set aside: nothing is written
    // over it, so every change of this run is lost at exit.
    virtual bool isBlocked() const { return false; }

    // The process-wide store. Until setInstance is called it is the JSON file
    // "preferences.json" in the program's configuration folder.
    static Preferences& instance();
    // Replaces the process-wide store (tests, or a custom location).
    static void setInstance(std::unique_ptr<Preferences> prefs);
};

// Nothing on disk; for tests.
std::unique_ptr<Preferences> makeMemoryPreferences();
