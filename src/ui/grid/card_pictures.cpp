/*
 * Loads, scales and caches the kinds' pictures for painting. A preload leaves a future that
 * original() collects, waiting if the worker is not done; without one, original() decodes on the
 * spot. scaled() builds on original(), and both keep their results in static caches without a
 * lock, for use on the GUI thread.
 */
#include "ui/grid/card_pictures.h"

#include "ui/grid/device_kind_style.h"

#include <QImage>
#include <QThreadPool>

#include <array>
#include <future>
#include <memory>

namespace cardpictures {

namespace {

constexpr int kKinds = 3;

// The kinds' pictures, decoded on a worker thread once preload() ran for them.
std::array<std::shared_future<QImage>, kKinds>& preloaded() {
    static std::array<std::shared_future<QImage>, kKinds> pictures;
    return pictures;
}

} // namespace

void preload(DeviceType type) {
    std::shared_future<QImage>& picture = preloaded().at(static_cast<size_t>(type));
    if (picture.valid())
        return;
    // The worker makes a QImage because QPixmap belongs to the GUI thread; the lambda shares the
    // promise, which so lives until its value is set.
    auto promise = std::make_shared<std::promise<QImage>>();
    picture = promise->get_future().share();
    QThreadPool::globalInstance()->start(
        [promise, type] { promise->set_value(QImage(DeviceKindStyle::of(type).picture)); });
}

// The reference holds until another kind is inserted, as QHash may then move its entries.
const QPixmap& original(DeviceType type) {
    static QHash<int, QPixmap> cache;
    const int kind = static_cast<int>(type);
    auto it = cache.find(kind);
    if (it == cache.end()) {
        const std::shared_future<QImage>& ready = preloaded().at(static_cast<size_t>(kind));
        it = cache.insert(kind, ready.valid() ? QPixmap::fromImage(ready.get())
                                              : QPixmap(DeviceKindStyle::of(type).picture));
    }
    return *it;
}

// Type starts at bit 60, state at 48, ratio times 100 at 32 (1.25 gives 125), width at 16 and
// height at 0.
quint64 key(DeviceType type, QSize size, qreal dpr, quint64 state) {
    return (quint64(static_cast<int>(type)) << 60) | ((state & 0xfff) << 48) |
           (quint64(qRound(dpr * 100) & 0xffff) << 32) | (quint64(size.width() & 0xffff) << 16) |
           quint64(size.height() & 0xffff);
}

QPixmap scaled(DeviceType type, const QSize& size, qreal dpr) {
    static QHash<quint64, QPixmap> cache;
    const quint64 k = key(type, size, dpr, 0);
    auto it = cache.find(k);
    if (it == cache.end()) {
        // A window resize leaves sizes behind that no card uses any more.
        if (cache.size() > 16)
            cache.clear();
        // size is in logical pixels: 100x80 at ratio 1.5 is scaled to 150x120, then marked with
        // the ratio so that it draws as 100x80.
        QPixmap pix = original(type).scaled((QSizeF(size) * dpr).toSize(), Qt::IgnoreAspectRatio,
                                            Qt::SmoothTransformation);
        pix.setDevicePixelRatio(dpr);
        it = cache.insert(k, pix);
    }
    return *it;
}

} // namespace cardpictures
