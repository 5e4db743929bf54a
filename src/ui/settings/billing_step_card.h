#pragma once

#include "core/state/billing_step.h"
#include "ui/common/card.h"

class AmountField;
class AppState;
class Preferences;
class QComboBox;

// The owner's billing of open play (BillingStep), on the prices screen: per
// second, or per 1, 5, 10 or 15 begun minutes, and a minimum charge. Stored
// and applied at once: the step when chosen, the minimum when typed and
// confirmed (Enter or leaving the field).
// Controls: "billingStep", "billingMinimum".
class BillingStepCard final : public Card {
    Q_OBJECT
public:
    BillingStepCard(AppState& state, Preferences& prefs, QWidget* parent = nullptr);

private:
    void apply(const BillingStep& billing);
    void showBilling(const BillingStep& billing);

    AppState& m_state;
    Preferences& m_prefs;
    QComboBox* m_step = nullptr;
    AmountField* m_minimum = nullptr;
};
