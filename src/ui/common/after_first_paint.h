#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// Runs a function once after the first frame of a window is painted (on the
// turn of the event loop after that paint, so the frame is out first), or
// after fallbackMs when the window has not painted by then. Work that can
// wait, such as the first save of the start, goes here so that it does not
// delay the first screen.
class AfterFirstPaint final : public QObject {
public:
    static void call(QWidget* window, std::function<void()> fn, int fallbackMs = 3000);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AfterFirstPaint(QWidget* window, std::function<void()> fn);
    void fire();

    QPointer<QWidget> m_window;
    std::function<void()> m_fn;
};
