#include "support/escpos_capture.h"

namespace testsupport {

namespace {

uchar at(const QByteArray& b, qsizetype i) {
    return uchar(b.at(i));
}

} // namespace

qsizetype EscPosCapture::commandLength(const QByteArray& b, qsizetype i) {
    const qsizetype left = b.size() - i;
    if (left < 1)
        return 0;
    const uchar c = at(b, i);
    auto need = [&](qsizetype n) { return left >= n ? n : 0; };
    if (c == 0x1B) {
        if (left < 2)
            return 0;
        switch (at(b, i + 1)) {
        case 0x40:
            return 2;
        case 0x70:
            return need(5);
        case 0x64:
        case 0x4A:
            return need(3);
        default:
            return 1;
        }
    }
    if (c == 0x1D) {
        if (left < 2)
            return 0;
        if (at(b, i + 1) == 0x56) {
            if (left < 3)
                return 0;
            const uchar m = at(b, i + 2);
            return m == 0x41 || m == 0x42 || m == 65 || m == 66 ? need(4) : 3;
        }
        if (at(b, i + 1) == 0x50)
            return need(4);
        if (at(b, i + 1) == 0x76) {
            if (left < 8)
                return 0;
            const qsizetype x = at(b, i + 4) | (at(b, i + 5) << 8);
            const qsizetype y = at(b, i + 6) | (at(b, i + 7) << 8);
            return need(8 + x * y);
        }
        return 1;
    }
    if (c == 0x10) {
        if (left < 2)
            return 0;
        return at(b, i + 1) == 0x04 ? need(3) : 1;
    }
    return 1;
}

EscPosCapture EscPosCapture::decode(const QByteArray& b) {
    EscPosCapture out;
    // Each band's rows, or the white rows fed (an empty array).
    QList<std::pair<int, QByteArray>> bands;
    int widthBytes = 0;
    qsizetype i = 0;
    while (i < b.size()) {
        const qsizetype n = commandLength(b, i);
        if (n == 0) {
            out.unknownBytes += int(b.size() - i);
            break;
        }
        const uchar c = at(b, i);
        Command cmd = Command::Unknown;
        if (n == 2 && c == 0x1B)
            cmd = Command::Reset;
        else if (n == 5 && c == 0x1B)
            cmd = Command::DrawerPulse;
        else if (n == 3 && c == 0x1B && at(b, i + 1) == 0x4A) {
            cmd = Command::FeedDots;
            out.fedDots.append(at(b, i + 2));
            bands.append({at(b, i + 2), QByteArray()});
        } else if (n == 3 && c == 0x1B)
            cmd = Command::Feed;
        else if (n == 4 && c == 0x1D && at(b, i + 1) == 0x50)
            cmd = Command::MotionUnit;
        else if (c == 0x00)
            ++out.nulBytes;
        else if (c == 0x1D && at(b, i + 1) == 0x56)
            cmd = Command::Cut;
        else if (c == 0x1D && at(b, i + 1) == 0x76 && n >= 8) {
            cmd = Command::Raster;
            const int x = at(b, i + 4) | (at(b, i + 5) << 8);
            const int y = at(b, i + 6) | (at(b, i + 7) << 8);
            if (widthBytes && widthBytes != x)
                out.unknownBytes += int(n); // bands of another width cannot stack
            widthBytes = x;
            out.bandRows.append(y);
            bands.append({y, b.mid(i + 8, qsizetype(x) * y)});
        } else if (c == 0x10 && n == 3) {
            cmd = Command::StatusQuery;
            out.statusQueries.append(at(b, i + 2));
        } else {
            out.unknownBytes += int(n);
        }
        if (cmd != Command::Unknown)
            out.commands.append(cmd);
        i += n;
    }
    int rows = 0;
    for (const auto& band : std::as_const(bands))
        rows += band.first;
    if (widthBytes > 0 && rows > 0) {
        QImage picture(widthBytes * 8, rows, QImage::Format_Mono);
        picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        picture.fill(0);
        int y = 0;
        for (const auto& [bandRows, band] : std::as_const(bands)) {
            if (band.isEmpty()) {
                y += bandRows; // fed: white
                continue;
            }
            for (qsizetype r = 0; r * widthBytes < band.size(); ++r, ++y)
                memcpy(picture.scanLine(y), band.constData() + r * widthBytes, size_t(widthBytes));
        }
        out.picture = picture;
    }
    return out;
}

bool samePicture(const QImage& a, const QImage& b, QString* why) {
    if (a.size() != b.size()) {
        if (why)
            *why = QStringLiteral("size %1x%2 vs %3x%4")
                       .arg(a.width())
                       .arg(a.height())
                       .arg(b.width())
                       .arg(b.height());
        return false;
    }
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            if (x.pixel(col, row) != y.pixel(col, row)) {
                if (why)
                    *why = QStringLiteral("first difference at %1,%2").arg(col).arg(row);
                return false;
            }
    return true;
}

} // namespace testsupport
