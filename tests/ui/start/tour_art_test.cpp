// The welcome tour's pictures: the dial's ticks, its size, its repaints, the
// bars at their end with animations off, and renders of the four panels.
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/start/tour_art.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/motion.h"
#include "toolkit/testing/tester.h"
#include "toolkit/testing/tester_ext.h"

#include <QCoreApplication>
#include <QImage>
#include <QSet>
#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

// Checks the tour's pictures at three depths: the dial painter as a plain value with no widgets
// around it, the painter and bars found by key in a pumped tree, and whole panels rendered to
// images whose colours are counted. litTicks and upTo turn the painter's tick by tick answer into
// lists that compare in one line. Tests that need the end state hold a ReducedMotion for their
// whole body; the one that watches the dial play goes without it.
std::vector<int> litTicks(double progress) {
    const mer::TourDialPainter p(0xFF000000, 0xFFFF0000, progress);
    std::vector<int> lit;
    for (int i = 0; i < mer::TourDialPainter::kTicks; ++i)
        if (p.lit(i)) lit.push_back(i);
    return lit;
}

// Includes last itself, so upTo(0) is one tick and not an empty list: at progress 0 the dial still
// lights its first tick.
std::vector<int> upTo(int last) {
    std::vector<int> v;
    for (int i = 0; i <= last; ++i) v.push_back(i);
    return v;
}

TEST(TourDial, LightsTheTicksUpTo22TimesTheProgress) {
    EXPECT_EQ(litTicks(0), upTo(0));
    EXPECT_EQ(litTicks(0.5), upTo(11));
    EXPECT_EQ(litTicks(1), upTo(22));
}

TEST(TourDial, OuterRadiusAndRepaints) {
    // In the 1.9 : 1 drawing half the width is the smaller measure.
    EXPECT_DOUBLE_EQ(mer::TourDialPainter::outerRadius({190, 100}), 93);
    // Here half the width is 200, so the height of 100 is the smaller measure. Both results lie 2
    // below it: 95 gives 93 and 100 gives 98.
    EXPECT_DOUBLE_EQ(mer::TourDialPainter::outerRadius({400, 100}), 98);
    const mer::TourDialPainter a(0xFF000000, 0xFFFF0000, 0.5);
    // Equal painters need no repaint. Each line after this changes one argument alone, so a
    // comparison that forgot a field would fail there.
    EXPECT_FALSE(a.shouldRepaint(mer::TourDialPainter(0xFF000000, 0xFFFF0000, 0.5)));
    EXPECT_TRUE(a.shouldRepaint(mer::TourDialPainter(0xFF000000, 0xFFFF0000, 0.6)));
    EXPECT_TRUE(a.shouldRepaint(mer::TourDialPainter(0xFF111111, 0xFFFF0000, 0.5)));
    EXPECT_TRUE(a.shouldRepaint(mer::TourDialPainter(0xFF000000, 0xFFFF0001, 0.5)));
}

TEST(TourArt, WithAnimationsOffTheDialAndBarsStandAtTheirEnd) {
    const tk::testing::ReducedMotion still;  // every animation at its end
    WidgetTester t({.media = {.width = 400, .height = 240}});
    t.pumpWidget(tk::SizedBox({.height = 220, .child = mer::tourDialArt()}));
    t.pump();
    EXPECT_DOUBLE_EQ(painter<mer::TourDialPainter>(t, find::byKey("tour-dial")).progress, 1.0);
    t.pumpWidget(tk::SizedBox({.height = 220, .child = mer::tourFiguresArt()}));
    t.pump();
    const double tallest = *t.widget<tk::SizedBox>(find::byKey("tour-bar-3")).height;
    const double first = *t.widget<tk::SizedBox>(find::byKey("tour-bar-0")).height;
    EXPECT_GT(tallest, 0);
    // The bars are compared as a ratio, about 0.474, so the check doesn't depend on how much of
    // the 220 they are given.
    EXPECT_NEAR(first / tallest, 0.45 / 0.95, 1e-9);
}

TEST(TourArt, PlaysTheDialOnceFromNothing) {
    WidgetTester t({.media = {.width = 400, .height = 240}});
    t.pumpWidget(tk::SizedBox({.height = 220, .child = mer::tourDialArt()}));
    // Read after the first pump, before any time is pumped, so the dial must still be near its
    // start.
    EXPECT_LT(painter<mer::TourDialPainter>(t, find::byKey("tour-dial")).progress, 0.2);
    t.pumpAndSettle();
    EXPECT_DOUBLE_EQ(painter<mer::TourDialPainter>(t, find::byKey("tour-dial")).progress, 1.0);
}

TEST(TourArt, RendersTheFourPanelsLightAndDark) {
    const tk::testing::ReducedMotion still;  // every animation at its end
    const QString dir = QCoreApplication::applicationDirPath();
    for (const bool dark : {false, true}) {
        const auto& pal = dark ? mer::builtInDarkPalette() : mer::builtInLightPalette();
        const tk::ThemeData theme = mer::buildTheme(pal, dark ? tk::Brightness::dark : tk::Brightness::light, {});
        tk::WidgetPtr page = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                         .children = {tk::SizedBox({.height = 220, .child = mer::tourDialArt()}),
                                                      tk::SizedBox({.height = 220, .child = mer::tourFiguresArt()}),
                                                      tk::SizedBox({.height = 220, .child = mer::tourLinkedArt()}),
                                                      tk::SizedBox({.height = 220, .child = mer::tourGarageArt()})}});
        const QImage img = tk::qt::renderToImage(
            tk::App({.home = page, .theme = theme, .darkTheme = theme, .themeMode = dark ? tk::ThemeMode::dark : tk::ThemeMode::light}),
            {420, 900});
        const QString path = QStringLiteral("%1/tour-art-%2.png").arg(dir, dark ? "dark" : "light");
        ASSERT_TRUE(img.save(path)) << path.toStdString();
        // Each panel draws more than its ground.
        for (int panel = 0; panel < 4; ++panel) {
            QSet<QRgb> colours;
            // Panel 1 covers rows 220 to 439 and is sampled from 230 up to 430. The margin of 10
            // keeps a neighbour's edge out of the count.
            for (int y = panel * 220 + 10; y < (panel + 1) * 220 - 10; y += 3)
                for (int x = 10; x < 410; x += 3) colours.insert(img.pixel(x, y));
            EXPECT_GT(colours.size(), 8) << panel << (dark ? " dark" : " light");
        }
    }
}

}  // namespace
