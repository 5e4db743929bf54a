#pragma once

#include "ui/common/app_context.h"
#include "ui/common/gradient_page.h"

class PageStack;
class QStackedLayout;

// The first page: a progress mark while it asks whether a login is
// remembered, then the home screen or the login screen. After a successful
// login it shows the home screen in the login screen's place.
class StartGate final : public GradientPage {
    Q_OBJECT
public:
    explicit StartGate(const AppContext& ctx, QWidget* parent = nullptr);

    // After a logout: a new gate in place of every page of stack, so that
    // back cannot lead to a logged-in screen.
    static void replacePages(PageStack& stack, const AppContext& ctx);

    // The login or home screen once decided (nullptr before).
    QWidget* content() const { return m_content; }

private:
    void decide();
    void showHome();
    void showLogin();
    void setContent(QWidget* w);

    AppContext m_ctx;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_content = nullptr;
};
