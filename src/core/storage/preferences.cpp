#include "core/storage/preferences.h"

#include <QDir>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#ifndef Q_OS_WIN
#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

// QSettings guards its file with "<file>.lock". A process killed between
// creating that file and writing its owner into it leaves an empty lock that
// QLockFile only treats as stale after 30 seconds, and every sync waits that
// long. A live holder keeps a native lock on the file, so a lock file that can
// be locked here has no holder and is removed.
void removeAbandonedLock(const QString& settingsPath) {
#ifndef Q_OS_WIN
    const QByteArray lockPath = QFile::encodeName(settingsPath + QStringLiteral(".lock"));
    const int fd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(lockPath.constData());
    ::close(fd);
#else
    Q_UNUSED(settingsPath);
#endif
}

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

// INI values are all text on disk; the kind is kept in a prefix so a read of
// the wrong kind finds nothing, as with the in-memory store.
class FilePreferences : public Preferences {
public:
    explicit FilePreferences(const QString& path) : m_settings(path, QSettings::IniFormat) {}

    std::optional<bool> getBool(const QString& key) const override {
        const auto v = typed(key, QLatin1Char('b'));
        if (!v)
            return std::nullopt;
        return *v == QLatin1String("true");
    }
    std::optional<qint64> getInt(const QString& key) const override {
        const auto v = typed(key, QLatin1Char('i'));
        if (!v)
            return std::nullopt;
        bool ok = false;
        const qint64 n = v->toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    std::optional<QString> getString(const QString& key) const override {
        return typed(key, QLatin1Char('s'));
    }
    void setBool(const QString& key, bool value) override {
        m_settings.setValue(key, value ? QStringLiteral("b:true") : QStringLiteral("b:false"));
    }
    void setInt(const QString& key, qint64 value) override {
        m_settings.setValue(key, QString(QStringLiteral("i:") + QString::number(value)));
    }
    void setString(const QString& key, const QString& value) override {
        m_settings.setValue(key, QString(QStringLiteral("s:") + value));
    }
    bool contains(const QString& key) const override { return m_settings.contains(key); }
    void remove(const QString& key) override { m_settings.remove(key); }
    bool commit() override {
        removeAbandonedLock(m_settings.fileName());
        m_settings.sync();
        return m_settings.status() == QSettings::NoError;
    }

private:
    std::optional<QString> typed(const QString& key, QChar kind) const {
        const QVariant v = m_settings.value(key);
        if (!v.isValid())
            return std::nullopt;
        const QString s = v.toString();
        if (s.size() < 2 || s.at(0) != kind || s.at(1) != QLatin1Char(':'))
            return std::nullopt;
        return s.mid(2);
    }

    mutable QSettings m_settings;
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
        prefs = makeFilePreferences(QDir(dir).filePath(QStringLiteral("preferences.ini")));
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
