// The CSV transfer: importing a 4 MB fuel-log export and exporting 10,000
// expenses, each beside a plain line split of the same text as the baseline;
// and a 50 MB table taken through the transfer screen's preview (read,
// dinar scaling, duplicate check) beside a plain line split of the same file,
// each with the peak memory it added (counter "peak_x_file": the growth of
// the resident set over the file's size). Bytes processed are reported, so
// the figures read as MB/s.
// BM_ImportAgainstPythonCsv/4 and /50: the import of the 4 MiB fuel-log
// export (text and preview) and the 50 MB table's preview, against Python's
// csv module reading the same file in a process of its own (its decoding and
// its rows, timed inside that process, so its start-up is not counted), in
// turns, nine times each. Counters: `ms` and `python_ms` (medians),
// `spread_ms` and `python_spread_ms` (highest less lowest), `ratio` (of the
// medians).
#include "bench/against.h"
#include "lib/core/transfer/csv_export.h"
#include "lib/core/transfer/csv_import.h"
#include "runtime/time.h"
#include "tests/support/bench_main.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>
#include <vector>

namespace {

QByteArray fuelLog() {
    static const QByteArray bytes = [] {
        QByteArray b;
        b += "## Vehicle\nName,ImportCSVDateFormat\nCar,dd.MM.yyyy\n## Log\n";
        b += "Data,Odo (km),Fuel (litres),Full,Price (optional),l/100km (optional),latitude (optional),"
             "longitude (optional),City (optional),Notes (optional),Missed,TankNumber,FuelType,VolumePrice\n";
        int i = 0;
        while (b.size() < mer::kImportMaxBytes - 200) {
            const int day = 1 + i % 28;
            const int month = 1 + (i / 28) % 12;
            b += QByteArray::number(day) + '.' + QByteArray::number(month) + ".2023," +
                 QByteArray::number(10000 + i * 7) + ",\"" + QByteArray::number(30 + i % 20) + ",5\",1," +
                 QByteArray::number(40000 + i % 9000) + ",,33.31,44.36,Baghdad,\"trip, north\",0,1,100,1.25\n";
            ++i;
        }
        return b;
    }();
    return bytes;
}

void BM_ImportFuelLog(benchmark::State& state) {
    const QByteArray bytes = fuelLog();
    const rt::Instant now = rt::utcTime(2024, 1, 1);
    for (auto _ : state) {
        const auto text = mer::importText(bytes);
        auto preview = mer::readImport(*text, now);
        benchmark::DoNotOptimize(preview);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_ImportFuelLog)->Unit(benchmark::kMillisecond);

void BM_PlainLineSplit(benchmark::State& state) {
    const QByteArray bytes = fuelLog();
    for (auto _ : state) {
        const QString text = QString::fromUtf8(bytes);
        qsizetype cells = 0;
        for (const QString& line : text.split(u'\n')) cells += line.split(u',').size();
        benchmark::DoNotOptimize(cells);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_PlainLineSplit)->Unit(benchmark::kMillisecond);

// ---- the 50 MB table through the preview

constexpr qsizetype kBigBytes = 50 * 1000 * 1000;

QByteArray bigTable() {
    static const QByteArray bytes = [] {
        QByteArray b;
        b.reserve(kBigBytes + 200);
        b += "Date,Category,Total cost,Litres,Odometer,Station,Note\n";
        int i = 0;
        while (b.size() < kBigBytes) {
            const int day = 1 + i % 28;
            const int month = 1 + (i / 28) % 12;
            const int year = 2015 + (i / 336) % 9;
            b += QByteArray::number(day) + '/' + QByteArray::number(month) + '/' + QByteArray::number(year) + (i % 4 ? ",Fuel," : ",Wash,") +
                 QByteArray::number(20000 + i % 30000) + ',' + (i % 4 ? QByteArray::number(30 + i % 20) + ".5" : QByteArray()) + ',' +
                 QByteArray::number(10000 + i * 3) + ",Station north,\"note, with comma\"\n";
            ++i;
        }
        return b;
    }();
    return bytes;
}

// Kilobytes of a /proc/self/status line ("VmHWM:", "VmRSS:").
qint64 statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Resets the peak of the resident set to its present size (Linux).
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// Runs `body` once per iteration and reports the largest growth of the
// resident set over its size before the iteration, as a multiple of the file.
template <typename Body>
void withPeak(benchmark::State& state, qsizetype fileBytes, Body body) {
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        const qint64 before = statusKb("VmRSS:");
        state.ResumeTiming();
        body();
        state.PauseTiming();
        peak = std::max(peak, double(statusKb("VmHWM:") - before) * 1024.0);
        state.ResumeTiming();
    }
    state.counters["peak_x_file"] = peak / double(fileBytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * fileBytes);
}

void BM_Import50MbPreview(benchmark::State& state) {
    const QByteArray bytes = bigTable();
    const rt::Instant now = rt::utcTime(2024, 6, 1);
    const std::vector<mer::KnownExpense> known{{QStringLiteral("2023-01-05"), QStringLiteral("fuel"), 20004, 34.5}};
    withPeak(state, bytes.size(), [&] {
        // The screen's steps: the text, the preview, then what it shows.
        const QString text = QString::fromUtf8(bytes);
        const auto preview = mer::readImport(text, now);
        const auto fresh = mer::newRows(mer::dinarAmounts(preview ? preview->rows : std::vector<mer::ImportRow>{}), known);
        benchmark::DoNotOptimize(fresh.size());
    });
}
BENCHMARK(BM_Import50MbPreview)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Import50MbBaselineSplit(benchmark::State& state) {
    const QByteArray bytes = bigTable();
    withPeak(state, bytes.size(), [&] {
        const QString text = QString::fromUtf8(bytes);
        qsizetype cells = 0;
        for (const QString& line : text.split(u'\n')) cells += line.split(u',').size();
        benchmark::DoNotOptimize(cells);
    });
}
BENCHMARK(BM_Import50MbBaselineSplit)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- against Python's csv module

// Decodes the file (a UTF-8 mark dropped) and reads every row, as the import
// does; prints the milliseconds that took.
constexpr const char* kPythonCsv = R"(
import csv, io, sys, time
data = open(sys.argv[1], 'rb').read()
start = time.perf_counter()
text = data.decode('utf-8-sig', errors='replace')
cells = 0
for row in csv.reader(io.StringIO(text, newline='')):
    cells += len(row)
print((time.perf_counter() - start) * 1000)
)";

double pythonCsvMs(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kPythonCsv), path});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) return -1;
    return p.readAllStandardOutput().trimmed().toDouble();
}

// The program's import of the 4 MiB export or the 50 MB table's preview.
void programImport(const QByteArray& bytes, bool big) {
    if (!big) {
        const auto text = mer::importText(bytes);
        auto preview = mer::readImport(*text, rt::utcTime(2024, 1, 1));
        benchmark::DoNotOptimize(preview);
        return;
    }
    const std::vector<mer::KnownExpense> known{{QStringLiteral("2023-01-05"), QStringLiteral("fuel"), 20004, 34.5}};
    const QString text = QString::fromUtf8(bytes);
    const auto preview = mer::readImport(text, rt::utcTime(2024, 6, 1));
    const auto fresh = mer::newRows(mer::dinarAmounts(preview ? preview->rows : std::vector<mer::ImportRow>{}), known);
    benchmark::DoNotOptimize(fresh.size());
}

void BM_ImportAgainstPythonCsv(benchmark::State& state) {
    const bool big = state.range(0) == 50;
    const QByteArray bytes = big ? bigTable() : fuelLog();
    QTemporaryFile file;
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        state.SkipWithError("no file for Python");
        return;
    }
    std::vector<double> mine, python;
    for (auto _ : state) {
        python.push_back(pythonCsvMs(file.fileName()));
        if (python.back() < 0) state.SkipWithError("python3 failed");
        QElapsedTimer t;
        t.start();
        programImport(bytes, big);
        mine.push_back(double(t.nsecsElapsed()) / 1e6);
        state.SetIterationTime(mine.back() / 1000);
    }
    mer::bench::countAgainst(state, mine, python, "python", "_ms");
}
BENCHMARK(BM_ImportAgainstPythonCsv)->Arg(4)->Arg(50)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

mer::CarLogForCsv expenses() {
    mer::CarLogForCsv log;
    for (int i = 0; i < 10000; ++i) {
        mer::CsvExpense e;
        e.spentOn = rt::dayText(rt::addDays({2020, 1, 1}, i % 1500));
        e.category = i % 3 ? QStringLiteral("fuel") : QStringLiteral("wash");
        e.amount = i % 2 ? mer::Num(qint64(25000 + i)) : mer::Num(12.5 + i);
        e.currency = QStringLiteral("IQD");
        e.odometerKm = 10000 + i;
        if (i % 3) e.liters = mer::Num(40.5);
        e.station = QStringLiteral("Station, north");
        e.note = i % 5 ? QStringLiteral("=not a formula") : QStringLiteral("line\nbreak \"quoted\"");
        log.expenses.push_back(std::move(e));
    }
    return log;
}

void BM_ExportExpenses(benchmark::State& state) {
    const mer::CarLogForCsv log = expenses();
    const QStringList heads = QString("Date|Kind|Category|Amount|Currency|Odometer km|Litres or kWh|Place|Note").split(u'|');
    const auto same = [](const QString& s) { return s; };
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray out = mer::exportCsv(log, heads, same, same, same).toUtf8();
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_ExportExpenses)->Unit(benchmark::kMillisecond);

void BM_ExportBaselineSplit(benchmark::State& state) {
    const mer::CarLogForCsv log = expenses();
    const QStringList heads = QString("Date|Kind|Category|Amount|Currency|Odometer km|Litres or kWh|Place|Note").split(u'|');
    const auto same = [](const QString& s) { return s; };
    const QByteArray file = mer::exportCsv(log, heads, same, same, same).toUtf8();
    for (auto _ : state) {
        const QString text = QString::fromUtf8(file);
        qsizetype cells = 0;
        for (const QString& line : text.split(u'\n')) cells += line.split(u',').size();
        benchmark::DoNotOptimize(cells);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * file.size());
}
BENCHMARK(BM_ExportBaselineSplit)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return mer::bench::runWithQt(argc, argv); }
