// What an idle lounge repaints: the busy marks' pulse redraws only the marks,
// at most at the pulse's frame rate, and a clock's second redraws only that
// device's clock and price (on its grid card or its screen), nothing on other
// pages.
#include "support/ui_fixture.h"
#include "ui/app/home_screen.h"
#include "ui/app/my_app.h"
#include "ui/app/start_gate.h"
#include "ui/common/gradient_page.h"
#include "ui/common/page_stack.h"
#include "ui/grid/busy_pulse.h"
#include "ui/grid/device_card.h"
#include "ui/grid/device_grid.h"
#include "ui/sessions/device_details.h"

#include <QHash>
#include <QPaintEvent>
#include <QPointer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Counts the paint events every widget of the program receives.
class PaintCounter final : public QObject {
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }

    void clear() { m_seen.clear(); }
    int total() const {
        int n = 0;
        for (const Seen& s : m_seen)
            n += s.count;
        return n;
    }
    int count(const QWidget* w) const { return m_seen.value(w).count; }
    QRegion region(const QWidget* w) const { return m_seen.value(w).region; }
    // The painted widgets that still exist.
    QList<QWidget*> painted() const {
        QList<QWidget*> out;
        for (const Seen& s : m_seen)
            if (s.widget)
                out.append(s.widget.data());
        return out;
    }

private:
    struct Seen {
        QPointer<QWidget> widget;
        int count = 0;
        QRegion region;
    };
    QHash<const QWidget*, Seen> m_seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            Seen& seen = m_seen[w];
            seen.widget = w;
            ++seen.count;
            seen.region += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

bool isInside(const QWidget* w, const QWidget* ancestor) {
    for (; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}

// Lets the pending repaints happen.
void settle() {
    QTest::qWait(60);
}

} // namespace

class TestIdleRepaint final : public QObject {
    Q_OBJECT

    struct Home {
        testsupport::UiFixture f;
        PageStack stack;
        HomeScreen* home = nullptr;
        explicit Home(QSize size = {1280, 1000}) {
            home = new HomeScreen(f.ctx());
            stack.push(home);
            stack.resize(size);
            stack.show();
        }
        DeviceGrid* grid(int tab) const { return qobject_cast<DeviceGrid*>(home->page(tab)); }
    };

private Q_SLOTS:
    void pulseRepaintsOnlyTheBusyMarks() {
        Home h;
        AppState& s = *h.f.state;
        // Twenty busy PCs on one page, all on screen.
        for (int i = 1; i <= 20; ++i)
            s.startTimer(u"Pc "_s + QString::number(i));
        QVERIFY(QTest::qWaitForWindowExposed(&h.stack));
        const QList<DeviceCard*> cards = h.grid(0)->cards();
        QCOMPARE(cards.size(), 20);
        for (DeviceCard* card : cards) {
            QVERIFY(card->isBusy());
            QVERIFY(!card->visibleRegion().isEmpty());
            // The mark is the word's strip, a small part of the card.
            const QRect mark = card->busyMarkRect();
            QVERIFY(!mark.isEmpty());
            QVERIFY(card->rect().contains(mark));
            QVERIFY(mark.width() * mark.height() * 10 < card->width() * card->height());
        }
        // The pages made one by one after the first frame are made now, so
        // their making (slow on a loaded machine) is not in the measure.
        for (int i = 0; i < HomeScreen::kTabCount; ++i)
            h.home->page(i);
        settle();

        PaintCounter paints;
        QTest::qWait(1000);
        // No card is drawn again: only its busy mark is.
        for (DeviceCard* card : cards)
            QCOMPARE(paints.count(card), 0);
        // Each mark at most once per frame of the pulse (some slack for a late
        // timer), and the marks are all that repaints on the page.
        const int frames = BusyPulse::kFramesPerSecond;
        int markPaints = 0;
        for (QWidget* w : paints.painted()) {
            QCOMPARE(w->objectName(), u"busyMark"_s);
            auto* card = qobject_cast<DeviceCard*>(w->parentWidget());
            QVERIFY(card);
            QVERIFY(QRegion(w->rect()).contains(paints.region(w).boundingRect()));
            QVERIFY2(paints.count(w) <= frames + 3, qPrintable(QString::number(paints.count(w))));
            markPaints += paints.count(w);
        }
        // It does pulse.
        QVERIFY(markPaints >= cards.size());
    }

    // A repaint of the home screen paints nothing under it: the page is
    // opaque, so neither the start gate that holds it nor the window behind
    // them paints those pixels first. While a page fades in, what lies under
    // it shows through and is painted.
    void homeRepaintPaintsNothingUnderIt() {
        testsupport::UiFixture f;
        f.auth->login(u"ali"_s);
        MyApp app(f.ctx());
        app.resize(1280, 800);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        auto* gate = qobject_cast<StartGate*>(app.pages()->top());
        QVERIFY(gate);
        HomeScreen* home = nullptr;
        QTRY_VERIFY(home = qobject_cast<HomeScreen*>(gate->content()));
        settle();

        PaintCounter paints;
        home->update();
        settle();
        QVERIFY(paints.count(home) >= 1);
        QCOMPARE(paints.count(gate), 0);
        QCOMPARE(paints.count(app.pages()), 0);
        QCOMPARE(paints.count(&app), 0);

        auto* page = new GradientPage;
        app.pages()->push(page, true);
        paints.clear();
        page->update();
        settle();
        QVERIFY(paints.count(page) >= 1);
        QVERIFY(paints.count(&app) + paints.count(app.pages()) >= 1);
        // Faded in, it covers what lies under it again.
        QTRY_VERIFY(!page->graphicsEffect());
        paints.clear();
        page->update();
        settle();
        QVERIFY(paints.count(page) >= 1);
        QCOMPARE(paints.count(&app) + paints.count(app.pages()), 0);
    }

    void hiddenPagesDoNotPulse() {
        Home h;
        h.f.state->startTimer(u"Arabia 1"_s);
        h.f.state->startTimer(u"Pc 1"_s);
        QVERIFY(QTest::qWaitForWindowExposed(&h.stack));
        // Only the page shown has marks that pulse.
        QCOMPARE(h.f.pulse->listenerCount(), 1);
        QVERIFY(h.f.pulse->isRunning());
        // A device screen covers the home screen: nothing pulses any more.
        auto* details = new DeviceDetails(h.f.ctx(), u"Pc 1"_s);
        h.stack.push(details);
        QCOMPARE(h.f.pulse->listenerCount(), 0);
        QVERIFY(!h.f.pulse->isRunning());
        h.stack.pop(details);
        QCOMPARE(h.f.pulse->listenerCount(), 1);
    }

    void clockTickRepaintsOnlyThatCardsPanel() {
        Home h;
        AppState& s = *h.f.state;
        s.startTimer(u"Pc 1"_s);
        s.startTimer(u"Pc 2"_s);
        s.startTimer(u"Arabia 1"_s);
        h.f.pulse->hold(1.0);
        QVERIFY(QTest::qWaitForWindowExposed(&h.stack));
        for (int i = 0; i < HomeScreen::kTabCount; ++i)
            h.home->page(i);
        settle();
        auto* pc1 = h.grid(0)->findChild<DeviceCard*>(u"deviceCard:Pc 1"_s);
        QVERIFY(pc1);

        // A second of play on a console, whose page is hidden: nothing repaints.
        PaintCounter paints;
        s.tickSession(u"Arabia 1"_s);
        settle();
        QCOMPARE(paints.total(), 0);

        // A second on Pc 1 repaints its clock and amount and nothing else:
        // not the rest of its card, not Pc 2's; under the panel, what shows
        // through its rounded corners (the canvas, the page), only there.
        s.tickSession(u"Pc 1"_s);
        settle();
        QCOMPARE(pc1->sessionClock(), u"00:01"_s);
        QCOMPARE(paints.count(pc1), 1);
        const QRect panel = pc1->sessionRect();
        QVERIFY(!panel.isEmpty());
        const QRect around = panel.adjusted(-1, -1, 1, 1);
        QVERIFY(around.contains(paints.region(pc1).boundingRect()));
        for (QWidget* w : paints.painted()) {
            QVERIFY2(w == pc1 || isInside(pc1, w), qPrintable(w->objectName()));
            const QRect mapped(pc1->mapTo(w, around.topLeft()), around.size());
            QVERIFY2(mapped.contains(paints.region(w).boundingRect()), qPrintable(w->objectName()));
        }

        // Five seconds: one repaint each.
        paints.clear();
        for (int i = 0; i < 5; ++i) {
            s.tickSession(u"Pc 1"_s);
            settle();
        }
        QCOMPARE(paints.count(pc1), 5);
        QCOMPARE(pc1->sessionClock(), u"00:06"_s);
    }

    void clockTickRepaintsOnlyItsOwnClock() {
        Home h;
        AppState& s = *h.f.state;
        s.startTimer(u"Pc 1"_s);
        s.startTimer(u"Pc 2"_s);
        auto* details = new DeviceDetails(h.f.ctx(), u"Pc 1"_s);
        h.stack.push(details);
        QVERIFY(QTest::qWaitForWindowExposed(&h.stack));
        settle();

        PaintCounter paints;
        // Another device's second: nothing on this screen or below it.
        s.tickSession(u"Pc 2"_s);
        settle();
        QCOMPARE(paints.total(), 0);

        // Its own second: the clock (and the price card, whose text may move)
        // repaint; no other card of the screen, no device card.
        s.tickSession(u"Pc 1"_s);
        settle();
        auto* clock = details->findChild<QWidget*>(u"clockCard"_s);
        auto* price = details->findChild<QWidget*>(u"priceCard"_s);
        auto* elapsed = details->findChild<QWidget*>(u"elapsedLabel"_s);
        QVERIFY(clock && price && elapsed);
        QVERIFY(paints.count(elapsed) >= 1);
        for (QWidget* w : paints.painted()) {
            QVERIFY2(!qobject_cast<DeviceCard*>(w), qPrintable(w->objectName()));
            const bool inCards = isInside(w, clock) || isInside(w, price);
            const bool below = isInside(clock, w); // a background under the clock
            QVERIFY2(inCards || below, qPrintable(w->objectName()));
            QVERIFY(paints.count(w) <= 1);
        }
        // Five seconds: the clock repaints once for each.
        paints.clear();
        for (int i = 0; i < 5; ++i) {
            s.tickSession(u"Pc 1"_s);
            settle();
        }
        QCOMPARE(paints.count(elapsed), 5);
    }
};

QTEST_MAIN(TestIdleRepaint)
#include "tst_idle_repaint.moc"
