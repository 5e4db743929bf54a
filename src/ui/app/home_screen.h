#pragma once

#include "ui/common/app_context.h"
#include "ui/common/gradient_page.h"

#include <array>

class HomeHeader;
class QStackedWidget;
class IconTabBar;
class WindowManager;

// The main screen: header, five tabs (PCs, consoles, tables, reservations,
// direct sale) whose pages all stay alive, F11 / Backspace / 1-4 shortcuts,
// and F9 (or the header's "cashDrawerButton") opens the cash drawer.
// Only the shown tab's page is made before the first frame; the others follow
// one per turn of the event loop once it is painted (so the reservation
// reminders start within moments of the start), or when first asked for.
class HomeScreen final : public GradientPage {
    Q_OBJECT
public:
    static constexpr int kTabCount = 5;

    explicit HomeScreen(const AppContext& ctx, QWidget* parent = nullptr);
    ~HomeScreen() override;

    int currentTab() const { return m_currentTab; }
    bool isFullScreen() const { return m_fullScreen; }
    // A full-screen change is in progress (50 ms before it, 500 ms after).
    bool isToggling() const { return m_toggling; }
    // The tab's page, made now if it was not yet.
    QWidget* page(int index);
    // Replaces the window manager (tests); not owned.
    void setWindowManager(WindowManager* manager);

    void _goToTab(int index);
    void _goToPreviousTab();
    void _toggleFullScreen();
    void _openSettings();
    void _openCashDrawer();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void selectTab(int index);
    void applyFullScreen();
    QWidget* _makePage(int index);
    void _makeNextPage();

    AppContext m_ctx;
    HomeHeader* m_header = nullptr;
    IconTabBar* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    WindowManager* m_windowManager = nullptr;
    int m_currentTab = 0;
    bool m_fullScreen = false;
    bool m_toggling = false;
    bool m_focusedOnce = false;
    bool m_restScheduled = false;
    std::array<QWidget*, kTabCount> m_made{};
};
