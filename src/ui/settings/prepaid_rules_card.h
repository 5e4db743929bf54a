#pragma once

#include "core/state/prepaid_time.h"
#include "ui/common/card.h"

class AppState;
class Preferences;
class QComboBox;
class ToggleSwitch;

// The owner's rules for time paid up front (PrepaidRules), on the prices
// screen: whether play goes on as open time when the paid time ends (off:
// the clock stops and the device waits to be emptied) and how many minutes
// before the end the cashier is warned. Stored and applied at once.
// Controls: "prepaidOpenAfterEndSwitch", "prepaidAlertLead".
class PrepaidRulesCard final : public Card {
    Q_OBJECT
public:
    PrepaidRulesCard(AppState& state, Preferences& prefs, QWidget* parent = nullptr);

    static constexpr int kLeads[] = {0, 2, 5, 10, 15};

private:
    void apply(const PrepaidRules& rules);
    void showRules(const PrepaidRules& rules);

    AppState& m_state;
    Preferences& m_prefs;
    ToggleSwitch* m_open = nullptr;
    QComboBox* m_lead = nullptr;
};
