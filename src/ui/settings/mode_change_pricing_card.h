#pragma once

#include "ui/common/card.h"

class AppState;
class Preferences;
class QLabel;
class ToggleSwitch;

// The owner's choice, on the consoles' page of the prices screen, of how a
// switch between single and multi play is priced (ModeChangePricing): off,
// the whole session at the new mode's rate; on, each stretch at its own
// mode's rate, each shown on the bill. Stored and applied as soon as it is
// flipped, apart from the page's own save.
// Controls: "modeChangePricingSwitch", "modeChangePricingHint".
class ModeChangePricingCard final : public Card {
    Q_OBJECT
public:
    ModeChangePricingCard(AppState& state, Preferences& prefs, QWidget* parent = nullptr);

private:
    void flip(bool segments);
    void showChoice(bool segments);

    AppState& m_state;
    Preferences& m_prefs;
    ToggleSwitch* m_switch = nullptr;
    QLabel* m_hint = nullptr;
};
