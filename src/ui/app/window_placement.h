#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class Preferences;
class QWidget;

// Where the main window opens: at the size it had when the program last
// closed (or its usual 1280 x 800), centred in the screen's free area, and
// maximized when that size does not fit there or the window was maximized.
// Remembered in the preferences as prefkeys::windowWidth, windowHeight and
// windowMaximized.
class WindowPlacement final {
public:
    static constexpr QSize usualSize{1280, 800};
    static constexpr QSize usualMinimum{900, 600};
    // Room for the title bar and borders the system adds around the window.
    static constexpr QSize frameAllowance{16, 40};

    // The normal (not maximized) geometry; always inside the free area.
    QRect geometry;
    QSize minimum;
    bool maximized = false;

    // available: the screen's free area; stored: what the last run left.
    static WindowPlacement choose(const QRect& available, std::optional<QSize> stored,
                                  bool storedMaximized);
    static WindowPlacement fromPreferences(const QRect& available, const Preferences& prefs);
    // The window's normal size and whether it is maximized (leaving aside a
    // full screen: the state it had before counts).
    static void remember(const QWidget& window, Preferences& prefs);

    // Before the window is first shown.
    void apply(QWidget& window) const;
};
