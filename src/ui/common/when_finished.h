#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <utility>

// Calls done(future) on the context's thread once the future has finished
// (at once when it has already), unless the context is gone by then (a screen closed while its save
// or its print was still running). QFuture::then(context, ...) may not outlive its context; a
// watcher owned by the context goes with it instead.
//   whenFinished(printer.updatePrinterSettings(s, m), this, [this](QFuture<void> f) {
//       try { f.waitForFinished(); } catch (const PrintError& e) { ... }
//   });
template <typename T, typename Done>
void whenFinished(const QFuture<T>& future, QObject* context, Done&& done) {
    // Already over (a store that saves at once): at once, as then() would.
    if (future.isFinished()) {
        if (context)
            done(future);
        return;
    }
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::forward<Done>(done)]() mutable {
                         watcher->deleteLater();
                         done(watcher->future());
                     });
    watcher->setFuture(future);
}
