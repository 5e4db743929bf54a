#include "core/state/device_type.h"

using namespace Qt::StringLiterals;

QString deviceTypeText(DeviceType type) {
    return u"DeviceType."_s + deviceTypePrefix(type);
}

QString deviceTypePrefix(DeviceType type) {
    switch (type) {
    case DeviceType::Pc:
        return u"Pc"_s;
    case DeviceType::Arabia:
        return u"Arabia"_s;
    case DeviceType::Table:
        return u"Table"_s;
    }
    return {};
}

QString deviceTypeKind(DeviceType type) {
    switch (type) {
    case DeviceType::Pc:
        return u"PC"_s;
    case DeviceType::Arabia:
        return u"PS4"_s;
    case DeviceType::Table:
        return u"Table"_s;
    }
    return {};
}

std::optional<DeviceType> deviceTypeOfName(const QString& name) {
    for (DeviceType t : {DeviceType::Pc, DeviceType::Arabia, DeviceType::Table}) {
        if (name.startsWith(deviceTypePrefix(t)))
            return t;
    }
    return std::nullopt;
}
