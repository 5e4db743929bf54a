// What the home grid pays each second to show what 100 busy consoles owe,
// with the whole session at one rate against play split by mode switches:
//
//   BM_AmountDueWhole      AmountDue::of for 100 running consoles, no switch
//   BM_AmountDueStretches  the same with every session switched 4 times while
//                          the owner prices mode changes from the switch on
//                          (5 stretches each)
//   BM_BillStretches       the bill's lines of one such session (what printing
//                          builds once, not every second)
//
// Usage: build/bench/session_price_bench

#include "core/state/amount_due.h"
#include "core/state/app_state.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kConsoles = 100;

std::unique_ptr<AppState> lounge(bool stretches) {
    auto state = std::make_unique<AppState>();
    state->setSessionTimersEnabled(false);
    state->setModeChangePricing(ModeChangePricing{stretches});
    for (int i = 1; i <= kConsoles; ++i) {
        const QString name = u"Arabia "_s + QString::number(i);
        state->updatePs4Prices(name, 2000, 3000);
        state->startTimer(name);
        for (int stretch = 0; stretch < 5; ++stretch) {
            if (stretch > 0)
                state->setMode(name,
                               state->getMode(name) == u"single"_s ? u"multi"_s : u"single"_s);
            for (int s = 0; s < 600; ++s)
                state->tickSession(name);
        }
    }
    return state;
}

void amountDue(benchmark::State& bench, bool stretches) {
    const std::unique_ptr<AppState> state = lounge(stretches);
    QStringList names;
    for (int i = 1; i <= kConsoles; ++i)
        names.append(u"Arabia "_s + QString::number(i));
    for (auto _ : bench) {
        double sum = 0.0;
        for (const QString& name : names)
            sum += AmountDue::of(*state, name).total;
        benchmark::DoNotOptimize(sum);
    }
    bench.SetItemsProcessed(bench.iterations() * kConsoles);
}

void BM_AmountDueWhole(benchmark::State& bench) {
    amountDue(bench, false);
}
BENCHMARK(BM_AmountDueWhole);

void BM_AmountDueStretches(benchmark::State& bench) {
    amountDue(bench, true);
}
BENCHMARK(BM_AmountDueStretches);

void BM_BillStretches(benchmark::State& bench) {
    const std::unique_ptr<AppState> state = lounge(true);
    for (auto _ : bench)
        benchmark::DoNotOptimize(state->sessionSegments(u"Arabia 1"_s));
}
BENCHMARK(BM_BillStretches);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
