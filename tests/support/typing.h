#pragma once

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>

namespace testsupport {

// Key presses for every character of the text, sent to the widget: ASCII as
// its key, Arabic letters and digits as key events carrying their text, as a
// keyboard layout delivers them (QTest::keyClicks knows ASCII keys only).
inline void typeKeys(QWidget* target, const QString& text) {
    QVERIFY(target);
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(target, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace testsupport
