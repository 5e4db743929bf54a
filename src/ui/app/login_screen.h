#pragma once

#include "ui/common/gradient_page.h"

class AuthService;
class QLabel;
class QLineEdit;
class QAction;

// The login form: a centred card on a blue gradient. Emits loggedIn() once
// the login is stored; the start gate then shows the home screen.
class LoginScreen final : public GradientPage {
    Q_OBJECT
public:
    explicit LoginScreen(AuthService& auth, QWidget* parent = nullptr);

Q_SIGNALS:
    void loggedIn();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void submit();
    void togglePasswordVisible();

    AuthService& m_auth;
    QWidget* m_card = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_userError = nullptr;
    QLabel* m_passwordError = nullptr;
    QAction* m_eye = nullptr;
};
