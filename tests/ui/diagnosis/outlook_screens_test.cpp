// The fault outlook screen over a kept outlook and the scripted service, the
// all-faults screen it opens, and the any-car screen's search and fetch.
#include "lib/core/notices/usage_meter.h"
#include "lib/ui/diagnosis/all_faults_screen.h"
#include "lib/ui/diagnosis/any_car_faults_screen.h"
#include "lib/ui/diagnosis/fault_card.h"
#include "lib/ui/diagnosis/outlook_screen.h"
#include "tests/ui/diagnosis/outlook_fixture.h"
#include "toolkit/controls/layout.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace outlook_test {
namespace {

using namespace tk::testing;

// Two known faults (one with several evidence lines), a soon one, a wear
// item and a rare one that no section shows.
Json ownOutlook() {
    // The tests count on this exact mix: "Oil" with a capital stands in the rare fault alone,
    // "pulling" stands in the signs of f-gear but not in its title, and f-gear has two countable
    // evidence lines, one of which a closed card holds back.
    return outlookOf(Json::array({
        fault("f-gear", "Gearbox judder",
              {{"system", "transmission"}, {"known", true}, {"level", "likely"}, {"signs", "Shudder when pulling away"},
               {"steps", {"Check the fluid", "Ask for a software update"}}, {"urgency", "urgent"},
               {"evidence", {{"owners", 3}, {"bulletins", 4}, {"strength", 9}}}}),
        fault("f-pump", "Water pump leak", {{"system", "cooling"}, {"known", true}, {"level", "watch"}, {"evidence", {{"strength", 4}}}}),
        fault("f-coil", "Ignition coil", {{"system", "ignition"}, {"level", "likely"}}),
        fault("f-pads", "Brake pads", {{"system", "brakes"}, {"level", "likely"}, {"routine", true}}),
        fault("f-rare", "Oil leak", {{"system", "engine"}}),
    }));
}

// Compares whole trace lines, method and path, so a line that merely contains the text is not
// counted.
int requests(const std::vector<QString>& trace, const char* line) {
    return int(std::count(trace.begin(), trace.end(), QString::fromLatin1(line)));
}

class OutlookScreenTest : public OutlookTest {
public:
    // A car and its outlook are kept before start(), and no outlook route is set. A test that lets
    // a refresh reach the service sets its own route first.
    void SetUp() override {
        keepCar();
        keepOutlook(ownOutlook());
        start();
    }
    void pull() {
        // Calls the indicator's refresh directly instead of dragging the list. The single pump
        // after it shows the screen while the request may still run; callers settle when they want
        // the end of it.
        t.state<tk::RefreshIndicatorState>(find::byKey("out-refresh")).refresh();
        t.pump();
    }
};

TEST_F(OutlookScreenTest, ShowsTheKeptOutlookInItsSectionsWithoutADownload) {
    mount(mer::OutlookScreen());
    t.pumpAndSettle();
    // The trace holds the requests the app made, so zero means the sections below come from the
    // kept outlook.
    EXPECT_EQ(requests(h.trace, "GET /vehicles/v1/outlook"), 0);  // kept today for the same reading
    EXPECT_TRUE(t.exists(find::byKey("out-coverage")));
    EXPECT_TRUE(t.exists(find::byKey("out-known-f-gear")));
    EXPECT_TRUE(t.exists(find::byKey("out-known-f-pump")));
    EXPECT_TRUE(t.exists(find::byKey("out-soon-f-coil")));
    EXPECT_TRUE(t.exists(find::byKey("out-wear-f-pads")));
    EXPECT_FALSE(t.exists(find::byKey("out-danger-f-gear")));  // shown under known already
    // A fault without a level and without the known mark gets no section, yet the button below
    // still counts it: 5 faults kept, 4 of them shown here.
    EXPECT_FALSE(t.exists(find::textContaining("Oil leak")));
    EXPECT_EQ(t.text(find::descendant(find::byKey("out-all"), find::byType<tk::Text>())), "Every fault kept (5)");
    EXPECT_FALSE(t.exists(find::byKey("out-offline")));
    EXPECT_FALSE(t.exists(find::byKey("out-busy")));
}

// The screen is counted once when it opens; the rebuilds of a refresh count
// nothing more.
TEST_F(OutlookScreenTest, OpeningCountsTheScreenOnceHoweverOftenItIsBuilt) {
    // With the meter off the counts below would say nothing about the screen, so the test stops
    // here.
    ASSERT_TRUE(h.app->usage().on());
    mount(mer::OutlookScreen());
    t.pumpAndSettle();
    // Adds up the section's count over all days, so a second count would be noticed even if it
    // landed on another day.
    const auto counted = [&] {
        qint64 n = 0;
        for (const auto& [day, sections] : h.app->usage().days())
            if (const auto it = sections.find(QStringLiteral("owner.faults")); it != sections.end()) n += it->second;
        return n;
    };
    EXPECT_EQ(counted(), 1);
    pull();
    t.pumpAndSettle();
    // A second cause of rebuilds besides the pull: the user's data is refreshed while the screen
    // stays open.
    h.run(h.app->refreshUser());
    t.pumpAndSettle();
    EXPECT_EQ(counted(), 1);
}

TEST_F(OutlookScreenTest, ACardOpensToItsDetailsAndClosesAgain) {
    mount(mer::OutlookScreen());
    t.pumpAndSettle();
    // A finder searches the tree each time it is used, so this one still finds the card after the
    // taps have rebuilt it.
    const Finder card = find::byKey("out-known-f-gear");
    EXPECT_TRUE(t.exists(find::descendant(card, find::text("3 owners of your model here reported it"))));
    // A closed card shows the owners line and holds back the bulletins line, although the fault
    // carries both.
    EXPECT_FALSE(t.exists(find::descendant(card, find::text("The maker wrote about it in 4 bulletins"))));
    EXPECT_FALSE(t.exists(find::descendant(card, find::text("Shudder when pulling away"))));
    t.tap(card);
    t.pump();
    EXPECT_TRUE(t.exists(find::descendant(card, find::text("How you notice it"))));
    EXPECT_TRUE(t.exists(find::descendant(card, find::text("Shudder when pulling away"))));
    EXPECT_TRUE(t.exists(find::descendant(card, find::text("Check the fluid"))));
    EXPECT_TRUE(t.exists(find::descendant(card, find::text("The maker wrote about it in 4 bulletins"))));
    t.tap(card);
    t.pump();
    EXPECT_FALSE(t.exists(find::descendant(card, find::text("Shudder when pulling away"))));
}

// Three refreshes in a row on one mounted screen. The order matters: the offline notice set by the
// first has to be there for the second to leave alone and for the third to clear.
TEST_F(OutlookScreenTest, OfflineRefreshKeepsTheOutlookARefusalShowsNothingASuccessClearsOffline) {
    mount(mer::OutlookScreen());
    t.pumpAndSettle();
    h.service.offline = true;
    pull();
    t.pumpAndSettle();
    EXPECT_EQ(t.text(find::descendant(find::byKey("out-offline"), find::byType<tk::Text>())), "This needs a connection.");
    EXPECT_TRUE(t.exists(find::byKey("out-known-f-gear")));

    h.service.offline = false;
    // The service is reachable again but answers with an error, which is a different case from
    // having no connection.
    h.service.routes["GET /vehicles/v1/outlook"] = [](const rt::HttpRequest&) {
        return mtest::FakeAnswer::json(500, {{"error", {{"code", "server_error"}}}});
    };
    pull();
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("out-offline")));  // a refusal changes nothing
    EXPECT_TRUE(t.exists(find::byKey("out-known-f-gear")));

    h.service.routes["GET /vehicles/v1/outlook"] = [](const rt::HttpRequest&) {
        // The answer holds one fault that the kept outlook lacks, so the last checks show that the
        // old list was replaced and not added to.
        return mtest::FakeAnswer::json(200, outlookOf(Json::array({fault("f-new", "Timing chain", {{"level", "likely"}})})));
    };
    t.clock().advance(rt::seconds(1));
    pull();
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("out-offline")));
    EXPECT_TRUE(t.exists(find::byKey("out-soon-f-new")));
    EXPECT_FALSE(t.exists(find::byKey("out-known-f-gear")));
}

TEST_F(OutlookScreenTest, APullWhileARefreshRunsDoesNothing) {
    mount(mer::OutlookScreen());
    t.pumpAndSettle();
    h.service.routes["GET /vehicles/v1/outlook"] = [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, ownOutlook()); };
    // Two seconds of delay leave room to look at the screen while the request is on its way: at
    // 0.5 s it is still busy, and after 3 s more, 3.5 s in all, the answer has come.
    h.service.delay = rt::seconds(2);
    pull();
    EXPECT_TRUE(t.exists(find::byKey("out-busy")));
    t.state<tk::RefreshIndicatorState>(find::byKey("out-refresh")).refresh();  // ignored by the indicator
    t.pump(rt::milliseconds(500));
    EXPECT_TRUE(t.exists(find::byKey("out-busy")));
    t.pump(rt::seconds(3));
    t.pumpAndSettle();
    // One request for two calls of refresh(). A second one would have added its own line to the
    // trace.
    EXPECT_EQ(requests(h.trace, "GET /vehicles/v1/outlook"), 1);
    EXPECT_FALSE(t.exists(find::byKey("out-busy")));
}

// Searches run one after another in the same field, and each enterText replaces the text before
// it. The page is reached through the button of the outlook screen, so that path is covered too.
TEST_F(OutlookScreenTest, EveryFaultPageCountsAllAndSearchesTrimmedAsTyped) {
    mount(mer::OutlookScreen());
    t.pumpAndSettle();
    t.tap(find::byKey("out-all"));
    t.pumpAndSettle();
    ASSERT_TRUE(t.exists(find::byKey("out-search")));
    EXPECT_TRUE(t.exists(find::text("Every fault kept (5)")));
    // Counts the cards by their widget type, whatever their keys are. Five cards for five faults
    // means that none is listed twice under its system.
    EXPECT_EQ(t.count(find::byWidget([](const tk::Widget& w) { return dynamic_cast<const mer::FaultCard*>(&w) != nullptr; })), 5);
    EXPECT_TRUE(t.exists(find::byKey("out-sys-transmission")));
    EXPECT_TRUE(t.exists(find::byKey("out-all-f-rare")));

    // The spaces around the word are dropped before the search, so "  Oil " finds "Oil leak".
    t.enterText(find::byKey("out-search"), QStringLiteral("  Oil "));
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("out-all-f-rare")));
    EXPECT_FALSE(t.exists(find::byKey("out-all-f-gear")));
    EXPECT_TRUE(t.exists(find::text("Every fault kept (5)")));  // the title counts all

    // Capitals count: "oil" does not find "Oil leak". With no fault left in it, the heading of the
    // engine system goes as well.
    t.enterText(find::byKey("out-search"), QStringLiteral("oil"));
    t.pump();
    EXPECT_FALSE(t.exists(find::byKey("out-all-f-rare")));
    EXPECT_FALSE(t.exists(find::byKey("out-sys-engine")));
    t.enterText(find::byKey("out-search"), QStringLiteral("pulling"));
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("out-all-f-gear")));  // found in the signs
}

// Built on OutlookTest itself, so neither a car nor an outlook is kept before the app starts.
TEST_F(OutlookTest, WithoutACarTheScreenShowsNothingButItsNotices) {
    start();
    mount(mer::OutlookScreen());
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("out-coverage")));
    EXPECT_FALSE(t.exists(find::byKey("out-all")));
    // Matching the end of the line catches a request for a car's own outlook as well as one for
    // any car.
    EXPECT_EQ(std::count_if(h.trace.begin(), h.trace.end(), [](const QString& l) { return l.endsWith(u"/outlook"); }), 0);
}

// ---- any car -----------------------------------------------------------

class AnyCarTest : public OutlookTest {
public:
    void SetUp() override {
        keepCatalog();
        start();
        // Notes the query of each request before answering, so a test can check what the screen
        // asked for. A test that puts another route in its place stops this record.
        h.service.routes["GET /faults/outlook"] = [this](const rt::HttpRequest& r) {
            queries.push_back(QUrlQuery(r.url));
            return mtest::FakeAnswer::json(200, ownOutlook());
        };
        mount(mer::AnyCarFaultsScreen());
        t.pumpAndSettle();
    }
    // Opens the year list and takes the entry at `index`, counted from 0. The list has to settle
    // first, since its items do not exist before it is open.
    void chooseYear(int index) {
        t.tap(find::byKey("any-year"));
        t.pumpAndSettle();
        t.tap(find::byKey(QStringLiteral("dropdown-item-%1").arg(index)));
        t.pumpAndSettle();
    }
    std::vector<QUrlQuery> queries;
};

// One long walk through the screen: search, model, year, distance, faults, a lost connection and
// back. Each part starts from the state the part before has left.
TEST_F(AnyCarTest, FindAModelChooseAYearAndDistanceAndShowItsFaults) {
    EXPECT_TRUE(t.exists(find::byKey("any-make-grid")));
    t.enterText(find::byKey("any-search"), QStringLiteral("corolla"));
    t.pump();
    t.tap(find::byKey("any-corolla"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::text("Toyota Corolla")));
    // A model alone is not enough to ask for its faults; the button waits for a year.
    EXPECT_FALSE(t.enabled(find::byKey("any-show")));
    const auto& years = t.widget<tk::RawDropdown>(find::descendant(find::byKey("any-year"), find::byType<tk::RawDropdown>()));
    EXPECT_EQ(years.args.labels.size(), 6);
    chooseYear(1);  // 2019
    EXPECT_TRUE(t.enabled(find::byKey("any-show")));

    t.enterText(find::byKey("any-km"), QStringLiteral("1234567"));
    // The field takes seven digits, so the eighth does not get in and 1234567 is what the request
    // carries.
    t.enterText(find::byKey("any-km"), QStringLiteral("12345678"));
    EXPECT_EQ(t.controller(find::byKey("any-km"))->text(), "1234567");
    t.tap(find::byKey("any-show"));
    t.pumpAndSettle();
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].queryItemValue("modelId"), "corolla");
    EXPECT_EQ(queries[0].queryItemValue("year"), "2019");
    EXPECT_EQ(queries[0].queryItemValue("km"), "1234567");
    EXPECT_TRUE(t.exists(find::byKey("out-coverage")));
    EXPECT_TRUE(t.exists(find::byKey("out-known-f-gear")));

    // Offline: the message under the card, the outlook shown before stays.
    h.service.offline = true;
    t.tap(find::byKey("any-show"));
    t.pumpAndSettle();
    EXPECT_EQ(t.text(find::descendant(find::byKey("any-error"), find::byType<tk::Text>())), "This needs a connection.");
    EXPECT_TRUE(t.exists(find::byKey("out-known-f-gear")));
    h.service.offline = false;

    // Back to the search: the query stays; another model shows nothing until asked.
    t.tap(find::byKey("any-back-search"));
    t.pumpAndSettle();
    EXPECT_EQ(t.controller(find::byKey("any-search"))->text(), "corolla");
    // Even when the same model is picked again, it starts without the outlook and the message
    // shown before.
    t.tap(find::byKey("any-corolla"));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("out-coverage")));
    EXPECT_FALSE(t.exists(find::byKey("any-error")));
}

TEST_F(AnyCarTest, AnEmptyDistanceSendsNoKmAndARefusalIsWorded) {
    t.enterText(find::byKey("any-search"), QStringLiteral("yaris"));
    t.pump();
    t.tap(find::byKey("any-yaris"));
    t.pumpAndSettle();
    const auto& years = t.widget<tk::RawDropdown>(find::descendant(find::byKey("any-year"), find::byType<tk::RawDropdown>()));
    // This model offers a single year. The label is checked for containing 1990, while the request
    // below has to carry the bare number.
    ASSERT_EQ(years.args.labels.size(), 1);
    EXPECT_TRUE(years.args.labels[0].contains(u"1990"));
    chooseYear(0);
    t.tap(find::byKey("any-show"));
    t.pumpAndSettle();
    ASSERT_EQ(queries.size(), 1u);
    // The item has to be missing altogether; a "km" with an empty value would fail here.
    EXPECT_FALSE(queries[0].hasQueryItem("km"));
    EXPECT_EQ(queries[0].queryItemValue("year"), "1990");

    h.service.routes["GET /faults/outlook"] = [](const rt::HttpRequest&) {
        return mtest::FakeAnswer::json(404, {{"error", {{"code", "not_found"}}}});
    };
    t.tap(find::byKey("any-show"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("any-error")));
    // A refusal must not be worded as a lost connection, since the service did answer.
    EXPECT_NE(t.text(find::descendant(find::byKey("any-error"), find::byType<tk::Text>())), "This needs a connection.");

    // An answer that is not an outlook shows nothing below the card.
    h.service.routes["GET /faults/outlook"] = [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, {{"nothing", 1}}); };
    t.tap(find::byKey("any-show"));
    t.pumpAndSettle();
    // The message of the refusal is cleared by the next answer, and the outlook received first
    // does not come back in its place.
    EXPECT_FALSE(t.exists(find::byKey("any-error")));
    EXPECT_FALSE(t.exists(find::byKey("out-coverage")));
}

// Goes in, back and in again, to show that the search text survives the way back and that the make
// can be opened a second time.
TEST_F(AnyCarTest, AMakeLeadsToItsModelsAndBack) {
    t.enterText(find::byKey("any-search"), QStringLiteral("kia"));
    t.pump();
    t.tap(find::byKey("any-make-kia"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("any-make-back")));
    EXPECT_TRUE(t.exists(find::byKey("any-rio")));
    EXPECT_FALSE(t.exists(find::byKey("any-corolla")));
    t.tap(find::byKey("any-make-back"));
    t.pumpAndSettle();
    EXPECT_EQ(t.controller(find::byKey("any-search"))->text(), "kia");
    t.tap(find::byKey("any-make-kia"));
    t.pumpAndSettle();
    t.tap(find::byKey("any-rio"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::text("Kia Rio")));
    EXPECT_TRUE(t.exists(find::byKey("dg-open")));
}

TEST_F(AnyCarTest, AVinReadingPicksTheModelAndYearOrFillsTheSearchWithTheMake) {
    // The route holds this variable by reference, so changing it changes the next answer. It has
    // to live as long as requests can come in, which here is to the end of the test.
    Json match = {{"sure", "make"}, {"makeId", "kia"}};
    h.service.routes["POST /vin/read"] = [&match](const rt::HttpRequest&) {
        return mtest::FakeAnswer::json(200, {{"vin", {{"ok", true}}}, {"match", match}});
    };
    const auto readVin = [this] {
        // Opens the VIN part if its button is there; if the field is already open, the tap is
        // skipped. That lets the same steps serve for both readings.
        if (t.exists(find::byKey("vin-open"))) {
            t.tap(find::byKey("vin-open"));
            t.pump();
        }
        // The answer does not depend on this number: the route returns `match` whatever is sent.
        t.enterText(find::byKey("vin-input"), QStringLiteral("KNADM5A37D6123456"));
        t.tap(find::byKey("vin-go"));
        t.pumpAndSettle();
    };
    readVin();
    // With the make alone certain, its name goes into the search. The answer carried just the id
    // "kia", so the written name "Kia" comes from elsewhere, not from the service.
    EXPECT_EQ(t.controller(find::byKey("any-search"))->text(), "Kia");
    EXPECT_TRUE(t.exists(find::byKey("any-make-kia")));
    EXPECT_TRUE(t.exists(find::byKey("any-rio")));
    EXPECT_FALSE(t.exists(find::byKey("any-corolla")));

    match = {{"sure", "model"}, {"makeId", "toyota"}, {"modelId", "corolla"}, {"year", 2016}};
    readVin();
    EXPECT_TRUE(t.exists(find::text("Toyota Corolla")));
    // Without a year the button would be off, as after picking a model by hand.
    EXPECT_TRUE(t.enabled(find::byKey("any-show")));  // the year came with the VIN
    t.tap(find::byKey("any-show"));
    t.pumpAndSettle();
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].queryItemValue("year"), "2016");
}

}  // namespace
}  // namespace outlook_test
