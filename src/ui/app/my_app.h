#pragma once

#include "ui/common/app_context.h"

#include <QMainWindow>

#include <functional>

class PageStack;

// The root window, "VELTRA GAMING": holds the page stack (first page the
// start gate), follows AppState's dark/light switch and tells the storage
// layer when the application goes away. It opens within the screen's free
// area and remembers its size and maximized state (WindowPlacement).
class MyApp final : public QMainWindow {
    Q_OBJECT
public:
    explicit MyApp(const AppContext& ctx, QWidget* parent = nullptr);

    PageStack* pages() const { return m_pages; }
    // Run when the system suspends the application: closes every open box.
    // A failure is logged and otherwise ignored. (At quit the state store's
    // final save closes the box itself, after writing.)
    void setCloseBoxes(std::function<void()> closeBoxes);

    // The question asked before the window closes while clocks run: play
    // time stops counting while the program is closed.
    static QString runningClocksQuestion(qsizetype running);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void rememberPlacement();
    void followTheme();
    void onPaused();

    AppContext m_ctx;
    PageStack* m_pages = nullptr;
    std::function<void()> m_closeBoxes;
    bool m_dark = true;
};
