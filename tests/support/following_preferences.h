#pragma once

#include "core/storage/preferences.h"

namespace testsupport {

// The store the test has installed as the process-wide one, looked up at
// every call: for a service made once in a test whose cases each install a
// store of their own (a failing one, a file in a folder of the case's).
class FollowingPreferences final : public Preferences {
public:
    std::optional<bool> getBool(const QString& k) const override { return now().getBool(k); }
    std::optional<qint64> getInt(const QString& k) const override { return now().getInt(k); }
    std::optional<QString> getString(const QString& k) const override { return now().getString(k); }
    void setBool(const QString& k, bool v) override { now().setBool(k, v); }
    void setInt(const QString& k, qint64 v) override { now().setInt(k, v); }
    void setString(const QString& k, const QString& v) override { now().setString(k, v); }
    void setUtf8String(const QString& k, std::string_view v) override { now().setUtf8String(k, v); }
    bool contains(const QString& k) const override { return now().contains(k); }
    void remove(const QString& k) override { now().remove(k); }
    bool commit() override { return now().commit(); }
    void commitWith(atomicfile::Batch& batch, const std::function<void(bool)>& written) override {
        now().commitWith(batch, written);
    }
    QString damagedCopy() const override { return now().damagedCopy(); }
    QString loadedCopy() const override { return now().loadedCopy(); }
    QString loadedCopyTime() const override { return now().loadedCopyTime(); }
    QStringList droppedKeys() const override { return now().droppedKeys(); }
    bool isBlocked() const override { return now().isBlocked(); }

private:
    static Preferences& now() { return Preferences::instance(); }
};

} // namespace testsupport
