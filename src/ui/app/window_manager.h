#pragma once

#include <QPointer>
#include <QWidget>

// Switches the window between full screen and a normal window. Tests hand
// the home screen a recording double.
class WindowManager {
public:
    virtual ~WindowManager() = default;
    // Throws std::exception with the reason when the change fails.
    virtual void setFullScreen(bool on) = 0;
};

// The real one: acts on a top-level widget. Leaving full screen brings back
// a window that was maximized before as maximized; that state is kept on the
// window itself, so any instance may undo what another did.
class QtWindowManager final : public WindowManager {
public:
    explicit QtWindowManager(QWidget* window) : m_window(window) {}
    void setFullScreen(bool on) override;

    static bool wasMaximizedBeforeFullScreen(const QWidget* window);

private:
    QPointer<QWidget> m_window;
};
