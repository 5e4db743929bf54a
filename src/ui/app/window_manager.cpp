#include "ui/app/window_manager.h"

#include <stdexcept>

void QtWindowManager::setFullScreen(bool on) {
    if (!m_window)
        throw std::runtime_error("no window");
    if (on)
        m_window->showFullScreen();
    else
        m_window->showNormal();
    m_window->activateWindow();
}
