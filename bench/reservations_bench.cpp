// The reservations tab against the length of its history: 1 day, 1 year and
// 3 years of bookings (12 a day, the way a 40-device lounge books), stored
// through the program's own store and shown by the real tab in a 1366x768
// window. Each case: a click on a filter chip (the grid redrawn and painted),
// showing the tab again after another page, an edit through the card's flow
// (save included), and making the tab (load, first grid). Goal: the click and
// the showing within 2x between 1 day and 3 years.
#include "core/reservations/reservation_store.h"
#include "core/storage/box/box_store.h"
#include "support/ui_fixture.h"
#include "ui/reservations/reservation_card.h"
#include "ui/reservations/reservation_dialog.h"
#include "ui/reservations/reservation_tab.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const LocalDateTime kNow(2026, 12, 16, 18, 30, 0);

// days of bookings ending today: 12 a day between 10:00 and 23:00, the past
// ones completed or cancelled, today's a mix, the last few confirmed.
QList<Reservation> history(int days) {
    QList<Reservation> list;
    const QStringList names{u"أبو علي"_s, u"محمد جاسم"_s,    u"حسين، ومعه 3"_s,
                            u"زينب"_s,    u"مصطفى الكبير"_s, u"Ali & Co."_s};
    for (int d = days - 1; d >= 0; --d) {
        for (int k = 0; k < 12; ++k) {
            Reservation r;
            r.name = names.at((d + k) % names.size());
            r.phone = u"0770 "_s + QString::number(1000000 + d * 12 + k);
            r.time = LocalDateTime(2026, 12, 16, 10, 0, 0) - std::chrono::days(d) +
                     std::chrono::minutes(65 * k);
            r.duration = 60 + 30 * (k % 3);
            r.count = 1 + k % 5;
            r.deviceType = static_cast<DeviceCategory>(k % 3);
            if (d > 0)
                r.status = k % 7 == 0 ? ReservationStatus::cancelled : ReservationStatus::completed;
            else
                r.status = static_cast<ReservationStatus>(k % 5);
            r.expectedPrice = 3000.0 * (1 + k % 4);
            r.notes = k % 4 == 0 ? u"عيد ميلاد\nكيكة"_s : QString();
            list.append(r);
        }
    }
    return list;
}

struct Screen {
    explicit Screen(int days) {
        LocalDateTime::setNowSourceForTesting([] { return kNow; });
        boxes.init(tmp.filePath(u"safe_data_1"_s));
        ReservationStore(boxes).save(history(days));
        boxes.closeAll();
        window.setLayoutDirection(Qt::RightToLeft);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        pages = new QStackedWidget(&window);
        layout->addWidget(pages);
        other = new QWidget(pages);
        pages->addWidget(other);
        window.resize(1366, 768);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    ~Screen() { LocalDateTime::setNowSourceForTesting({}); }

    ReservationTab* make() {
        AppContext ctx = f.ctx().with(boxes);
        auto* tab = new ReservationTab(ctx, pages);
        pages->addWidget(tab);
        pages->setCurrentWidget(tab);
        paint();
        return tab;
    }
    void paint() {
        QCoreApplication::sendPostedEvents();
        window.repaint();
    }

    QTemporaryDir tmp;
    BoxStore boxes;
    testsupport::UiFixture f;
    QWidget window;
    QStackedWidget* pages = nullptr;
    QWidget* other = nullptr;
};

void setDays(benchmark::State& state, int days) {
    state.SetLabel(QString::number(days).toStdString() + " days, " +
                   QString::number(days * 12).toStdString() + " bookings");
}

void BM_FilterChipClick(benchmark::State& state) {
    const int days = static_cast<int>(state.range(0));
    Screen s(days);
    ReservationTab* tab = s.make();
    auto* all = tab->findChild<QPushButton*>(u"filterChip:all"_s);
    auto* today = tab->findChild<QPushButton*>(u"filterChip:today"_s);
    bool toToday = true;
    for (auto _ : state) {
        QTest::mouseClick(toToday ? today : all, Qt::LeftButton);
        s.paint();
        toToday = !toToday;
    }
    setDays(state, days);
}

void BM_ShowTabAgain(benchmark::State& state) {
    const int days = static_cast<int>(state.range(0));
    Screen s(days);
    ReservationTab* tab = s.make();
    for (auto _ : state) {
        s.pages->setCurrentWidget(s.other);
        s.pages->setCurrentWidget(tab);
        s.paint();
    }
    setDays(state, days);
}

// Through the card: the dialog opened by a tap, closed by saving as is.
void BM_EditThroughCard(benchmark::State& state) {
    const int days = static_cast<int>(state.range(0));
    Screen s(days);
    ReservationTab* tab = s.make();
    tab->selectFilter(u"today"_s);
    s.paint();
    for (auto _ : state) {
        ReservationCard* card = tab->cards().first();
        tab->_editReservation(card->reservation(), card->fullIndex());
        auto* dialog = tab->findChild<ReservationDialog*>();
        dialog->_submit();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        s.paint();
    }
    setDays(state, days);
}

void BM_MakeTab(benchmark::State& state) {
    const int days = static_cast<int>(state.range(0));
    Screen s(days);
    for (auto _ : state) {
        s.boxes.closeAll();
        ReservationTab* tab = s.make();
        state.PauseTiming();
        delete tab;
        state.ResumeTiming();
    }
    setDays(state, days);
}

} // namespace

BENCHMARK(BM_FilterChipClick)->Arg(1)->Arg(365)->Arg(1095)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowTabAgain)->Arg(1)->Arg(365)->Arg(1095)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditThroughCard)->Arg(1)->Arg(365)->Arg(1095)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeTab)->Arg(1)->Arg(365)->Arg(1095)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLoggingCategory::setFilterRules(u"*=false"_s);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
