// The cost of a frame of a screen of 40 custom-painted cards (gradient,
// shadow, clipped glow, partial stroke, blurred ring), next to the same
// screen of 40 plain cards, drawn offscreen through the Qt renderer: each
// frame changes every card's value, rebuilds, patches the views and paints
// the window (400 x 2000 logical pixels, the whole list).
#include "toolkit/qt/renderer.h"
#include "toolkit/tk.h"

#include <QApplication>
#include <QLayout>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>

namespace toolkit_paint_bench {

// `value` is a fraction from 0 up to 1 that sets how much of the trace and of the ring is drawn;
// the rest of the picture depends only on size and direction.
class CardPainter : public tk::CustomPainter {
public:
    explicit CardPainter(double value) : value(value) {}
    void paint(tk::Canvas& c, tk::Size s) const override {
        const QRectF box(0, 0, s.width, s.height);
        // The outline lies 3 inside the box on each side, so a card 50 high has an outline 44
        // high. It serves three times: for the shadow, the fill and the clip.
        const tk::Path outline = tk::ShapeBorder::rounded(tk::Radii{22, 6, 6, 22}).outerPath(box.adjusted(3, 3, -3, -3), c.direction());
        // Drawn before the fill, which then covers the part of the shadow under the card.
        c.drawShadow(outline, 0x33000000, 3, 0, 2);
        tk::Paint fill;
        fill.gradient = tk::Gradient::linear(tk::Alignment::topStart(), tk::Alignment::bottomEnd(), {0xFF23273B, 0xFF3A3F5C});
        c.drawPath(outline, fill);
        // The clip holds only until restore(). The glow is drawn as the full box and relies on the
        // clip for its rounded corners; the ring comes after restore() and isn't cut.
        c.save();
        c.clipPath(outline);
        tk::Paint glow;
        glow.gradient = tk::Gradient::radial(tk::Alignment{0, -1.15}, 1.05, {0x408F7CFF, 0x148F7CFF, 0x008F7CFF}, {0, 0.45, 1});
        c.drawRect(box, glow);
        const double h = s.height, w = s.width;
        // Points are fractions of the card's size: at 400 x 50 the curve runs from (-8, 34) to
        // (408, 9). Both ends lie outside the card, so the clip hides the stroke's ends when the
        // whole curve is drawn.
        tk::Path trace = tk::Path().moveTo(-0.02 * w, 0.68 * h).cubicTo(0.2 * w, 0.68 * h, 0.26 * w, 0.32 * h, 0.52 * w, 0.32 * h)
                             .cubicTo(0.74 * w, 0.32 * h, 0.8 * w, 0.18 * h, 1.02 * w, 0.18 * h);
        c.drawPath(trace.trimmed(value), tk::Paint::stroke(0x288F7CFF, 0.05 * h));
        c.restore();
        tk::Paint ring = tk::Paint::stroke(0xFF8F7CFF, 5, tk::StrokeCap::round);
        ring.blurSigma = 2;
        // A circle 36 across, centred 34 from the right edge and halfway down. The sweep starts at
        // the top (-pi/2) and covers `value` of a full turn, so 0.25 draws a quarter.
        c.drawPath(tk::Path().arcTo(QRectF(w - 52, h / 2 - 18, 36, 36), -M_PI / 2, 2 * M_PI * value, true), ring);
    }
    // Each build makes new painters, so the values are compared and not the objects. A new field
    // that affects the picture must be compared here as well, or cards would keep an outdated one.
    // The cast assumes the old painter is also a CardPainter.
    bool shouldRepaint(const tk::CustomPainter& old) const override { return static_cast<const CardPainter&>(old).value != value; }
    double value;
};

class Cards : public tk::StatefulWidget {
public:
    Cards(bool painted, bool allChange) : painted(painted), allChange(allChange) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    bool painted;
    bool allChange;  // else only the first card moves
};

class CardsState : public tk::State<Cards> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override {
        std::vector<tk::WidgetPtr> cards;
        for (int i = 0; i < 40; ++i) {
            // A card that doesn't move uses frame 0 for good, so its value, label and picture stay
            // the same from build to build.
            const int f = widget().allChange || i == 0 ? frame : 0;
            // Neighbours are 0.02 apart and a moving card gains 0.01 a frame; fmod wraps the sum
            // to stay below 1. Card 39 at frame 20 gives 0.1 + 0.78 + 0.2 = 1.08, so 0.08.
            const double v = std::fmod(0.1 + 0.02 * i + 0.01 * f, 1.0);
            tk::WidgetPtr label = tk::Padding({.padding = tk::EdgeInsetsDirectional{.start = 20, .top = 14},
                                               .child = tk::Text(QStringLiteral("Card %1 · %2%").arg(i).arg(int(v * 100)),
                                                                 {.style = {.fontSize = 15, .color = 0xFFFFFFFF}})});
            // Painted and plain cards share the label and the height of 50, so the two runs differ
            // in the background alone. isComplex is set only when the cards other than the first
            // stand still.
            if (widget().painted)
                cards.push_back(tk::CustomPaint({.painter = std::make_shared<CardPainter>(v), .height = 50, .isComplex = !widget().allChange, .child = label}));
            else
                cards.push_back(tk::SizedBox({.height = 50,
                                              .child = tk::DecoratedBox({.decoration = {.color = 0xFF2C3048, .borderRadius = tk::BorderRadius::circular(16)},
                                                                         .child = label})}));
        }
        return tk::Column({.children = std::move(cards)});
    }
    void next() {
        setState([&] { ++frame; });
    }
    int frame = 0;
};

std::unique_ptr<tk::StateBase> Cards::createState() const { return std::make_unique<CardsState>(); }

// Everything up to the loop is preparation and isn't timed: the first build, showing the window
// and the events that showing it queued.
void runFrames(benchmark::State& state, bool painted, bool allChange = true) {
    rt::FakeClock clock;
    tk::qt::Host host(Cards(painted, allChange), clock);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(400, 2000);
    host.show();
    host.drawFrame();
    QApplication::processEvents();
    QImage img(400, 2000, QImage::Format_ARGB32_Premultiplied);
    // Unchecked casts that hold because Cards is the very widget given to the host, so the root
    // element is its own. Wrapping Cards in another widget would break this line.
    auto* s = static_cast<CardsState*>(static_cast<tk::StatefulElement*>(host.binding().rootElement())->state());
    for (auto _ : state) {
        s->next();
        host.drawFrame();
        // The loop never returns to Qt's event loop, so pending layout work is done here, before
        // painting, or the cards could be painted with old geometry.
        if (host.layout()) host.layout()->activate();
        // Made anew in each iteration so that it ends, and lets go of the image, before the next
        // frame starts painting on it.
        QPainter p(&img);
        host.render(&p);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Frame40PlainCards(benchmark::State& state) { runFrames(state, false); }
void BM_Frame40PaintedCards(benchmark::State& state) { runFrames(state, true); }
// The usual case: one card animates, the other 39 keep their pictures.
void BM_Frame40PaintedCardsOneMoving(benchmark::State& state) { runFrames(state, true, false); }
BENCHMARK(BM_Frame40PlainCards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame40PaintedCards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame40PaintedCardsOneMoving)->Unit(benchmark::kMillisecond);

}  // namespace toolkit_paint_bench

int main(int argc, char** argv) {
    // Offscreen is only the default, set before QApplication picks its platform; a value from the
    // environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    // Any argument the benchmark library didn't take ends the program before a window is made.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
