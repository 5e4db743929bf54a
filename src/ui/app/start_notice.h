#pragma once

#include <QString>

// Tells the person starting the program why it stops before its window: a
// console line always, and a message box when there is a screen to show one
// on (not on the offscreen or minimal platforms, where nobody could answer it).
class StartNotice {
public:
    static void error(const QString& logLine, const QString& message);
    static void information(const QString& logLine, const QString& message);

    static bool canShowDialogs();
};
