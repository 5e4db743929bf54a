#pragma once

#include "core/state/lounge_data.h"

#include <QString>

#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

class Box;

// Reads the stored forms of the state into a LoungeData, opposite
// StateDocumentWriter: the whole-state and emergency documents, the box keys
// and the reduced preferences copy. Each reader changes the fields in place
// and throws on the first value that does not read; the fields applied
// before it stay (the caller decides whether to keep them).
class StateDocumentReader {
public:
    // devicesReplaced runs right after the device map was replaced, so the
    // sessions that were running go on from their stored time.
    StateDocumentReader(LoungeData& data, std::function<void()> devicesReplaced);

    // A whole-state or emergency document: it replaces the ordered prices and
    // the category names.
    void applyDocument(const nlohmann::ordered_json& document);
    // The eleven box keys: the ordered prices and the category names are
    // added to.
    void applyBox(const Box& box);
    // The preferences copy: the devices text, the prices text, the theme.
    void applyPreferencesCopy(const std::optional<QString>& devices,
                              const std::optional<QString>& prices, std::optional<bool> darkMode);

private:
    LoungeData& m_data;
    std::function<void()> m_devicesReplaced;
};
