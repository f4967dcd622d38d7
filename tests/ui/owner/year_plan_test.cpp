// The year plan's month bars: one painted view of twelve bars on a common
// scale, the heaviest month in the full colour, mirrored in right-to-left
// languages as the rest of the page is.
#include "lib/ui/owner/year_plan_screen.h"
#include "tests/ui/owner/forms/forms_fixture.h"
#include "tests/ui/shell/settled_image.h"

#include <QCoreApplication>

#include <cmath>

using namespace tk::testing;

namespace forms_test {
namespace {

TEST(YearPlanBars, ColumnsFromTheReadingStartWithThePeakInFull) {
    using mer::YearBarsPainter;
    const tk::Color blue(0xFF2050C0);
    const std::vector<double> shares{1, 0.5, 0.05};
    const YearBarsPainter ltr(shares, 0, blue, false), rtl(shares, 0, blue, true);
    // Three columns of 20 in 68 (two gaps of 4), standing on the base.
    const tk::Size size{68, 72};
    EXPECT_EQ(ltr.bar(0, size), QRectF(0, 0, 20, 72));
    EXPECT_EQ(ltr.bar(1, size), QRectF(24, 36, 20, 36));
    EXPECT_EQ(ltr.bar(2, size), QRectF(48, 72 - 3.6, 20, 3.6));
    // Right to left: the first month at the right end, the last at the left.
    EXPECT_EQ(rtl.bar(0, size), QRectF(48, 0, 20, 72));
    EXPECT_EQ(rtl.bar(1, size), QRectF(24, 36, 20, 36));
    EXPECT_EQ(rtl.bar(2, size), QRectF(0, 72 - 3.6, 20, 3.6));
    EXPECT_TRUE(ltr.bar(3, size).isEmpty());
    EXPECT_GE(ltr.bar(0, {4, 72}).width(), 0) << "narrower than the gaps: no bar of negative width";

    EXPECT_EQ(ltr.colourOf(0), blue);
    EXPECT_EQ(ltr.colourOf(1), blue.withOpacity(0.45));
    EXPECT_EQ(YearBarsPainter(shares, std::nullopt, blue, false).colourOf(0), blue.withOpacity(0.45)) << "no peak month: none in full";

    struct Case {
        const char* what;
        YearBarsPainter now;
        bool repaints;
    };
    for (const Case& c : std::vector<Case>{{"the same", YearBarsPainter(shares, 0, blue, false), false},
                                           {"another share", YearBarsPainter({1, 0.4, 0.05}, 0, blue, false), true},
                                           {"another peak", YearBarsPainter(shares, 1, blue, false), true},
                                           {"another colour", YearBarsPainter(shares, 0, tk::Color(0xFF000000), false), true},
                                           {"mirrored", YearBarsPainter(shares, 0, blue, true), true}})
        EXPECT_EQ(c.now.shouldRepaint(ltr), c.repaints) << c.what;
}

// From 2025-01-01 (the tester's clock): fuel in two of the six months before
// (a budget of 50,000 a month) and the insurance due in April, priced from
// what it cost last time.
template <typename Test>
void keepPlan(Test& test) {
    test.signIn();
    test.storeCars(rt::Json::array({shell_test::car("v1", "Toyota", "Camry")}));
    const auto spent = [](const char* id, const char* day, const char* category, int amount) {
        return rt::Json{{"id", id}, {"vehicleId", "v1"}, {"spentOn", day}, {"category", category}, {"amount", amount}, {"currency", "IQD"}};
    };
    test.h.storeText("expenses.v1", rt::Json{{"entries", rt::Json::array({spent("x1", "2024-11-05", "fuel", 40000), spent("x2", "2024-12-05", "fuel", 60000),
                                                                          spent("x3", "2024-04-10", "insurance", 300000)})}}
                                        .dump()
                                        .c_str());
    test.h.storeText("documents.v1",
                     rt::Json{{"entries", rt::Json::array({{{"id", "d1"}, {"vehicleId", "v1"}, {"kind", "insurance"}, {"expiresOn", "2025-04-15"}}})}}
                         .dump()
                         .c_str());
    test.start();
    test.h.run(test.h.app->carlog().whenAllLoaded(QStringLiteral("v1")));
}

class YearPlanScreenTest : public FormsTest {
public:
    const mer::YearBarsPainter& bars() {
        const auto& paint = t.widget<tk::CustomPaint>(find::byKey("year-bars"));
        const auto* painter = dynamic_cast<const mer::YearBarsPainter*>(paint.args.painter.get());
        if (!painter) throw std::runtime_error("the month bars have no painter of their own");
        return *painter;
    }
};

TEST_F(YearPlanScreenTest, TheTwelveMonthsAreOnePaintedViewInEitherDirection) {
    keepPlan(*this);
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        mount(std::make_shared<mer::YearPlanScreen>(), lang);
        t.pumpAndSettle();
        ASSERT_TRUE(t.exists(find::byKey("year-peak")));
        const mer::YearBarsPainter& b = bars();
        ASSERT_EQ(b.shares.size(), 12u);
        EXPECT_EQ(b.peak, std::optional<std::size_t>(3)) << "April, the insurance's month";
        EXPECT_EQ(b.shares[3], 1.0);
        for (std::size_t i : {0u, 1u, 2u, 4u, 11u}) EXPECT_NEAR(b.shares[i], 50000.0 / 350000.0, 1e-9) << i;
        EXPECT_EQ(b.rtl, std::string(lang) == "ar");
        EXPECT_EQ(b.colour, tk::Theme::of(t.one(find::byKey("year-bars"))).colorScheme.primary);
        // Drawn, not built: nothing below the chart's view, and nothing of it
        // told to assistive technology.
        EXPECT_EQ(t.count(find::descendant(find::byKey("year-bars"), find::byWidget([](const tk::Widget&) { return true; }))), 0);
        const auto hidden = find::byWidget([](const tk::Widget& w) {
            const auto* s = dynamic_cast<const tk::Semantics*>(&w);
            return s && s->args.excludeSemantics;
        });
        EXPECT_TRUE(t.exists(find::ancestor(find::byKey("year-bars"), hidden)));
    }
}

TEST_F(YearPlanScreenTest, APlanWithoutAnyPriceHasNoBars) {
    signIn();
    storeCars(rt::Json::array({shell_test::car("v1", "Toyota", "Camry")}));
    h.storeText("documents.v1",
                rt::Json{{"entries", rt::Json::array({{{"id", "d1"}, {"vehicleId", "v1"}, {"kind", "other"}, {"expiresOn", "2025-06-01"}}})}}.dump().c_str());
    start();
    h.run(h.app->carlog().whenAllLoaded(QStringLiteral("v1")));
    mount(std::make_shared<mer::YearPlanScreen>());
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("year-unknown")));
    EXPECT_FALSE(t.exists(find::byKey("year-peak")));
    EXPECT_FALSE(t.exists(find::byKey("year-bars")));
}

// The page with its bars drawn offscreen in English and Arabic, at the
// window's minimum size and a large one, to PNG files in this test's build
// folder (owner-year-plan-*.png), to be looked at.
class YearPlanRender : public shell_test::RenderTest {
public:
    YearPlanRender() { h.withFeatures = true; }
};

TEST_F(YearPlanRender, ThePlanWithItsBars) {
    offerMade();
    keepPlan(*this);
    for (const char* lang : {"en", "ar"})
        for (const QSize size : {QSize(900, 600), QSize(1920, 1080)}) {
            const auto l = mer::lookupAppLocalizations(QString::fromLatin1(lang));
            renderTo(QStringLiteral("%1/owner-year-plan-%2-%3x%4.png")
                         .arg(QCoreApplication::applicationDirPath(), QString::fromLatin1(lang))
                         .arg(size.width())
                         .arg(size.height()),
                     std::make_shared<mer::YearPlanScreen>(), lang, size, {l->yearTitle(), l->yearTotal()});
        }
}

}  // namespace
}  // namespace forms_test
