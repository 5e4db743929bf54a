#include "support/ui_fixture.h"
#include "ui/common/widget_helpers.h"
#include "ui/reservations/date_time_picker_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Turns the mouse wheel over a point of a window as the system delivers it:
// to the widget under the pointer first, then to each parent in turn until
// one takes it.
void wheelAt(QWidget* window, QPoint at, int notches) {
    QWidget* target = window->childAt(at);
    if (!target)
        target = window;
    QPointF local = target->mapFrom(window, QPointF(at));
    const QPointF global = window->mapToGlobal(QPointF(at));
    while (target) {
        QWheelEvent e(local, global, QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        e.ignore();
        QApplication::sendEvent(target, &e);
        if (e.isAccepted() || target->isWindow())
            return;
        local = target->mapToParent(local);
        target = target->parentWidget();
    }
}

QPoint centreOf(QWidget* w, QWidget* window) {
    return w->mapTo(window, w->rect().center());
}

// A long form in a scrolling page, a drop-down, a spin box, a time field and
// a calendar among its rows.
struct Form {
    Form() {
        window.setLayoutDirection(Qt::RightToLeft);
        auto* layout = new QVBoxLayout(&window);
        area = makeScrollArea(&window, u"formArea"_s);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto gap = [&] {
            auto* spacer = new QWidget(content);
            spacer->setFixedHeight(250);
            column->addWidget(spacer);
        };
        gap();
        combo = new QComboBox(content);
        combo->addItems({u"قيد الانتظار"_s, u"مؤكد"_s, u"جاري"_s, u"مكتمل"_s, u"ملغي"_s});
        column->addWidget(combo);
        gap();
        spin = new QSpinBox(content);
        spin->setRange(0, 100);
        spin->setValue(3);
        column->addWidget(spin);
        gap();
        time = new QTimeEdit(QTime(14, 30), content);
        time->setDisplayFormat(u"HH:mm"_s);
        column->addWidget(time);
        gap();
        calendar = new QCalendarWidget(content);
        calendar->setSelectedDate(QDate(2025, 3, 14));
        column->addWidget(calendar);
        gap();
        area->setWidget(content);
        layout->addWidget(area);
        window.resize(500, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        // Nothing on the form has the focus: the cashier only scrolls.
        area->setFocus();
    }
    int scroll() const { return area->verticalScrollBar()->value(); }
    // Brings a control into the middle of the view, as scrolling would.
    void reveal(QWidget* w) {
        area->ensureWidgetVisible(w, 0, 150);
        QApplication::processEvents();
    }

    testsupport::UiFixture f;
    QWidget window;
    QScrollArea* area = nullptr;
    QComboBox* combo = nullptr;
    QSpinBox* spin = nullptr;
    QTimeEdit* time = nullptr;
    QCalendarWidget* calendar = nullptr;
};

} // namespace

class TestWheelGuard final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scrollingOverControlsScrollsThePage_data() {
        QTest::addColumn<QString>("which");
        QTest::newRow("drop-down") << u"combo"_s;
        QTest::newRow("spin box") << u"spin"_s;
        QTest::newRow("time field") << u"time"_s;
        QTest::newRow("calendar") << u"calendar"_s;
    }
    void scrollingOverControlsScrollsThePage() {
        QFETCH(QString, which);
        Form form;
        QWidget* control = which == u"combo"_s  ? static_cast<QWidget*>(form.combo)
                           : which == u"spin"_s ? static_cast<QWidget*>(form.spin)
                           : which == u"time"_s ? static_cast<QWidget*>(form.time)
                                                : static_cast<QWidget*>(form.calendar);
        form.reveal(control);
        const int before = form.scroll();
        const QPoint at =
            which == u"calendar"_s
                ? centreOf(form.calendar->findChild<QAbstractItemView*>(), &form.window)
                : centreOf(control, &form.window);
        // Two notches down over the control, as a cashier reading the form.
        wheelAt(&form.window, at, 2);
        QCOMPARE(form.combo->currentIndex(), 0);
        QCOMPARE(form.spin->value(), 3);
        QCOMPARE(form.time->time(), QTime(14, 30));
        QCOMPARE(form.calendar->selectedDate(), QDate(2025, 3, 14));
        QCOMPARE(form.calendar->monthShown(), 3);
        // The page went on scrolling instead.
        QVERIFY2(form.scroll() > before, qPrintable(QString::number(form.scroll())));
    }

    // On a page that scrolls the wheel is for the page, even over a control
    // that has the focus: a port typed, then the page scrolled over it, must
    // keep its number.
    void aFocusedControlOnAScrollingPageKeepsItsValue() {
        Form form;
        form.reveal(form.combo);
        // The cashier tabs into the drop-down.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(form.combo->hasFocus());
        int before = form.scroll();
        wheelAt(&form.window, centreOf(form.combo, &form.window), 1);
        QCOMPARE(form.combo->currentIndex(), 0);
        QVERIFY(form.scroll() > before);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(form.spin->hasFocus());
        form.reveal(form.spin);
        before = form.scroll();
        wheelAt(&form.window, centreOf(form.spin, &form.window), 1);
        QCOMPARE(form.spin->value(), 3);
        QVERIFY(form.scroll() > before);
    }

    // Where nothing scrolls, a control with the focus takes the wheel.
    void aFocusedControlTakesTheWheelWhereNothingScrolls() {
        testsupport::UiFixture f;
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto* layout = new QVBoxLayout(&window);
        auto* combo = new QComboBox(&window);
        combo->addItems({u"قيد الانتظار"_s, u"مؤكد"_s, u"جاري"_s});
        auto* spin = new QSpinBox(&window);
        spin->setRange(0, 65535);
        spin->setValue(55432);
        layout->addWidget(combo);
        layout->addWidget(spin);
        window.show();
        QApplication::setActiveWindow(&window);
        combo->setFocus();
        QTRY_VERIFY(combo->hasFocus());
        wheelAt(&window, centreOf(combo, &window), 1);
        QCOMPARE(combo->currentIndex(), 1);
        // Without the focus, the wheel over it changes nothing.
        wheelAt(&window, centreOf(spin, &window), 1);
        QCOMPARE(spin->value(), 55432);
        spin->setFocus();
        QTRY_VERIFY(spin->hasFocus());
        wheelAt(&window, centreOf(spin, &window), -1);
        QCOMPARE(spin->value(), 55433);
    }

    void timePickerWithoutFocusKeepsItsTime() {
        testsupport::UiFixture f;
        QWidget host;
        host.show();
        auto* picker = new DateTimePickerDialog(QTime(2, 56), &host);
        picker->show();
        QApplication::setActiveWindow(picker);
        auto* ok = picker->findChild<QWidget*>(u"pickerOk"_s);
        ok->setFocus();
        auto* field = picker->findChild<QTimeEdit*>(u"pickerTime"_s);
        wheelAt(picker, centreOf(field, picker), 3);
        QCOMPARE(picker->time(), QTime(2, 56));
        delete picker;
    }
};

QTEST_MAIN(TestWheelGuard)
#include "tst_wheel_guard.moc"
