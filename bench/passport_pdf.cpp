// The car passport of a car with twenty years of records (480 service lines
// over about 16 pages), as the desktop handles it: the service lays the
// report out, and the passport page turns the PDF it receives into page
// pictures at the view's width. Beside it, the same number of text lines
// written with QPdfWriter alone.
#include "tests/support/bench_main.h"
#include "toolkit/pictures/pictures.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>

namespace {

constexpr int kYears = 20;
constexpr int kPerYear = 24;
constexpr int kLines = kYears * kPerYear;
constexpr int kLinesPerPage = 30;

QString recordLine(int i) {
    const int year = 2005 + i / kPerYear;
    const int month = 1 + (i % kPerYear) / 2;
    return QStringLiteral("%1-%2-15   Service %3 · oil, filters and checks   %4 km   %5 IQD")
        .arg(year)
        .arg(month, 2, 10, QChar(u'0'))
        .arg(i + 1)
        .arg(10000 + i * 900)
        .arg(45000 + i * 10);
}

// The lines on A4 pages, kLinesPerPage to a page.
QByteArray writeLines(bool withHeadings) {
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&out);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(72);
    QPainter p(&pdf);
    p.setFont(QFont(QStringLiteral("Noto Sans"), 10));
    for (int i = 0; i < kLines; ++i) {
        const int row = i % kLinesPerPage;
        if (i > 0 && row == 0) pdf.newPage();
        if (withHeadings && row == 0) p.drawText(40, 50, QStringLiteral("Car passport · Blue Camry · page %1").arg(i / kLinesPerPage + 1));
        p.drawText(40, 90 + row * 22, recordLine(i));
    }
    p.end();
    return bytes;
}

// The passport as the service sends it.
const QByteArray& passport() {
    static const QByteArray bytes = writeLines(true);
    return bytes;
}

void BM_PassportPdfShown(benchmark::State& state) {
    const QByteArray& pdf = passport();
    std::size_t pages = 0;
    for (auto _ : state) {
        auto shown = tk::renderPdfPages(pdf, 360);
        pages = shown.size();
        benchmark::DoNotOptimize(shown);
    }
    if (pages == 0) state.SkipWithError("the PDF engine could not render the passport");
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_PassportPdfShown)->Unit(benchmark::kMillisecond);

// Baseline: the same number of lines written with QPdfWriter alone.
void BM_QPdfWriterLines(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(writeLines(false));
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_QPdfWriterLines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return mer::bench::runWithQt<QGuiApplication>(argc, argv); }
