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

// The real one: acts on a top-level widget.
class QtWindowManager final : public WindowManager {
public:
    explicit QtWindowManager(QWidget* window) : m_window(window) {}
    void setFullScreen(bool on) override;

private:
    QPointer<QWidget> m_window;
};
