#pragma once
// A page of the program in a real Qt window (offscreen, 900 x 600, without
// animations) over the test harness, drawn one frame at a time, and the
// frame loops the list benchmarks time: one step (a scroll, a key, a tap)
// and the frame that shows it.
#include "lib/core/look/look.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/style.h"
#include "tests/support/app_harness.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/testing/motion.h"
#include "toolkit/tk.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QRegion>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace mer::bench {

struct FrameWindow {
    // Set up the harness (routes, stored values), start it, then show().
    FrameWindow() : h(clock) {}
    FrameWindow(const FrameWindow&) = delete;
    FrameWindow& operator=(const FrameWindow&) = delete;

    // Shows `page` in the light theme and lets it settle for `frames` frames.
    void show(tk::WidgetPtr page, int frames) {
        const MerStyle style;
        const tk::ThemeData theme = buildTheme(builtInLightPalette(), tk::Brightness::light, style);
        host = std::make_unique<tk::qt::Host>(
            h.wrap(tk::App({.home = std::move(page), .theme = theme, .themeMode = tk::ThemeMode::light, .localizationsDelegates = appDelegates()})),
            clock);
        host->setAttribute(Qt::WA_DontShowOnScreen);
        host->resize(900, 600);
        host->show();
        settle(frames);
        // MER_BENCH_GRAB names a PNG to write the settled window to, to see what a run draws.
        if (const QString grab = qEnvironmentVariable("MER_BENCH_GRAB"); !grab.isEmpty()) host->grab().save(grab);
        // MER_BENCH_DUMP prints the shown Qt widgets of the settled window, one
        // a line, indented by depth (place, size, "L" for a layout, "M" for a
        // mask, the primitive it shows): what a page costs the window to
        // show, lay out and paint.
        if (qEnvironmentVariableIsSet("MER_BENCH_DUMP")) {
            std::map<const QWidget*, std::string> kinds;
            std::function<void(tk::Element*)> walk = [&](tk::Element* e) {
                if (!e) return;
                const tk::Widget& w = e->widget();
                if (e->isRenderElement())
                    if (const QWidget* v = host->viewOf(e); v && !kinds.count(v)) kinds[v] = typeid(w).name();
                e->visitChildren(walk);
            };
            walk(host->binding().rootElement());
            dump(host.get(), 0, kinds);
        }
    }
    static void dump(QWidget* w, int depth, const std::map<const QWidget*, std::string>& kinds) {
        if (!w->isVisible() || tk::qt::isParked(w)) return;
        const auto k = kinds.find(w);
        fprintf(stderr, "%*s%s %d,%d %dx%d%s%s %s\n", depth * 2, "", w->metaObject()->className(), w->x(), w->y(), w->width(), w->height(),
                w->layout() ? " L" : "", w->mask().isEmpty() ? "" : " M", k == kinds.end() ? "" : k->second.c_str());
        for (QObject* o : w->children())
            if (o->isWidgetType()) dump(static_cast<QWidget*>(o), depth + 1, kinds);
    }

    // One frame, as the window draws it after a change: the tree patched, laid
    // out, and painted once, by the window's own update (what changed of it).
    // Drawing the whole window again into an image on top would paint every
    // frame twice, and weigh a page's painting double against its baseline's.
    void frame() {
        host->drawFrame();
        if (host->layout()) host->layout()->activate();
        QApplication::processEvents();
        deleteLeftViews();
    }

    // The program's event loop deletes the views a frame let go of when
    // control comes back to it; frames driven from here have no loop to come
    // back to, so Qt would keep every one of them, and look through all of
    // them again on each later frame.
    static void deleteLeftViews() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Frames 16 ms apart, for answers and timers to arrive.
    void settle(int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.advance(rt::milliseconds(16));
            QApplication::processEvents();
            host->drawFrame();
            if (host->layout()) host->layout()->activate();
            deleteLeftViews();
        }
    }

    // One frame as settle(1) draws it; whether it had anything to build (a
    // timer or an answer that changed the page, or a build a frame before
    // left to it).
    bool settleFrame() {
        clock.advance(rt::milliseconds(16));
        QApplication::processEvents();
        const bool work = host->binding().owner().hasDirty();
        host->drawFrame();
        if (host->layout()) host->layout()->activate();
        deleteLeftViews();
        return work;
    }

    // Whether an element keyed `key` is in the tree now (a lazy list's row
    // only while it is made).
    bool shows(const QString& key) const {
        bool found = false;
        std::function<void(tk::Element*)> walk = [&](tk::Element* e) {
            if (found || !e) return;
            if (e->widget().key().value() == key) found = true;
            else e->visitChildren(walk);
        };
        walk(host->binding().rootElement());
        return found;
    }

    // Frames (16 ms of the clock each) until `done` holds, at most `seconds`
    // of real time: a long answer is read on a worker thread, which no frame
    // waits for. Whether it came to hold.
    bool settleUntil(const std::function<bool()>& done, double seconds = 30) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            settle(1);
        }
        return true;
    }

    // Taps the control keyed `key`; false when there is none.
    bool tap(const QString& key) {
        bool done = false;
        std::function<void(tk::Element*)> walk = [&](tk::Element* e) {
            if (done || !e) return;
            if (e->widget().key().value() == key)
                if (const auto t = e->widget().tapTarget(); t.onTap) {
                    t.onTap();
                    done = true;
                    return;
                }
            e->visitChildren(walk);
        };
        walk(host->binding().rootElement());
        return done;
    }

    // The tallest visible scroll area: the page's list.
    QAbstractScrollArea* list() const {
        QAbstractScrollArea* best = nullptr;
        for (QAbstractScrollArea* a : host->findChildren<QAbstractScrollArea*>())
            if (a->isVisible() && (!best || a->height() > best->height())) best = a;
        return best;
    }

    // The last visible text field.
    QLineEdit* field() const {
        QLineEdit* last = nullptr;
        for (QLineEdit* e : host->findChildren<QLineEdit*>())
            if (e->isVisible()) last = e;
        return last;
    }

    tk::testing::ReducedMotion still;  // every frame shows its end
    rt::FakeClock clock;
    mtest::AppHarness h;
    std::unique_ptr<tk::qt::Host> host;
};

// Runs `f`: the frames a measure counts go through here. Under callgrind,
// `--toggle-collect='mer::bench::countedFrame*'` with MER_BENCH_COUNTED=W,N
// counts the instructions of frames W+1 to W+N after the page opened, made
// before the first run of the process starts timing: the same frames from
// the same state on every count, whatever runs Google Benchmark then makes
// (what it learns from their times changes from one count to the next, and
// with it how warm the caches it leaves are).
[[gnu::noinline]] inline void countedFrame(const std::function<void()>& f) { f(); }

// Times `step(n)` (n counts from 1) and the frame after it, once per
// iteration. The mean hides the frames that cost most (the first key after
// the search was cleared makes a screenful of cards at once): the counter
// `worst_ms` is the slowest single step and frame of the run, the one to
// hold against the 16 ms a frame has.
inline void timeFrames(benchmark::State& state, FrameWindow& w, const std::function<void(int n)>& step) {
    static bool countedOnce = false;
    int n = 0;
    const auto one = [&] {
        step(n);
        w.frame();
    };
    if (const QStringList c = qEnvironmentVariable("MER_BENCH_COUNTED").split(u','); c.size() == 2 && !countedOnce) {
        countedOnce = true;
        const int warm = c[0].toInt(), counted = c[1].toInt();
        while (n < warm + counted) {
            ++n;
            if (n > warm) countedFrame(one);
            else one();
        }
    }
    std::chrono::steady_clock::duration worst{};
    for (auto _ : state) {
        ++n;
        const auto start = std::chrono::steady_clock::now();
        one();
        worst = std::max(worst, std::chrono::steady_clock::now() - start);
    }
    state.counters["worst_ms"] = std::chrono::duration<double, std::milli>(worst).count();
}

// The step of scrolling a window's list 240 pixels a frame, from the top
// again at its end; null when the window shows no list.
inline std::function<void(int)> scroller(FrameWindow& w) {
    QAbstractScrollArea* list = w.list();
    if (!list) return nullptr;
    QScrollBar* bar = list->verticalScrollBar();
    return [bar, at = 0](int) mutable {
        at = (at + 240) % std::max(1, bar->maximum());
        bar->setValue(at);
    };
}

// Scrolls the page's list 240 pixels a frame, from the top again at its end.
inline void timeScrolling(benchmark::State& state, FrameWindow& w) {
    const std::function<void(int)> step = scroller(w);
    if (!step) {
        state.SkipWithError("no list");
        return;
    }
    timeFrames(state, w, step);
}

// Times a page's frames against its baseline's in one process, both windows
// open, in turns: a run of frames of the page, then one of the baseline.
// Whatever else the machine does at a moment weighs on both alike; two
// benchmarks run one after the other can meet different loads (on a shared
// machine, the same frame's median moves by half from one second to the
// next). A turn is as long as a typing round (eight keys) and far shorter
// than such a change of load; within it each frame follows a frame of its
// own window, as when one types or scrolls, and only a turn's first frame
// meets what the other window left in the caches. Register with
// UseManualTime(): the time reported is the page's frame. Counters:
// `page_ms` and `plain_ms`, the mean frame of each; `ratio`, the first over
// the second; `worst_ms`, the page's slowest frame. Means, not medians: the
// frames of a round differ widely (a cleared search makes a screenful of
// rows, a long word leaves a few), and each window's median falls on a frame
// of another kind; the totals of whole turns weigh each kind of frame alike
// in both, as the benchmarks of one window do (Google Benchmark's time is a
// mean too).
inline void timeAgainst(benchmark::State& state, FrameWindow& page, const std::function<void(int)>& pageStep, FrameWindow& plain,
                        const std::function<void(int)>& plainStep) {
    using Clock = std::chrono::steady_clock;
    constexpr int kTurn = 8;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    Clock::duration pageTotal{}, plainTotal{}, worst{};
    int pageN = 0, plainN = 0, turns = 0;
    const auto turn = [&](FrameWindow& w, const std::function<void(int)>& step, int& n, Clock::duration& total) {
        Clock::duration spent{};
        for (int k = 0; k < kTurn; ++k) {
            const auto start = Clock::now();
            step(++n);
            w.frame();
            const auto took = Clock::now() - start;
            spent += took;
            if (&w == &page) worst = std::max(worst, took);
        }
        total += spent;
        return spent;
    };
    for (auto _ : state) {
        const Clock::duration spent = turn(page, pageStep, pageN, pageTotal);
        turn(plain, plainStep, plainN, plainTotal);
        ++turns;
        state.SetIterationTime(std::chrono::duration<double>(spent).count() / kTurn);
    }
    if (turns == 0) return;
    const double pageMs = ms(pageTotal) / (turns * kTurn), plainMs = ms(plainTotal) / (turns * kTurn);
    state.counters["page_ms"] = pageMs;
    state.counters["plain_ms"] = plainMs;
    state.counters["ratio"] = plainMs > 0 ? pageMs / plainMs : 0;
    state.counters["worst_ms"] = ms(worst);
}

}  // namespace mer::bench
