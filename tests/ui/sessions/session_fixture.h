#pragma once

// What the order, control and direct-sale tests share: the in-memory UI
// fixture, the printer service printing into a recorder, and a small café
// catalogue seeded straight into AppState.

#include "core/printing/printer_service.h"
#include "core/printing/recording_print_sink.h"
#include "core/state/app_state.h"
#include "support/ui_fixture.h"
#include "ui/sessions/order_dialog.h"

#include <QPushButton>
#include <QTabBar>
#include <QtTest>

namespace testsupport {

struct SessionFixture {
    SessionFixture() {
        PrinterService& printer = *ui.printer;
        auto sink = std::make_unique<RecordingPrintSink>();
        recorder = sink.get();
        printer.setPrintSink(std::move(sink));
        printer.resetAndReload();
        printer.updatePrinterSettings(
            PrinterSettings{},
            CategoryMapping{{QStringLiteral("مشروبات"), QStringLiteral("barista")},
                            {QStringLiteral("مأكولات"), QStringLiteral("kitchen")}});
        AppState& s = *ui.state;
        s.addItemToCategory(QStringLiteral("مشروبات"), QStringLiteral("شاي"), 1500);
        s.addItemToCategory(QStringLiteral("مشروبات"), QStringLiteral("عصير"), 0);
        s.addItemToCategory(QStringLiteral("مشروبات"), QStringLiteral("قهوة"), 2500);
        // Names with a space and with punctuation, as cashiers type them.
        s.addItemToCategory(QStringLiteral("مشروبات"), QStringLiteral("شاي بالحليب"), 2000);
        s.addItemToCategory(QStringLiteral("بلا أسعار"), QStringLiteral("ماء"), 0);
        s.addItemToCategory(QStringLiteral("مأكولات"), QStringLiteral("برغر"), 5000);
        s.addItemToCategory(QStringLiteral("مأكولات"), QStringLiteral("بطاطا"), 2.5);
        s.addItemToCategory(QStringLiteral("أراكيل"), QStringLiteral("نعناع"), 7000);
        s.addItemToCategory(QStringLiteral("أراكيل"), QStringLiteral("نرگيلة (تفاحتين)"), 8000);
    }

    AppContext ctx() const { return ui.ctx(); }
    AppState& state() const { return *ui.state; }
    PrinterService& printer() const { return *ui.printer; }

    UiFixture ui;
    RecordingPrintSink* recorder = nullptr;
};

// The order dialog a screen has opened (it is non-blocking).
inline OrderDialog* openedDialog(const QWidget* opener) {
    OrderDialog* found = nullptr;
    for (OrderDialog* d : opener->findChildren<OrderDialog*>())
        if (d->isVisible())
            found = d;
    return found;
}

inline void clickIn(const QWidget* root, const QString& name) {
    auto* b = root->findChild<QPushButton*>(name);
    QVERIFY2(b, qPrintable(name));
    QVERIFY2(b->isVisible(), qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

inline void selectCategory(OrderDialog* d, const QString& category) {
    auto* tabs = d->findChild<QTabBar*>(QStringLiteral("orderCategoryTabs"));
    QVERIFY(tabs);
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == category) {
            tabs->setCurrentIndex(i);
            return;
        }
    QFAIL(qPrintable(category));
}

} // namespace testsupport
