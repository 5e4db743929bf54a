#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace testsupport {

// What a thermal printer was sent, read back command by command: the
// printed picture (the "GS v 0" bands stacked), the order of the commands
// and anything not understood.
struct EscPosCapture {
    enum class Command { Reset, DrawerPulse, Raster, Feed, Cut, StatusQuery, Unknown };

    QList<Command> commands;
    QList<int> statusQueries; // the n of each DLE EOT n
    QList<int> bandRows;      // rows of each raster band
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
