#pragma once

#include <QObject>

class QWidget;

// The mouse wheel scrolls the page, not the value under the pointer: a
// drop-down, spin box, time field or calendar takes the wheel only while it
// has the keyboard focus. Otherwise the turn goes to the scroll area around
// it (or nowhere). Without it, scrolling a form over a drop-down changed a
// booking's status or moved a printer's queue.
//
// One instance on the application, installed by Theme::apply, so every
// window and dialog has it.
class WheelGuard final : public QObject {
    Q_OBJECT
public:
    static void install();
    // The drop-down, spin box or calendar that a wheel over this widget would
    // turn; nullptr when it is none of those (nor inside one).
    static QWidget* guardedControl(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
