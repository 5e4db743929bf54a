#pragma once

#include <QDialog>

class AuthService;
class QLabel;
class QLineEdit;

// The owner's settings for the cashiers: the approval PIN (typed twice,
// stored only as its verifier; both fields empty keep it, "removePin"
// removes it) and the largest discount a cashier gives without an approval.
//
// Controls: "staffSettingsDialog", "approvalPin", "approvalPinAgain",
// "pinState", "removePin", "discountLimit", "staffError", "staffSave",
// "staffCancel".
class StaffSettingsDialog final : public QDialog {
    Q_OBJECT
public:
    StaffSettingsDialog(AuthService& auth, QWidget* parent);

private:
    void save();

    AuthService& m_auth;
    QLineEdit* m_pin = nullptr;
    QLineEdit* m_pinAgain = nullptr;
    QLineEdit* m_limit = nullptr;
    QLabel* m_error = nullptr;
    bool m_removePin = false;
};
