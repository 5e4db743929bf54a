#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace testsupport {

// What a thermal printer was sent, read back command by command as the
// printer reads it: the printed picture (the "GS v 0" bands stacked, with
// the white rows of each "ESC J" between them), the order of the commands
// and anything not understood. NUL bytes outside a command are ignored, as
// a printer does.
struct EscPosCapture {
    enum class Command {
        Reset,
        DrawerPulse,
        Raster,
        Feed,       // ESC d n: lines
        FeedDots,   // ESC J n: n motion units
        MotionUnit, // GS P x y
        Cut,
        StatusQuery,
        Unknown
    };

    QList<Command> commands;
    QList<int> statusQueries; // the n of each DLE EOT n
    QList<int> bandRows;      // rows of each raster band
    QList<int> fedDots;       // the n of each ESC J n
    int nulBytes = 0;         // NUL bytes between commands
    QImage picture;           // one bit, colour 1 black; null without raster
    int unknownBytes = 0;

    static EscPosCapture decode(const QByteArray& bytes);

    bool has(Command c) const { return commands.contains(c); }
    int count(Command c) const { return int(commands.count(c)); }
    bool endsWithCut() const { return !commands.isEmpty() && commands.last() == Command::Cut; }

    // Length of the command starting at `at`; 0 when the bytes end inside it.
    static qsizetype commandLength(const QByteArray& bytes, qsizetype at);
};

// Pictures equal dot for dot (white and black, whatever the format).
bool samePicture(const QImage& a, const QImage& b, QString* why = nullptr);

} // namespace testsupport
