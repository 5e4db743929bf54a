#pragma once

#include <QByteArray>
#include <QImage>

// The ESC/POS commands a receipt printer is sent: reset, the receipt as a
// raster picture, feed and cut, the cash drawer pulse and the status queries.
namespace EscPos {

// Rows per "GS v 0" command: 72 bytes × 128 rows is 9 KiB, which the
// receive buffer of common 80 mm printers takes whole.
inline constexpr int bandRows = 128;

QByteArray reset();            // ESC @
QByteArray feedAndCut();       // ESC d 4, GS V 1 (partial cut)
QByteArray drawerPulse();      // ESC p 0: pin 2, 50 ms on, 500 ms off
QByteArray statusQuery(int n); // DLE EOT n
QByteArray feedDots(int dots); // ESC J n, as many as needed; 1 dot per unit after motionUnit()
QByteArray motionUnit();       // GS P 0 203: vertical motion in dots of a 203 dpi head

// Runs of at least this many white rows are fed rather than sent as dots.
inline constexpr int feedRowsFrom = 8;

// What ends any band a failed job left unfinished: as many NUL bytes as the
// widest band holds with its header. A printer outside a command ignores
// NUL, so they cost nothing when no band was left open.
QByteArray endOfBand();

// `picture` in bands of "GS v 0" (normal density), one bit per dot, black
// dots set; white runs of feedRowsFrom rows or more between them are fed
// (after motionUnit()) instead of sent. A picture that is not one bit deep is
// turned to black and white at half grey; its width is rounded up to whole
// bytes with white.
QByteArray raster(const QImage& picture, int rowsPerBand = bandRows);

// The whole job: reset, the drawer pulse when asked, the picture, feed and
// cut. The pulse comes first so the drawer opens while the bill prints.
QByteArray receipt(const QImage& picture, bool openDrawer);
// The reset and the drawer pulse alone.
QByteArray drawerOnly();

} // namespace EscPos
