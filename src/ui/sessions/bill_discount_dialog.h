#pragma once

#include "core/state/bill_discount.h"

#include <QDialog>

#include <optional>

class AmountField;
class QComboBox;
class QLabel;
class QLineEdit;

// A discount on the bill being settled: an amount in dinars or a percent,
// and its reason (required). A discount the bill cannot take (more than the
// bill, over 100 %, no reason) is refused in red inside the dialog, which
// stays open as typed. Opened on a discount already given, it shows it and
// offers to take it off.
//
// Controls for tests: "discountKind" (0 amount, 1 percent), "discountValue",
// "discountReason", "discountError", buttons "discountApply",
// "discountRemove", "discountCancel".
class BillDiscountDialog final : public QDialog {
    Q_OBJECT
public:
    BillDiscountDialog(double billAmount, const std::optional<BillDiscount>& current,
                       QWidget* parent = nullptr);

    // After acceptance: the discount given, or none when it was taken off.
    const std::optional<BillDiscount>& discount() const { return m_discount; }

private:
    void apply();

    double m_billAmount = 0.0;
    std::optional<BillDiscount> m_discount;
    QComboBox* m_kind = nullptr;
    AmountField* m_value = nullptr;
    QLineEdit* m_reason = nullptr;
    QLabel* m_error = nullptr;
};
