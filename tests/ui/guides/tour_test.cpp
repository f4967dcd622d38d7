// The app tour: its steps with and without a car, the hole and the card's
// place (the crossing bounds of a short window too), and the tour run over
// the real home shell: steps whose control is missing are skipped in the
// direction of travel, the last one ends the tour on the home tab, and a
// spot far down a lazy list is found by jumping the list.
#include "lib/l10n/app_localizations.h"
#include "lib/ui/guides/guide_spot.h"
#include "lib/ui/guides/guide_tour.h"
#include "lib/ui/shell/home_shell.h"
#include "tests/ui/guides/guides_fixture.h"
#include "toolkit/scroll.h"

using namespace tk::testing;

namespace guides_test {
namespace {

QStringList spotsOf(const std::vector<mer::GuideStep>& steps) {
    QStringList out;
    for (const auto& s : steps) out << s.spot.value_or(QStringLiteral("-"));
    return out;
}

TEST(AppTourSteps, SixteenForACarOwnerAndEightForAGuest) {
    const auto& l = asst_test::en();
    const auto car = mer::guideSteps(l, true);
    EXPECT_EQ(spotsOf(car), QStringList({"-", "switcher", "emergency", "hero", "panel", "main", "setup", "tools-0", "tools-1", "tools-2",
                                         "tools-3", "nav-log", "nav-centers", "nav-code", "nav-settings", "training"}));
    EXPECT_EQ(spotsOf(mer::guideSteps(l, false)),
              QStringList({"-", "emergency", "guest", "nav-log", "nav-centers", "nav-code", "nav-settings", "training"}));
    EXPECT_EQ(car[11].tab, 1);
    EXPECT_EQ(car[11].title, l.navLog());
    EXPECT_EQ(car[15].tab, 4);
    EXPECT_EQ(car[15].title, l.trnTitle());
    // Built from the table asked for: Arabic gives Arabic.
    EXPECT_EQ(mer::guideSteps(*mer::lookupAppLocalizations(u"ar"), true)[1].title, mer::lookupAppLocalizations(u"ar")->gdSwitcher());
}

TEST(AppTourPlace, TheHoleAndTheCardOnTallAndShortScreens) {
    // Grown by 8 and cut to the screen (6 from the sides and bottom, the top inset above).
    EXPECT_EQ(mer::tourHole(QRectF(100, 100, 50, 40), 900, 800, 0), QRectF(92, 92, 66, 56));
    EXPECT_EQ(mer::tourHole(QRectF(0, 10, 900, 40), 900, 800, 24), QRectF(6, 24, 888, 34));
    EXPECT_EQ(mer::tourHole(std::nullopt, 900, 800, 0), std::nullopt);

    struct Case {
        const char* what;
        std::optional<QRectF> hole;
        double height;
        mer::TourCardPlace place;
    };
    const Case cases[] = {
        {"no hole: 32% down", std::nullopt, 800, {.top = 256, .bottom = std::nullopt}},
        {"upper half: below the hole", QRectF(10, 100, 100, 50), 800, {.top = 164, .bottom = std::nullopt}},
        {"upper half, tall hole: kept above H - 270", QRectF(10, 250, 100, 300), 800, {.top = 530, .bottom = std::nullopt}},
        {"lower half: above the hole", QRectF(10, 700, 100, 50), 800, {.top = std::nullopt, .bottom = 114}},
        {"lower half, high hole: kept under H - 270", QRectF(10, 200, 100, 500), 800, {.top = std::nullopt, .bottom = 530}},
        // A window so short that H - 270 is below the inset + 10: the card
        // stands at the top inset + 10 whichever side it would take.
        {"short, upper half", QRectF(10, 20, 100, 30), 270, {.top = 30, .bottom = std::nullopt}},
        {"short, lower half", QRectF(10, 200, 100, 30), 270, {.top = 30, .bottom = std::nullopt}},
    };
    for (const Case& c : cases) EXPECT_EQ(mer::tourCardPlace(c.hole, c.height, 20, 0), c.place) << c.what;
}

TEST(AppTourSpots, TheNewestSpotOfAnIdStaysRegistered) {
    WidgetTester t;
    auto first = std::make_shared<mer::GuideSpot>(QStringLiteral("hero"), tk::Text(QStringLiteral("one"), {.key = "one"}));
    auto second = std::make_shared<mer::GuideSpot>(QStringLiteral("hero"), tk::Text(QStringLiteral("two"), {.key = "two"}));
    t.pumpWidget(tk::Column({.children = {tk::Padding({.child = first, .key = "a"}), tk::Padding({.child = second, .key = "b"})}}));
    ASSERT_NE(mer::GuideSpot::of("hero"), nullptr);
    // The older one goes: the newer stays registered.
    t.pumpWidget(tk::Column({.children = {tk::Padding({.child = second, .key = "b"})}}));
    EXPECT_NE(mer::GuideSpot::of("hero"), nullptr);
    t.pumpWidget(tk::SizedBox::shrink());
    EXPECT_EQ(mer::GuideSpot::of("hero"), nullptr);
}

class AppTour : public GuidesTest {
public:
    // Every spot laid out except `missing`: the title bar's at the top, the
    // navigation at the bottom, the home tab's rows in between.
    void layOut(std::set<QString> missing = {}) {
        t.binding().rectOf = [missing](const tk::Element& e) -> std::optional<QRectF> {
            if (const auto* s = dynamic_cast<const mer::GuideSpot*>(&e.widget())) {
                if (missing.count(s->id)) return std::nullopt;
                if (s->id.startsWith(u"nav-")) return QRectF(100, 1330, 120, 60);
                if (s->id == u"switcher" || s->id == u"emergency") return QRectF(10, 8, 200, 40);
                return QRectF(16, 300, 860, 120);
            }
            if (dynamic_cast<const tk::ScrollViewport*>(&e.widget()) || dynamic_cast<const tk::LazyListViewport*>(&e.widget()))
                return QRectF(0, 56, 900, 1260);
            return std::nullopt;
        };
    }
    void startTour() {
        offerMade();
        mount(mer::HomeShell());
        t.pumpAndSettle();
        tour.emplace(track(mer::HomeShell::startGuide(t.first(find::byType<mer::HomeShell>()).ref())));
        t.pumpAndSettle();
    }
    QString title() { return t.text(find::byKey("guide-title")); }
    // The titles shown from here to the end, pressing Next.
    QStringList walkToTheEnd() {
        QStringList titles;
        for (int guard = 0; guard < 30 && t.exists(find::byKey("guide-title")); ++guard) {
            titles << title();
            t.tap(find::byKey("guide-next"));
            t.pumpAndSettle();
        }
        return titles;
    }
    std::optional<Pending<void>> tour;
};

TEST_F(AppTour, ACarOwnerWalksSixteenStepsAndEndsOnTheHomeTab) {
    begin(aiAccess(false));
    layOut();
    startTour();
    const auto& l = asst_test::en();
    EXPECT_EQ(title(), l.gdHi());
    EXPECT_EQ(t.value(find::byKey("guide-progress")), std::optional<double>(1.0 / 16));
    EXPECT_FALSE(t.exists(find::byKey("guide-back")));
    EXPECT_TRUE(t.exists(find::byKey("guide-skip")));

    QStringList expected;
    for (const auto& s : mer::guideSteps(l, true)) expected << s.title;
    // Stop on the last step to look at it, then finish.
    QStringList seen;
    for (int i = 0; i < 15; ++i) {
        seen << title();
        t.tap(find::byKey("guide-next"));
        t.pumpAndSettle();
    }
    seen << title();
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(t.value(find::byKey("guide-progress")), std::optional<double>(1.0));
    EXPECT_FALSE(t.exists(find::byKey("guide-skip")));
    EXPECT_EQ(t.text(find::descendant(find::byKey("guide-next"), find::byType<tk::Text>())), l.gdDone());
    EXPECT_EQ(mer::HomeShell::liveTab(), 4);  // the training entry lives on the settings tab

    t.tap(find::byKey("guide-next"));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("guide-title")));
    EXPECT_EQ(t.routes().size(), 1);
    EXPECT_EQ(mer::HomeShell::liveTab(), 0);
    EXPECT_TRUE(tour->done());
}

TEST_F(AppTour, AGuestGetsEightStepsAndTheBackdropActsAsNext) {
    begin(aiAccess(false), guideContent(), /*withCar=*/false);
    layOut();
    startTour();
    QStringList titles{title()};
    for (int guard = 0; guard < 20 && t.exists(find::byKey("guide-title")); ++guard) {
        t.tap(find::byKey("guide-backdrop"));
        t.pumpAndSettle();
        if (t.exists(find::byKey("guide-title"))) titles << title();
    }
    EXPECT_EQ(titles.size(), 8);
    EXPECT_EQ(titles[2], asst_test::en().guestBrowse());
    EXPECT_EQ(t.routes().size(), 1);
}

TEST_F(AppTour, MissingControlsAreSkippedEitherWayAndSkipEnds) {
    begin(aiAccess(false));
    layOut({"emergency"});
    startTour();
    const auto& l = asst_test::en();
    t.tap(find::byKey("guide-next"));
    t.pumpAndSettle();
    EXPECT_EQ(title(), l.gdSwitcher());
    t.tap(find::byKey("guide-next"));
    t.pumpAndSettle();
    EXPECT_EQ(title(), l.gdHero());  // the breakdown button is not there
    EXPECT_EQ(t.value(find::byKey("guide-progress")), std::optional<double>(4.0 / 16));
    t.tap(find::byKey("guide-back"));
    t.pumpAndSettle();
    EXPECT_EQ(title(), l.gdSwitcher());

    t.tap(find::byKey("guide-skip"));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("guide-title")));
    EXPECT_EQ(mer::HomeShell::liveTab(), 0);
}

TEST_F(AppTour, RunningPastTheLastStepBecauseItsControlIsMissingEndsTheTour) {
    begin(aiAccess(false));
    layOut({"training"});
    startTour();
    const QStringList titles = walkToTheEnd();
    EXPECT_EQ(titles.size(), 15);
    EXPECT_EQ(titles.last(), asst_test::en().navSettings());
    EXPECT_EQ(t.routes().size(), 1);
    EXPECT_EQ(mer::HomeShell::liveTab(), 0);
}

TEST_F(AppTour, ASpotFarDownALazyListIsFoundByJumpingTheList) {
    begin(aiAccess(false));
    layOut({"switcher", "emergency", "panel", "main", "setup", "tools-0", "tools-1", "tools-2"});
    auto controller = std::make_shared<tk::ScrollController>();
    show(tk::Scaffold({.body = tk::ListView::builder({.itemCount = 80,
                                                      .itemBuilder = [](tk::BuildContext&, int i) -> tk::WidgetPtr {
                                                          tk::WidgetPtr row = tk::Text(QStringLiteral("row %1").arg(i));
                                                          if (i == 0) return mer::guideSpot("hero", row);
                                                          if (i == 60) return mer::guideSpot("tools-3", row);
                                                          return row;
                                                      },
                                                      .itemExtent = 100,
                                                      .controller = controller})}));
    ASSERT_EQ(mer::GuideSpot::of("tools-3"), nullptr);
    auto running = track(mer::showGuideTour(t.first(find::text(QStringLiteral("row 0"))).ref(), [](int) {}));
    t.pumpAndSettle();
    const auto& l = asst_test::en();
    EXPECT_EQ(title(), l.gdHi());
    t.tap(find::byKey("guide-next"));
    t.pumpAndSettle();
    EXPECT_EQ(title(), l.gdHero());
    t.tap(find::byKey("guide-next"));
    t.pumpAndSettle();
    EXPECT_EQ(title(), l.toolsMore());
    EXPECT_NE(mer::GuideSpot::of("tools-3"), nullptr);
    EXPECT_GT(controller->offset(), 4000);
}

}  // namespace
}  // namespace guides_test
