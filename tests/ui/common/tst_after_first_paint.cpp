// Work put after the first frame runs once, after the window has painted,
// and still runs when the window never paints.
#include "ui/common/after_first_paint.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Counts the paints of one widget.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class TestAfterFirstPaint final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runsOnceAfterThePaint() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* label = new QLabel(u"شاي بالحليب"_s);
        layout->addWidget(label);
        PaintCounter counter;
        label->installEventFilter(&counter);
        int calls = 0;
        int paintsAtCall = -1;
        AfterFirstPaint::call(&window, [&] {
            ++calls;
            paintsAtCall = counter.paints;
        });
        QTest::qWait(50);
        QCOMPARE(calls, 0); // not shown, not painted
        window.show();
        QTRY_COMPARE(calls, 1);
        QVERIFY(paintsAtCall >= 1);
        label->setText(u"نرگيلة (تفاحتين)"_s);
        label->repaint();
        QTest::qWait(50);
        QCOMPARE(calls, 1);
    }

    void runsWhenTheWindowNeverPaints() {
        QWidget window;
        int calls = 0;
        AfterFirstPaint::call(
            &window, [&] { ++calls; }, 100);
        QTRY_COMPARE(calls, 1);
        QTest::qWait(150);
        QCOMPARE(calls, 1);
    }
};

QTEST_MAIN(TestAfterFirstPaint)
#include "tst_after_first_paint.moc"
