#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// Asks whose debt an unpaid bill becomes: the amount it will be, and the
// customer's name (required). Controls for tests: "billDebtAmount",
// "billDebtName", "billDebtError", buttons "billDebtConfirm", "billDebtCancel".
class BillDebtDialog final : public QDialog {
    Q_OBJECT
public:
    BillDebtDialog(double amount, QWidget* parent = nullptr);

    // The name as typed, trimmed (after acceptance).
    QString customer() const { return m_customer; }

private:
    void confirm();

    QLineEdit* m_name = nullptr;
    QLabel* m_error = nullptr;
    QString m_customer;
};
