#pragma once

#include "core/preferences/preferences.h"

#include <QString>

#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

// One stored preference: its key, its type and its default, stated once in
// the registry (preference_keys.h) and read and written only through it. A
// value stored with another type reads as not stored.
template <typename T> class Setting {
    static_assert(std::is_same_v<T, bool> || std::is_same_v<T, qint64> ||
                      std::is_same_v<T, QString>,
                  "the store keeps truth values, whole numbers and texts");

public:
    Setting(QString key, T defaultValue)
        : m_key(std::move(key)), m_default(std::move(defaultValue)) {}

    const QString& key() const { return m_key; }
    const T& defaultValue() const { return m_default; }

    // The stored value, nullopt when none is.
    std::optional<T> stored(const Preferences& prefs) const {
        if constexpr (std::is_same_v<T, bool>)
            return prefs.getBool(m_key);
        else if constexpr (std::is_same_v<T, qint64>)
            return prefs.getInt(m_key);
        else
            return prefs.getString(m_key);
    }
    // The stored value, or the default.
    T read(const Preferences& prefs) const { return stored(prefs).value_or(m_default); }
    // Until the next commit of prefs.
    void write(Preferences& prefs, const T& value) const {
        if constexpr (std::is_same_v<T, bool>)
            prefs.setBool(m_key, value);
        else if constexpr (std::is_same_v<T, qint64>)
            prefs.setInt(m_key, value);
        else
            prefs.setString(m_key, value);
    }
    // A text already in UTF-8 (see Preferences::setUtf8String).
    void writeUtf8(Preferences& prefs,
                   std::string_view utf8) const requires std::is_same_v<T, QString> {
        prefs.setUtf8String(m_key, utf8);
    }
    void remove(Preferences& prefs) const { prefs.remove(m_key); }

private:
    QString m_key;
    T m_default;
};
