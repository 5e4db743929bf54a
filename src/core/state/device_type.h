#pragma once

#include <QString>

#include <optional>

// The kinds of rentable device, in this order: screens compare positions.
// A device's kind is not stored; it follows from its name's prefix.
enum class DeviceType { Pc = 0, Arabia = 1, Table = 2 };

// "DeviceType.Pc", "DeviceType.Arabia", "DeviceType.Table".
QString deviceTypeText(DeviceType type);
// The name prefix of the kind: "Pc", "Arabia", "Table".
QString deviceTypePrefix(DeviceType type);
// The kind text that getDevicesByType takes: "PC", "PS4", "Table".
QString deviceTypeKind(DeviceType type);
// Case-sensitive prefix test, as pricing uses it.
std::optional<DeviceType> deviceTypeOfName(const QString& name);
