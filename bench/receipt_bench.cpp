// A 60-line bill to PDF bytes, against the fixed cost of an empty receipt
// page that sets the same three fonts.
#include "core/printing/receipt_layout.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

ReceiptLayout::Content bill60() {
    ReceiptLayout::Content c;
    c.lines.append({u"طاولة"_s, 4500.0, 1, u"عدد الأشخاص: 3 | الوقت: 01:30:00"_s});
    for (int i = 1; i < 59; ++i)
        c.lines.append({u"صنف رقم "_s + QString::number(i), 250.0 * (i % 7 + 1), i % 4 + 1,
                        i % 5 == 0 ? std::optional<QString>(u"بدون سكر"_s) : std::nullopt});
    c.lines.append({u"ملاحظة"_s, 2000.0, 1, u"2 * 1000 بيبسي"_s});
    c.deviceName = u"Table 3"_s;
    c.title = u"حساب الطاولة"_s;
    c.showTotal = true;
    c.now = QDateTime(QDate(2024, 3, 5), QTime(18, 7, 9));
    return c;
}

void BM_EmptyPageWithFonts(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ReceiptLayout::fontsOnlyPdf());
}
BENCHMARK(BM_EmptyPageWithFonts)->Unit(benchmark::kMillisecond);

void BM_EmptyPageObtainingFonts(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ReceiptLayout::fontsOnlyPdf(true));
}
BENCHMARK(BM_EmptyPageObtainingFonts)->Unit(benchmark::kMillisecond);

void BM_Bill60Lines(benchmark::State& state) {
    const ReceiptLayout::Content content = bill60();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReceiptLayout::build(content).toPdf());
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
