#include "ui/common/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

void WheelGuard::install() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || app->findChild<WheelGuard*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new WheelGuard(app));
}

QWidget* WheelGuard::guardedControl(QWidget* widget) {
    // The pointer may be over a part of the control: a spin box's line edit,
    // a calendar's grid or its month and year fields.
    QWidget* found = nullptr;
    for (QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (qobject_cast<QCalendarWidget*>(w))
            return w;
        if (!found && (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)))
            found = w;
    }
    return found;
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* control = guardedControl(widget);
    if (!control)
        return false;
    // The scroll area the control sits in takes the turn, as if the control
    // were not there: on a page that scrolls, the wheel is for the page even
    // over a focused field (a port typed, then the page scrolled, lost 3).
    QAbstractScrollArea* scrolling = nullptr;
    for (QWidget* w = control->parentWidget(); w && !scrolling; w = w->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(w);
        if (!area || !area->verticalScrollBar() || !area->isAncestorOf(control))
            continue;
        if (area->verticalScrollBar()->maximum() <= 0 &&
            area->horizontalScrollBar()->maximum() <= 0)
            continue;
        scrolling = area;
    }
    const QWidget* focus = QApplication::focusWidget();
    if (!scrolling && focus && (focus == control || control->isAncestorOf(focus)))
        return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (QAbstractScrollArea* area = scrolling) {
        QWidget* viewport = area->viewport();
        const QPointF at = viewport->mapFromGlobal(wheel->globalPosition());
        QWheelEvent moved(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                          wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                          wheel->source());
        QCoreApplication::sendEvent(viewport, &moved);
    }
    wheel->accept();
    return true;
}
