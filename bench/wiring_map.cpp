// The wiring map of one car: building it from the shipped book (memo cleared
// each time) and painting its outline, zones, wires and label points into an
// image, against painting the same number of plain rectangles in the same
// run; and reading the three shipped books against a plain JSON parse of the
// same bytes. Goal: a car's map in under 16 ms once the books are loaded.
#include "lib/core/wiring/circuit_book.h"
#include "lib/core/wiring/procedure_book.h"
#include "lib/core/wiring/wiring_book.h"
#include "runtime/json.h"
#include "tests/support/test_paths.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace wiring_map_bench {

using namespace mer::wiring;

QByteArray asset(const char* name) {
    QFile f(mtest::sourcePath(QStringLiteral("assets/") + QString::fromLatin1(name)));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

const QByteArray& wiringText() {
    static const QByteArray t = asset("wiring/wiring.json");
    return t;
}

WiringCar car() {
    WiringCar c;
    c.make = QStringLiteral("any");
    c.model = QStringLiteral("any-model");
    c.body = QStringLiteral("suv");
    c.powertrain = QStringLiteral("hev");
    c.yearFrom = 2016;
    c.yearTo = 2020;
    c.rightHand = true;
    return c;
}

// The items a map paints: its outline steps, zones, wire segments and points.
int itemCount(const WiringMap& m) {
    int n = int(m.draw.size() + m.zones.size());
    for (const auto& l : m.lines) n += int(l.zones.size()) - 1;
    for (const auto& [id, pts] : m.spots()) n += int(pts.size());
    return n;
}

void paintMap(QPainter& p, const WiringMap& m, const WiringBook& book, double scale) {
    p.save();
    p.scale(scale, scale);
    for (const auto& step : m.draw) {
        const std::string kind = step.at(0).get<std::string>();
        if (kind == "rect")
            p.drawRoundedRect(QRectF(step.at(2).get<double>(), step.at(3).get<double>(), step.at(4).get<double>(), step.at(5).get<double>()),
                              step.at(6).get<double>(), step.at(6).get<double>());
        else
            p.drawLine(QPointF(step.at(2).get<double>(), step.at(3).get<double>()), QPointF(step.at(4).get<double>(), step.at(5).get<double>()));
    }
    for (const auto& [id, r] : m.zones) p.drawRect(QRectF(r.x, r.y, r.width, r.height));
    for (const auto& line : m.lines) {
        const auto colour = book.lineColour(line.kind).first;
        p.setPen(QPen(QColor::fromRgba(colour), 2));
        for (qsizetype i = 1; i < line.zones.size(); ++i) {
            const WiringRect* a = m.zone(line.zones[i - 1]);
            const WiringRect* b = m.zone(line.zones[i]);
            p.drawLine(QPointF(a->x + a->width / 2, a->y + a->height / 2), QPointF(b->x + b->width / 2, b->y + b->height / 2));
        }
    }
    p.setBrush(Qt::black);
    for (const auto& [id, pts] : m.spots())
        for (const auto& pt : pts) p.drawEllipse(QPointF(pt.x, pt.y), 3, 3);
    p.restore();
}

void BM_BuildAndPaintOneCarMap(benchmark::State& state) {
    const auto book = WiringBook::parse(wiringText(), QStringLiteral("en"));
    QImage image(400, 800, QImage::Format_ARGB32_Premultiplied);
    int items = 0;
    for (auto _ : state) {
        WiringBook::setFixes({});  // a new fix generation: the map is built again
        const auto map = book->forCar(car());
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        paintMap(p, *map, *book, 2);
        items = itemCount(*map);
    }
    state.counters["items"] = items;
}
BENCHMARK(BM_BuildAndPaintOneCarMap)->Unit(benchmark::kMillisecond);

// The baseline: the same number of plain rectangles in the same image.
void BM_PaintSameNumberOfRectangles(benchmark::State& state) {
    const auto book = WiringBook::parse(wiringText(), QStringLiteral("en"));
    const int items = itemCount(*book->forCar(car()));
    QImage image(400, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < items; ++i) p.drawRect(QRectF((i * 37) % 380, (i * 53) % 780, 12, 12));
    }
    state.counters["items"] = items;
}
BENCHMARK(BM_PaintSameNumberOfRectangles)->Unit(benchmark::kMillisecond);

void BM_ReadTheThreeBooks(benchmark::State& state) {
    const QByteArray circuits = asset("circuits/circuits.json");
    const QByteArray procedures = asset("procedures/procedures.json");
    for (auto _ : state) {
        benchmark::DoNotOptimize(WiringBook::parse(wiringText(), QStringLiteral("ar")));
        benchmark::DoNotOptimize(CircuitBook::parse(circuits, QStringLiteral("ar")));
        benchmark::DoNotOptimize(ProcedureBook::parse(procedures, QStringLiteral("ar")));
    }
}
BENCHMARK(BM_ReadTheThreeBooks)->Unit(benchmark::kMillisecond);

// The baseline: decoding the same three documents as plain JSON.
void BM_ParseTheSameJson(benchmark::State& state) {
    const QByteArray circuits = asset("circuits/circuits.json");
    const QByteArray procedures = asset("procedures/procedures.json");
    for (auto _ : state) {
        benchmark::DoNotOptimize(rt::parseJson(wiringText()));
        benchmark::DoNotOptimize(rt::parseJson(circuits));
        benchmark::DoNotOptimize(rt::parseJson(procedures));
    }
}
BENCHMARK(BM_ParseTheSameJson)->Unit(benchmark::kMillisecond);

}  // namespace wiring_map_bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QGuiApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
