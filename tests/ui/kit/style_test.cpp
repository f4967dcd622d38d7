// The theme's style words: outlines in both directions, motion, and the
// background patterns and their loop on the fake clock.
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/style.h"
#include "toolkit/testing/tester.h"
#include "toolkit/testing/tester_ext.h"
#include "toolkit/tk.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace mer {
namespace {

using namespace tk::testing;

// The default words are those of a default MerStyle, so a test names only the word it is about.
MerStyle styleOf(const char* shape, const char* pattern = "trace", const char* motion = "standard") {
    return MerStyle{QString::fromUtf8(shape), QString::fromUtf8(pattern), QString::fromUtf8(motion)};
}

// Corner radii as drawn (top-left, top-right, bottom-right, bottom-left).
std::array<double, 4> corners(const tk::ShapeBorder& s, tk::TextDirection d) { return s.radii.resolve(d); }

// Checks box() and pill() through the resolved radii. The sharp rows show a radius that grows with
// the size up to a limit: a box of 20 gives 9, which is 0.45 of it, while 30 would give 13.5 and
// is held at 10. For pills the factor is 0.24 and the limit 12, so 40 gives 9.6 and 60 stays at
// 12.
TEST(MerStyle, BoxAndPillOutlinesByShape) {
    using K = tk::ShapeBorder::Kind;
    // For a box, `size` is the radius that "soft" uses unchanged; the other shapes derive their
    // corners from it, so "round" turns 20 into 30.
    struct Case {
        const char* shape;
        bool pill;
        double size;
        K kind;
        std::array<double, 4> ltr;  // top-left, top-right, bottom-right, bottom-left
    };
    // A shape word that is not known gives the same outline as "soft". Stadium rows expect radii
    // of 0, because the round ends come from the kind and not from the radii.
    const std::vector<Case> cases{
        {"soft", false, 20, K::rounded, {20, 20, 20, 20}},
        {"round", false, 20, K::rounded, {30, 30, 30, 30}},
        {"sharp", false, 20, K::rounded, {9, 9, 9, 9}},
        {"sharp", false, 30, K::rounded, {10, 10, 10, 10}},  // not 13.5
        {"cut", false, 20, K::bevelled, {12, 12, 12, 12}},
        {"leaf", false, 20, K::rounded, {29, 6, 29, 6}},
        {"unknown", false, 20, K::rounded, {20, 20, 20, 20}},
        {"sharp", true, 60, K::rounded, {12, 12, 12, 12}},  // not 14.4
        {"sharp", true, 40, K::rounded, {9.6, 9.6, 9.6, 9.6}},
        {"cut", true, 50, K::bevelled, {11, 11, 11, 11}},
        {"leaf", true, 50, K::rounded, {25, 7, 25, 7}},
        {"soft", true, 40, K::stadium, {0, 0, 0, 0}},
        {"round", true, 40, K::stadium, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + (c.pill ? " pill " : " box ") + std::to_string(c.size));
        const MerStyle s = styleOf(c.shape);
        // Neither call passes a border side, so only the outline is compared here.
        const tk::ShapeBorder b = c.pill ? s.pill(c.size) : s.box(c.size);
        EXPECT_EQ(b.kind, c.kind);
        const auto got = corners(b, tk::TextDirection::ltr);
        // A small tolerance, since scaled radii such as 9.6 have no exact binary form.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[std::size_t(i)], c.ltr[std::size_t(i)], 1e-9) << "corner " << i;
    }
}

TEST(MerStyle, LeafMirrorsInRightToLeftText) {
    // The side is passed to see that box() hands it on to the border.
    const tk::ShapeBorder leaf = styleOf("leaf").box(20, tk::BorderSide{tk::colors::black, 1});
    ASSERT_TRUE(leaf.side);
    const auto ltr = corners(leaf, tk::TextDirection::ltr);
    const auto rtl = corners(leaf, tk::TextDirection::rtl);
    // Mirroring swaps left and right within the top pair and within the bottom pair: 29, 6, 29, 6
    // becomes 6, 29, 6, 29.
    EXPECT_EQ(rtl, (std::array<double, 4>{ltr[1], ltr[0], ltr[3], ltr[2]}));
    // The outline itself: the big corner sits at the reading start.
    const QRectF box(0, 0, 200, 100);
    // The point (4, 4) tells the two radii apart. With 29 the corner's centre is (29, 29), about
    // 35 away, so the point is outside; with 6 the centre is (6, 6), under 3 away, so it is
    // inside. (196, 4) is the same point mirrored in a box 200 wide.
    EXPECT_FALSE(leaf.outerPath(box, tk::TextDirection::ltr).contains(4, 4));
    EXPECT_TRUE(leaf.outerPath(box, tk::TextDirection::rtl).contains(4, 4));
    EXPECT_TRUE(leaf.outerPath(box, tk::TextDirection::ltr).contains(196, 4));
    EXPECT_FALSE(leaf.outerPath(box, tk::TextDirection::rtl).contains(196, 4));
}

TEST(MerStyle, MotionScalesDurationsAndDecidesDrawing) {
    struct Case {
        const char* motion;
        // The expected length of a 1000 ms animation, so 450 means the style shortens times to 45
        // percent.
        std::int64_t ms;
        // `drawsOn` tells whether a pattern may appear gradually, `ambient` whether it keeps
        // drifting; only "lively" has both.
        bool drawsOn, ambient;
    };
    // The word "odd" stands for one that isn't known and must act like "standard".
    for (const Case& c : {Case{"calm", 450, false, false}, Case{"lively", 1150, true, true}, Case{"standard", 1000, true, false},
                          Case{"odd", 1000, true, false}}) {
        SCOPED_TRACE(c.motion);
        const MerStyle s = styleOf("soft", "trace", c.motion);
        EXPECT_EQ(s.time(rt::milliseconds(1000)), rt::milliseconds(c.ms));
        EXPECT_EQ(s.drawsOn(), c.drawsOn);
        EXPECT_EQ(s.ambient(), c.ambient);
    }
}

TEST(MerStyle, DefaultsWithoutStyleWords) {
    EXPECT_EQ(MerStyle{}, styleOf("soft", "trace", "standard"));
    ThemeDef def;
    EXPECT_EQ(MerStyle::from(def), MerStyle{});
    def.shape = QStringLiteral("cut");
    def.pattern = QStringLiteral("stars");
    def.motion = QStringLiteral("calm");
    EXPECT_EQ(MerStyle::from(def), styleOf("cut", "stars", "calm"));

    WidgetTester t;  // a theme without the extension
    // Starts with words that no default has, so the final check also fails if the builder never
    // ran.
    MerStyle seen = styleOf("x", "x", "x");
    t.pumpWidget(tk::Builder([&](tk::BuildContext& ctx) -> tk::WidgetPtr {
        seen = MerStyle::of(ctx);
        return tk::Text("x");
    }));
    EXPECT_EQ(seen, MerStyle{});
}

// The three results fit one row per 36 units: 100 / 36 is 2.8, 500 / 36 is 13.9 and 252 / 36 is
// exactly 7, the one case that neither limit touches.
TEST(MerStyle, BricksRows) {
    EXPECT_EQ(bricksRows(100), 5);  // 3 rounded, kept to at least 5
    EXPECT_EQ(bricksRows(500), 10);  // 14 rounded, kept to at most 10
    EXPECT_EQ(bricksRows(252), 7);
}

// Counts the pixels with any alpha at all after painting on a transparent image, so 0 means that
// the painter left no visible mark.
int paintedPixels(const PatternPainter& p, QSize size = {240, 120}) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents; without the fill, leftover memory could count as paint.
    img.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read.
        QPainter qp(&img);
        tk::Canvas c(qp, tk::Size{double(size.width()), double(size.height())});
        p.paint(c, c.size());
    }
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0) ++n;
    return n;
}

// The last name is unknown on purpose and must still draw something. "none" is left out because it
// must never draw; it has its own check.
const QStringList kPatterns{"trace", "waves", "reeds", "dunes", "bricks", "stars", "weave", "whatever"};

TEST(PatternPainter, RevealDrawsOnEveryPatternAndNoneNeverDraws) {
    const tk::Color c = tk::Color(0xFF3050D0).withAlpha(40);
    for (const QString& pattern : kPatterns) {
        SCOPED_TRACE(pattern.toStdString());
        // The last two numbers are the reveal, from 0 to 1, and the phase of the drift. At reveal
        // 0 nothing may be painted, whatever the pattern.
        EXPECT_EQ(paintedPixels(PatternPainter(pattern, c, 0, 0)), 0);
        const int part = paintedPixels(PatternPainter(pattern, c, 0.3, 0));
        const int whole = paintedPixels(PatternPainter(pattern, c, 1, 0));
        EXPECT_GT(whole, 0);
        EXPECT_LT(part, whole);
    }
    EXPECT_EQ(paintedPixels(PatternPainter("none", c, 1, 0.5)), 0);
    // The radial fade leaves the corners bare.
    QImage probe(240, 120, QImage::Format_ARGB32_Premultiplied);
    probe.fill(Qt::transparent);
    {
        QPainter qp(&probe);
        tk::Canvas canvas(qp, tk::Size{240, 120});
        // The fifth argument turns on the radial fade. The colour is opaque, so a weak colour
        // can't be the reason for an empty corner.
        PatternPainter("dunes", tk::Color(0xFF3050D0), 1, 0, true).paint(canvas, canvas.size());
    }
    EXPECT_EQ(qAlpha(probe.pixel(1, 118)), 0);
    // Also near the bottom edge but in the middle column, which shows that the pattern does reach
    // down there and that it is the fade that empties the corner.
    EXPECT_GT(qAlpha(probe.pixel(120, 100)), 0);
}

// Compares two painters that differ only in phase, half a loop apart. "trace" is not in the list;
// it serves below for the case where nothing has changed.
TEST(PatternPainter, PhaseMovesTheDriftingPatterns) {
    const tk::Color c(0xFF3050D0);
    for (const char* pattern : {"waves", "reeds", "dunes", "stars", "weave", "bricks"}) {
        SCOPED_TRACE(pattern);
        const PatternPainter a(pattern, c, 1, 0), b(pattern, c, 1, 0.5);
        EXPECT_TRUE(b.shouldRepaint(a));
        QImage ia(200, 100, QImage::Format_ARGB32_Premultiplied), ib(200, 100, QImage::Format_ARGB32_Premultiplied);
        ia.fill(Qt::transparent);
        ib.fill(Qt::transparent);
        {
            QPainter pa(&ia), pb(&ib);
            tk::Canvas ca(pa, tk::Size{200, 100}), cb(pb, tk::Size{200, 100});
            a.paint(ca, ca.size());
            b.paint(cb, cb.size());
        }
        // QImage compares the contents, so one differing pixel is enough.
        EXPECT_NE(ia, ib);
    }
    // Equal arguments must not ask for a repaint, or a still pattern would be drawn again without
    // need.
    EXPECT_FALSE(PatternPainter("trace", c, 1, 0).shouldRepaint(PatternPainter("trace", c, 1, 0)));
}

tk::ThemeData themed(const MerStyle& s) {
    tk::ThemeData t = tk::ThemeData::light();
    t.withExtension(s);
    return t;
}

// Gives a fixed reveal of 0.3, so a test can see whether the style passes it on or replaces it.
tk::WidgetPtr patternScreen() {
    return tk::SizedBox({.width = 300,
                         .height = 160,
                         .child = ThemePattern({.color = tk::Color(0xFF3050D0).withAlpha(30), .reveal = 0.3, .child = tk::Text("hero")})});
}

// Looks the painter up by the layer's key at each call. The tests call it again after each pump
// and keep no reference across one.
const PatternPainter& patternIn(WidgetTester& t) { return painter<PatternPainter>(t, find::byKey("pattern-layer")); }

TEST(ThemePattern, LivelyDriftsOnTheClock) {
    WidgetTester t({.theme = themed(styleOf("soft", "waves", "lively"))});
    t.pumpWidget(patternScreen());
    EXPECT_EQ(patternIn(t).pattern, "waves");
    EXPECT_DOUBLE_EQ(patternIn(t).reveal, 0.3);
    const double start = patternIn(t).phase;
    t.pump(rt::seconds(9));
    // Nine seconds are half a loop, so a whole one takes 18. The tolerance of 0.01 is 0.18 seconds
    // of drift.
    EXPECT_NEAR(patternIn(t).phase, start + 0.5, 0.01);
    // This makes 18.5 seconds in all, half a second into the second loop: 0.5 / 18 is about 0.03,
    // where a phase that did not wrap would be above 1.
    t.pump(rt::seconds(9) + rt::milliseconds(500));
    EXPECT_LT(patternIn(t).phase, 0.1);  // it repeats
    EXPECT_TRUE(t.exists(find::text("hero")));
}

// "calm" does not draw on, so the 0.3 from patternScreen() becomes a full 1.0, while the other two
// cases keep it. The third case has the drifting style, yet the media setting alone holds it
// still.
TEST(ThemePattern, StandardAndCalmStayStillAndNoAnimationsStopsTheLoop) {
    struct Case {
        const char* name;
        MerStyle style;
        bool noAnimations;
        double reveal;
    };
    for (const Case& c : {Case{"standard", styleOf("soft", "stars", "standard"), false, 0.3},
                          Case{"calm", styleOf("soft", "stars", "calm"), false, 1.0},
                          Case{"lively without animations", styleOf("soft", "stars", "lively"), true, 0.3}}) {
        SCOPED_TRACE(c.name);
        TesterOptions o{.theme = themed(c.style)};
        // Set before the tester is built from these options.
        o.media.disableAnimations = c.noAnimations;
        WidgetTester t(o);
        t.pumpWidget(patternScreen());
        // A running loop would be at about 0.28 after five seconds, well away from 0.
        t.pump(rt::seconds(5));
        EXPECT_DOUBLE_EQ(patternIn(t).phase, 0);
        EXPECT_DOUBLE_EQ(patternIn(t).reveal, c.reveal);
    }
}

TEST(SystemBars, OverlayIconsAreOfTheOppositeBrightness) {
    const SystemBarStyle dark = overlayFor(tk::Brightness::dark);
    EXPECT_EQ(dark.statusBarIconBrightness, tk::Brightness::light);
    EXPECT_EQ(dark.navigationBarIconBrightness, tk::Brightness::light);
    // This field describes the bar and not its icons, so it has the same brightness as the look.
    EXPECT_EQ(dark.statusBarBrightness, tk::Brightness::dark);
    EXPECT_EQ(dark.statusBarColor, tk::colors::transparent);
    EXPECT_FALSE(dark.navigationBarContrastEnforced);
    EXPECT_EQ(overlayFor(tk::Brightness::light).statusBarIconBrightness, tk::Brightness::dark);
}

}  // namespace
}  // namespace mer

namespace mer {
namespace {

// The pushed page places no Ground of its own, so the one found above its text comes from the
// transition.
TEST(GlowTransitions, PutsEveryPageOnTheGround) {
    tk::PageTransitionsTheme inner{.duration = rt::milliseconds(250)};
    tk::ThemeData theme = tk::ThemeData::dark();
    // Wrapping must keep the settings of the inner theme, here its duration.
    const tk::PageTransitionsTheme glow = glowTransitions(inner);
    EXPECT_EQ(glow.duration, rt::milliseconds(250));
    theme.withExtension(glow);
    WidgetTester t({.theme = theme, .darkTheme = theme, .themeMode = tk::ThemeMode::dark});
    t.pumpWidget(tk::Text("home", {.key = "home"}));
    // Stays empty until the page's builder has run, which tells a page that was never built from
    // one with the wrong bars.
    std::optional<SystemBarStyle> bars;
    auto page = track(tk::Navigator::push(t.first(find::byKey("home")), tk::transitionRoute(tk::Builder([&](tk::BuildContext& ctx) -> tk::WidgetPtr {
                                                                               bars = SystemBars::of(ctx);
                                                                               return tk::Text("page");
                                                                           }))));
    // Runs the transition to its end before the tree is searched.
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::ancestor(find::text("page"), find::byType<Ground>())));
    ASSERT_TRUE(bars);
    EXPECT_EQ(*bars, overlayFor(tk::Brightness::dark));
}

}  // namespace
}  // namespace mer
