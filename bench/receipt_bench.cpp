// A 60-line bill to PDF bytes, against the fixed cost of an empty receipt
// page that sets the same three fonts.
#include "bill60.h"
#include "core/printing/receipt_painter.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

void BM_EmptyPageWithFonts(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ReceiptPainter::fontsOnlyPdf());
}
BENCHMARK(BM_EmptyPageWithFonts)->Unit(benchmark::kMillisecond);

void BM_EmptyPageObtainingFonts(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ReceiptPainter::fontsOnlyPdf(true));
}
BENCHMARK(BM_EmptyPageObtainingFonts)->Unit(benchmark::kMillisecond);

void BM_Bill60Lines(benchmark::State& state) {
    const ReceiptLayout::Content content = bill60();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReceiptPainter(ReceiptLayout::build(content)).pdf());
}
BENCHMARK(BM_Bill60Lines)->Unit(benchmark::kMillisecond);

void BM_Bill60LinesLayoutOnly(benchmark::State& state) {
    const ReceiptLayout::Content content = bill60();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReceiptLayout::build(content));
}
BENCHMARK(BM_Bill60LinesLayoutOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
