#pragma once

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace testsupport {

// Answers the next modal dialog of that object name as a person would: once
// it is on screen, the button named `button` is clicked (or, with an empty
// name, Escape is pressed). Use before the click that opens the dialog.
inline void answerNextModal(const QString& dialogName, const QString& button) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, dialogName, button] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != dialogName || !modal->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        if (button.isEmpty())
            QTest::keyClick(modal, Qt::Key_Escape);
        else if (auto* b = modal->findChild<QPushButton*>(button))
            QTest::mouseClick(b, Qt::LeftButton);
    });
    poll->start();
}

// Runs `act` on the next modal dialog of that object name once it is on
// screen, so a test can read it and click in it as a person would before
// answering it. Use before the click that opens the dialog.
inline void onNextModal(const QString& dialogName, std::function<void(QWidget*)> act) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, dialogName, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != dialogName || !modal->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(modal);
    });
    poll->start();
}

} // namespace testsupport
