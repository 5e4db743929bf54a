#pragma once

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

struct DeviceData;

// A stretch of a console session's play in one mode, closed by a switch to
// another mode while the owner prices mode changes from the switch on. A
// device keeps only its closed stretches; the open one is the rest of its
// play, in its current mode.
struct ModeSegment {
    QString mode;
    qint64 seconds = 0;

    friend bool operator==(const ModeSegment&, const ModeSegment&) = default;
};

// A stretch with what it costs, as the bill and the journal show it.
struct PricedSegment {
    QString mode;
    qint64 seconds = 0;
    double price = 0.0;

    friend bool operator==(const PricedSegment&, const PricedSegment&) = default;
};

namespace modesegments {

// Whole seconds of the device's play, and of its closed stretches.
qint64 playedSeconds(const DeviceData& device);
qint64 closedSeconds(const DeviceData& device);
// The closed stretches fit inside the play: each longer than nothing and
// their sum no more than the play. A device whose stretches do not fit is
// priced whole.
bool fits(const QList<ModeSegment>& closed, qint64 playedSeconds);

// The device switches to mode. The open stretch is closed at the play time
// of the switch when it holds any play; with none (a switch straight back,
// or before the clock ever ran) nothing is closed, and a switch back to the
// mode of the last closed stretch opens that stretch again. The clock being
// stopped changes nothing: only play is priced, so a pause is no stretch.
void switchMode(DeviceData& device, const QString& mode);

// [{"mode": text, "seconds": integer}, ...]
nlohmann::ordered_json toJson(const QList<ModeSegment>& closed);
// nullopt for anything else, or for stretches that do not fit playedSeconds.
std::optional<QList<ModeSegment>> fromJson(const nlohmann::ordered_json& json,
                                           qint64 playedSeconds);

} // namespace modesegments
