#include "ui/app/start_gate.h"

#include "core/auth/auth_service.h"
#include "core/common/log.h"
#include "ui/app/home_screen.h"
#include "ui/app/login_screen.h"
#include "ui/common/page_stack.h"

#include <QProgressBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

void StartGate::replacePages(PageStack& stack, const AppContext& ctx) {
    stack.replaceAll(new StartGate(ctx));
}

StartGate::StartGate(const AppContext& ctx, QWidget* parent) : GradientPage(parent), m_ctx(ctx) {
    setObjectName(u"startGate"_s);
    setColors(QColor(0x0b, 0x0b, 0x12), QColor(0x1e, 0x1b, 0x4b));
    auto* waiting = new QWidget(this);
    auto* wl = new QVBoxLayout(waiting);
    auto* progress = new QProgressBar(waiting);
    progress->setObjectName(u"startProgress"_s);
    progress->setRange(0, 0); // busy indicator
    progress->setTextVisible(false);
    progress->setFixedSize(220, 6);
    wl->addStretch(1);
    wl->addWidget(progress, 0, Qt::AlignCenter);
    wl->addStretch(1);
    m_stack = new QStackedLayout(this);
    m_stack->addWidget(waiting);
    // The question is asked once the gate is on screen, as the progress mark says.
    QTimer::singleShot(0, this, &StartGate::decide);
}

void StartGate::decide() {
    bool loggedIn = false;
    try {
        loggedIn = m_ctx.auth.isLoggedIn();
    } catch (const std::exception& e) {
        qCWarning(lcAuth).noquote() << "❌ login state unreadable:" << e.what();
    }
    if (loggedIn)
        showHome();
    else
        showLogin();
}

void StartGate::showHome() {
    setContent(new HomeScreen(m_ctx, this));
}

void StartGate::showLogin() {
    auto* login = new LoginScreen(m_ctx.auth, this);
    connect(login, &LoginScreen::loggedIn, this, &StartGate::showHome);
    setContent(login);
}

void StartGate::setContent(QWidget* w) {
    if (m_content) {
        m_stack->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = w;
    m_stack->addWidget(w);
    m_stack->setCurrentWidget(w);
    // Whoever focuses the gate (the page stack, when a page above it closes)
    // focuses what it shows, so the home screen's shortcuts keep working.
    setFocusProxy(w);
    w->setFocus();
}
