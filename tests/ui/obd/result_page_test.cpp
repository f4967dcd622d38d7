// The result page on a real controller: the order of its entries per mode,
// the drive verdict matrix, the result card's lines and buttons, the plan
// card, the monitors card, the insights card and the code cards with their
// explanation states and saving to the log.
#include "lib/controller/app_controller.h"
#include "lib/ui/diagnosis/insights_card.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/obd/obd_code_card.h"
#include "lib/ui/obd/obd_result.h"
#include "tests/support/app_harness.h"
#include "tests/ui/kit/kit_test_support.h"
#include "tests/ui/obd/obd_result_support.h"
#include "toolkit/testing/fake_services.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <gtest/gtest.h>

namespace obdresult_test {
namespace {

using namespace tk::testing;
using mer::obd::ObdCodeStatus;

// Pairs a widget tester with an app harness that runs on the tester's clock, so a delayed lookup
// ends only when a test pumps that much time. A test stores what it needs, calls h.start(), then
// show(), and looks widgets up by key. show() also records the keys of the page's top-level
// entries, which lets a test check their order and not just their presence.
class ResultPage : public ::testing::Test {
public:
    // Members are initialised in the order they are declared, and h takes its clock from t, so t
    // has to stay declared before h.
    ResultPage() : t(mer::kit_test::withTexts()), h(t.clock()) {}

    // A car of the garage, current.
    void ownCar() {
        // garage.current holds the id of an entry in this JSON list, so the two ids have to agree.
        // The tests call this before h.start(), so that the car is already in the store when the
        // app starts.
        h.storeText("garage.vehicles", R"([{"id":"car1","nickname":"Blue Corolla","odometerKm":120000}])");
        h.storeText("garage.current", "car1");
    }

    // The result's entries under the controller, in a list.
    void show(mer::ObdResultArgs args) {
        // The key list is shared by pointer because the builder outlives this call: when a later
        // pump rebuilds the page, entryKeys shows the keys of that newest build.
        auto keys = std::make_shared<QStringList>(QStringList());
        entryKeys = keys;
        // obdResult() needs a build context, so it runs inside a Builder placed under the harness
        // and the platform scope, not directly in the test.
        tk::WidgetPtr list = tk::Builder([args, keys](tk::BuildContext& ctx) -> tk::WidgetPtr {
            std::vector<tk::WidgetPtr> entries = mer::obdResult(ctx, args);
            // Without this a rebuild would append the same keys again, and a comparison of the
            // whole order would fail on the repeats.
            keys->clear();
            // The keys are read before the entries are moved into the list below; after the move
            // the vector no longer holds them.
            for (const tk::WidgetPtr& e : entries) *keys << e->key().value();
            return tk::ListView({.children = std::move(entries)});
        });
        // The scope puts the fake services in reach of the page, so a share or an opened link ends
        // up in fakes, where the tests read it.
        t.pumpWidget(h.wrap(tk::PlatformScope({.services = fakes->services(), .child = list})));
        // One frame more after the first build, so that a test whose lookups are ready from the
        // start can look at the result straight after show().
        t.pump();
    }

    // Lookups are keyed by the code alone, without its status, so a stored and a pending card of
    // P0301 share one lookup. An empty list gives a page with nothing to wait for.
    std::shared_ptr<mer::ExplainMap> explanations(std::vector<std::pair<QString, rt::SharedFuture<mer::ExplainResult>>> items) {
        auto map = std::make_shared<mer::ExplainMap>();
        for (auto& [code, f] : items) map->emplace(code, f);
        return map;
    }

    WidgetTester t;
    mtest::AppHarness h;
    std::shared_ptr<FakePlatform> fakes = FakePlatform::make();
    // Null until the first show(), and replaced by a new list on each later one.
    std::shared_ptr<QStringList> entryKeys;
};

// The lamp has three states: on, off, and nullopt for a car that did not say. The default is off,
// so an unknown lamp must be passed as nullopt. The scan comes back by shared pointer, and the
// tests add voltage, freeze frame or monitors to it before showing it.
std::shared_ptr<mer::obd::ObdScan> scanOf(std::vector<mer::obd::ObdCode> codes, std::optional<bool> lamp = false,
                                          bool answered = true) {
    auto scan = std::make_shared<mer::obd::ObdScan>();
    scan->banner = QStringLiteral("ELM327 v1.5");
    scan->protocol = QStringLiteral("ISO 15765-4 (CAN 11/500)");
    scan->codes = std::move(codes);
    scan->lampOn = lamp;
    scan->answered = answered;
    return scan;
}

// Pumps the verdict card alone, one row at a time, and looks for the key that ends in the expected
// verdict. In these rows a pending code stays at ok when it is only to be checked soon, but urgent
// or stop_safely raises it to stop. A stored or permanent code, or a lit lamp, gives soon even
// when the lookup fails or there is no code.
TEST_F(ResultPage, VerdictMatrix) {
    h.start();
    struct Case {
        const char* name;
        std::vector<mer::obd::ObdCode> codes;
        std::optional<bool> lamp;
        // Applies to the codes of its row, so it is not read in the rows that have none.
        std::optional<const char*> urgency;  // the code's matched explanation; none: the lookup fails
        const char* verdict;
    };
    const std::vector<Case> table{
        {"pending, check soon", {code("P0301", ObdCodeStatus::pending)}, false, "check_soon", "ok"},
        {"pending, urgent", {code("P0301", ObdCodeStatus::pending)}, false, "urgent", "stop"},
        {"pending, stop safely", {code("P0301", ObdCodeStatus::pending)}, false, "stop_safely", "stop"},
        {"stored, check soon", {code("P0301")}, false, "check_soon", "soon"},
        {"stored, info", {code("P0301")}, false, "info", "soon"},
        {"stored, failed lookup", {code("P0301")}, false, std::nullopt, "soon"},
        {"permanent, failed lookup", {code("P0301", ObdCodeStatus::permanent)}, false, std::nullopt, "soon"},
        {"pending, failed lookup, lamp on", {code("P0301", ObdCodeStatus::pending)}, true, std::nullopt, "soon"},
        {"lamp on, no codes", {}, true, std::nullopt, "soon"},
        {"lamp unknown, no codes", {}, std::nullopt, std::nullopt, "ok"},
        {"lamp off, no codes", {}, false, std::nullopt, "ok"},
    };
    for (const Case& c : table) {
        // The lamp is passed on even when it is nullopt. Left out, it would fall back to
        // scanOf()'s default of off, and the row for an unknown lamp would repeat the one for a
        // lamp that is off.
        auto scan = scanOf(c.codes, c.lamp);
        auto map = std::make_shared<mer::ExplainMap>();
        for (const auto& entry : c.codes) {
            // A known urgency becomes a lookup that is already answered. Otherwise the lookup
            // fails through the tester's clock with no delay, and the 10 ms pump below gives the
            // failure time to arrive.
            if (c.urgency)
                map->emplace(entry.code, now(matched(explanation(entry.code, QString::fromLatin1(*c.urgency)))));
            else
                map->emplace(entry.code, rt::SharedFuture<mer::ExplainResult>::start(failLater(&t.clock(), rt::Micros(0))));
        }
        // Each card takes the place of the one before it in the same tester, so a verdict kept
        // from the previous row would show up here, for example the ok of the first row where the
        // second expects stop.
        t.pumpWidget(h.wrap(mer::ObdVerdictCard({.scan = scan, .explanations = map})));
        t.pump(rt::milliseconds(10));
        EXPECT_TRUE(t.exists(find::byKey(QStringLiteral("obd-verdict-") + QString::fromLatin1(c.verdict)))) << c.name;
        EXPECT_EQ(t.count(find::byType<mer::ObdVerdictCard>()), 1);
    }
}

// The lookup takes two seconds of the tester's clock. Until it ends the card must commit to
// neither verdict, since this pending code would be ok with a mild explanation and is stop with an
// urgent one.
TEST_F(ResultPage, VerdictWaitsForTheExplanationsAndKeepsItsAnswerAcrossRedraws) {
    h.start();
    auto scan = scanOf({code("P0301", ObdCodeStatus::pending)});
    auto map = explanations({{QStringLiteral("P0301"),
                              rt::SharedFuture<mer::ExplainResult>::start(answerLater(
                                  &t.clock(), rt::seconds(2), matched(explanation(QStringLiteral("P0301"), QStringLiteral("urgent")))))}});
    show({.scan = scan, .explanations = map});
    EXPECT_FALSE(t.exists(find::byKey("obd-verdict-ok")));
    EXPECT_FALSE(t.exists(find::byKey("obd-verdict-stop")));
    // Moves the clock exactly to the end of the lookup; the pump after it gives the page a frame
    // to draw the answer.
    t.pump(rt::seconds(2));
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("obd-verdict-stop")));
    h.app->touch();  // a redraw of the screen
    // A single frame without any clock time: the verdict has to be there at once, not after
    // another wait for the lookup.
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("obd-verdict-stop")));
}

TEST_F(ResultPage, OrderOfTheEntriesInScanModeWithACar) {
    ownCar();
    h.start();
    // code() without a status makes a stored code, as the card keys below show. One stored and one
    // pending code give two cards whose keys end in their status.
    auto scan = scanOf({code("P0301"), code("P0171", ObdCodeStatus::pending)}, true);
    scan->voltage = 12.46;
    // The freeze frame, the monitors and the insights each bring an entry of their own, so all
    // three are set to test their places in the order.
    scan->freeze = mer::obd::ObdFreezeFrame{.code = QStringLiteral("P0301"), .rpm = 820};
    scan->monitors = std::vector<mer::obd::ObdMonitor>{{QStringLiteral("misfire"), true}};
    const std::vector<mer::ScanInsight> insights{{.kind = QStringLiteral("new_code"), .code = QStringLiteral("P0301")}};
    show({.mode = mer::ObdMode::scan,
          .scan = scan,
          .explanations = explanations({{QStringLiteral("P0301"), now(outcome("no_reference", "P0301"))},
                                        {QStringLiteral("P0171"), now(outcome("no_reference", "P0171"))}}),
          .insights = insights});
    // The two codes share a circuit of the car's wiring map: that card follows the plan.
    EXPECT_EQ(*entryKeys, (QStringList{"obd-verdict", "obd-plan", "obd-wire-together", "obd-insights", "obd-result", "obd-freeze-card",
                                       "obd-monitors-card", "obd-likely", "obd-code-card-P0301-stored",
                                       "obd-code-card-P0171-pending"}));
    // The sent line and the save button sit inside entries, so they are missing from the list
    // above and have to be looked up in the tree.
    EXPECT_TRUE(t.exists(find::byKey("scan-sent")));
    EXPECT_EQ(t.text(find::byKey("scan-sent")), QStringLiteral("Shown on your car's screen and all your devices."));
    // A no_reference answer can still be saved, unlike an ambiguous one, which
    // CodeCardFollowsItsLookup checks.
    EXPECT_TRUE(t.exists(find::byKey("obd-code-save-P0301")));
    EXPECT_FALSE(t.exists(find::byKey("obd-use")));
    EXPECT_FALSE(t.exists(find::byKey("obd-combos"))) << "the guide knows no combination";
}

TEST_F(ResultPage, InspectModePutsTheUseButtonFirstAndOffersNoSavingAskingOrSentLine) {
    ownCar();
    h.start();
    int used = 0;
    auto scan = scanOf({code("P0301")});
    // The car is set and the lookup matches, which is enough for a save button in scan mode. Its
    // absence below therefore comes from the mode.
    show({.mode = mer::ObdMode::inspect,
          .scan = scan,
          .explanations = explanations({{QStringLiteral("P0301"), now(matched(explanation("P0301", "check_soon")))}}),
          .use = [&used] { ++used; }});
    // first() on an empty list is undefined, so the test has to stop here if nothing was built.
    ASSERT_FALSE(entryKeys->isEmpty());
    EXPECT_EQ(entryKeys->first(), QStringLiteral("obd-use"));
    EXPECT_FALSE(entryKeys->contains("obd-likely"));
    EXPECT_FALSE(t.exists(find::byKey("scan-sent")));
    EXPECT_FALSE(t.exists(find::byKey("obd-ask-ai")));
    EXPECT_FALSE(t.exists(find::byKey("obd-code-save-P0301")));
    t.tap(find::byKey("obd-use"));
    EXPECT_EQ(used, 1);
}

// Sets answered to false and leaves the lamp unknown, so the page may claim nothing about the
// car's state beyond what was measured: the voltage and the adapter line remain.
TEST_F(ResultPage, ACarThatDidNotAnswerHasNoVerdictButThePlanAndTheSilentLine) {
    h.start();
    auto scan = scanOf({}, std::nullopt, false);
    // With no codes in the scan, the low voltage is what gives the plan a step. Without it
    // scan-plan would not be drawn.
    scan->voltage = 11.5;  // the plan's battery step
    show({.scan = scan, .explanations = explanations({})});
    EXPECT_FALSE(entryKeys->contains("obd-verdict"));
    // obd-plan is the key of the entry in the list and scan-plan that of the card drawn inside it,
    // so both are checked.
    EXPECT_TRUE(entryKeys->contains("obd-plan"));
    EXPECT_TRUE(t.exists(find::byKey("scan-plan")));
    EXPECT_TRUE(t.exists(find::byKey("obd-silent")));
    // obd-none says that the car reports no codes, which a silent car never said, so only the
    // silent line may appear.
    EXPECT_FALSE(t.exists(find::byKey("obd-none")));
    EXPECT_EQ(t.text(find::byKey("obd-lamp")), QStringLiteral("The car did not say whether the engine lamp is on."));
    EXPECT_EQ(t.text(find::byKey("obd-voltage")), "Battery at the socket: " + iso("11.5") + " V");
    EXPECT_EQ(t.text(find::byKey("obd-voltage-note")),
              QStringLiteral("This is low. A weak battery can set fault codes by itself: have it tested first."));
    EXPECT_EQ(t.text(find::byKey("obd-adapter")), QStringLiteral("ELM327 v1.5 · ISO 15765-4 (CAN 11/500)"));
    EXPECT_FALSE(t.exists(find::byKey("obd-ask-ai")));
}

TEST_F(ResultPage, NoCodesAnsweredSaysSoWithTheLampOff) {
    h.start();
    // The map is empty, so no lookup holds anything back and the verdict is there right after
    // show().
    show({.scan = scanOf({}, false), .explanations = explanations({})});
    EXPECT_EQ(t.text(find::byKey("obd-none")), QStringLiteral("The car reports no stored codes."));
    EXPECT_EQ(t.text(find::byKey("obd-lamp")), QStringLiteral("Engine lamp: off"));
    EXPECT_TRUE(t.exists(find::byKey("obd-verdict-ok")));
    EXPECT_FALSE(t.exists(find::byKey("scan-plan"))) << "an empty plan shows nothing";
    EXPECT_FALSE(t.exists(find::byKey("obd-monitors")));
}

TEST_F(ResultPage, ShareSendsTheTextReport) {
    ownCar();
    h.start();
    auto scan = scanOf({code("P0301")}, true);
    show({.scan = scan,
          .explanations = explanations({{QStringLiteral("P0301"),
                                         now(matched(explanation("P0301", "check_soon", "Cylinder 1 misfire")))}})});
    // The report quotes the explanation's title, which comes out of a lookup future, so two pumps
    // follow the tap before the shared text is read.
    t.tap(find::byKey("obd-share"));
    t.pump();
    t.pump();
    // Stops the test when nothing was shared, because first() below needs an entry.
    ASSERT_EQ(fakes->share->texts.size(), 1);
    const QString report = fakes->share->texts.first();
    EXPECT_TRUE(report.startsWith(QStringLiteral("Mervane scan — Blue Corolla\n"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("• P0301 (Stored): Cylinder 1 misfire")));
    EXPECT_TRUE(report.endsWith(QStringLiteral("Read with an OBD adapter. Not a diagnosis.")));
}

// Both centres offer the same service and the one without a number is listed first. A button that
// simply took the first centre would have no chat to open, so the name Karim Auto on it shows that
// the other was passed over.
TEST_F(ResultPage, WhatsappGoesToTheFirstRankedCentreWithANumber) {
    ownCar();
    const rt::Json directory = {
        {"centers", rt::Json::array({{{"id", 1}, {"names", {{"en", "No Chat Garage"}}}, {"services", {"diagnostics"}}},
                                     {{"id", 2},
                                      {"names", {{"en", "Karim Auto"}, {"ar", "كريم أوتو"}}},
                                      {"services", {"diagnostics"}},
                                      {"whatsapp", "07701234567"}}})}};
    // Stored before h.start(), like the car, so that the directory is in place when the app
    // starts.
    h.storeText("directory.json", directory.dump().c_str());
    h.start();
    show({.scan = scanOf({code("P0301", ObdCodeStatus::pending), code("P0420")}),
          .explanations = explanations({{QStringLiteral("P0301"), now(outcome("no_reference", "P0301"))},
                                        {QStringLiteral("P0420"), now(outcome("no_reference", "P0420"))}})});
    ASSERT_TRUE(t.exists(find::byKey("obd-whatsapp")));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("obd-whatsapp"), find::textContaining("WhatsApp to "))));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("obd-whatsapp"), find::textContaining("Karim Auto"))));
    t.tap(find::byKey("obd-whatsapp"));
    t.pump();
    t.pump();
    ASSERT_EQ(fakes->links->launched.size(), 1u);
    // The chat goes to the number's digits as the directory gives them, the report form-encoded.
    const QByteArray link = fakes->links->launched.front().toEncoded();
    // The leading 0 stays, so 07701234567 goes into the link unchanged. In the text each space
    // becomes a plus sign: the title's first two words and the space after them read
    // Mervane+scan+.
    EXPECT_TRUE(link.startsWith((mer::whatsappChatBase() + QStringLiteral("07701234567?text=Mervane+scan+")).toUtf8())) << link.toStdString();
    EXPECT_FALSE(link.contains("%20")) << link.toStdString();
}

// Stores neither a directory nor a car. The share button must still be there, as it depends on
// neither.
TEST_F(ResultPage, NoCentreWithAWhatsappNumberMeansNoWhatsappButton) {
    h.start();
    show({.scan = scanOf({code("P0420")}), .explanations = explanations({})});
    EXPECT_FALSE(t.exists(find::byKey("obd-whatsapp")));
    EXPECT_TRUE(t.exists(find::byKey("obd-share")));
}

// Blue Corolla is the current car, yet the name after the dash must not be hers in inspect mode:
// the title falls back to the word it starts with.
TEST_F(ResultPage, TheReportOfAnInspectedCarIsNotTitledWithTheOwnersCar) {
    ownCar();
    h.start();
    show({.mode = mer::ObdMode::inspect, .scan = scanOf({}), .explanations = explanations({})});
    t.tap(find::byKey("obd-share"));
    t.pump();
    ASSERT_EQ(fakes->share->texts.size(), 1);
    EXPECT_TRUE(fakes->share->texts.first().startsWith(QStringLiteral("Mervane scan — Mervane\n")));
}

TEST_F(ResultPage, PlanCardShowsStartHereAndThenOnlyWithTwoSteps) {
    h.start();
    // Pending codes only: one step.
    show({.scan = scanOf({code("P0301", ObdCodeStatus::pending)}),
          .explanations = explanations({{QStringLiteral("P0301"), now(outcome("no_reference", "P0301"))}})});
    // A step's key holds its position and its kind. plan-step-0-pending therefore checks two
    // things at once: that the step is first, and that the pending code is the reason for it.
    EXPECT_TRUE(t.exists(find::byKey("plan-first")));
    EXPECT_TRUE(t.exists(find::byKey("plan-step-0-pending")));
    EXPECT_TRUE(t.exists(find::byKey("plan-why-0")));
    EXPECT_TRUE(t.exists(find::byKey("plan-note")));
    // plan-then belongs to the part after the first step, so a plan of one step must not show it.
    EXPECT_FALSE(t.exists(find::byKey("plan-then")));
    EXPECT_FALSE(t.exists(find::byKey("plan-why-1")));

    // An urgent stored code and a low battery: two steps, urgent first.
    auto scan = scanOf({code("P0300")});
    scan->voltage = 11.2;
    // Shown in the same tester as the first scan, so the page also has to drop the old one-step
    // plan and work out a new one.
    show({.scan = scan,
          .explanations = explanations({{QStringLiteral("P0300"), now(matched(explanation("P0300", "urgent")))}})});
    EXPECT_TRUE(t.exists(find::byKey("plan-step-0-urgent")));
    EXPECT_TRUE(t.exists(find::byKey("plan-then")));
    EXPECT_TRUE(t.exists(find::byKey("plan-step-1-battery")));
}

// Checks the plan on both sides of the lookup's end at one second. It is missing each time, first
// because the answer is still open and then because the failure leaves nothing to plan.
TEST_F(ResultPage, PlanCardWaitsForTheLookupsAndLeavesFailedOnesOut) {
    h.start();
    auto scan = scanOf({code("P0300")});
    auto map = explanations({{QStringLiteral("P0300"),
                              rt::SharedFuture<mer::ExplainResult>::start(failLater(&t.clock(), rt::seconds(1)))}});
    show({.scan = scan, .explanations = map});
    EXPECT_FALSE(t.exists(find::byKey("scan-plan")));
    t.pump(rt::seconds(1));
    t.pump();
    // A stored code whose lookup failed gives no urgency and so no step.
    EXPECT_FALSE(t.exists(find::byKey("scan-plan")));
    // The verdict differs from the plan here: a stored code is enough for soon even without an
    // explanation, while the plan's step needs the urgency that only a matched answer gives.
    EXPECT_TRUE(t.exists(find::byKey("obd-verdict-soon")));
}

// Mixes a matched, an ambiguous and a failing lookup. The combined future must still complete,
// with the matched one alone in its map, so one failure cannot cost the page the other answers.
TEST_F(ResultPage, ExplanationsOfKeepsOnlyMatchedAnswers) {
    h.start();
    auto map = explanations({{QStringLiteral("P0300"), now(matched(explanation("P0300", "urgent")))},
                             {QStringLiteral("P0301"), now(outcome("ambiguous", "P0301"))},
                             {QStringLiteral("P0302"), rt::SharedFuture<mer::ExplainResult>::start(failLater(&t.clock(), rt::Micros(0)))}});
    auto known = track(mer::explanationsOf(map));
    // The failing lookup runs through the tester's clock, so the combined future needs a pump
    // before it can be done.
    t.pump(rt::milliseconds(1));
    // value() is only read once the future is done, so the test stops here otherwise.
    ASSERT_TRUE(known.done());
    EXPECT_EQ(known.value().size(), 1u);
    EXPECT_EQ(known.value().count(QStringLiteral("P0300")), 1u);
}

TEST_F(ResultPage, MonitorsCardSummarisesAndOpensOnATap) {
    h.start();
    auto scan = scanOf({});
    // Two of the three are unfinished, catalyst and gpf_future, which gives the 2 in the summary.
    // gpf_future has no display name, so its row must fall back to the raw id.
    scan->monitors = std::vector<mer::obd::ObdMonitor>{
        {QStringLiteral("catalyst"), false}, {QStringLiteral("misfire"), true}, {QStringLiteral("gpf_future"), false}};
    show({.scan = scan, .explanations = explanations({})});
    EXPECT_TRUE(t.text(find::byKey("obd-monitors-summary")).startsWith(QStringLiteral("Self-tests not finished yet: 2.")));
    EXPECT_FALSE(t.exists(find::byKey("obd-monitor-catalyst")));
    t.tap(find::byKey("obd-monitors"));
    t.pump();
    ASSERT_TRUE(t.exists(find::byKey("obd-monitor-catalyst")));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("obd-monitor-catalyst"), find::text("Catalytic converter"))));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("obd-monitor-gpf_future"), find::text("gpf_future"))));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("obd-monitor-misfire"), find::text("Finished"))));
    // The same control closes the list again, and the rows leave the tree instead of being merely
    // hidden.
    t.tap(find::byKey("obd-monitors"));
    t.pump();
    EXPECT_FALSE(t.exists(find::byKey("obd-monitor-catalyst")));

    // The scan is changed in place and shown again through the same pointer, so a summary
    // remembered per scan object would still say 2 here.
    scan->monitors = std::vector<mer::obd::ObdMonitor>{{QStringLiteral("misfire"), true}};
    show({.scan = scan, .explanations = explanations({})});
    EXPECT_EQ(t.text(find::byKey("obd-monitors-summary")), QStringLiteral("Every self-test has finished."));
}

TEST_F(ResultPage, InsightsCardCarriesTheSimulatedBadgeOnce) {
    h.start();
    // Two of the three insights are simulated, yet the card carries one badge for both and not one
    // per line.
    const std::vector<mer::ScanInsight> insights{
        {.kind = QStringLiteral("new_code"), .code = QStringLiteral("P0301"), .simulated = true},
        {.kind = QStringLiteral("voltage_falling"), .numbers = {12.61, 12.449, 12.3}, .simulated = true},
        {.kind = QStringLiteral("consumption_up"), .numbers = {17.5}}};
    t.pumpWidget(h.wrap(mer::InsightsCard({.insights = insights, .codes = {QStringLiteral("P0301")}})));
    EXPECT_EQ(t.count(find::byType<mer::SimBadge>()), 1);
    EXPECT_TRUE(t.exists(find::byKey("insights")));
    // The key of an insight about a code adds the code after a colon, as in new_code:P0301, while
    // those without a code use the kind alone.
    EXPECT_EQ(t.text(find::byKey("insight-new_code:P0301")), iso("P0301") + " is new: it was not in the last scan.");
    EXPECT_TRUE(t.exists(find::byKey("insight-voltage_falling")));
    // The percentage is rounded to a whole number, with the half going up: 17.5 reads 18%.
    EXPECT_EQ(t.text(find::byKey("insight-consumption_up")),
              QStringLiteral("Fuel consumption is up 18% over the last two fill-ups compared with your usual."));
}

// Three lookups end at the same second in three ways: P0301 matches, P0420 fails and P0171 is
// ambiguous. One pump then shows all outcomes side by side, so a failure that spoiled its
// neighbours would be seen.
TEST_F(ResultPage, CodeCardFollowsItsLookup) {
    ownCar();
    h.start();
    auto scan = scanOf({code("P0301"), code("P0420"), code("P0171")});
    auto map = explanations(
        {{QStringLiteral("P0301"), rt::SharedFuture<mer::ExplainResult>::start(answerLater(
                                        &t.clock(), rt::seconds(1), matched(explanation("P0301", "check_soon", "Cylinder 1 misfire"))))},
         {QStringLiteral("P0420"), rt::SharedFuture<mer::ExplainResult>::start(failLater(&t.clock(), rt::seconds(1)))},
         {QStringLiteral("P0171"), rt::SharedFuture<mer::ExplainResult>::start(
                                       answerLater(&t.clock(), rt::seconds(1), outcome("ambiguous", "P0171")))}});
    show({.scan = scan, .explanations = map});
    EXPECT_TRUE(t.exists(find::byKey("obd-code-progress-P0301")));
    EXPECT_FALSE(t.exists(find::byKey("obd-code-save-P0301"))) << "nothing to save while the lookup runs";

    t.pump(rt::seconds(1));
    t.pump();
    EXPECT_FALSE(t.exists(find::byKey("obd-code-progress-P0301")));
    EXPECT_EQ(t.text(find::byKey("obd-code-title-P0301")), QStringLiteral("Cylinder 1 misfire"));
    // A failed lookup counts as unexplained; the card stays usable.
    EXPECT_EQ(t.text(find::byKey("obd-code-none-P0420")),
              QStringLiteral("We don't have a verified explanation for this variant"));
    EXPECT_FALSE(t.exists(find::byKey("obd-code-save-P0420")));
    // An ambiguous answer shows the no-reference text and offers no saving.
    EXPECT_EQ(t.text(find::byKey("obd-code-none-P0171")),
              QStringLiteral("We don't have a verified explanation for this variant"));
    EXPECT_FALSE(t.exists(find::byKey("obd-code-save-P0171")));

    // Saving writes the log entry once and then reads "Saved to log".
    ASSERT_TRUE(t.enabled(find::byKey("obd-code-save-P0301")));
    t.tap(find::byKey("obd-code-save-P0301"));
    t.pump();
    t.pump();
    // The button stays in place but is disabled, which keeps this card from saving the same
    // explanation a second time.
    EXPECT_FALSE(t.enabled(find::byKey("obd-code-save-P0301")));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("obd-code-save-P0301"), find::text("Saved to log"))));
    const std::vector<mer::LogEntry> log = *h.app->currentLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.front().title, QStringLiteral("Cylinder 1 misfire"));
    EXPECT_EQ(log.front().type, QStringLiteral("code_explanation"));
}

TEST_F(ResultPage, AFailedSaveLeavesTheButtonReadyAndPassesTheFailureOn) {
    ownCar();
    h.start();
    QStringList escaped;
    // The failure of a save reaches the escape handler and not the caller of tap(), so it is
    // collected there.
    rt::setEscapeHandler([&escaped](const QString& m) { escaped << m; });
    // Set after h.start(), so the writes of the start itself go through; from here on each write
    // throws.
    h.kv.onWrite = [](const QString&, const QString&) { throw std::runtime_error("disk full"); };
    show({.scan = scanOf({code("P0301")}),
          .explanations = explanations({{QStringLiteral("P0301"), now(matched(explanation("P0301", "check_soon")))}})});
    t.tap(find::byKey("obd-code-save-P0301"));
    t.pump();
    t.pump();
    // The handler refers to the local list escaped, so it must be taken out before this test ends
    // and the list is gone.
    rt::setEscapeHandler({});
    EXPECT_TRUE(t.enabled(find::byKey("obd-code-save-P0301")));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("obd-code-save-P0301"), find::text("Save to log"))));
    // Exactly one: the failure is neither swallowed nor reported twice.
    EXPECT_EQ(escaped.size(), 1);
}

// The same code appears twice with different statuses, so the status is part of the card, chip and
// caret keys. One lookup under P0301 serves both cards.
TEST_F(ResultPage, PendingAndStoredCardsOfOneCodeHaveTheirOwnChips) {
    h.start();
    auto scan = scanOf({code("P0301"), code("P0301", ObdCodeStatus::pending)});
    show({.scan = scan, .explanations = explanations({{QStringLiteral("P0301"), now(outcome("no_reference", "P0301"))}})});
    EXPECT_TRUE(t.exists(find::byKey("obd-code-P0301-stored")));
    EXPECT_TRUE(t.exists(find::byKey("obd-code-P0301-pending")));
    EXPECT_EQ(t.text(find::byKey("obd-code-status-P0301-pending")), QStringLiteral("Pending"));
    // Reads the colour from the chip widget's arguments, so no drawing is needed. Pending and
    // stored must differ in colour as well as in wording.
    EXPECT_EQ(t.widget<mer::StateChip>(find::byKey("obd-code-status-P0301-pending")).args.colour, tk::Color(0xFF2B6CB0));
    EXPECT_EQ(t.widget<mer::StateChip>(find::byKey("obd-code-status-P0301-stored")).args.colour, tk::Color(0xFFB7791F));
    EXPECT_TRUE(t.exists(find::byKey("obd-code-caret-P0301-stored")));
}

TEST_F(ResultPage, ASimulatedScanOffersNoSaving) {
    ownCar();
    h.start();
    auto scan = scanOf({code("P0301")});
    // The car, the mode and the matched lookup are those that give a save button elsewhere, so
    // this flag alone takes it away.
    scan->simulated = true;
    show({.scan = scan,
          .explanations = explanations({{QStringLiteral("P0301"), now(matched(explanation("P0301", "check_soon")))}})});
    EXPECT_TRUE(t.exists(find::byKey("obd-code-title-P0301")));
    EXPECT_FALSE(t.exists(find::byKey("obd-code-save-P0301")));
    // Only the presence of a badge matters here; unlike the insights card, no exact count is fixed
    // for the page.
    EXPECT_GE(t.count(find::byType<mer::SimBadge>()), 1);
}

TEST_F(ResultPage, FreezeCardValuesHintAndRemarks) {
    h.start();
    // The numbers are picked for their formatting: 1250 and 1240 need a thousands separator, -3.14
    // is cut to one decimal, and the two trims have opposite signs.
    mer::obd::ObdFreezeFrame frame{.code = QStringLiteral("P0171"),
                                   .rpm = 1250,
                                   .speedKmh = 1240,
                                   .coolantC = 88,
                                   .loadPercent = 62,
                                   .shortTrim = -3.14,
                                   .longTrim = 12.5};
    t.pumpWidget(h.wrap(mer::ObdFreezeCard({.frame = frame})));
    EXPECT_EQ(t.text(find::byKey("obd-freeze-rpm")), iso("1,250"));
    EXPECT_EQ(t.text(find::byKey("obd-freeze-speed")), iso("1,240 km/h"));
    EXPECT_EQ(t.text(find::byKey("obd-freeze-coolant")), iso("88 °C"));
    EXPECT_EQ(t.text(find::byKey("obd-freeze-load")), iso("62%"));
    // The sign is the true minus U+2212, not a hyphen, and a positive trim below carries an
    // explicit plus.
    EXPECT_EQ(t.text(find::byKey("obd-freeze-short")), iso("\u22123.1%"));
    EXPECT_EQ(t.text(find::byKey("obd-freeze-long")), iso("+12.5%"));
    // Lean under high load: the fuel-delivery remark stands instead of the lean hint.
    EXPECT_TRUE(t.exists(find::byKey("freeze-fuel_delivery")));
    EXPECT_FALSE(t.exists(find::byKey("obd-freeze-lean")));

    // A negative long trim turns the mixture hint from lean to rich. The load is cleared as well,
    // so the remark about lean running under high load has nothing to rest on and the hint can
    // show.
    frame.longTrim = -12.5;
    frame.code = QStringLiteral("P0300");
    frame.loadPercent.reset();
    // A value the car did not give has no row at all, rather than a zero.
    frame.rpm.reset();
    t.pumpWidget(h.wrap(mer::ObdFreezeCard({.frame = frame})));
    EXPECT_TRUE(t.exists(find::byKey("obd-freeze-rich")));
    EXPECT_FALSE(t.exists(find::byKey("obd-freeze-rpm")));
}

}  // namespace
}  // namespace obdresult_test
