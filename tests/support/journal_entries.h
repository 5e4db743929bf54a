#pragma once

// A closed session as the journal records it, for statistics fixtures: the
// kind follows the device's name and the whole total is play.

#include "core/common/local_date_time.h"
#include "core/journal/journal_entry.h"
#include "core/state/device_type.h"

namespace testsupport {

inline JournalEntry sessionAt(const QString& when, const QString& device, qint64 seconds,
                              double total) {
    JournalEntry e;
    e.type = JournalEntry::Type::Session;
    e.time = *LocalDateTime::parse(when);
    e.device = device;
    const std::optional<DeviceType> kind = deviceTypeOfName(device);
    e.kind = kind ? deviceTypePrefix(*kind) : QString();
    e.playSeconds = seconds;
    e.playPrice = total;
    e.total = total;
    return e;
}

// A sale of that many cups of tea at 750, the journal tests' plain entry.
inline JournalEntry teaSale(qint64 cups) {
    JournalEntry e;
    e.type = JournalEntry::Type::Sale;
    e.lines = {
        {QStringLiteral("شاي بالحليب"), QStringLiteral("مشروبات"), 750.0, cups, std::nullopt}};
    e.total = 750.0 * static_cast<double>(cups);
    return e;
}

} // namespace testsupport
