#pragma once

#include "core/state/device_type.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSize>

// The device cards' pictures and the pixmaps drawn from them, kept once for
// every card of a kind: a grid of cards decodes, scales and draws each only
// once.
namespace cardpictures {

// Starts decoding the kind's picture on a worker thread.
void preload(DeviceType type);
// The kind's picture as packaged, loaded once per kind.
const QPixmap& original(DeviceType type);
// The key of a picture drawn for the cards of one kind at one size and device
// pixel ratio, in one state (twelve bits of the caller's choosing).
quint64 key(DeviceType type, QSize size, qreal dpr, quint64 state);
// The picture scaled to one drawn size, shared by every card of that kind and
// size: a card repaints without scaling the picture again.
QPixmap scaled(DeviceType type, const QSize& size, qreal dpr);

// The pixmap kept under key, drawn by draw (antialiased, on a transparent
// pixmap of size at dpr) the first time. Sizes left behind by a window resize
// are dropped now and then: past limit the cache starts again.
template <typename Draw>
QPixmap drawnOnce(QHash<quint64, QPixmap>& cache, qsizetype limit, quint64 key, QSize size,
                  qreal dpr, Draw&& draw) {
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    if (cache.size() > limit)
        cache.clear();
    QPixmap pix(size * dpr);
    pix.setDevicePixelRatio(dpr);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    return *cache.insert(key, pix);
}

} // namespace cardpictures
