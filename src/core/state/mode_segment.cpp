#include "core/state/mode_segment.h"

#include "core/state/device_data.h"

#include <chrono>
#include <cstdint>
#include <limits>

namespace modesegments {

qint64 playedSeconds(const DeviceData& device) {
    return std::chrono::duration_cast<std::chrono::seconds>(device.elapsedTime).count();
}

qint64 closedSeconds(const DeviceData& device) {
    qint64 sum = 0;
    for (const ModeSegment& s : device.modeSegments)
        sum += s.seconds;
    return sum;
}

bool fits(const QList<ModeSegment>& closed, qint64 playedSeconds) {
    qint64 left = playedSeconds;
    for (const ModeSegment& s : closed) {
        if (s.seconds <= 0 || s.seconds > left)
            return false;
        left -= s.seconds;
    }
    return true;
}

void switchMode(DeviceData& device, const QString& mode) {
    if (mode == device.mode)
        return;
    const qint64 open = playedSeconds(device) - closedSeconds(device);
    if (open > 0)
        device.modeSegments.append(ModeSegment{device.mode, open});
    else if (!device.modeSegments.isEmpty() && device.modeSegments.last().mode == mode)
        device.modeSegments.removeLast();
    device.mode = mode;
}

nlohmann::ordered_json toJson(const QList<ModeSegment>& closed) {
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const ModeSegment& s : closed) {
        nlohmann::ordered_json o = nlohmann::ordered_json::object();
        o["mode"] = s.mode.toStdString();
        o["seconds"] = s.seconds;
        a.push_back(std::move(o));
    }
    return a;
}

std::optional<QList<ModeSegment>> fromJson(const nlohmann::ordered_json& json,
                                           qint64 playedSeconds) {
    if (!json.is_array())
        return std::nullopt;
    QList<ModeSegment> closed;
    for (const nlohmann::ordered_json& o : json) {
        if (!o.is_object())
            return std::nullopt;
        const auto mode = o.find("mode");
        const auto seconds = o.find("seconds");
        if (mode == o.end() || !mode->is_string() || seconds == o.end() ||
            !seconds->is_number_integer())
            return std::nullopt;
        // A count beyond qint64 reads as unsigned; it fits no play anyway.
        if (seconds->is_number_unsigned() &&
            seconds->get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        closed.append(
            ModeSegment{QString::fromStdString(mode->get<std::string>()), seconds->get<qint64>()});
    }
    if (!fits(closed, playedSeconds))
        return std::nullopt;
    return closed;
}

} // namespace modesegments
