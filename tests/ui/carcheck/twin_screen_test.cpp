// The car twin: the drawing's areas and the list, selecting a component, the
// detail card, the repetition signs, where a piece of evidence leads, a
// right-to-left page, and a failed refresh with and without a kept view.
#include "lib/ui/carcheck/twin_screen.h"
#include "lib/ui/owner/event_detail_screen.h"
#include "lib/ui/owner/records_screen.h"
#include "tests/ui/carhistory/history_fixture.h"
#include "toolkit/testing/tester_ext.h"
#include "toolkit/widgets.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace {

using mtest::FakeAnswer;
using mtest::HistoryRig;
using mtest::texts;

// The engine's four pieces of evidence differ on purpose: an event, a reading, a record the
// evidence test stores as "r1", and a record "gone" that no test stores. The tyres' record has no
// id, wipers have a status but no evidence, and cabin has neither. The first indicator lacks a
// code and the second lacks its counts and dates. Tests rely on these gaps and on the order, since
// area and evidence keys are numbered by position.
rt::Json healthView() {
    return {{"components", rt::Json::array({
                               {{"key", "engine"},
                                {"status", "attention"},
                                {"evidence", rt::Json::array({{{"type", "event"}, {"id", "e1"}, {"title", "P0301 misfire"}, {"at", "2025-03-01T10:00:00Z"},
                                                               {"origin", "sim"}, {"simulated", true}, {"ageDays", 3}},
                                                              {{"type", "reading"}, {"id", "e2"}, {"title", "Coolant 90 °C"}, {"at", "2025-03-02"}},
                                                              {{"type", "record"}, {"id", "r1"}, {"title", "Oil change"}, {"at", "2025-01-10"}, {"origin", "owner"}},
                                                              {{"type", "record"}, {"id", "gone"}, {"title", "Old record"}}})}},
                               {{"key", "tires"}, {"status", "recorded"}, {"evidence", rt::Json::array({{{"type", "record"}, {"title", "New tyres"}, {"at", "2024-11-05"}}})}},
                               {{"key", "wipers"}, {"status", "unknown"}},
                               {{"key", "cabin"}},
                           })},
            {"coverage", {{"known", 2}, {"total", 8}}},
            {"indicators", rt::Json::array({{{"rule", "repeated_alert"}, {"occurrences", 4}, {"from", "2025-01-01"}, {"to", "2025-03-01"}, {"simulated", true}},
                                            {{"rule", "battery_drop"}, {"code", "B1"}}})}};
}

// Serves the health view from its own fields, which the route reads at request time. A test can
// therefore change view or down before open(), or between two loads, and the next request sees the
// change. The route holds a pointer to the rig, so a rig must stay where it was built.
struct TwinRig : HistoryRig {
    explicit TwinRig(const char* lang = "en") : HistoryRig(lang) {
        h.service.routes["GET /vehicles/v1/health"] = [this](const rt::HttpRequest&) {
            // Counted before the failure branch, so a refused load adds to the number as well.
            ++loads;
            if (down) return FakeAnswer::status(500, QByteArrayLiteral("{}"));
            return FakeAnswer::json(200, view);
        };
    }
    void open() {
        show(std::make_shared<mer::TwinScreen>());
        t.pumpAndSettle();
    }
    rt::Json view = healthView();
    bool down = false;
    int loads = 0;
};

TEST(TwinScreen, DrawsTheKnownComponentsAndListsThemAll) {
    TwinRig r;
    r.open();
    EXPECT_EQ(r.t.text(find::byKey("twin-coverage")), texts().twCoverage(QStringLiteral("2"), QStringLiteral("8")));
    // engine has one area, the tyres four numbered after it; wipers and cabin
    // (cabin is drawn) in the list.
    for (const char* key : {"twin-spot-engine-0", "twin-spot-tires-1", "twin-spot-tires-4", "twin-spot-cabin-5"})
        EXPECT_TRUE(r.t.exists(find::byKey(QString::fromLatin1(key)))) << key;
    // Area numbers run on across the drawn components: engine 0, tyres 1 to 4, cabin 5. Wipers
    // come before cabin in the answer and would have taken 5 if they were drawn.
    EXPECT_FALSE(r.t.exists(find::byKey("twin-spot-wipers-5")));
    const auto& engine = r.t.widget<tk::Positioned>(find::byKey("twin-spot-engine-0"));
    // The box is a share of a 340 by 595 drawing: left 0.36 * 340 = 122.4, top 0.07 * 595 = 41.65,
    // width 95.2 and height 71.4. The small tolerance absorbs floating-point rounding.
    EXPECT_NEAR(*engine.args.left, 0.36 * 340, 1e-6);
    EXPECT_NEAR(*engine.args.top, 0.07 * 595, 1e-6);
    EXPECT_NEAR(*engine.args.width, 0.28 * 340, 1e-6);
    EXPECT_NEAR(*engine.args.height, 0.12 * 595, 1e-6);
    for (const char* key : {"twin-row-engine", "twin-row-tires", "twin-row-wipers", "twin-row-cabin"})
        EXPECT_TRUE(r.t.exists(find::byKey(QString::fromLatin1(key)))) << key;
    // A component with no evidence: the unknown label as its subtitle and chip.
    EXPECT_EQ(r.t.count(find::descendant(find::byKey("twin-row-wipers"), find::text(texts().twStatusNone()))), 2);
    EXPECT_FALSE(r.t.exists(find::byKey("twin-detail-engine"))) << "nothing selected at first";

    // Signs worth checking: a missing code shows a dash.
    EXPECT_TRUE(r.t.exists(find::text(texts().twRepeatedAlert(QStringLiteral("\u2066—\u2069"), QStringLiteral("4"), QStringLiteral("Jan 1, 2025"),
                                                              QStringLiteral("Mar 1, 2025")))));
    // The row's key comes from the code "B1", while the text is the raw rule name. The invisible
    // characters around it isolate a left-to-right run, so the name keeps its order inside
    // right-to-left text.
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("twin-indicator-B1"), find::text(QStringLiteral("\u2066battery_drop\u2069")))));

    // Coverage with one number only: no line.
    TwinRig half;
    // Assigning replaces the whole object, so the total is gone and not merely unchanged.
    half.view["coverage"] = {{"known", 2}};
    half.open();
    EXPECT_FALSE(half.t.exists(find::byKey("twin-coverage")));
}

TEST(TwinScreen, SelectingLightsEveryAreaOfTheComponentAndShowsOneCard) {
    TwinRig r;
    r.open();
    r.t.tap(find::byKey("twin-spot-tires-3"));
    r.t.pumpAndSettle();
    // selected() gives an optional, so comparing with true also fails when an area reports no
    // selection state. The same holds for the false expected of the engine below.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(r.t.selected(find::byKey(QStringLiteral("twin-spot-tires-%1").arg(i))), true) << i;
    EXPECT_EQ(r.t.selected(find::byKey("twin-spot-engine-0")), false);
    // Four areas are lit, but they belong to one component and must not produce four cards.
    EXPECT_EQ(r.t.count(find::byKey("twin-detail-tires")), 1);
    // The same tap keeps it; the list selects too; no evidence says so.
    r.t.tap(find::byKey("twin-spot-tires-1"));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::byKey("twin-detail-tires")));
    r.t.tap(find::byKey("twin-row-wipers"));
    r.t.pumpAndSettle();
    EXPECT_FALSE(r.t.exists(find::byKey("twin-detail-tires")));
    EXPECT_TRUE(r.t.exists(find::byKey("twin-no-evidence")));

    // The selection outlives a refresh.
    r.t.tap(find::byKey("twin-row-engine"));
    r.t.pumpAndSettle();
    // The refresh goes through the owner feature and not through a control on the screen, so the
    // open page has to take in new data without losing what was selected.
    r.h.run(r.h.features->owner().refreshHealth(QStringLiteral("v1")));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::byKey("twin-detail-engine")));
    // The age comes from event "e1", the one piece of engine evidence with ageDays; the owner
    // label below comes from record "r1".
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("twin-detail-engine"), find::text(texts().twAgeDays(3)))));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("twin-detail-engine"), find::text(texts().sourceLabel(texts().recByOwner())))));
}

TEST(TwinScreen, EvidenceOpensWhatIsBehindIt) {
    TwinRig r;
    // Both events are put on the service and synced before the screen opens. As "e2" is there too,
    // its tap opening nothing shows that the evidence type decides, not a missing event.
    r.h.service.events["v1"] = {{{"id", "e1"}, {"seq", 1}, {"type", "dtc"}, {"origin", "sim"}, {"code", "P0301"}},
                                {{"id", "e2"}, {"seq", 2}, {"type", "reading"}, {"origin", "sim"}}};
    r.h.run(r.h.app->syncAll());
    // Stores "r1" alone. Evidence 3 points at "gone", which has an id but no record behind it, so
    // its tap must stay on the page.
    r.record("r1", "Oil change", "2025-01-10");
    r.open();
    r.t.tap(find::byKey("twin-row-engine"));
    r.t.pumpAndSettle();
    const struct {
        int index;
        const char* opens;  // "" for nothing
    } cases[] = {{0, "EventDetailScreen"}, {1, ""}, {2, "RecordDetailScreen"}, {3, ""}};
    for (const auto& c : cases) {
        // Counted again on each pass, because the check is about one tap and the page it opened
        // has been closed since.
        const int before = int(r.t.routes().size());
        r.t.tap(find::byKey(QStringLiteral("twin-evidence-%1").arg(c.index)));
        r.t.pumpAndSettle();
        if (*c.opens) {
            // This stops the test when no page opened. Going on would call back() with nothing to
            // close, and the later taps would no longer happen on the twin screen.
            ASSERT_EQ(int(r.t.routes().size()), before + 1) << c.index;
            EXPECT_EQ(r.t.routes().back(), QString::fromLatin1(c.opens)) << c.index;
            r.t.back();
            r.t.pumpAndSettle();
        } else {
            EXPECT_EQ(int(r.t.routes().size()), before) << c.index;
        }
    }
    // Evidence without an id opens nothing.
    r.t.tap(find::byKey("twin-row-tires"));
    r.t.pumpAndSettle();
    const int before = int(r.t.routes().size());
    // Evidence numbers start again at 0 on each card, so this is the tyres' record and not the
    // engine's event.
    r.t.tap(find::byKey("twin-evidence-0"));
    r.t.pumpAndSettle();
    EXPECT_EQ(int(r.t.routes().size()), before);
}

TEST(TwinScreen, TheDrawingKeepsItsSidesInArabic) {
    TwinRig r("ar");
    r.open();
    EXPECT_EQ(r.t.directionAt(find::byKey("twin-row-engine")), tk::TextDirection::rtl);
    // The list follows the page and reads right to left, but the drawing is a picture of a real
    // car. Mirroring it would put the left wheels on the right.
    EXPECT_EQ(r.t.directionAt(find::byKey("twin-spot-engine-0")), tk::TextDirection::ltr);
    const auto& frontLeft = r.t.widget<tk::Positioned>(find::byKey("twin-spot-tires-1"));
    // 0.07 * 340 = 23.8 from the left edge, the side the wheel must keep in Arabic.
    EXPECT_NEAR(*frontLeft.args.left, 0.07 * 340, 1e-6);
}

TEST(TwinScreen, AFailedRefreshKeepsTheKeptViewOrOffersARetry) {
    TwinRig r;
    // Set before the first opening, so there is no earlier view to fall back on and the retry has
    // to appear.
    r.down = true;
    r.open();
    EXPECT_FALSE(r.t.exists(find::byKey("twin-row-engine")));
    EXPECT_TRUE(r.t.exists(find::byKey("online-retry")));
    r.down = false;
    r.t.tap(find::byKey("online-retry"));
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::byKey("twin-row-engine")));

    // Kept: a failed refresh on the next opening still shows it.
    r.down = true;
    // Showing a plain text first takes the twin screen away, which makes the later show a new
    // opening and not an update of the same page.
    r.show(std::make_shared<tk::Text>(QStringLiteral("elsewhere")), true);
    r.t.pumpAndSettle();
    r.show(std::make_shared<mer::TwinScreen>());
    r.t.pumpAndSettle();
    EXPECT_TRUE(r.t.exists(find::byKey("twin-row-engine")));
    // The first opening failed, the retry succeeded and the second opening failed. The third load
    // proves that the service was asked again and that the rows survived its refusal.
    EXPECT_EQ(r.loads, 3);
}

TEST(TwinScreen, WithoutACarOnlyTheNote) {
    // Uses the basic rig and adds no car, so the note is expected in place of a health view.
    mtest::ScreenRig r;
    r.h.withFeatures = true;
    r.h.start();
    r.show(std::make_shared<mer::TwinScreen>());
    r.t.pumpAndSettle();
    EXPECT_EQ(r.t.text(find::byKey("twin-no-car")), texts().homeNoVehicle());
}

}  // namespace
