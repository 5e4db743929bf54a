#include "ui/common/after_first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

void AfterFirstPaint::call(QWidget* window, std::function<void()> fn, int fallbackMs) {
    auto* watcher = new AfterFirstPaint(window, std::move(fn));
    // The window's children paint it; their paint events pass the application.
    qApp->installEventFilter(watcher);
    QTimer::singleShot(fallbackMs, watcher, &AfterFirstPaint::fire);
}

AfterFirstPaint::AfterFirstPaint(QWidget* window, std::function<void()> fn)
    : QObject(qApp), m_window(window), m_fn(std::move(fn)) {}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && m_window && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == m_window) {
        qApp->removeEventFilter(this);
        QTimer::singleShot(0, this, &AfterFirstPaint::fire);
    }
    return false;
}

void AfterFirstPaint::fire() {
    if (!m_fn)
        return;
    qApp->removeEventFilter(this);
    const std::function<void()> fn = std::move(m_fn);
    m_fn = nullptr;
    deleteLater();
    fn();
}
