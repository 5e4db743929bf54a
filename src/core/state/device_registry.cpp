#include "core/state/device_registry.h"

#include "core/common/log.h"

#include <QDebug>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

QString listText(const QList<QString>& names, QChar open, QChar close) {
    return QString(open + names.join(u", "_s) + close);
}

int compareDigits(QStringView a, QStringView b) {
    while (a.size() > 1 && a.front() == u'0')
        a = a.mid(1);
    while (b.size() > 1 && b.front() == u'0')
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// A device name of the form "<ASCII letters><ASCII blanks><ASCII digits>",
// blanks optional, once trimmed: "Pc 12", "table3".
struct NameParts {
    QStringView letters;
    QStringView digits;
};

std::optional<NameParts> splitName(QStringView name) {
    const auto letter = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    };
    const auto blank = [](QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    name = name.trimmed();
    qsizetype i = 0;
    while (i < name.size() && letter(name[i]))
        ++i;
    if (i == 0)
        return std::nullopt;
    const QStringView letters = name.first(i);
    while (i < name.size() && blank(name[i]))
        ++i;
    const qsizetype start = i;
    while (i < name.size() && digit(name[i]))
        ++i;
    if (i == start || i != name.size())
        return std::nullopt;
    return NameParts{letters, name.sliced(start)};
}

int sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

DeviceData& DeviceRegistry::getDeviceData(const QString& name) {
    if (m_data.deletedDevices.contains(name)) {
        return m_spares.emplace_back(name);
    }
    if (DeviceData* d = m_data.devices.find(name))
        return *d;
    return m_data.devices.insert(name, DeviceData(name));
}

QStringList DeviceRegistry::getDevicesByType(const QString& kind) const {
    const QString k = kind.toLower();
    QString prefix;
    if (k == u"pc"_s)
        prefix = u"pc"_s;
    else if (k == u"ps4"_s)
        prefix = u"arabia"_s;
    else if (k == u"table"_s)
        prefix = u"table"_s;
    else
        return {};
    QStringList names;
    for (const auto& [name, device] : m_data.devices) {
        if (name.toLower().startsWith(prefix) && !m_data.deletedDevices.contains(name))
            names.append(name);
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return naturalSort(a, b) < 0; });
    qCDebug(lcStateTrace).noquote()
        << QString(u"getDevicesByType("_s + kind + u"): Found "_s + QString::number(names.size()) +
                   u" "_s + kind + u" devices: "_s + listText(names, u'[', u']'));
    return names;
}

bool DeviceRegistry::canDeleteDevice(const QString& name, bool clockRunning) const {
    const DeviceData* d = m_data.devices.find(name);
    return d && !clockRunning && !d->isRunning && d->orders.isEmpty() && d->reservations.isEmpty();
}

std::optional<QString> DeviceRegistry::addDevice(const QString& name, const QString& kind) {
    const bool inMap = m_data.devices.contains(name);
    const bool deleted = m_data.deletedDevices.contains(name);
    qCInfo(lcState).noquote() << QString(u"addDevice called: "_s + name + u" ("_s + kind +
                                         u"), in devices: "_s + (inMap ? u"true"_s : u"false"_s) +
                                         u", deleted: "_s + (deleted ? u"true"_s : u"false"_s));
    if (deleted && m_data.devices.remove(name)) {
        qCInfo(lcState).noquote() << QString(u"Removed "_s + name +
                                             u" from _devices (was deleted but still existed)"_s);
    }
    if (m_data.devices.contains(name))
        return deviceExistsMessage;
    m_data.deletedDevices.remove(name);
    m_data.devices.insert(name, DeviceData(name));
    if (kind == u"PS4"_s)
        m_data.ps4Prices.insert(name, LoungeData::consolePrices(2000.0, 3000.0));
    return std::nullopt;
}

std::optional<QString> DeviceRegistry::renameDevice(const QString& oldName,
                                                    const QString& newName) {
    if (!m_data.devices.contains(oldName))
        return deviceNotFoundMessage;
    // A deleted name is free, as it is for addDevice: the record left under
    // it goes, and the name leaves the deleted set. Kept there, it would hide
    // the renamed device from every list while its clock runs on.
    const bool deleted = m_data.deletedDevices.contains(newName);
    if (m_data.devices.contains(newName) && !deleted)
        return deviceExistsMessage;
    if (deleted) {
        m_data.devices.remove(newName);
        m_data.deletedDevices.remove(newName);
    }
    DeviceData device = *m_data.devices.take(oldName);
    device.name = newName;
    m_data.devices.insert(newName, std::move(device));
    // Every price of the device goes with it; none of a former device of the
    // new name stays behind.
    const auto move = [&](auto& table) {
        auto price = table.take(oldName);
        table.remove(newName);
        if (price)
            table.insert(newName, std::move(*price));
    };
    move(m_data.ps4Prices);
    move(m_data.pcPrices);
    move(m_data.tablePrices);
    return std::nullopt;
}

std::optional<QString> DeviceRegistry::removeDevice(const QString& name) {
    if (!m_data.devices.contains(name)) {
        qCInfo(lcState).noquote() << QString(u"Device not found: "_s + name);
        return deviceNotFoundMessage;
    }
    m_data.devices.remove(name);
    m_data.deletedDevices.insert(name);
    m_data.ps4Prices.remove(name);
    return std::nullopt;
}

int DeviceRegistry::ensureDefaultDevices() {
    qCInfo(lcState).noquote() << u"=== _ensureDefaultDevices called ==="_s;
    qCInfo(lcState).noquote() << QString(u"Deleted devices: "_s +
                                         listText(m_data.deletedDevices.values(), u'{', u'}'));
    qCInfo(lcState).noquote() << QString(u"Current devices count: "_s +
                                         QString::number(m_data.devices.size()));
    int created = 0;
    struct Kind {
        QString prefix;
        int count;
        QString skipText;
    };
    const Kind kinds[] = {{u"Pc "_s, 16, u"Skipping deleted PC: "_s},
                          {u"Arabia "_s, 8, u"Skipping deleted PS4: "_s},
                          {u"Table "_s, 6, u"Skipping deleted table: "_s}};
    for (const Kind& kind : kinds) {
        for (int i = 1; i <= kind.count; ++i) {
            const QString name = kind.prefix + QString::number(i);
            if (m_data.deletedDevices.contains(name)) {
                qCInfo(lcState).noquote() << QString(kind.skipText + name);
                continue;
            }
            if (m_data.devices.contains(name)) {
                if (kind.prefix == u"Table "_s)
                    qCInfo(lcState).noquote() << QString(u"Table already exists: "_s + name);
                continue;
            }
            m_data.devices.insert(name, DeviceData(name));
            if (kind.prefix == u"Arabia "_s)
                m_data.ps4Prices.insert(name, LoungeData::consolePrices(2000.0, 3000.0));
            ++created;
        }
    }
    return created;
}

int DeviceRegistry::naturalSort(const QString& a, const QString& b) {
    const std::optional<NameParts> pa = splitName(a);
    const std::optional<NameParts> pb = splitName(b);
    if (!pa || !pb)
        return sign(a.toLower().compare(b.toLower()));
    // ASCII letters only: folding their case is lower-casing them.
    const int letters = pa->letters.compare(pb->letters, Qt::CaseInsensitive);
    if (letters != 0)
        return sign(letters);
    return compareDigits(pa->digits, pb->digits);
}

bool DeviceRegistry::transferSession(const QString& from, const QString& to,
                                     const LocalDateTime& now) {
    if (from == to)
        return false;
    const DeviceData* sourcePtr = m_data.devices.find(from);
    if (!sourcePtr)
        return false;
    const DeviceData source = *sourcePtr;
    DeviceData target = m_data.devices.value(to, DeviceData(to));
    target.elapsedTime = source.elapsedTime;
    // The play's split by mode goes with the play (a target that does not
    // price by mode prices it whole).
    target.modeSegments = source.modeSegments;
    target.isRunning = source.isRunning;
    for (const OrderItem& line : source.orders) {
        auto same = std::find_if(target.orders.begin(), target.orders.end(),
                                 [&](const OrderItem& o) { return o.name == line.name; });
        if (same != target.orders.end()) {
            same->quantity += line.quantity;
            same->lastOrderTime = now;
        } else {
            target.orders.append(line);
        }
    }
    target.notes = source.notes;
    target.mode = source.mode;
    target.customerCount = source.customerCount;
    m_data.devices.remove(from);
    m_data.devices.insert(to, std::move(target));
    return true;
}

void DeviceRegistry::resetSession(DeviceData& device) {
    device.orders.clear();
    device.reservations.clear();
    device.isRunning = false;
    device.elapsedTime = std::chrono::microseconds{0};
    device.modeSegments.clear();
    device.notes.clear();
    device.mode = u"single"_s;
    device.customerCount = 1;
}
