#pragma once

#include "ui/app/app_context.h"
#include "ui/common/gradient_page.h"

class HomeHeader;
class QStackedWidget;
class IconTabBar;
class WindowManager;

// The main screen: header, five tabs (PCs, consoles, tables, reservations,
// direct sale) whose pages all stay alive, F11 / Backspace / 1-4 shortcuts.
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
    QWidget* page(int index) const;
    // Replaces the window manager (tests); not owned.
    void setWindowManager(WindowManager* manager);

    void _goToTab(int index);
    void _goToPreviousTab();
    void _toggleFullScreen();
    void _openSettings();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void selectTab(int index);
    void applyFullScreen();

    AppContext m_ctx;
    HomeHeader* m_header = nullptr;
    IconTabBar* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    WindowManager* m_windowManager = nullptr;
    int m_currentTab = 0;
    bool m_fullScreen = false;
    bool m_toggling = false;
    bool m_focusedOnce = false;
};
