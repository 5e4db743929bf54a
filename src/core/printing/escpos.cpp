#include "core/printing/escpos.h"

#include <QList>

#include <algorithm>

namespace EscPos {

namespace {

QByteArray bytes(std::initializer_list<unsigned char> list) {
    QByteArray out;
    out.reserve(qsizetype(list.size()));
    for (unsigned char c : list)
        out.append(char(c));
    return out;
}

// One bit per dot, 1 = black, most significant bit leftmost: ESC/POS's own order.
QImage monochrome(const QImage& picture) {
    if (picture.format() == QImage::Format_Mono && picture.colorCount() == 2 &&
        picture.color(1) == qRgb(0, 0, 0) && picture.color(0) == qRgb(255, 255, 255))
        return picture;
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    QImage mono(grey.size(), QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        uchar* out = mono.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            if (in[x] < 128)
                out[x >> 3] |= uchar(0x80 >> (x & 7));
    }
    return mono;
}

} // namespace

QByteArray reset() {
    return bytes({0x1B, 0x40});
}

QByteArray feedAndCut() {
    return bytes({0x1B, 0x64, 0x04, 0x1D, 0x56, 0x01});
}

QByteArray drawerPulse() {
    return bytes({0x1B, 0x70, 0x00, 0x19, 0xFA});
}

QByteArray statusQuery(int n) {
    return bytes({0x10, 0x04, static_cast<unsigned char>(n)});
}

QByteArray feedDots(int dots) {
    QByteArray out;
    for (; dots > 0; dots -= 255)
        out += bytes({0x1B, 0x4A, uchar(std::min(dots, 255))});
    return out;
}

QByteArray motionUnit() {
    return bytes({0x1D, 0x50, 0x00, 203});
}

QByteArray endOfBand() {
    // The widest roll is 576 dots: 72 bytes a row.
    return QByteArray(8 + 72 * bandRows, '\0');
}

QByteArray raster(const QImage& picture, int rowsPerBand) {
    const QImage mono = monochrome(picture);
    const int widthBytes = (mono.width() + 7) / 8;
    const int height = mono.height();
    QByteArray out;
    if (widthBytes == 0 || height == 0)
        return out;
    // Dots past the width in the last byte are white.
    const int spare = widthBytes * 8 - mono.width();
    const uchar lastMask = uchar(0xFF << spare);
    auto white = [&](int y) {
        const uchar* line = mono.constScanLine(y);
        for (int i = 0; i + 1 < widthBytes; ++i)
            if (line[i])
                return false;
        return (line[widthBytes - 1] & lastMask) == 0;
    };
    // Where each run of white rows long enough to feed ends (0: none starts here).
    QList<int> whiteRunEnd(height, 0);
    for (int y = 0; y < height;) {
        int end = y;
        while (end < height && white(end))
            ++end;
        if (end - y >= feedRowsFrom)
            whiteRunEnd[y] = end;
        y = std::max(end, y + 1);
    }
    out.reserve(qsizetype(widthBytes) * height / 2);
    bool fed = false;
    auto band = [&](int top, int rows) {
        out.append(bytes({0x1D, 0x76, 0x30, 0x00, uchar(widthBytes & 0xFF), uchar(widthBytes >> 8),
                          uchar(rows & 0xFF), uchar(rows >> 8)}));
        for (int y = top; y < top + rows; ++y) {
            const char* line = reinterpret_cast<const char*>(mono.constScanLine(y));
            out.append(line, widthBytes);
            if (spare)
                out[out.size() - 1] = char(uchar(out.back()) & lastMask);
        }
    };
    int top = 0; // the first row of the band being gathered
    int y = 0;
    while (y < height) {
        if (const int end = whiteRunEnd[y]; end > 0) {
            if (y > top)
                band(top, y - top);
            if (!fed)
                out += motionUnit();
            fed = true;
            out += feedDots(end - y);
            y = top = end;
            continue;
        }
        if (y - top == rowsPerBand) {
            band(top, rowsPerBand);
            top = y;
        }
        ++y;
    }
    if (y > top)
        band(top, y - top);
    return out;
}

QByteArray receipt(const QImage& picture, bool openDrawer) {
    QByteArray out = reset();
    if (openDrawer)
        out += drawerPulse();
    out += raster(picture);
    out += feedAndCut();
    return out;
}

QByteArray drawerOnly() {
    return reset() + drawerPulse();
}

} // namespace EscPos
