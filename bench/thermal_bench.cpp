// A 60-line bill to ESC/POS bytes for an 80 mm thermal printer, side by side
// with the same bill to PDF (what the system queue gets).
#include "bill60.h"
#include "core/printing/escpos.h"
#include "core/printing/receipt_painter.h"
#include "core/printing/receipt_raster.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

void BM_Bill60LinesPdf(benchmark::State& state) {
    const ReceiptLayout::Content content = bill60();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReceiptPainter(ReceiptLayout::build(content)).pdf());
}
BENCHMARK(BM_Bill60LinesPdf)->Unit(benchmark::kMillisecond);

void BM_Bill60LinesEscPos(benchmark::State& state) {
    const ReceiptLayout::Content content = bill60();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray job =
            EscPos::receipt(ReceiptRaster::render(ReceiptLayout::build(content), 576), true);
        bytes = job.size();
        benchmark::DoNotOptimize(job);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_Bill60LinesEscPos)->Unit(benchmark::kMillisecond);

void BM_Bill60LinesPictureOnly(benchmark::State& state) {
    const ReceiptLayout layout = ReceiptLayout::build(bill60());
    for (auto _ : state)
        benchmark::DoNotOptimize(ReceiptRaster::render(layout, 576));
}
BENCHMARK(BM_Bill60LinesPictureOnly)->Unit(benchmark::kMillisecond);

void BM_Bill60LinesEncodeOnly(benchmark::State& state) {
    const QImage picture = ReceiptRaster::render(ReceiptLayout::build(bill60()), 576);
    for (auto _ : state)
        benchmark::DoNotOptimize(EscPos::receipt(picture, true));
}
BENCHMARK(BM_Bill60LinesEncodeOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
