#include "ui/app/window_manager.h"

#include <stdexcept>

namespace {

constexpr const char* kMaximizedBefore = "maximizedBeforeFullScreen";

} // namespace

void QtWindowManager::setFullScreen(bool on) {
    if (!m_window)
        throw std::runtime_error("no window");
    if (on) {
        if (!m_window->isFullScreen())
            m_window->setProperty(kMaximizedBefore, m_window->isMaximized());
        m_window->showFullScreen();
    } else if (wasMaximizedBeforeFullScreen(m_window)) {
        m_window->showMaximized();
    } else {
        m_window->showNormal();
    }
    m_window->activateWindow();
}

bool QtWindowManager::wasMaximizedBeforeFullScreen(const QWidget* window) {
    return window && window->property(kMaximizedBefore).toBool();
}
