#include "core/storage/preferences.h"

#include "core/common/log.h"
#include "core/common/private_folder.h"
#include "core/storage/atomic_file.h"
#include "core/storage/box/box_utf8.h"
#include "core/storage/json_escape.h"
#include "core/storage/stored_json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

using nlohmann::ordered_json;

namespace {

// The text of the file being written, reused from one commit to the next: a
// save writes most of a megabyte, and a buffer that is neither zero-filled
// nor given back each time spares the copying and the page faults.
class TextBuffer {
public:
    std::size_t size() const { return m_size; }
    const char* data() const { return m_data.get(); }
    void clear() { m_size = 0; }
    void append(std::string_view s) {
        std::memcpy(room(s.size()), s.data(), s.size());
        m_size += s.size();
    }
    void append(char c) {
        *room(1) = c;
        ++m_size;
    }
    void appendQuoted(std::string_view s) {
        // The escaper may write up to 16 bytes past its end.
        char* at = room(jsonescape::maxEscapedSize(s.size()) + 16);
        m_size += jsonescape::writeQuoted(s, at);
    }

private:
    char* room(std::size_t n) {
        if (m_capacity - m_size < n) {
            const std::size_t capacity = std::max(m_capacity * 2, m_size + n);
            auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
            if (m_size)
                std::memcpy(bigger.get(), m_data.get(), m_size);
            m_data = std::move(bigger);
            m_capacity = capacity;
        }
        return m_data.get() + m_size;
    }

    std::unique_ptr<char[]> m_data;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
};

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
    void setUtf8String(const QString& key, std::string_view utf8) override {
        // Stored as it is when it is sound UTF-8; otherwise through QString,
        // which puts U+FFFD for what is not, as setString always did.
        if (!boxutf8::isValid(utf8.data(), utf8.size())) {
            Preferences::setUtf8String(key, utf8);
            return;
        }
        // A text replaces the text before it in place: a save sets most of a
        // megabyte each time, and the old string's memory is already there.
        ordered_json& slot = m_doc[key.toStdString()];
        if (!slot.is_string()) {
            slot = std::string(utf8);
            changed();
            return;
        }
        std::string& text = slot.get_ref<std::string&>();
        if (text == utf8)
            return;
        text.assign(utf8);
        changed();
    }
    bool contains(const QString& key) const override { return find(key) != nullptr; }
    QString damagedCopy() const override { return m_damagedCopy; }
    QString loadedCopy() const override { return m_loadedCopy; }
    QString loadedCopyTime() const override { return m_loadedCopyTime; }
    QStringList droppedKeys() const override { return m_dropped; }
    bool isBlocked() const override { return m_blocked; }
    void remove(const QString& key) override {
        if (m_doc.erase(key.toStdString()) > 0)
            changed();
    }
    bool commit() override {
        atomicfile::Batch batch;
        // After any save that took the preferences before this commit.
        batch.keepOrder();
        bool result = false;
        commitWith(batch, [&result](bool written) { result = written; });
        batch.commit();
        return result;
    }
    void commitWith(atomicfile::Batch& batch, const std::function<void(bool)>& written) override {
        auto tell = [&written](bool ok) {
            if (written)
                written(ok);
        };
        if (!m_dirty) {
            tell(true);
            return;
        }
        if (m_blocked) {
            qCWarning(lcStorage).noquote()
                << "Preferences not written: the existing file could not be read:" << m_path;
            tell(false);
            return;
        }
        TextBuffer& text = m_text;
        text.clear();
        text.append('{');
        bool first = true;
        for (auto it = m_doc.cbegin(); it != m_doc.cend(); ++it) {
            if (!first)
                text.append(',');
            first = false;
            text.appendQuoted(it.key());
            text.append(':');
            const ordered_json& v = it.value();
            if (v.is_string())
                text.appendQuoted(v.get_ref<const std::string&>());
            else if (v.is_boolean())
                text.append(v.get<bool>() ? "true" : "false");
            else
                text.append(std::to_string(v.get<std::int64_t>()));
        }
        text.append("}\n");
        // Changes made before the batch is committed stay pending.
        const quint64 generation = m_generation;
        batch.add(m_path, QByteArray::fromRawData(text.data(), qsizetype(text.size())),
                  [this, generation, written](bool ok, const QString& error) {
                      if (!ok)
                          qCWarning(lcStorage).noquote() << "Preferences not written:" << error;
                      else if (generation == m_generation)
                          m_dirty = false;
                      if (ok)
                          writeSecondCopy();
                      if (written)
                          written(ok);
                  });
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
        changed();
    }
    void changed() {
        m_dirty = true;
        ++m_generation;
    }

    QString copyPath() const { return QString(m_path + QStringLiteral(".copy")); }

    // After each write that succeeded: the same text under the second name,
    // read when the file itself is found damaged.
    void writeSecondCopy() {
        QString why;
        if (!atomicfile::writeFile(
                copyPath(), QByteArray::fromRawData(m_text.data(), qsizetype(m_text.size())), &why))
            qCWarning(lcStorage).noquote() << "Second copy of the preferences not written:" << why;
    }

    // The entries of a file's text; false when the text is damaged as a
    // whole. Values of a kind the store does not keep are left out, named
    // in dropped.
    static bool readEntries(const QByteArray& bytes, ordered_json& doc, QStringList& dropped) {
        if (!storedjson::nestingWithin(
                std::string_view(bytes.constData(), std::size_t(bytes.size()))))
            return false;
        ordered_json parsed = ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr,
                                                  /*allow_exceptions=*/false);
        if (!parsed.is_object())
            return false;
        doc = ordered_json::object();
        for (auto it = parsed.begin(); it != parsed.end(); ++it) {
            ordered_json& value = it.value();
            if (value.is_boolean() || value.is_string() ||
                (value.is_number_integer() && !value.is_number_unsigned())) {
                doc[it.key()] = std::move(value);
            } else if (value.is_number_unsigned() &&
                       value.get<std::uint64_t>() <=
                           static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                // The parser reads every non-negative number as unsigned.
                doc[it.key()] = static_cast<std::int64_t>(value.get<std::uint64_t>());
            } else {
                dropped << QString::fromStdString(it.key());
            }
        }
        return true;
    }

    // The file's bytes when it is a whole, readable file of a sane size.
    static std::optional<QByteArray> readSane(const QString& path, bool* unreadable) {
        QFile file(path);
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
            *unreadable = QFileInfo::exists(path);
            return std::nullopt;
        }
        // Larger than any real preferences file: damaged or planted, refused unread.
        if (file.size() > storedjson::maxPreferencesBytes)
            return std::nullopt;
        return file.readAll();
    }

    void load() {
        m_doc = ordered_json::object();
        if (!QFileInfo::exists(m_path) && !QFileInfo(m_path).isSymLink())
            return;
        if (!QFileInfo(m_path).isFile()) {
            // A folder or a pipe in the file's place: moved aside, as damage.
            setAside();
            loadSecondCopy();
            return;
        }
        bool unreadable = false;
        const std::optional<QByteArray> bytes = readSane(m_path, &unreadable);
        if (!bytes && unreadable) {
            // Possibly sound values we cannot see; never replace them blindly.
            m_blocked = true;
            qCWarning(lcStorage).noquote()
                << "Cannot read the preferences file, it will not be replaced:" << m_path;
            loadSecondCopy();
            return;
        }
        QStringList dropped;
        if (!bytes || !readEntries(*bytes, m_doc, dropped)) {
            m_doc = ordered_json::object();
            setAside();
            loadSecondCopy();
            return;
        }
        if (!dropped.isEmpty()) {
            qCWarning(lcStorage).noquote() << "Preferences file: skipped" << dropped.size()
                                           << "entries of unknown kind in" << m_path;
            // The next commit writes the file without them: kept as it was.
            const QString aside = QString(m_path + QStringLiteral(".damaged-") +
                                          QString::number(QDateTime::currentMSecsSinceEpoch()));
            QString why;
            if (atomicfile::writeFile(aside, *bytes, &why)) {
                m_damagedCopy = aside;
                m_dropped = dropped;
            } else {
                m_blocked = true;
                qCWarning(lcStorage).noquote()
                    << "Preferences file with unknown entries could not be kept, it will not be "
                       "replaced:"
                    << why;
            }
        }
    }

    // The file is damaged: the second copy, when it reads whole, gives the
    // values of the last write that succeeded.
    void loadSecondCopy() {
        bool unreadable = false;
        const std::optional<QByteArray> bytes = readSane(copyPath(), &unreadable);
        ordered_json doc;
        QStringList dropped;
        if (!bytes || !readEntries(*bytes, doc, dropped) || doc.empty())
            return;
        m_doc = std::move(doc);
        m_loadedCopy = copyPath();
        m_loadedCopyTime =
            QFileInfo(copyPath()).lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
        // The values came from somewhere: the next commit writes the file.
        m_dirty = !m_blocked;
        qCWarning(lcStorage).noquote() << "Preferences loaded from the second copy" << m_loadedCopy
                                       << "of" << m_loadedCopyTime;
    }

    // A damaged file is kept under another name so the next commit does not
    // wipe it without a trace; the store starts empty.
    void setAside() {
        const QString aside = QString(m_path + QStringLiteral(".damaged-") +
                                      QString::number(QDateTime::currentMSecsSinceEpoch()));
        if (QFile::rename(m_path, aside)) {
            m_damagedCopy = aside;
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
    QString m_damagedCopy;
    QString m_loadedCopy;
    QString m_loadedCopyTime;
    QStringList m_dropped;
    ordered_json m_doc;
    TextBuffer m_text;
    bool m_dirty = false;
    quint64 m_generation = 0; // counts changes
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
        // It holds a copy of the lounge's state: its owner's alone.
        privatefolder::make(dir);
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
