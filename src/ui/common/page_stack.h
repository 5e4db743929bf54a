#pragma once

#include <QStackedWidget>

// The window's navigation stack: full pages pushed on top of each other.
//   PageStack::of(this)->push(new SomeScreen(ctx));   // open a page
//   PageStack::of(this)->pop(this);                   // close this page
//   PageStack::of(this)->replaceAll(new StartGate(ctx)); // e.g. after logout
// A popped or replaced page is deleted later (deleteLater).
class PageStack final : public QStackedWidget {
    Q_OBJECT
public:
    explicit PageStack(QWidget* parent = nullptr);

    // The stack that holds w (nullptr when w is not on one).
    static PageStack* of(const QWidget* w);

    // fade: the page fades in over 250 ms.
    void push(QWidget* page, bool fade = false);
    // Removes the top page if it is `page` (or any top page when nullptr).
    void pop(QWidget* page = nullptr);
    void replaceTop(QWidget* page);
    void replaceAll(QWidget* page);
    QWidget* top() const;
    int depth() const { return count(); }

Q_SIGNALS:
    void topChanged(QWidget* page);
};
