#include "ui/app/window_placement.h"

#include "core/preferences/preference_keys.h"
#include "ui/app/window_manager.h"

#include <QWidget>

namespace {

// Stored sizes outside this range are not a window's size.
constexpr int kLargest = 100'000;

bool fits(const QSize& size, const QRect& available) {
    const QSize framed = size + WindowPlacement::frameAllowance;
    return framed.width() <= available.width() && framed.height() <= available.height();
}

} // namespace

WindowPlacement WindowPlacement::choose(const QRect& available, std::optional<QSize> stored,
                                        bool storedMaximized) {
    const QSize room = (available.size() - frameAllowance).expandedTo(QSize(1, 1));
    WindowPlacement p;
    p.minimum = usualMinimum.boundedTo(room);
    QSize size = usualSize;
    if (stored && stored->width() >= p.minimum.width() && stored->height() >= p.minimum.height() &&
        stored->width() <= kLargest && stored->height() <= kLargest)
        size = *stored;
    p.maximized = storedMaximized || !fits(size, available);
    size = size.boundedTo(room);
    // Centred with its frame; the title bar takes most of the frame's height.
    QRect outer(QPoint(0, 0), size + frameAllowance);
    outer.moveCenter(available.center());
    const int side = frameAllowance.width() / 2;
    p.geometry = outer.adjusted(side, frameAllowance.height() - side, -side, -side);
    return p;
}

WindowPlacement WindowPlacement::fromPreferences(const QRect& available, const Preferences& prefs) {
    const std::optional<qint64> w = prefkeys::windowWidth.stored(prefs);
    const std::optional<qint64> h = prefkeys::windowHeight.stored(prefs);
    std::optional<QSize> stored;
    if (w && h && *w > 0 && *h > 0 && *w <= kLargest && *h <= kLargest)
        stored = QSize(static_cast<int>(*w), static_cast<int>(*h));
    return choose(available, stored, prefkeys::windowMaximized.read(prefs));
}

void WindowPlacement::remember(const QWidget& window, Preferences& prefs) {
    const QSize size = window.normalGeometry().size();
    const bool maximized = window.isFullScreen()
                               ? QtWindowManager::wasMaximizedBeforeFullScreen(&window)
                               : window.isMaximized();
    if (size.isValid()) {
        prefkeys::windowWidth.write(prefs, size.width());
        prefkeys::windowHeight.write(prefs, size.height());
    }
    prefkeys::windowMaximized.write(prefs, maximized);
    prefs.commit();
}

void WindowPlacement::apply(QWidget& window) const {
    window.setMinimumSize(minimum);
    window.setGeometry(geometry);
    if (maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}
