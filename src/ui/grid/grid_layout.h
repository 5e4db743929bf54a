#pragma once

// How the home screen's pages lay out their cards: the device grid and the
// bookings tab show as many columns for the same window.
namespace gridlayout {

// Columns for a window of this logical width: >1200: 6, >800: 4, >600: 3, else 2.
constexpr int columnsForWidth(int width) {
    if (width > 1200)
        return 6;
    if (width > 800)
        return 4;
    if (width > 600)
        return 3;
    return 2;
}

// Room between two cards, across and down.
constexpr int kSpacing = 16;

} // namespace gridlayout
