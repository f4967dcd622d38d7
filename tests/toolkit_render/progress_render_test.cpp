// An indicator without a value shows that the work goes on: shown, it moves
// with the clock; under reduced motion it stands still in a busy look; with
// a value, or hidden, it does not move.
#include "tests/toolkit_render/settle_window.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/testing/motion.h"
#include "toolkit/tk.h"

#include <QDir>
#include <gtest/gtest.h>

namespace progress_render_test {

// The views of the indicators keyed "spin" and "bar" of a window.
struct Indicators {
    // Both stay null when no such view is found, so the tests assert on them before use.
    tk::qt::ProgressView* spin = nullptr;
    tk::qt::ProgressView* bar = nullptr;
};

// Goes through every widget under the host and tells the two apart by height alone: a progress
// view taller than 10 pixels is taken for the spinner, any other for the bar. With two of a kind
// the later one wins.
Indicators find(tk::qt::Host& host) {
    Indicators out;
    for (QWidget* w : host.findChildren<QWidget*>())
        if (auto* p = dynamic_cast<tk::qt::ProgressView*>(w)) (p->height() > 10 ? out.spin : out.bar) = p;
    return out;
}

QImage drawn(QWidget* v) {
    QImage img(v->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without the fill, what the view leaves unpainted could
    // make two equal frames compare as different.
    img.fill(Qt::white);
    v->render(&img);
    return img;
}

// How many pixels of `img` are near `c`.
int inked(const QImage& img, QColor c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            // The three channel differences are summed and the comparison adds 0 or 1: off by 20,
            // 20 and 19 gives 59 and counts, off by 20 in each gives 60 and does not.
            n += std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) < 60;
        }
    return n;
}

tk::WidgetPtr page(std::optional<double> value, bool hidden = false) {
    tk::WidgetPtr both = tk::Column({.children = {tk::CircularProgressIndicator({.value = value, .key = "spin"}),
                                                  tk::SizedBox({.width = 200, .child = tk::LinearProgressIndicator({.value = value, .key = "bar"})})}});
    // Hidden picks the text as the stack's shown child, with the indicators still given as the
    // other one.
    return tk::Scaffold({.body = tk::IndexedStack({.index = hidden ? 1 : 0, .children = {both, tk::Text("other")}})});
}

struct Window {
    explicit Window(tk::WidgetPtr root) : host(tk::App({.home = std::move(root), .theme = tk::ThemeData::light()}), clock) {
        render_settle::showOffscreen(host, QSize(300, 200));
        render_settle::settle(host, 3, &clock);
    }
    void wait(int ms) {
        // Time passes only on the fake clock; the events are then processed so that what the step
        // set off is handled before the next look.
        clock.advance(rt::milliseconds(ms));
        QCoreApplication::processEvents();
    }
    // Declared before the host, which is built with it: members are made in this order and
    // destroyed in reverse, so the clock outlives the host.
    rt::FakeClock clock;
    tk::qt::Host host;
};

TEST(Progress, AnIndicatorWithoutAValueMovesWithTheClock) {
    tk::testing::ReducedMotion moving(false);
    Window w(page(std::nullopt));
    const Indicators v = find(w.host);
    ASSERT_TRUE(v.spin && v.bar);
    EXPECT_TRUE(v.spin->moving());
    EXPECT_TRUE(v.bar->moving());
    const QColor primary = tk::qt::toQColor(tk::ThemeData::light().colorScheme.primary);
    QImage spin = drawn(v.spin), bar = drawn(v.bar);
    spin.save(QDir::current().filePath(QStringLiteral("progress-spin-0.png")));
    for (int i = 1; i <= 4; ++i) {
        w.wait(170);
        const QImage spinNow = drawn(v.spin), barNow = drawn(v.bar);
        EXPECT_NE(spinNow, spin) << "the spinner turned, step " << i;
        EXPECT_NE(barNow, bar) << "the bar moved, step " << i;
        // A blank frame would also differ from the last one, so the colour is counted too.
        EXPECT_GT(inked(spinNow, primary), 20) << "the arc is drawn";
        // Each frame is compared with the one before it, not with the first, so an indicator that
        // stops halfway fails at the next step.
        spin = spinNow;
        bar = barNow;
    }
    spin.save(QDir::current().filePath(QStringLiteral("progress-spin-4.png")));
}

TEST(Progress, ReducedMotionAValueOrAHiddenPageStandItStill) {
    const QColor primary = tk::qt::toQColor(tk::ThemeData::light().colorScheme.primary);
    {
        tk::testing::ReducedMotion still;
        Window w(page(std::nullopt));
        const Indicators v = find(w.host);
        ASSERT_TRUE(v.spin && v.bar);
        EXPECT_FALSE(v.spin->moving());
        const QImage spin = drawn(v.spin), bar = drawn(v.bar);
        spin.save(QDir::current().filePath(QStringLiteral("progress-spin-still.png")));
        // The pictures are compared across this wait as well, so the test does not rest on what
        // moving() reports.
        w.wait(500);
        EXPECT_EQ(drawn(v.spin), spin);
        EXPECT_EQ(drawn(v.bar), bar);
        // Busy all the same: most of a ring, and a piece of the bar.
        EXPECT_GT(inked(spin, primary), 60);
        EXPECT_GT(inked(bar, primary), 40);
    }
    // Motion is allowed from here on, so the value or the hidden page is what keeps the indicators
    // still below.
    tk::testing::ReducedMotion moving(false);
    {
        Window w(page(0.4));
        const Indicators v = find(w.host);
        ASSERT_TRUE(v.spin && v.bar);
        EXPECT_FALSE(v.spin->moving());
        const QImage spin = drawn(v.spin);
        w.wait(500);
        EXPECT_EQ(drawn(v.spin), spin) << "a value stands";
    }
    {
        Window w(page(std::nullopt, true));
        for (QWidget* x : w.host.findChildren<QWidget*>())
            if (auto* p = dynamic_cast<tk::qt::ProgressView*>(x)) EXPECT_FALSE(p->moving()) << "hidden, it does not move";
    }
}

}  // namespace progress_render_test
