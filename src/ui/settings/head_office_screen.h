#pragma once

#include "ui/common/app_context.h"
#include "ui/common/gradient_page.h"

class Card;
class HeadOffice;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "المكتب الرئيسي": where this branch sends its sales journal (server, port,
// database, user, password, TLS mode, branch name) and how the sending
// stands: the last successful send, the entries waiting, and the last
// failure in red. The password is typed, never shown: a stored one is only
// said to exist, and an empty field keeps it.
//
// Controls: "headOfficeHost", "headOfficePort", "headOfficeDatabase",
// "headOfficeUser", "headOfficePassword", "headOfficeForgetPassword",
// "headOfficeTls", "headOfficeRootCert", "headOfficeBranch", "headOfficeSave",
// "headOfficeMessage"; the card "headOfficeStatusCard" with "headOfficeState",
// "headOfficeLastSent", "headOfficeWaiting", "headOfficeError"; header
// "backButton".
class HeadOfficeScreen final : public GradientPage {
    Q_OBJECT
public:
    HeadOfficeScreen(const AppContext& ctx, HeadOffice& office, QWidget* parent = nullptr);

    void _save();
    void refreshStatus();

private:
    void load();
    void closeScreen();

    AppContext m_ctx;
    HeadOffice& m_office;
    QLineEdit* m_host = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_database = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_forget = nullptr;
    QComboBox* m_tls = nullptr;
    QLineEdit* m_rootCert = nullptr;
    QLineEdit* m_branch = nullptr;
    QLabel* m_message = nullptr;
    Card* m_status = nullptr;
    QLabel* m_state = nullptr;
    QLabel* m_lastSent = nullptr;
    QLabel* m_waiting = nullptr;
    QLabel* m_error = nullptr;
    bool m_forgetPassword = false;
};

// The status line of the settings hub's card (and of the page): what the
// sender is doing, and whether it is a failure to show in red.
struct HeadOfficeStatusText {
    QString text;
    bool failure = false;
    static HeadOfficeStatusText of(HeadOffice& office);
};
