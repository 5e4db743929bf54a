/*
 * Holds preferences in a hash of QVariant in memory and gives the base class its default bodies.
 * The setters let QVariant record the type, and each typed getter compares that type before
 * converting, so a key set by setInt(key, 1) gives nullopt from getBool. The base-class defaults
 * go through the virtual setString and commit, so a store that implements those gets both.
 */
#include "core/preferences/preferences.h"

#include <QHash>
#include <QVariant>

namespace {

// Values keep the kind they were written with, so a text is never read back
// as a number or a truth value.
class MemoryPreferences : public Preferences {
public:
    std::optional<bool> getBool(const QString& key) const override {
        const auto it = m_values.constFind(key);
        if (it == m_values.cend() || it->typeId() != QMetaType::Bool)
            return std::nullopt;
        return it->toBool();
    }
    std::optional<qint64> getInt(const QString& key) const override {
        const auto it = m_values.constFind(key);
        // qint64 is long long in Qt, so setInt stores LongLong; a QVariant made from a plain int
        // would fail this test.
        if (it == m_values.cend() || it->typeId() != QMetaType::LongLong)
            return std::nullopt;
        return it->toLongLong();
    }
    std::optional<QString> getString(const QString& key) const override {
        const auto it = m_values.constFind(key);
        if (it == m_values.cend() || it->typeId() != QMetaType::QString)
            return std::nullopt;
        return it->toString();
    }
    void setBool(const QString& key, bool value) override { m_values.insert(key, value); }
    void setInt(const QString& key, qint64 value) override { m_values.insert(key, value); }
    void setString(const QString& key, const QString& value) override {
        m_values.insert(key, value);
    }
    bool contains(const QString& key) const override { return m_values.contains(key); }
    void remove(const QString& key) override { m_values.remove(key); }
    bool commit() override { return true; }

private:
    QHash<QString, QVariant> m_values;
};

} // namespace

void Preferences::setUtf8String(const QString& key, std::string_view utf8) {
    // The size is passed because a string_view need not end in a null byte.
    setString(key, QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

void Preferences::commitWith(atomicfile::Batch&, const std::function<void(bool)>& written) {
    const bool ok = commit();
    // Runs before commitWith returns; calling an empty std::function would throw.
    if (written)
        written(ok);
}

std::unique_ptr<Preferences> makeMemoryPreferences() {
    return std::make_unique<MemoryPreferences>();
}
