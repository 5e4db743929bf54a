#pragma once

// What the finance screen tests share: the in-memory UI fixture with a fixed
// clock, a screen pushed on a page stack at 1280x800, and ways to find and
// work the dialogs the screen opens.

#include "core/common/local_date_time.h"
#include "core/state/app_state.h"
#include "support/ui_fixture.h"
#include "ui/common/message_bar.h"
#include "ui/common/page_stack.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace testsupport {

// The clock every finance test starts from: 15 March 2025, 10:30.
inline LocalDateTime financeNow() {
    return LocalDateTime(2025, 3, 15, 10, 30, 0, 250);
}

inline void setNow(const LocalDateTime& now) {
    LocalDateTime::setNowSourceForTesting([now] { return now; });
}

template <typename ScreenT> struct FinancePage {
    FinancePage() {
        setNow(financeNow());
        stack.setLayoutDirection(Qt::RightToLeft);
        stack.push(below);
        stack.resize(1280, 800);
        stack.show();
    }
    ~FinancePage() { LocalDateTime::setNowSourceForTesting({}); }

    // Opens the screen (after the data is seeded, like the hub would).
    ScreenT* open() {
        screen = new ScreenT(f.ctx());
        stack.push(screen);
        return screen;
    }
    AppState& state() const { return *f.state; }

    UiFixture f;
    PageStack stack;
    QWidget* below = new QWidget;
    ScreenT* screen = nullptr;
};

// The visible dialog of that object name, the one opened last.
inline QDialog* dialogNamed(const QWidget* root, const QString& name) {
    QDialog* found = nullptr;
    for (QDialog* d : root->findChildren<QDialog*>(name))
        if (d->isVisible())
            found = d;
    return found;
}

// The text a label shows, without the invisible direction isolates
// (U+2066..U+2069) that keep a minus sign in front of its number.
inline QString textOf(const QWidget* root, const QString& name) {
    auto* l = root->findChild<QLabel*>(name);
    if (!l)
        return QStringLiteral("<none>");
    QString text = l->text();
    text.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    return text;
}

inline QString toneOf(const QWidget* root, const QString& name) {
    auto* l = root->findChild<QLabel*>(name);
    return l ? l->property("tone").toString() : QStringLiteral("<none>");
}

inline void press(const QWidget* root, const QString& name) {
    auto* b = root->findChild<QPushButton*>(name);
    QVERIFY2(b, qPrintable(name));
    QVERIFY2(b->isVisible(), qPrintable(name));
    QVERIFY2(b->isEnabled(), qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

// A click in the middle of a widget that is not a button (the tap cards).
inline void tap(const QWidget* root, const QString& name) {
    auto* w = root->findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    QVERIFY2(w->isVisible(), qPrintable(name));
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Types into whatever has the keyboard focus, as a person would; letters
// outside ASCII (Arabic) arrive as key events carrying their text.
inline void type(const QString& text) {
    QWidget* focus = QApplication::focusWidget();
    QVERIFY2(focus, "nothing has the focus");
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(focus, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

inline void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    QVERIFY2(focus, "nothing has the focus");
    QTest::keyClick(focus, k, mods);
}

// The message bar shown in the window of w, if any.
inline MessageBar* barIn(const QWidget* w) {
    return w->window()->findChild<MessageBar*>(QStringLiteral("messageBar"),
                                               Qt::FindDirectChildrenOnly);
}

} // namespace testsupport
