#pragma once

#include "support/ui_fixture.h"
#include "ui/common/page_stack.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

namespace testsupport {

// A 1280x800 right-to-left window holding a page stack with a stand-in page
// at the bottom, on which a test pushes the screen it drives.
template <typename Fixture = UiFixture> struct PageWindow {
    PageWindow() {
        window.setLayoutDirection(Qt::RightToLeft);
        stack = new PageStack(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(stack);
        below->setObjectName(QStringLiteral("belowPage"));
        stack->push(below);
        window.resize(1280, 800);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    template <typename Screen> Screen* open(Screen* screen) {
        stack->push(screen);
        return screen;
    }

    Fixture f;
    QWidget window;
    PageStack* stack = nullptr;
    QWidget* below = new QWidget;
};

} // namespace testsupport
