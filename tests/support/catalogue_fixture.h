#pragma once

// What the catalogue and printer settings tests share: the in-memory UI
// fixture, the printer service printing into a recorder and following
// category renames as the program wires it, and a page stack at 1280x800
// with a stand-in for the settings page on it.

#include "core/printing/printer_service.h"
#include "core/printing/recording_print_sink.h"
#include "core/state/app_state.h"
#include "support/typing.h"
#include "support/ui_fixture.h"
#include "ui/common/page_stack.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

namespace testsupport {

struct CatalogueFixture {
    explicit CatalogueFixture(std::unique_ptr<Preferences> prefs = makeMemoryPreferences())
        : ui(std::move(prefs)) {
        PrinterService& printer = *ui.printer;
        auto sink = std::make_unique<RecordingPrintSink>();
        recorder = sink.get();
        printer.setPrintSink(std::move(sink));
        printer.resetAndReload();
        QObject::connect(ui.state.get(), &AppState::categoryRenamed, &printer,
                         &PrinterService::updateCategoryName);
        stack.setLayoutDirection(Qt::RightToLeft);
        hub->setObjectName(QStringLiteral("settingsStandIn"));
        stack.push(hub);
        stack.resize(1280, 800);
        stack.show();
    }

    AppContext ctx() const { return ui.ctx(); }
    AppState& state() const { return *ui.state; }
    PrinterService& printer() const { return *ui.printer; }
    QString storedMapping() const {
        return Preferences::instance()
            .getString(QStringLiteral("category_to_printer_mapping"))
            .value_or(QString());
    }

    UiFixture ui;
    RecordingPrintSink* recorder = nullptr;
    PageStack stack;
    QWidget* hub = new QWidget;
};

inline void click(const QWidget* root, const QString& name) {
    auto* b = root->findChild<QAbstractButton*>(name);
    QVERIFY2(b, qPrintable(name));
    QVERIFY2(b->isVisible(), qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

// Key presses for every character of the text, sent to the widget with the
// focus; Arabic letters arrive as key events carrying their text, as a
// keyboard layout delivers them.
inline void typeText(const QString& text) {
    for (const QChar c : text)
        typeKeys(QApplication::focusWidget(), QString(c));
}

// Types into a field the way a person does: click it, select what is there,
// type over it. The keys go to whatever has the focus then.
inline void typeInto(QLineEdit* field, const QString& text) {
    QVERIFY(field);
    // A row added a moment ago is shown by the next turn of the event loop.
    QTRY_VERIFY(field->isVisible());
    // Scrolled into sight first, as a person scrolls to a row further down
    // (once the rows have their places).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QWidget* w = field->parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->ensureWidgetVisible(field);
            break;
        }
    }
    field->activateWindow();
    QTest::mouseClick(field, Qt::LeftButton);
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    else
        typeText(text);
}

// The visible dialog of a given type opened from `opener`.
template <typename Dialog> Dialog* openDialog(const QObject* opener) {
    Dialog* found = nullptr;
    for (Dialog* d : opener->findChildren<Dialog*>())
        if (d->isVisible())
            found = d;
    return found;
}

} // namespace testsupport
