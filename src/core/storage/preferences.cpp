#include "core/storage/preferences.h"

#include "core/common/log.h"
#include "core/storage/atomic_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>

using nlohmann::ordered_json;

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

// JSON string escaping for text that is already valid UTF-8 (from QString or
// from the parser): only quote, backslash and control characters need it.
// Runs without anything to escape are copied whole, which is what keeps the
// large state copy cheap to write.
void appendJsonString(std::string& out, const std::string& text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* run = p;
    for (; p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(run, p);
        run = p + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        }
    }
    out.append(run, end);
    out += '"';
}

// One JSON object on disk whose members are the entries; JSON's own kinds
// (true/false, integer, string) carry the kind each value was written with.
// The values live in memory and the file is replaced whole, atomically, only
// when something changed.
class FilePreferences : public Preferences {
public:
    explicit FilePreferences(const QString& path) : m_path(path) { load(); }

    std::optional<bool> getBool(const QString& key) const override {
        const ordered_json* v = find(key);
        if (!v || !v->is_boolean())
            return std::nullopt;
        return v->get<bool>();
    }
    std::optional<qint64> getInt(const QString& key) const override {
        const ordered_json* v = find(key);
        if (!v || !v->is_number_integer())
            return std::nullopt;
        return static_cast<qint64>(v->get<std::int64_t>());
    }
    std::optional<QString> getString(const QString& key) const override {
        const ordered_json* v = find(key);
        if (!v || !v->is_string())
            return std::nullopt;
        return QString::fromStdString(v->get_ref<const std::string&>());
    }
    void setBool(const QString& key, bool value) override { put(key, ordered_json(value)); }
    void setInt(const QString& key, qint64 value) override {
        put(key, ordered_json(static_cast<std::int64_t>(value)));
    }
    void setString(const QString& key, const QString& value) override {
        put(key, ordered_json(value.toStdString()));
    }
    bool contains(const QString& key) const override { return find(key) != nullptr; }
    void remove(const QString& key) override {
        if (m_doc.erase(key.toStdString()) > 0)
            m_dirty = true;
    }
    bool commit() override {
        if (!m_dirty)
            return true;
        if (m_blocked) {
            qCWarning(lcStorage).noquote()
                << "Preferences not written: the existing file could not be read:" << m_path;
            return false;
        }
        std::string text;
        text.reserve(m_bytesHint);
        text += '{';
        bool first = true;
        for (auto it = m_doc.cbegin(); it != m_doc.cend(); ++it) {
            if (!first)
                text += ',';
            first = false;
            appendJsonString(text, it.key());
            text += ':';
            const ordered_json& v = it.value();
            if (v.is_string())
                appendJsonString(text, v.get_ref<const std::string&>());
            else if (v.is_boolean())
                text += v.get<bool>() ? "true" : "false";
            else
                text += std::to_string(v.get<std::int64_t>());
        }
        text += "}\n";
        m_bytesHint = text.size() + text.size() / 8;
        QString error;
        if (!atomicfile::writeFile(m_path, QByteArray::fromStdString(text), &error)) {
            qCWarning(lcStorage).noquote() << "Preferences not written:" << error;
            return false;
        }
        m_dirty = false;
        return true;
    }

private:
    const ordered_json* find(const QString& key) const {
        const auto it = m_doc.find(key.toStdString());
        return it == m_doc.end() ? nullptr : &*it;
    }

    void put(const QString& key, ordered_json value) {
        ordered_json& slot = m_doc[key.toStdString()];
        if (slot == value && slot.type() == value.type())
            return;
        slot = std::move(value);
        m_dirty = true;
    }

    void load() {
        m_doc = ordered_json::object();
        QFile file(m_path);
        if (!file.exists())
            return;
        if (!file.open(QIODevice::ReadOnly)) {
            // Possibly sound values we cannot see; never replace them blindly.
            m_blocked = true;
            qCWarning(lcStorage).noquote()
                << "Cannot read the preferences file, it will not be replaced:" << m_path
                << file.errorString();
            return;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        ordered_json parsed = ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr,
                                                  /*allow_exceptions=*/false);
        if (!parsed.is_object()) {
            setAside();
            return;
        }
        int skipped = 0;
        for (auto it = parsed.begin(); it != parsed.end(); ++it) {
            ordered_json& value = it.value();
            if (value.is_boolean() || value.is_string() ||
                (value.is_number_integer() && !value.is_number_unsigned())) {
                m_doc[it.key()] = std::move(value);
            } else if (value.is_number_unsigned() &&
                       value.get<std::uint64_t>() <=
                           static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                // The parser reads every non-negative number as unsigned.
                m_doc[it.key()] = static_cast<std::int64_t>(value.get<std::uint64_t>());
            } else {
                ++skipped;
            }
        }
        if (skipped > 0)
            qCWarning(lcStorage).noquote()
                << "Preferences file: skipped" << skipped << "entries of unknown kind in" << m_path;
    }

    // A damaged file is kept under another name so the next commit does not
    // wipe it without a trace; the store starts empty.
    void setAside() {
        const QString aside = QString(m_path + QStringLiteral(".damaged-") +
                                      QString::number(QDateTime::currentMSecsSinceEpoch()));
        if (QFile::rename(m_path, aside)) {
            qCWarning(lcStorage).noquote()
                << "Preferences file is damaged; kept as" << aside << "and starting empty";
        } else {
            m_blocked = true;
            qCWarning(lcStorage).noquote()
                << "Preferences file is damaged and could not be set aside, it will not be "
                   "replaced:"
                << m_path;
        }
    }

    QString m_path;
    ordered_json m_doc;
    std::size_t m_bytesHint = 4096;
    bool m_dirty = false;
    bool m_blocked = false;
};

std::unique_ptr<Preferences>& slot() {
    static std::unique_ptr<Preferences> prefs;
    return prefs;
}

} // namespace

Preferences& Preferences::instance() {
    auto& prefs = slot();
    if (!prefs) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        QDir().mkpath(dir);
        prefs = makeFilePreferences(QDir(dir).filePath(QStringLiteral("preferences.json")));
    }
    return *prefs;
}

void Preferences::setInstance(std::unique_ptr<Preferences> prefs) {
    slot() = std::move(prefs);
}

std::unique_ptr<Preferences> makeFilePreferences(const QString& path) {
    return std::make_unique<FilePreferences>(path);
}

std::unique_ptr<Preferences> makeMemoryPreferences() {
    return std::make_unique<MemoryPreferences>();
}
