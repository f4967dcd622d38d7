// The wiring screen's car map: a tap on a marked part of a system page (the
// hit test, the part page it opens, its map window built and painted) up to
// the next painted frame, against a frame in which nothing changed (the
// baseline of the same run). The screen is drawn by the Qt renderer in a
// 480 x 900 window, in English and Arabic.
#include "lib/core/look/look.h"
#include "lib/core/wiring/book_text.h"
#include "lib/core/wiring/circuit_book.h"
#include "lib/core/wiring/wiring_book.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/wiring/car_map.h"
#include "lib/ui/wiring/wiring_screen.h"
#include "runtime/assets.h"
#include "tests/support/app_harness.h"
#include "tests/support/bench_main.h"
#include "tests/support/test_paths.h"
#include "toolkit/animation/controller.h"
#include "toolkit/controls/input.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/motion.h"
#include "toolkit/tk.h"

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <benchmark/benchmark.h>

namespace wiring_screen_bench {

tk::Element* findKey(tk::Element* e, const QString& key) {
    if (!e) return nullptr;
    if (e->widget().key() == tk::Key(key)) return e;
    tk::Element* found = nullptr;
    e->visitChildren([&](tk::Element* c) {
        if (!found) found = findKey(c, key);
    });
    return found;
}

struct Screen {
    tk::testing::ReducedMotion still_;  // every animation at its end
    explicit Screen(const char* lang) : h(clock) {
        mer::wiring::setBookAssets(std::make_shared<rt::FolderAssetSource>(mtest::sourcePath(QStringLiteral("assets"))));
        rt::waitFor(mer::wiring::WiringBook::load(QString::fromLatin1(lang)));
        rt::waitFor(mer::wiring::CircuitBook::load(QString::fromLatin1(lang)));
        h.start();
        const mer::MerStyle style;
        const tk::ThemeData theme = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style);
        host = std::make_unique<tk::qt::Host>(h.wrap(tk::App({.home = mer::WiringScreen({.system = QStringLiteral("charging")}),
                                                              .theme = theme,
                                                              .themeMode = tk::ThemeMode::light,
                                                              .locale = tk::Locale{QString::fromLatin1(lang)},
                                                              .localizationsDelegates = mer::appDelegates()})),
                                              clock);
        host->setAttribute(Qt::WA_DontShowOnScreen);
        host->resize(480, 900);
        host->show();
        frame = QImage(host->size(), QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < 10; ++i) paint();
    }
    ~Screen() { mer::wiring::setBookAssets(nullptr); }

    void paint() {
        host->drawFrame();
        if (host->layout()) host->layout()->activate();
        QApplication::processEvents();
        // The views the frame let go, deleted as the running event loop
        // deletes them (processEvents leaves them queued, and a queue that
        // grows on every tap slows every later frame).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        host->render(&frame);
    }

    // A tap on the first marked part's marker.
    void tapPart() {
        tk::Element* paintEl = findKey(host->binding().rootElement(), QStringLiteral("wir-map-paint"));
        tk::Element* touch = findKey(host->binding().rootElement(), QStringLiteral("wir-map-touch"));
        if (!paintEl || !touch) throw std::runtime_error("no map");
        const auto& p = static_cast<const mer::WiringMapPainter&>(*static_cast<const tk::CustomPaint&>(paintEl->widget()).args.painter);
        const auto spots = p.map->spots();
        for (const auto& [id, points] : spots)
            if (p.scene.marked(id) && !points.empty()) {
                const tk::DragDetails d{.x = (points[0].x - p.origin.x) * p.s, .y = (points[0].y - p.origin.y) * p.s};
                const auto& args = static_cast<const tk::DragDetector&>(touch->widget()).args;
                args.onStart(d);
                args.onEnd(d);
                return;
            }
    }
    void back() {
        host->binding().focusManager().handleKey(QKeyCombination(Qt::Key_Escape));
        for (int i = 0; i < 3; ++i) paint();
    }

    rt::FakeClock clock;
    mtest::AppHarness h;
    std::unique_ptr<tk::qt::Host> host;
    QImage frame;
};

void tapToFrame(benchmark::State& state, const char* lang) {
    Screen s(lang);
    for (auto _ : state) {
        s.tapPart();
        s.paint();
        state.PauseTiming();
        s.back();
        state.ResumeTiming();
    }
}

void unchangedFrame(benchmark::State& state, const char* lang) {
    Screen s(lang);
    for (auto _ : state) {
        s.host->update();
        s.paint();
    }
}

void BM_UnchangedFrameLtr(benchmark::State& s) { unchangedFrame(s, "en"); }
void BM_TapPartToFrameLtr(benchmark::State& s) { tapToFrame(s, "en"); }
void BM_UnchangedFrameRtl(benchmark::State& s) { unchangedFrame(s, "ar"); }
void BM_TapPartToFrameRtl(benchmark::State& s) { tapToFrame(s, "ar"); }
BENCHMARK(BM_UnchangedFrameLtr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TapPartToFrameLtr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnchangedFrameRtl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TapPartToFrameRtl)->Unit(benchmark::kMillisecond);

}  // namespace wiring_screen_bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MERVANE_SERVER_URL", "http://127.0.0.1:9");
    return mer::bench::runWithQt<QApplication>(argc, argv);
}
