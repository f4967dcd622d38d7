// The drawn look parts: the ring gauge and its fractions, the area chart in
// both directions, card borders by look and theme, and the turned card.
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/look_roles.h"
#include "lib/ui/kit/style.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/motion.h"
#include "toolkit/testing/tester.h"
#include "toolkit/testing/tester_ext.h"
#include "toolkit/tk.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace mer {
namespace {

using namespace tk::testing;

// The three colours lie far apart so that arcAt can pick out the arc by channel: the arc's 224,
// 32, 32 passes, the track has too little red (32), and the glow has too little red and too much
// blue (224).
constexpr tk::Color kTrack(0xFF202020), kArc(0xFFE02020), kGlow(0xFF2020E0);

// Paints the ring alone on white, with no widget tree, theme or clock, so the pixels depend on the
// fraction and the three colours above. The sample points used with it are measured for this 100
// by 100 box.
QImage paintRing(double fraction) {
    QImage img(100, 100, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter qp(&img);
    tk::Canvas c(qp, tk::Size{100, 100});
    RingPainter(fraction, kTrack, kArc, kGlow).paint(c, c.size());
    return img;
}

// The ring passes through these points: top, right, bottom, left (box inset 7.75, stroke 11.5).
bool arcAt(const QImage& img, int x, int y) {
    // White has enough red but fails on green and blue. A pixel half way between arc and white has
    // a green of about 143 and fails as well, so a faint edge does not count as arc.
    const QColor c = img.pixelColor(x, y);
    return c.red() > 180 && c.green() < 90 && c.blue() < 90;
}

// Works in two steps: the settled widget shows which fraction reaches the painter, then paintRing
// draws that same fraction and the pixels show where the arc runs. A wrong clamp fails the first
// check, a wrong start or direction the second.
TEST(Gauge, RingByFraction) {
    struct Case {
        std::optional<double> fraction;
        double drawn;
        bool top, right, left;
    };
    // A missing or negative fraction draws as 0 and 1.7 is held at 1. The half ring fixes start
    // and direction: it covers top and right but not left, so it begins at the top and runs
    // clockwise. The bottom is not sampled, because the half arc ends there.
    const std::vector<Case> cases{
        {std::nullopt, 0, false, false, false},
        {0.0, 0, false, false, false},
        {0.5, 0.5, true, true, false},
        {1.7, 1, true, true, true},
        {-1.0, 0, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction ? std::to_string(*c.fraction) : std::string("none"));
        WidgetTester t;
        t.pumpWidget(Gauge({.fraction = c.fraction, .value = "80", .label = "Oil", .size = 100, .key = "g"}));
        // The gauge starts at 0 and grows, so the painter holds its final fraction only once the
        // animation has settled.
        t.pumpAndSettle();
        const auto& ring = painter<RingPainter>(t, find::byKey("g"));
        EXPECT_DOUBLE_EQ(ring.fraction, c.drawn);
        const QImage img = paintRing(ring.fraction);
        EXPECT_EQ(arcAt(img, 50, 8), c.top);
        EXPECT_EQ(arcAt(img, 92, 50), c.right);
        EXPECT_EQ(arcAt(img, 8, 50), c.left);
        EXPECT_FALSE(arcAt(img, 50, 50));
        // White has a lightness of 255, the track 32 and the arc 128, so a value below 200 means
        // that ring is painted here, even at fraction 0.
        EXPECT_LT(img.pixelColor(50, 8).lightness(), 200);  // the track is always there
    }
}

// The ring's glow spreads beyond the ring's square on every side, in the
// light and the dark theme: it is not cut flat at the edge of the painter.
TEST(Gauge, GlowIsNotCutAtTheRingsSquare) {
    // Must live as long as the renders below: a gauge's first frame is normally at fraction 0,
    // which would leave no arc to search for.
    const tk::testing::ReducedMotion still;
    const MerStyle style;
    for (const tk::Brightness brightness : {tk::Brightness::light, tk::Brightness::dark}) {
        SCOPED_TRACE(brightness == tk::Brightness::dark ? "dark" : "light");
        const bool dark = brightness == tk::Brightness::dark;
        const tk::ThemeData theme = buildTheme(dark ? builtInDarkPalette() : builtInLightPalette(), brightness, style, false);
        // A full ring in kArc touches all four sides, so the extent of the arc pixels is the
        // extent of the ring, and arcAt works here unchanged.
        const tk::WidgetPtr page = tk::App({.home = tk::Scaffold({.body = tk::Center(Gauge({.fraction = 1.0, .value = "80", .label = "Oil", .color = kArc}))}),
                                            .theme = theme,
                                            .themeMode = dark ? tk::ThemeMode::dark : tk::ThemeMode::light});
        const QImage img = tk::qt::renderToImage(page, {300, 300}).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(img.isNull());
        // The ring's box: where its arc draws.
        int left = img.width(), right = -1, top = img.height(), bottom = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (arcAt(img, x, y)) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        // If no pixel matched, the bounds are still inverted, -1 - 300 = -301, and the test stops
        // here instead of reading pixels outside the image.
        ASSERT_GT(right - left, 80);
        // A pixel near the corner, far from the centred gauge, gives the bare background of
        // whichever theme is drawn, so no colour has to be written down for either.
        const QRgb ground = img.pixel(2, 2);
        const int cx = (left + right) / 2, cy = (top + bottom) / 2;
        // Three and eight pixels out from the ring (its square ends two out).
        for (const int out : {3, 8}) {
            SCOPED_TRACE(out);
            EXPECT_NE(img.pixel(cx, top - out), ground);
            EXPECT_NE(img.pixel(left - out, cy), ground);
            EXPECT_NE(img.pixel(right + out, cy), ground);
        }
    }
}

TEST(Gauge, GrowsOnTheClockUnlessAnimationsAreOff) {
    {
        WidgetTester t;
        t.pumpWidget(Gauge({.fraction = 0.8, .value = "8", .label = "Fuel", .key = "g"}));
        EXPECT_DOUBLE_EQ(painter<RingPainter>(t, find::byKey("g")).fraction, 0);
        // 300 ms must fall inside the growth, and the next 900 ms bring the total to 1200, by
        // which time the value must be exactly 0.8. A new duration has to stay between these two,
        // or the times here must change with it.
        t.pump(rt::milliseconds(300));
        const double mid = painter<RingPainter>(t, find::byKey("g")).fraction;
        EXPECT_GT(mid, 0);
        EXPECT_LT(mid, 0.8);
        t.pump(rt::milliseconds(900));
        EXPECT_DOUBLE_EQ(painter<RingPainter>(t, find::byKey("g")).fraction, 0.8);
    }
    // The option has to be set before the tester is built from it. A single pump with no time
    // given must then show the final value.
    TesterOptions o;
    o.media.disableAnimations = true;
    WidgetTester t(o);
    t.pumpWidget(Gauge({.fraction = 0.8, .value = "8", .label = "Fuel", .key = "g"}));
    t.pump();
    EXPECT_DOUBLE_EQ(painter<RingPainter>(t, find::byKey("g")).fraction, 0.8);
}

// The spoken text joins label, value and unit, and without a unit it ends at the value ("Oil 80").
// The drawn number is hidden from accessibility so that it is not read a second time. Giving onTap
// is what turns the node into a button.
TEST(Gauge, IsOneAccessibilityNode) {
    WidgetTester t;
    bool tapped = false;
    t.pumpWidget(tk::Column({.children = {Gauge({.fraction = 0.5, .value = "12.4", .label = "Battery", .unit = "V", .key = "plain"}),
                                          Gauge({.fraction = 0.5, .value = "80", .label = "Oil", .onTap = [&] { tapped = true; }, .key = "tap"})}}));
    const auto plain = semantics(t, find::descendant(find::byKey("plain"), find::bySemantics("Battery 12.4 V")));
    EXPECT_NE(plain.role, tk::SemanticRole::button);
    EXPECT_TRUE(semantics(t, find::descendant(find::byKey("plain"), find::text("12.4"))).hidden);
    const auto tap = semantics(t, find::descendant(find::byKey("tap"), find::bySemantics("Oil 80")));
    EXPECT_EQ(tap.role, tk::SemanticRole::button);
    t.tap(find::byKey("tap"));
    EXPECT_TRUE(tapped);
}

TEST(AreaChart, EmptyFlatPeakAndRightToLeft) {
    const tk::Size area{300, 120};
    {
        WidgetTester t;
        t.pumpWidget(AreaChart({.values = {}, .key = "c"}));
        t.pumpAndSettle();
        const auto& p = painter<AreaPainter>(t, find::byKey("c"));
        EXPECT_TRUE(p.values->empty());
        EXPECT_FALSE(p.markerIndex());
    }
    {
        WidgetTester t;
        t.pumpWidget(AreaChart({.values = {0, -3, 0}, .key = "c"}));
        t.pumpAndSettle();
        const auto& p = painter<AreaPainter>(t, find::byKey("c"));
        // With no value above zero the points lie on the base line, 120 - 2 = 118, and -3 does not
        // sink below it. There is no peak to mark either.
        for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(p.point(i, area).y(), area.height - 2);
        EXPECT_FALSE(p.markerIndex());
    }
    {
        WidgetTester t;
        t.pumpWidget(AreaChart({.values = {2, 5, 1, 5}, .labels = {"Jan", "Feb", "Mar", "Apr"}, .key = "c"}));
        t.pumpAndSettle();
        const auto& p = painter<AreaPainter>(t, find::byKey("c"));
        EXPECT_EQ(p.markerIndex(), std::optional<int>(1));  // the first of two equal maxima
        // The plot keeps 8 free above and 2 below, so 120 leaves 110, and the peak takes 92% of
        // that: 8 + 110 * 0.08 = 16.8.
        EXPECT_NEAR(p.point(1, area).y(), 8 + 110 * (1 - 0.92), 1e-9);
        EXPECT_TRUE(t.exists(find::text("Mar")));
    }
    {
        WidgetTester t({.textDirection = tk::TextDirection::rtl});
        t.pumpWidget(AreaChart({.values = {9, 1, 1}, .labels = {"a", "b", "c"}, .key = "c"}));
        t.pumpAndSettle();
        const auto& p = painter<AreaPainter>(t, find::byKey("c"));
        // Right to left, the values reach the painter already reversed, as 1, 1, 9. Marker and
        // point both use that drawn order, so the peak has index 2 and its x lies beyond 300 * 0.8
        // = 240.
        ASSERT_EQ(p.values->size(), 3u);
        EXPECT_DOUBLE_EQ(p.values->back(), 9);  // the first value is drawn at the right edge
        EXPECT_GT(p.point(*p.markerIndex(), area).x(), area.width * 0.8);
    }
}

TEST(AreaChart, GrowsFromTheBottom) {
    WidgetTester t;
    t.pumpWidget(AreaChart({.values = {4, 8}, .key = "c"}));
    EXPECT_DOUBLE_EQ(painter<AreaPainter>(t, find::byKey("c")).progress, 0);
    t.pumpAndSettle();
    EXPECT_DOUBLE_EQ(painter<AreaPainter>(t, find::byKey("c")).progress, 1);
}

// Takes the first box under the key, the card's own, rather than one that its child might bring.
// The reference points into the tester's current tree, so read it before pumping another.
const tk::ShapedBox& cardBox(WidgetTester& t) { return t.widget<tk::ShapedBox>(find::descendant(find::byKey("card"), find::byType<tk::ShapedBox>()).first()); }

TEST(TintCard, BorderAndSurfaceByLookAndTheme) {
    const tk::BorderSide themed{tk::colors::black, 2};
    struct Case {
        const char* name;
        bool dark;
        std::optional<tk::BorderSide> cardTheme;
        bool border, gradient;
    };
    for (const Case& c : {Case{"light", false, std::nullopt, true, true}, Case{"dark", true, std::nullopt, false, true},
                          Case{"high contrast", false, themed, true, false}}) {
        SCOPED_TRACE(c.name);
        tk::ThemeData theme = c.dark ? tk::ThemeData::dark() : tk::ThemeData::light();
        if (c.cardTheme) theme.withExtension(MerCardTheme{.side = c.cardTheme});
        // The same theme goes into both places, so the case's theme applies whichever of the two
        // is chosen.
        WidgetTester t({.theme = theme, .darkTheme = theme});
        t.pumpWidget(TintCard({.child = tk::Text("body"), .key = "card"}));
        const tk::ShapedBox& box = cardBox(t);
        EXPECT_EQ(box.args.shape.side.has_value(), c.border);
        EXPECT_EQ(box.args.gradient.isSet(), c.gradient);
        if (c.cardTheme) EXPECT_EQ(box.args.shape.side, c.cardTheme);
        // 0.75 * 255 = 191.25, stored as 191.
        if (c.border && !c.cardTheme) EXPECT_EQ(box.args.shape.side->color.alpha(), 191);  // the divider at 75%
    }
}

TEST(StatCard, DividersOnlyBetweenRows) {
    WidgetTester t;
    t.pumpWidget(StatCard({.rows = {{"Fuel", "42 L"}}, .key = "one"}));
    EXPECT_EQ(t.count(find::byType<tk::Divider>()), 0);
    // Replaces the first card in the same tester. The count covers the whole tree, so 2 holds for
    // three rows only if nothing of the earlier card remains.
    t.pumpWidget(StatCard({.rows = {{"Fuel", "42 L"}, {"Cost", "61,000 IQD"}, {"Trips", "7"}}, .key = "three"}));
    EXPECT_EQ(t.count(find::byType<tk::Divider>()), 2);
    EXPECT_TRUE(t.exists(find::text("61,000 IQD")));
}

TEST(LeadingTile, InvertsInsideATurnedCard) {
    WidgetTester t;
    LookRoles r;
    // The roles can be read only with a build context, so the builder copies them out while it
    // builds. They come from outside the turned card, and both tiles are compared with this one
    // set.
    t.pumpWidget(tk::Builder([&](tk::BuildContext& ctx) -> tk::WidgetPtr {
        r = lookRoles(ctx);
        return tk::Column({.children = {LeadingTile({.icon = merIcon(glyph::error), .key = "plain"}),
                                        TurnedCard({.child = LeadingTile({.icon = merIcon(glyph::error), .key = "turned"})})}});
    }));
    // The colours are optional arguments and are dereferenced here, so the tile must set its fill
    // and icon colour explicitly.
    auto fill = [&](const char* key) { return *t.widget<tk::ShapedBox>(find::descendant(find::byKey(key), find::byType<tk::ShapedBox>()).first()).args.color; };
    auto icon = [&](const char* key) { return *t.widget<tk::Icon>(find::descendant(find::byKey(key), find::byType<tk::Icon>()).first()).args.color; };
    EXPECT_EQ(fill("plain"), r.raised);
    EXPECT_EQ(icon("plain"), r.accent);
    EXPECT_EQ(fill("turned"), r.onLoud);
    EXPECT_EQ(icon("turned"), r.loud);
}

}  // namespace
}  // namespace mer
