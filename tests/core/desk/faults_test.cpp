// The repair guide of a job: reading the service's answers leniently (with a
// type error only for a list that is not a list), the JSON form of a pick,
// the requests of the six calls, what the note request and the lines request
// answer, and the writes' behaviour when the network is down.
#include "calls_fixture.h"

#include "lib/core/base/format_error.h"
#include "lib/core/desk/faults.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/service/desk_entry.h"

#include <gtest/gtest.h>

namespace faults_test {

using desktest::J;
using desktest::run;

// An empty object still gives a usable guide: the lists are empty, the car id is unset, and the
// flags are false except open, which starts as true.
TEST(FaultRecords, GuideDefaultsAndLenientMembers) {
    const mer::FaultGuide empty = mer::FaultGuide::of(J("{}"));
    EXPECT_TRUE(empty.codes.empty());
    EXPECT_TRUE(empty.earlier.empty());
    EXPECT_FALSE(empty.print);
    EXPECT_TRUE(empty.open);
    EXPECT_FALSE(empty.simulated);
    EXPECT_FALSE(empty.carId);
    // Only a literal false closes a guide. Null, 0 and the text "false" all leave it open, so a
    // malformed member cannot close it.
    for (const char* open : {R"({"open": null})", R"({"open": 0})", R"({"open": "false"})"})
        EXPECT_TRUE(mer::FaultGuide::of(J(open)).open) << open;
    EXPECT_FALSE(mer::FaultGuide::of(J(R"({"open": false})")).open);

    // Good and bad elements are mixed on purpose: a bare 3 and "P0420" among the codes, a 4 among
    // the sources, prices and quantities as text. The checks below show each wrong type being
    // dropped or given a default without spoiling its neighbours.
    const mer::FaultGuide g = mer::FaultGuide::of(J(R"({
        "codes": [3, {"code": "P0301", "ai": "x", "print": 1, "seen": {"sources": ["typed", 4, ""]},
                      "checks": [{"key": "a"}, {"key": "b", "cost": 2.9, "result": "ok"}, {"key": "c", "result": ""}],
                      "parts": [{"name": "Coil", "stock": [{"id": 8, "qty": "3", "price": "12000"}, {"id": 9, "qty": 2.5, "price": 7.5, "currency": ""}]}],
                      "labor": [{"name": "Swap coil", "times": 3.7}]}, "P0420"],
        "print": 1, "carId": 44.9, "general": "", "simulated": true})"));
    // This has to be an ASSERT, because the reference taken next would read past the end of an
    // empty list.
    ASSERT_EQ(g.codes.size(), 1u) << "only the object elements are read";
    const mer::FaultCode& c = g.codes[0];
    EXPECT_EQ(c.source, QStringLiteral("none"));
    // Here "ai" is a plain string where an object is expected, so it yields neither a state nor an
    // approval.
    EXPECT_FALSE(c.aiState);
    EXPECT_FALSE(c.aiApproved);
    // The number 4 is dropped but the empty string stays, since it is still a string: three
    // sources become two.
    EXPECT_EQ(c.seen, (QStringList{"typed", ""}));
    ASSERT_EQ(c.checks.size(), 3u);
    // A check without a cost counts as 1. A fractional cost is cut, not rounded, so 2.9 becomes 2.
    EXPECT_EQ(c.checks[0].cost, 1);
    EXPECT_EQ(c.checks[1].cost, 2);
    EXPECT_EQ(c.done(), 1) << "an empty result is no result";
    // Numbers that arrive as text are not parsed. The quantity "3" reads as 0, while the price
    // "12000" reads as no price at all, which a caller can tell from a price of zero.
    const mer::FaultStockItem& texty = c.parts.at(0).stock.at(0);
    EXPECT_EQ(texty.qty, 0);
    EXPECT_FALSE(texty.price);
    EXPECT_EQ(texty.currency, QStringLiteral("IQD"));
    EXPECT_EQ(c.parts[0].stock.at(1).qty, 2.5);
    // An empty currency is treated like a missing one and also becomes IQD.
    EXPECT_EQ(c.parts[0].stock[1].currency, QStringLiteral("IQD"));
    EXPECT_EQ(c.labor.at(0).times, 3);
    EXPECT_FALSE(g.print) << "only the literal true";
    // Ids are cut to whole numbers like the costs, 44.9 to 44, and an empty general text counts as
    // absent.
    EXPECT_EQ(g.carId, 44);
    EXPECT_FALSE(g.general);
    EXPECT_TRUE(g.simulated);
}

// Leniency ends at lists. A string, number or object in the place of a list throws at whatever
// depth it sits, from the codes themselves down to the stock of one part, so one bad inner list
// fails the whole guide.
TEST(FaultRecords, AListThatIsNotAListFailsTheReading) {
    for (const char* bad : {R"({"codes": "P0301"})", R"({"earlier": {"code": "P0301"}})", R"({"codes": [{"checks": 3}]})",
                            R"({"codes": [{"causes": "misfire"}]})", R"({"codes": [{"seen": {"sources": "typed"}}]})",
                            R"({"codes": [{"parts": [{"stock": {}}]}]})", R"({"earlier": [{"seen": "2026-01-01"}]})"})
        EXPECT_THROW(mer::FaultGuide::of(J(bad)), mer::FormatError) << bad;
    for (const char* bad : {R"({"visits": 1})", R"({"visits": [{"lines": {}}]})", R"({"visits": [{"codes": "P1"}]})"})
        EXPECT_THROW(mer::CarFaults::of(J(bad)), mer::FormatError) << bad;
    // Null stands for a missing list and is accepted. The general member is not read as a list, so
    // a wrong type there is no error either.
    EXPECT_NO_THROW(mer::FaultGuide::of(J(R"({"codes": null, "earlier": [{"seen": null}], "general": []})")));
}

TEST(FaultRecords, CarHistory) {
    const mer::CarFaults h = mer::CarFaults::of(J(R"({
        "car": {"name": "Camry", "plate": "12 B"},
        "visits": [{"id": 5, "no": "J-5", "km": 120000.6, "current": true,
                    "codes": [{"code": "P0301", "back": "J-9"}, {"code": "P0420", "back": {"no": "J-9", "current": true}, "laterVisits": 2}],
                    "lines": [{"name": "Coil"}, {"name": "Oil", "qty": 4, "total": 12500.5, "currency": "IQD"}]}],
        "codes": [{"code": "P0301", "seen": [{"no": "J-2", "date": "2025-03-01"}, {"no": "J-5"}], "back": true}]})"));
    EXPECT_EQ(h.car, QStringLiteral("Camry"));
    EXPECT_EQ(h.plate, QStringLiteral("12 B"));
    // The label wins over the name when a car has both. A car that is not an object gives an empty
    // name instead of an error.
    EXPECT_EQ(mer::CarFaults::of(J(R"({"car": {"label": "My Camry", "name": "Camry"}})")).car, QStringLiteral("My Camry"));
    EXPECT_TRUE(mer::CarFaults::of(J(R"({"car": "Camry"})")).car.isEmpty());
    const mer::CarVisit& v = h.visits.at(0);
    // The fraction is dropped: 120000.6 km reads as 120000.
    EXPECT_EQ(v.km, 120000);
    EXPECT_TRUE(v.current);
    EXPECT_FALSE(v.mayOpen);
    EXPECT_FALSE(v.codes.at(0).back) << "a back visit is read only from an object";
    ASSERT_TRUE(v.codes.at(1).back);
    EXPECT_TRUE(v.codes[1].back->current);
    EXPECT_EQ(v.codes[1].laterVisits, 2);
    // A line without a quantity counts as one piece. Its total and currency stay unset, unlike the
    // stock items of a guide, where a missing currency becomes IQD.
    EXPECT_EQ(v.lines.at(0).qty, 1);
    EXPECT_FALSE(v.lines[0].currency) << "no default currency on a visit line";
    EXPECT_FALSE(v.lines[0].total);
    EXPECT_EQ(v.lines.at(1).total, 12500.5);
    ASSERT_EQ(h.codes.at(0).seen.size(), 2u);
    EXPECT_EQ(h.codes[0].seen[0].date, QStringLiteral("2025-03-01"));
    // In this per-code list back is a plain flag, while under a visit the member of the same name
    // is an object describing another visit.
    EXPECT_TRUE(h.codes[0].back);
}

// A pick holds either a stock item id or a piece of labour, and the kind held decides the keys
// written. Prices go out as text without needless decimals, 25000 as "25000" and 0.1 as "0.1".
// With no price the key is left out, not sent as null.
TEST(FaultRecords, PickJson) {
    const struct {
        mer::FaultPick pick;
        const char* json;
    } cases[] = {
        {{.what = qint64(8)}, R"({"item": 8})"},
        {{.what = mer::FaultPickLabor{.name = "Swap coil", .price = 25000}}, R"({"labor": "Swap coil", "price": "25000"})"},
        {{.what = mer::FaultPickLabor{.name = "Test", .price = 7.5}}, R"({"labor": "Test", "price": "7.5"})"},
        {{.what = mer::FaultPickLabor{.name = "Test", .price = 0.1}}, R"({"labor": "Test", "price": "0.1"})"},
        {{.what = mer::FaultPickLabor{.name = "Look", .price = std::nullopt}}, R"({"labor": "Look"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.pick.toJson(), J(c.json)) << c.json;
}

class FaultCalls : public desktest::DeskCallsFixture {
protected:
    // The initializer dereferences api and desk while the fixture is being constructed, so the
    // base class must have created them in its constructor. Creating them in SetUp would be too
    // late.
    mer::DeskFaultsCalls calls{mer::DeskJobsCalls{*api, *desk, mer::directRun()}};
};

TEST_F(FaultCalls, Requests) {
    // One answer serves all the cases, since this test is about what goes out; how answers are
    // read is checked in the next test.
    answer = [](const mtest::RecordedRequest&) { return desktest::jsonAnswer(J(R"({"codes": [], "print": true})")); };
    const std::vector<mer::FaultPick> picks{{.what = qint64(8)}, {.what = mer::FaultPickLabor{.name = "Swap coil", .price = 25000}}};
    // The tick cases fix how optional values travel. A note is trimmed, "  worn  " to "worn", and
    // a blank one is left out. A cleared result is sent as an explicit null, because leaving the
    // key out would not say that the tick is to be removed. The client key, too, appears only when
    // given.
    const desktest::CallCase cases[] = {
        {"guide", [&] { run(calls.faultGuide({}, 12)); }, "GET", "/shop/jobs/12/faults", nullptr},
        {"history", [&] { run(calls.jobCarFaults({}, 12)); }, "GET", "/shop/jobs/12/faults/history", nullptr},
        {"tick with a note", [&] { run(calls.tickFaultCheck(12, "P0301", "spark", QStringLiteral("fault"), QStringLiteral("  worn  "))); },
         "PUT", "/shop/jobs/12/faults/checks", R"({"code": "P0301", "check": "spark", "result": "fault", "note": "worn"})"},
        {"tick with a blank note", [&] { run(calls.tickFaultCheck(12, "P0301", "spark", QStringLiteral("ok"), QStringLiteral("  "))); },
         "PUT", "/shop/jobs/12/faults/checks", R"({"code": "P0301", "check": "spark", "result": "ok"})"},
        {"clearing", [&] { run(calls.tickFaultCheck(12, "P0301", "spark", std::nullopt, std::nullopt)); }, "PUT",
         "/shop/jobs/12/faults/checks", R"({"code": "P0301", "check": "spark", "result": null})"},
        {"ask", [&] { run(calls.askFaultNote(12, "P1234")); }, "POST", "/shop/jobs/12/faults/note", R"({"code": "P1234"})"},
        {"lines with a key", [&] { run(calls.addFaultLines(12, picks, QStringLiteral("k-1"))); }, "POST", "/shop/jobs/12/faults/lines",
         R"({"lines": [{"item": 8}, {"labor": "Swap coil", "price": "25000"}], "clientKey": "k-1"})"},
        {"lines without a key", [&] { run(calls.addFaultLines(12, picks, std::nullopt)); }, "POST", "/shop/jobs/12/faults/lines",
         R"({"lines": [{"item": 8}, {"labor": "Swap coil", "price": "25000"}]})"},
        {"print", [&] { run(calls.printFaultChecks(12, false)); }, "POST", "/shop/jobs/12/faults/print", R"({"on": false})"},
    };
    for (const auto& c : cases) {
        c.call();
        desktest::checkCall(*this, c);
    }
}

TEST_F(FaultCalls, Answers) {
    // The source is the answer unless it is "none"; then the AI state is used, or "waiting" when
    // that is missing or empty. So source "ai" with state "waiting" gives "ai". Without a readable
    // source there is no word.
    const struct {
        const char* answer;
        std::optional<QString> word;
    } notes[] = {
        {R"({"known": {"source": "none", "ai": {"state": "can_ask"}}})", QStringLiteral("can_ask")},
        {R"({"known": {"source": "none"}})", QStringLiteral("waiting")},
        {R"({"known": {"source": "none", "ai": {"state": ""}}})", QStringLiteral("waiting")},
        {R"({"known": {"source": "ai", "ai": {"state": "waiting"}}})", QStringLiteral("ai")},
        {R"({"known": {}})", std::nullopt},
        {R"({"known": "none"})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto& n : notes) {
        // Capturing the loop variable by reference is fine here, as run finishes the call before
        // the loop moves on.
        answer = [&n](const mtest::RecordedRequest&) { return desktest::jsonAnswer(J(n.answer)); };
        EXPECT_EQ(run(calls.askFaultNote(12, "P1234")), n.word) << n.answer;
    }

    // The count 2.0 is read as the whole number 2, and the 3 among the warnings is dropped because
    // it is not text.
    answer = [](const mtest::RecordedRequest&) { return desktest::jsonAnswer(J(R"({"added": 2.0, "warn": ["Low stock", 3]})")); };
    const mer::FaultLinesAdded added = run(calls.addFaultLines(12, {{.what = qint64(8)}}, std::nullopt));
    EXPECT_EQ(added.added, 2);
    EXPECT_EQ(added.warn, QStringList{"Low stock"});
    // The list rule of the guide holds for write answers too: a bare string as warn throws.
    answer = [](const mtest::RecordedRequest&) { return desktest::jsonAnswer(J(R"({"warn": "Low stock"})")); };
    EXPECT_THROW(run(calls.addFaultLines(12, {{.what = qint64(8)}}, std::nullopt)), mer::FormatError);

    for (const char* a : {R"({"print": true})", R"({"print": "true"})", R"({})"}) {
        answer = [a](const mtest::RecordedRequest&) { return desktest::jsonAnswer(J(a)); };
        // The expected value is true just for the first answer, so the text "true" and a missing
        // member must both read as false.
        EXPECT_EQ(run(calls.printFaultChecks(12, true)), QByteArray(a) == R"({"print": true})") << a;
    }

    // A 404 is an answer from the service, not a lost connection, so it surfaces as an API error
    // with its code kept.
    answer = [](const mtest::RecordedRequest&) { return desktest::jsonAnswer(J(R"({"code": "not_found", "message": "No job"})"), 404); };
    try {
        run(calls.faultGuide({}, 12));
        ADD_FAILURE() << "a missing job fails the read";
    } catch (const mer::ApiException& e) {
        EXPECT_EQ(e.code(), QStringLiteral("not_found"));
    }
}

TEST_F(FaultCalls, WritesGoOutAtOnceWithAFreshKeyAndNeedTheNetwork) {
    answer = [](const mtest::RecordedRequest&) { return desktest::jsonAnswer(J(R"({"added": 1})")); };
    run(calls.addFaultLines(12, {{.what = qint64(8)}}, QStringLiteral("k-1")));
    // The header is copied now, because last() will mean the second request after the next call.
    const QByteArray first = last().header("Idempotency-Key");
    run(calls.addFaultLines(12, {{.what = qint64(8)}}, QStringLiteral("k-1")));
    EXPECT_FALSE(first.isEmpty());
    EXPECT_NE(last().header("Idempotency-Key"), first) << "a fresh key for every attempt; only the client key stays";

    answer = [](const mtest::RecordedRequest&) { return mtest::ScriptedReply::dropAfterRequest(); };
    // The count is compared with "greater than", so the check does not depend on how many tries
    // one call makes.
    const std::size_t before = server.requests().size();
    EXPECT_THROW(run(calls.tickFaultCheck(12, "P0301", "spark", QStringLiteral("ok"), std::nullopt)), mer::DeskNeedsNet);
    EXPECT_GT(server.requests().size(), before) << "sent at once, not queued";
    EXPECT_THROW(run(calls.printFaultChecks(12, true)), mer::DeskNeedsNet);
    EXPECT_EQ(desk->waiting(), 0) << "nothing of the guide waits in the queue";
}

TEST_F(FaultCalls, TheReadsFallBackToTheDeskCacheMarkedStale) {
    answer = [](const mtest::RecordedRequest&) { return desktest::jsonAnswer(J(R"({"codes": [{"code": "P0301"}], "carId": 3})")); };
    // This online read fills the cache that the offline read below depends on.
    EXPECT_EQ(run(calls.faultGuide({}, 12)).codes.size(), 1u);
    answer = [](const mtest::RecordedRequest&) { return mtest::ScriptedReply::dropAfterRequest(); };
    // The context is kept in a variable because the stale mark is read from it after the call.
    mer::RunContext ctx = mer::RunContext::forLoad();
    const mer::FaultGuide cached = run(calls.faultGuide(ctx, 12));
    ASSERT_EQ(cached.codes.size(), 1u);
    EXPECT_EQ(cached.codes[0].code, QStringLiteral("P0301"));
    EXPECT_TRUE(ctx.deskStale->at());
    // The history of this job was not read while online, and the cached guide of the same job does
    // not stand in for it.
    EXPECT_THROW(run(calls.jobCarFaults({}, 12)), mer::NetworkException) << "offline without a cached copy";
}

}  // namespace faults_test
