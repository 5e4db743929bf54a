#pragma once

#include "core/state/lounge_data.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

// Which devices exist, the default device set, the deleted names, the order
// of names and the data side of adding, renaming and removing devices. Works
// on the LoungeData it is given; knows nothing of clocks, saving or signals.
class DeviceRegistry {
public:
    explicit DeviceRegistry(LoungeData& data) : m_data(data) {}

    // Lookup with lazy creation: a deleted name gives a new default record
    // each time, stored nowhere (it lives until releaseSpareRecords); an
    // unknown name is created.
    DeviceData& getDeviceData(const QString& name);
    bool hasSpareRecords() const { return !m_spares.empty(); }
    void releaseSpareRecords() { m_spares.clear(); }
    // "PC", "PS4", "Table" in any letter case; names naturally sorted.
    QStringList getDevicesByType(const QString& kind) const;
    bool canDeleteDevice(const QString& name, bool clockRunning) const;

    // Each returns the Arabic failure message, or nullopt when the maps changed.
    std::optional<QString> addDevice(const QString& name, const QString& kind);
    std::optional<QString> renameDevice(const QString& oldName, const QString& newName);
    std::optional<QString> removeDevice(const QString& name);

    // Creates the missing default devices; returns how many were created.
    int ensureDefaultDevices();

    // Negative, zero or positive: letters first (case-insensitive), then the
    // number as an integer; names off the pattern compare as lower-cased text.
    static int naturalSort(const QString& a, const QString& b);

    // Moves a session from one device to another: time, running flag, note,
    // mode and customer count replace the target's; orders merge by item name
    // (lastOrderTime := now on a merged line). The source record is removed.
    // Returns false (nothing changed) when the source has no record or both
    // names are the same. The caller keeps deleted names out (AppState).
    bool transferSession(const QString& from, const QString& to, const LocalDateTime& now);

    // Back to a fresh session: no orders or reservation lines, stopped, zero
    // time, empty note, "single", one customer.
    static void resetSession(DeviceData& device);

    // Inline, so that a constant of another file made from one of these is
    // made after it (a definition in the .cpp file could come later).
    static inline const QString directSaleName = QStringLiteral("البيع المباشر");
    static inline const QString deviceExistsMessage = QStringLiteral("يوجد جهاز بهذا الاسم مسبقاً");
    static inline const QString deviceNotFoundMessage = QStringLiteral("الجهاز غير موجود");

private:
    LoungeData& m_data;
    // deque: a new record never moves the ones callers still hold.
    std::deque<DeviceData> m_spares;
};
