// Diagnosis actions: scans and their outbox, repair marks and outcomes,
// insights, and explanations online, offline and with an AI note.
#include "tests/controller/actions_fixture.h"

#include "lib/core/diagnosis/car_scans.h"
#include "lib/core/diagnosis/scan_history.h"
#include "runtime/time.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

using ctest::ActionsFixture;
using ctest::FakeAnswer;
using mer::AppController;

// Follows a scan from the moment it is recorded to what the controller makes of it: a queued
// upload, a repair outcome, an insight or an explanation. recordScan() takes the full path with
// the outbox, while addScan() writes to the history directly so that a test can choose the time
// and flags. The car and the catalog are read at the start, so vehicleAs() and storeCatalog() come
// before begin(). Whether a car is dirty or shared decides if the service may be told about it.
// Where background sending matters, settle() runs before the requests are counted.
struct ActionsDiagnosisTest : ActionsFixture {
    // Replaces the whole stored garage with one car that keeps the id "v 1", so the current-car
    // setting of the fixture still points to it.
    void vehicleAs(bool dirty, bool shared, const char* powertrain = nullptr) {
        rt::Json v = {{"id", "v 1"}, {"usageCountry", "IQ"}, {"odometerKm", 1000}, {"_dirty", dirty}, {"shared", shared}};
        if (powertrain) v["variantSnapshot"] = {{"powertrain", powertrain}};
        store("garage.vehicles", rt::Json::array({v}));
    }

    // The history must already exist, so begin() has to run first. By default the scan is real and
    // answered.
    void addScan(rt::Instant at, QStringList stored, QStringList pending = {}, bool simulated = false, bool answered = true) {
        mer::SavedScan s;
        s.at = at;
        s.stored = std::move(stored);
        s.pending = std::move(pending);
        s.simulated = simulated;
        s.answered = answered;
        run(app->scans().add(QStringLiteral("v 1"), s));
    }

    // A catalog whose only code definition explains P0420.
    void storeCatalog() {
        const rt::Json bundle = {
            {"revision", 3},
            {"codeDefinitions",
             rt::Json::array({{{"id", "g"}, {"code", "P0420"}, {"version", 2},
                               {"text", {{"en", {{"title", "Catalyst efficiency low"}, {"meaning", "The catalyst is worn."}}}}}}})}};
        // The bundle is kept as JSON text inside the entry, not as a nested object, hence
        // dumpJson().
        store("catalog.active", {{"bundle", rt::dumpJson(bundle)}, {"manifest", {{"revision", 3}}}, {"etag", nullptr}});
    }
};

mer::obd::ObdScan scanWith(const char* code) {
    mer::obd::ObdScan s;
    s.answered = true;
    s.codes.push_back({QString::fromLatin1(code), {}, QStringLiteral("7E8")});
    return s;
}

TEST_F(ActionsDiagnosisTest, ScansOfACarNotOnTheServiceAreKeptButNotQueued) {
    vehicleAs(true, false);
    begin();
    // No vehicle id is given, so the scan goes to the current car, "v 1".
    run(app->recordScan(scanWith("P0420")));
    // Gives background sending its chance to run; without this wait, a count of 0 would prove
    // little.
    settle();
    ASSERT_EQ(app->scans().scans("v 1").size(), 1u);
    EXPECT_EQ(app->scans().scans("v 1")[0].stored, (QStringList{"P0420"}));
    EXPECT_FALSE(app->carScansView().waiting());
    EXPECT_EQ(sentCount("POST /vehicles/v%201/scans"), 0);
}

TEST_F(ActionsDiagnosisTest, ScansOfASharedCarAreSentEvenWhileItIsDirty) {
    // Dirty like the car in the test above, but shared, which is enough for its scans to be sent.
    vehicleAs(true, true);
    begin();
    replies[QStringLiteral("POST /vehicles/v%201/scans")] = FakeAnswer::json(200, rt::Json::object());
    run(app->recordScan(scanWith("P0420"), QStringLiteral("v 1")));
    settle();
    EXPECT_EQ(sentCount("POST /vehicles/v%201/scans"), 1);
    // Nothing waits any longer, because the 200 took the scan out of the queue.
    EXPECT_FALSE(app->carScansView().waiting());
    // An unknown vehicle id: nothing at all.
    run(app->recordScan(scanWith("P0420"), QStringLiteral("other")));
    EXPECT_TRUE(app->scans().scans("other").empty());
}

// Each scan-visit call runs under the sign-in: a refused token is repaired
// once and the same call made again, whose answer is the one given.
TEST_F(ActionsDiagnosisTest, ScanVisitCallsRepairARefusedTokenOnceAndAnswerTheSecondRun) {
    begin();
    const rt::Json visit = {{"id", "s1"}, {"state", "waiting"}, {"code", "ABCD-EFGH"}};
    // The keys here are service routes, which hold the path decoded ("v 1"), unlike the keys of
    // replies ("v%201"). Each call is wrapped to return an id, so one loop can check them all; the
    // closing call gives none and returns "s1" itself.
    const std::vector<std::pair<QString, std::function<QString()>>> cases = {
        {"POST /vehicles/v 1/scan-visits", [&] { return run(app->openScanVisit(QStringLiteral("v 1"))).id; }},
        {"GET /scan-visits/s1", [&] { return run(app->scanVisit(QStringLiteral("s1"))).id; }},
        {"DELETE /scan-visits/s1",
         [&] {
             run(app->closeScanVisit(QStringLiteral("s1")));
             return QStringLiteral("s1");
         }},
        {"POST /workshop/visits", [&] { return run(app->claimScanVisit(QStringLiteral("ABCDEFGH"))).id; }},
        {"POST /workshop/visits/s1/scans",
         [&] { return run(app->sendVisitScan(QStringLiteral("s1"), rt::Json{{"id", "r1"}})).id; }},
    };
    for (const auto& [line, call] : cases) {
        int asked = 0;
        // The first request gets a 401 and later ones the visit, so a call that did not try again
        // would throw.
        service.routes[line] = [&](const rt::HttpRequest&) {
            return ++asked == 1 ? FakeAnswer::json(401, {{"error", {{"code", "unauthenticated"}}}})
                                : FakeAnswer::json(200, visit);
        };
        // Read before the call, because begin() and the earlier cases have already registered; the
        // difference must be exactly one.
        const int registered = service.registrations;
        EXPECT_EQ(call(), "s1") << line.toStdString();
        EXPECT_EQ(asked, 2) << line.toStdString();
        EXPECT_EQ(service.registrations, registered + 1) << line.toStdString() << ": one new token after the refusal";
        // The route holds a reference to asked, which ends with this pass of the loop, so it must
        // not stay behind.
        service.routes.erase(line);
    }
    const auto scans = sent(QStringLiteral("POST /workshop/visits/s1/scans"));
    // The refused request and its repeat are both recorded; the last is the one that was accepted.
    ASSERT_EQ(scans.size(), 2u);
    EXPECT_EQ(bodyOf(scans.back()), (rt::Json{{"id", "r1"}})) << "the scan sent as given";
}

TEST_F(ActionsDiagnosisTest, RepairMarksKeepTheBaseCodeAndAreReportedOnlyForCarsOnTheService) {
    vehicleAs(true, false);
    begin();
    // The code is given in lower case with a suffix: "p0301-1a" is kept as "P0301", the form in
    // which scans list it.
    run(app->markRepaired("p0301-1a", 2, std::nullopt, "d", 1, ""));
    const auto marks = app->scans().repairs("v 1");
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].code, "P0301");
    EXPECT_EQ(marks[0].cause, 2);
    EXPECT_EQ(sentCount("POST /vehicles/v%201/fixes"), 0) << "a dirty car is not on the service";
}

TEST_F(ActionsDiagnosisTest, RepairReportsFailingQuietlyKeepTheMark) {
    begin();
    replies[QStringLiteral("POST /vehicles/v%201/fixes")] = FakeAnswer::json(500, rt::Json::object());
    // The fixture's car is not dirty, so the report is sent. The 500 must not come out of run(),
    // or the test would fail here.
    run(app->markRepaired("P0420", 0, std::nullopt, "d", 1, ""));
    EXPECT_EQ(sentCount("POST /vehicles/v%201/fixes"), 1);
    EXPECT_EQ(app->scans().repairs("v 1").size(), 1u);
}

TEST_F(ActionsDiagnosisTest, OutcomesAreReportedTwelveHoursOnAndOncePerChange) {
    begin();
    replies[QStringLiteral("POST /vehicles/v%201/fixes/outcome")] = FakeAnswer::json(200, rt::Json::object());
    const rt::Instant marked = rt::utcTime(2026, 5, 1, 8);
    // Marked in the history itself rather than through the controller, so that the time of the
    // mark can be chosen.
    run(app->scans().markRepaired(QStringLiteral("v 1"), mer::RepairMark{QStringLiteral("P0301"), marked, 0}));
    const auto outcomes = [this] {
        std::vector<rt::Json> out;
        for (const auto& r : sent(QStringLiteral("POST /vehicles/v%201/fixes/outcome"))) out.push_back(bodyOf(r));
        return out;
    };

    addScan(marked + std::chrono::hours(11), {});
    run(app->reportOutcomes("v 1"));
    EXPECT_TRUE(outcomes().empty()) << "11 hours is too soon";

    // 13 hours is past the limit of twelve, and the scan lists P0171 but not P0301, so the repair
    // held. Other codes do not count against it.
    addScan(marked + std::chrono::hours(13), {"P0171"});
    run(app->reportOutcomes("v 1"));
    ASSERT_EQ(outcomes().size(), 1u);
    EXPECT_EQ(outcomes()[0], (rt::Json{{"code", "P0301"}, {"outcome", "held"}}));
    // The saved value joins the time of the mark and the last reported outcome with a bar. The
    // next run compares against it to tell whether there is anything new to report.
    EXPECT_EQ(stored("fix.outcome.v 1.P0301"), rt::isoUtcFull(marked) + QStringLiteral("|held"));
    run(app->reportOutcomes("v 1"));
    EXPECT_EQ(outcomes().size(), 1u) << "never twice in a row";

    // A pending code is enough to count as returned. Had the empty simulated scan after it been
    // used, the outcome would still be "held" and no second report would be sent.
    addScan(marked + std::chrono::hours(14), {}, {"P0301"});
    addScan(marked + std::chrono::hours(15), {}, {}, true);  // simulated: decides nothing
    run(app->reportOutcomes("v 1"));
    ASSERT_EQ(outcomes().size(), 2u);
    EXPECT_EQ(outcomes()[1]["outcome"], "returned");

    // A failing report keeps the old value, so the next run sends again.
    addScan(marked + std::chrono::hours(16), {});
    replies[QStringLiteral("POST /vehicles/v%201/fixes/outcome")] = FakeAnswer::json(503, rt::Json::object());
    // The failure reaches the caller here, unlike that of the report sent when a repair is marked.
    EXPECT_THROW(run(app->reportOutcomes("v 1")), mer::ApiException);
    EXPECT_EQ(stored("fix.outcome.v 1.P0301"), rt::isoUtcFull(marked) + QStringLiteral("|returned"));
}

// A scan the car did not answer lists no codes: it says nothing of whether a
// repaired code came back, and the last scan the car answered decides.
TEST_F(ActionsDiagnosisTest, AScanTheCarDidNotAnswerDecidesNoOutcome) {
    begin();
    replies[QStringLiteral("POST /vehicles/v%201/fixes/outcome")] = FakeAnswer::json(200, rt::Json::object());
    const rt::Instant marked = rt::utcTime(2026, 5, 1, 8);
    run(app->scans().markRepaired(QStringLiteral("v 1"), mer::RepairMark{QStringLiteral("P0301"), marked, 0}));
    const auto outcomes = [this] { return sent(QStringLiteral("POST /vehicles/v%201/fixes/outcome")).size(); };

    // Late enough to decide and empty of codes, so it would read as "held" if the missing answer
    // were ignored.
    addScan(marked + std::chrono::hours(13), {}, {}, false, false);
    run(app->reportOutcomes("v 1"));
    EXPECT_EQ(outcomes(), 0u) << "no answer is no sign the repair held";

    addScan(marked + std::chrono::hours(14), {"P0301"});
    // The newest scan is again one without an answer, so the one at 14 hours, which lists P0301,
    // must decide.
    addScan(marked + std::chrono::hours(15), {}, {}, false, false);
    run(app->reportOutcomes("v 1"));
    ASSERT_EQ(outcomes(), 1u);
    EXPECT_EQ(bodyOf(sent(QStringLiteral("POST /vehicles/v%201/fixes/outcome")).back())["outcome"], "returned");
}

TEST_F(ActionsDiagnosisTest, OfflineExplanationsComeFromTheCatalog) {
    storeCatalog();
    rt::Json v = {{"id", "v 1"}, {"usageCountry", "IQ"}, {"_dirty", true}, {"variantId", "va1"}};
    store("garage.vehicles", rt::Json::array({v}));
    begin();
    // Set after begin(), because the start and the sign-in need the service.
    service.offline = true;
    const int before = notified;
    // The code is typed in lower case and still finds the definition of P0420 in the stored
    // catalog.
    const mer::ExplainResult offline = run(app->explain("p0420"));
    EXPECT_FALSE(app->online());
    EXPECT_GT(notified, before);
    EXPECT_EQ(offline.result, "matched");
    ASSERT_TRUE(offline.explanation);
    EXPECT_EQ(offline.explanation->title, "Catalyst efficiency low");

    service.offline = false;
    replies[QStringLiteral("POST /codes/explain")] = FakeAnswer::json(200, {{"result", "matched"}});
    run(app->explain("p0420"));
    EXPECT_TRUE(app->online()) << "the next successful call sets it back";
    const auto calls = sent(QStringLiteral("POST /codes/explain"));
    ASSERT_EQ(calls.size(), 2u) << "the one that failed to connect, then this one";
    // The service does not have this car, so its id is sent as null, while the variant can still
    // be named.
    EXPECT_EQ(bodyOf(calls[1])["vehicleId"], nullptr) << "a dirty car is not named";
    EXPECT_EQ(bodyOf(calls[1])["variantId"], "va1");

    // A service refusal reaches the caller.
    replies[QStringLiteral("POST /codes/explain")] =
        FakeAnswer::json(429, {{"error", {{"code", "rate_limited"}, {"message", "slow down"}}}});
    // The catalog could explain this code, yet it stands in for a missing connection and not for a
    // refusal.
    EXPECT_THROW(run(app->explain("p0420")), mer::ApiException);
    settle();
}

TEST_F(ActionsDiagnosisTest, AnAskableNoteIsFetchedOnceAndMarkedWhileItRuns) {
    begin();
    replies[QStringLiteral("POST /codes/explain")] = FakeAnswer::json(
        200, {{"result", "matched"}, {"normalizedCode", "P0420"}, {"baseCode", "P0420"}, {"ai", {{"state", "can_ask"}}}});
    replies[QStringLiteral("POST /codes/note")] = FakeAnswer::json(503, rt::Json::object());
    std::vector<QSet<QString>> seen;
    // Copies the set at each change, since by the time explain() returns it is empty again.
    app->explaining().addListener([this, &seen] { seen.push_back(app->explaining().value()); });
    const mer::ExplainResult r = run(app->explain("P0420"));
    EXPECT_EQ(sentCount("POST /codes/note"), 1);
    ASSERT_TRUE(r.ai);
    // The note failed with 503, yet the explanation is still returned, with the note shown as
    // waiting.
    EXPECT_EQ(r.ai->state, "waiting");
    EXPECT_FALSE(r.ai->approved);
    // Exactly two changes: the code goes in before the request and comes out after it, even though
    // the request failed.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (QSet<QString>{"P0420"}));
    EXPECT_TRUE(seen[1].isEmpty());
    const auto note = sent(QStringLiteral("POST /codes/note"));
    EXPECT_EQ(bodyOf(note[0]), (rt::Json{{"code", "P0420"}, {"vehicleId", "v 1"}, {"variantId", nullptr}}));
    // The note request carries a header timeout of its own, 45 seconds.
    EXPECT_EQ(note[0].headerTimeout, std::chrono::milliseconds(45000));

    replies[QStringLiteral("POST /codes/note")] =
        FakeAnswer::json(200, {{"result", "matched"}, {"normalizedCode", "P0420"}, {"ai", {{"state", "served"}}}});
    EXPECT_EQ(run(app->explain("P0420")).ai->state, "served");
    // One request for each explain(): the failed note was not remembered as an answer, so the
    // second call asked again.
    EXPECT_EQ(sentCount("POST /codes/note"), 2);
}

TEST_F(ActionsDiagnosisTest, BatteryInsightsAreLeftOutForElectrifiedCars) {
    begin();
    EXPECT_TRUE(run(app->keepBatteryTest(9.0, 13.0, 12.1)));
    QStringList kinds;
    for (const auto& i : app->insightsFor("v 1")) kinds << i.kind;
    EXPECT_EQ(kinds, (QStringList{"charge_low", "crank_weak"}));

    // The same readings on a plug-in hybrid. The stored car is replaced, and begin() must run
    // again to load it.
    vehicleAs(false, false, "phev");
    begin();
    // The test itself is still kept; it is the insights drawn from it that are left out.
    EXPECT_TRUE(run(app->keepBatteryTest(9.0, 13.0, 12.1)));
    EXPECT_TRUE(app->insightsFor("v 1").empty());
}

TEST_F(ActionsDiagnosisTest, SimulatedScansNeverEnterTheRealInsights) {
    begin();
    addScan(clock.now(), {"P0171"});
    addScan(clock.now() + std::chrono::hours(1), {"P0171"}, {}, true);
    addScan(clock.now() + std::chrono::hours(2), {"P0171", "P0300"}, {}, true);
    for (const auto& i : app->realInsightsFor("v 1")) EXPECT_FALSE(i.simulated) << i.toString().toStdString();
    bool simulatedSeen = false;
    // P0300 occurs in a simulated scan alone, so finding it proves that the general list does use
    // simulated scans and that the real list had something to leave out.
    for (const auto& i : app->insightsFor("v 1")) simulatedSeen = simulatedSeen || i.code == u"P0300";
    EXPECT_TRUE(simulatedSeen);
}

}  // namespace
