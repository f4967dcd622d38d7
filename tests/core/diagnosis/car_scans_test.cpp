// The owner scan outbox (report body, queue, flush rules, serialising) and
// the scan visit calls and records.
#include "lib/core/base/format_error.h"
#include "lib/core/diagnosis/car_scans.h"
#include "lib/core/service/api_errors.h"
#include "tests/core/diagnosis/diag_fixture.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace car_scans_test {

using diagtest::at;
using diagtest::js;
using mer::CarScansRepo;
using mer::ReportState;
using mtest::FakeAnswer;
using mer::obd::ObdCode;
using mer::obd::ObdCodeStatus;

// The body keeps one entry for each pair of code and status, in order of first appearance, and
// ignores which module reported it. P0420 is stored by both 7E8 and 7E9 and appears once, while
// its pending form is a second entry. P04201B is too long, p0420 is in lower case and P4420 has a
// second character above 3, so those three are left out.
TEST(ScanBody, CodesOncePerStatusAndOnlyStandardOnes) {
    mer::obd::ObdScan scan;
    scan.answered = true;
    scan.codes = {ObdCode{QStringLiteral("P0420"), ObdCodeStatus::stored, QStringLiteral("7E8")},
                  ObdCode{QStringLiteral("P0420"), ObdCodeStatus::stored, QStringLiteral("7E9")},
                  ObdCode{QStringLiteral("P0420"), ObdCodeStatus::pending, QStringLiteral("7E8")},
                  ObdCode{QStringLiteral("U0100"), ObdCodeStatus::stored, QStringLiteral("7E8")},
                  ObdCode{QStringLiteral("P04201B"), ObdCodeStatus::stored, QStringLiteral("7E8")},
                  ObdCode{QStringLiteral("p0420"), ObdCodeStatus::stored, QStringLiteral("7E8")},
                  ObdCode{QStringLiteral("P4420"), ObdCodeStatus::stored, QStringLiteral("7E8")}};
    scan.lampOn = true;
    // The time is given with an offset and half a second, so the expected text shows the
    // conversion to UTC, 10:00 at +03:00 becoming 07:00, and the three digits of milliseconds.
    // Comparing the whole dump also fixes the key order, the nulls for readings that were not
    // taken, and the absence of "simulated" for a real scan.
    const rt::Json body = mer::scanBody(scan, at("2025-03-01T10:00:00.5+03:00"), QStringLiteral("id-1"));
    EXPECT_EQ(rt::dumpJson(body),
              R"({"id":"id-1","scannedAt":"2025-03-01T07:00:00.500Z","answered":true,"codes":[{"code":"P0420","status":"stored"},{"code":"P0420","status":"pending"},{"code":"U0100","status":"stored"}],"lampOn":true,"lampCodes":null,"voltage":null})");
    scan.simulated = true;
    scan.voltage = 12.5;
    scan.lampCodes = 2;
    const rt::Json sim = mer::scanBody(scan, at("2025-03-01T10:00:00Z"), QStringLiteral("id-2"));
    EXPECT_EQ(sim["voltage"], 12.5);
    EXPECT_EQ(sim["lampCodes"], 2);
    EXPECT_EQ(sim["simulated"], true);
}

struct OutboxTest : diagtest::ServiceFixture {
    CarScansRepo repo{api, kv};

    static rt::Json report(int n) { return js("{\"id\": \"r" + std::to_string(n) + "\", \"codes\": []}"); }
    void queue(int n, const char* vehicle = "v1") { rt::waitFor(repo.queue(QString::fromLatin1(vehicle), report(n))); }
    // Reads the stored array instead of asking the repo, so the tests see what a restart would
    // find. A missing key counts as an empty queue.
    QStringList queuedIds() const {
        QStringList out;
        const auto v = kv.getJson(QString::fromLatin1(CarScansRepo::kOutboxKey));
        if (v)
            for (const auto& e : *v) out.append(QString::fromStdString(e["body"]["id"].get<std::string>()));
        return out;
    }
    // Lists every request in the order it went out, repeats included, so a report sent twice shows
    // up twice.
    QStringList sentIds() const {
        QStringList out;
        for (const auto& r : http.requests()) out.append(QString::fromStdString(bodyOf(r)["id"].get<std::string>()));
        return out;
    }
    // The result is true when this flush got at least one report accepted, not when the queue
    // ended up empty: a lone refusal empties the queue and still gives false.
    bool flush() { return rt::waitFor(repo.flush(mer::directRun())); }
};

TEST_F(OutboxTest, TheThirtyFirstQueuedReportDropsTheOldest) {
    EXPECT_FALSE(repo.waiting());
    // The queue holds 30 reports. Adding r31 pushes out r1, so r2 to r31 remain with the oldest at
    // the front.
    for (int i = 1; i <= 31; ++i) queue(i);
    const QStringList ids = queuedIds();
    ASSERT_EQ(ids.size(), 30);
    EXPECT_EQ(ids.front(), QStringLiteral("r2"));
    EXPECT_EQ(ids.back(), QStringLiteral("r31"));
    EXPECT_TRUE(repo.waiting());
    EXPECT_EQ(*kv.getJson(QStringLiteral("scans.outbox"))->begin(),
              js(R"({"vehicle": "v1", "body": {"id": "r2", "codes": []}})"));
}

// The answer to the first report decides the rest of the pass. A 404, 409 or 422 concerns that
// report alone, so it is set aside and the next one goes out; a 401, 429 or 5xx would meet the
// others too, so the pass stops and keeps them all without throwing.
TEST_F(OutboxTest, FlushStatusMatrix) {
    struct Case {
        const char* what;
        int firstStatus;
        bool sent;
        QStringList left;
        ReportState firstState;
    };
    const Case cases[] = {
        {"422 refused, the rest sent", 422, true, {}, ReportState::refused},
        {"404 refused", 404, true, {}, ReportState::refused},
        {"409 refused", 409, true, {}, ReportState::refused},
        {"503 keeps everything", 503, false, {"r1", "r2", "r3"}, ReportState::waiting},
        {"500 keeps everything", 500, false, {"r1", "r2", "r3"}, ReportState::waiting},
        {"429 keeps everything", 429, false, {"r1", "r2", "r3"}, ReportState::waiting},
        {"401 keeps everything", 401, false, {"r1", "r2", "r3"}, ReportState::waiting},
        {"200 sends everything", 200, true, {}, ReportState::sent},
    };
    for (const Case& c : cases) {
        // The cases reuse the ids r1 to r3, so both the queue and the refusals are cleared; a
        // refusal of r1 left by one case could otherwise show up as its state in the next.
        rt::waitFor(kv.remove(QStringLiteral("scans.outbox")));
        rt::waitFor(kv.remove(QStringLiteral("scans.refused")));
        http.clearRequests();
        for (int i = 1; i <= 3; ++i) queue(i);
        // The queued answer is used up by r1, and the fallback accepts whatever follows. If a 503
        // did not stop the pass, r2 and r3 would be accepted and only r1 would be left, which the
        // check of the remaining ids would catch.
        http.enqueue(FakeAnswer::json(c.firstStatus, js(R"({"error": {"code": "x"}})")));
        http.setFallback(FakeAnswer::json(201, js("{}")));
        EXPECT_EQ(flush(), c.sent) << c.what;
        EXPECT_EQ(queuedIds(), c.left) << c.what;
        EXPECT_EQ(repo.reportState(QStringLiteral("r1")), c.firstState) << c.what;
        if (c.sent) EXPECT_EQ(repo.reportState(QStringLiteral("r3")), ReportState::sent) << c.what;
        EXPECT_EQ(repo.waiting(), !c.left.isEmpty()) << c.what;
    }
    // The request log is cleared at the start of each case, so it now holds only those of the last
    // case, and the front one is r1's.
    ASSERT_FALSE(http.requests().isEmpty());
    const auto& r = http.requests().front();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(target(r), QStringLiteral("/api/v1/vehicles/v1/scans"));
    EXPECT_EQ(bodyOf(r), report(1));
}

TEST_F(OutboxTest, ARefusalIsRecordedWithItsStatus) {
    queue(1);
    http.enqueue(FakeAnswer::json(422, js("{}")));
    EXPECT_FALSE(flush());  // refused is not sent
    EXPECT_FALSE(repo.waiting());
    ASSERT_EQ(repo.refused().size(), 1u);
    EXPECT_EQ(repo.refused()[0], (mer::RefusedReport{QStringLiteral("v1"), QStringLiteral("r1"), 422}));
    EXPECT_EQ(repo.reportState(QStringLiteral("r1")), ReportState::refused);
}

// A failed connection leaves the flush as an exception, unlike a 503, which only ends it. The
// removal of r1 must already be stored by then, or the next flush would send it again.
TEST_F(OutboxTest, ATimeOutEndsTheFlushWithTheFailureAndKeepsTheRest) {
    for (int i = 1; i <= 3; ++i) queue(i);
    http.enqueue(FakeAnswer::json(200, js("{}")));
    http.enqueue(FakeAnswer::fail(QStringLiteral("timeout")));
    try {
        flush();
        ADD_FAILURE() << "no failure";
    } catch (const mer::NetworkException& e) {
        EXPECT_EQ(e.reason(), QStringLiteral("timeout"));
    }
    EXPECT_EQ(queuedIds(), (QStringList{QStringLiteral("r2"), QStringLiteral("r3")}));
    EXPECT_EQ(repo.reportState(QStringLiteral("r1")), ReportState::sent);
}

TEST_F(OutboxTest, PathIdsAreEncodedAndUnaddressableEntriesAreRefused) {
    // The raw array is written past the repo to plant entries that queue() would not make. The 5
    // and the "x" are no objects, r2 names ".." and r3 has a number as its vehicle, which leaves
    // r1 as the one report that can be sent.
    rt::waitFor(kv.setString(QStringLiteral("scans.outbox"),
                             QStringLiteral(R"([5, {"vehicle": "a/b c", "body": {"id": "r1"}}, {"vehicle": "..", "body": {"id": "r2"}},
                                {"vehicle": 7, "body": {"id": "r3"}}, "x"])")));
    http.setFallback(FakeAnswer::json(200, js("{}")));
    EXPECT_TRUE(flush());
    ASSERT_EQ(http.requests().size(), 1);
    // The slash has to be encoded, or "a/b c" would become two path segments and address something
    // else. Encoding does not help "..", since dots stay as they are and would still mean one step
    // up.
    EXPECT_EQ(target(http.requests()[0]), QStringLiteral("/api/v1/vehicles/a%2Fb%20c/scans"));
    EXPECT_EQ(repo.reportState(QStringLiteral("r2")), ReportState::refused);
    EXPECT_EQ(repo.reportState(QStringLiteral("r3")), ReportState::refused);
    // Entries without an id leave no refusal behind, but they too must go, or they would stay in
    // the queue for good.
    EXPECT_EQ(*kv.getJson(QStringLiteral("scans.outbox")), js("[]"));
}

TEST_F(OutboxTest, TheRunnerWrapsEachRequest) {
    queue(1);
    queue(2);
    int runs = 0;
    // The runner may start the same request more than once, so a flush has to hand over something
    // that sends afresh on each call, not a task that is already running.
    const mer::AuthedRun twice = [&runs](mer::AuthedRequest request) -> rt::Task<void> {
        ++runs;
        // C++ does not allow co_await inside a catch handler, so the handler only sets this flag
        // and the repeat happens after it.
        bool again = false;
        try {
            co_await request();
        } catch (const mer::ApiException& e) {
            if (e.code() != QStringLiteral("unauthenticated")) throw;
            again = true;
        }
        if (again) co_await request();  // the repeat after a new sign-in
    };
    http.enqueue(FakeAnswer::json(401, js("{}")));
    http.setFallback(FakeAnswer::json(200, js("{}")));
    EXPECT_TRUE(rt::waitFor(repo.flush(twice)));
    // The runner is called once per report, so two runs cover three requests: r1 with its 401, r1
    // again, then r2.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(http.requests().size(), 3);
    EXPECT_FALSE(repo.waiting());
}

TEST_F(OutboxTest, AReportQueuedDuringAFlushIsKeptAndSent) {
    queue(1);
    // The answer arrives only when the test clock moves on by a second, which holds the flush open
    // between sending and answer.
    http.setFallback(FakeAnswer::json(200, js("{}")).after(rt::seconds(1)));
    auto running = rt::SharedFuture<bool>::start(repo.flush(mer::directRun()));
    ASSERT_EQ(http.requests().size(), 1);  // waiting for the answer
    queue(2);
    // A report stays in the store until its answer is in, so a program that stops midway does not
    // lose it.
    EXPECT_EQ(queuedIds(), (QStringList{QStringLiteral("r1"), QStringLiteral("r2")}));
    clock.advance(rt::seconds(1));
    // Taking out r1 must work on the queue as it is now. Writing back a copy read when the flush
    // began would wipe out r2.
    EXPECT_EQ(queuedIds(), QStringList{QStringLiteral("r2")});
    // The request for r2 started when r1 was answered, so it needs a second of its own.
    clock.advance(rt::seconds(1));
    EXPECT_TRUE(rt::waitFor(diagtest::awaitShared(running)));
    EXPECT_EQ(sentIds(), (QStringList{QStringLiteral("r1"), QStringLiteral("r2")}));
    EXPECT_FALSE(repo.waiting());
}

TEST_F(OutboxTest, OverlappingFlushesSendEachReportOnce) {
    queue(1);
    queue(2);
    http.setFallback(FakeAnswer::json(200, js("{}")).after(rt::seconds(1)));
    auto first = rt::SharedFuture<bool>::start(repo.flush(mer::directRun()));
    // This flush starts while r1 is still unanswered and in the store. It must not send r1 again,
    // and it returns false because the other flush does the sending.
    auto second = rt::SharedFuture<bool>::start(repo.flush(mer::directRun()));
    for (int i = 0; i < 5; ++i) clock.advance(rt::seconds(1));
    EXPECT_TRUE(rt::waitFor(diagtest::awaitShared(first)));
    EXPECT_FALSE(rt::waitFor(diagtest::awaitShared(second)));
    EXPECT_EQ(sentIds(), (QStringList{QStringLiteral("r1"), QStringLiteral("r2")}));
    EXPECT_FALSE(repo.waiting());
}

// ---- scan visits ----

struct VisitTest : diagtest::ServiceFixture {
    CarScansRepo repo{api, kv};
};

TEST_F(VisitTest, RefreshCenterKeepsOrRemovesTheKey) {
    struct Case {
        const char* answer;
        // No value means the key is removed and scanning is not allowed; an empty name means it is
        // allowed but the centre gave no name.
        std::optional<QString> center;
    };
    // The cases run on the same store, so each starts from the key the one before it left. The
    // third therefore shows a removal. Only a boolean true allows: a missing "allowed" or the text
    // "true" does not.
    const Case cases[] = {
        {R"({"allowed": true, "center": "Garage A"})", QStringLiteral("Garage A")},
        {R"({"allowed": true})", QString()},
        {R"({"allowed": false, "center": "Garage A"})", std::nullopt},
        {R"({"allowed": true, "center": null})", QString()},
        {R"({"center": "Garage A"})", std::nullopt},
        {R"({"allowed": "true", "center": "Garage A"})", std::nullopt},
    };
    for (const Case& c : cases) {
        http.enqueue(FakeAnswer::json(200, js(c.answer)));
        rt::waitFor(repo.refreshCenter());
        EXPECT_EQ(repo.center(), c.center) << c.answer;
    }
    EXPECT_EQ(target(http.requests().back()), QStringLiteral("/api/v1/workshop/scan"));
    // A failure leaves the key as it was.
    http.enqueue(FakeAnswer::json(200, js(R"({"allowed": true, "center": "B"})")));
    // The last case left no key, so a known value is stored first; otherwise a failure that
    // wrongly removed the key would go unnoticed.
    rt::waitFor(repo.refreshCenter());
    http.enqueue(FakeAnswer::json(500, js("{}")));
    EXPECT_THROW(rt::waitFor(repo.refreshCenter()), mer::ApiException);
    EXPECT_EQ(repo.center(), QStringLiteral("B"));
}

TEST_F(VisitTest, CallsAndPaths) {
    // The space in the visit id and the slash in the vehicle id below make each path show whether
    // its ids are encoded.
    const char* visit = R"({"id": "vis 1", "state": "claimed", "code": "ABCD1234", "scans": [], "cleared": ["P0420"]})";
    http.setFallback(FakeAnswer::json(200, js(visit)));
    auto v = rt::waitFor(repo.openVisit(QStringLiteral("car/1")));
    EXPECT_EQ(v.id, QStringLiteral("vis 1"));
    EXPECT_EQ(v.cleared, QStringList{QStringLiteral("P0420")});
    rt::waitFor(repo.visit(QStringLiteral("vis 1")));
    rt::waitFor(repo.closeVisit(QStringLiteral("vis 1")));
    rt::waitFor(repo.claim(QStringLiteral("ABCD1234")));
    rt::waitFor(repo.visitScan(QStringLiteral("vis 1"), js(R"({"id": "r1"})")));
    const auto& r = http.requests();
    ASSERT_EQ(r.size(), 5);
    EXPECT_EQ(r[0].method + " " + target(r[0]).toUtf8(), "POST /api/v1/vehicles/car%2F1/scan-visits");
    EXPECT_EQ(bodyOf(r[0]), js("{}"));
    EXPECT_EQ(r[1].method + " " + target(r[1]).toUtf8(), "GET /api/v1/scan-visits/vis%201");
    EXPECT_EQ(r[2].method + " " + target(r[2]).toUtf8(), "DELETE /api/v1/scan-visits/vis%201");
    EXPECT_EQ(r[3].method + " " + target(r[3]).toUtf8(), "POST /api/v1/workshop/visits");
    EXPECT_EQ(bodyOf(r[3]), js(R"({"code": "ABCD1234"})"));
    EXPECT_EQ(r[4].method + " " + target(r[4]).toUtf8(), "POST /api/v1/workshop/visits/vis%201/scans");
    EXPECT_EQ(bodyOf(r[4]), js(R"({"id": "r1"})"));
    // A direct call throws on an id that cannot stand in a path, whereas a flush records such a
    // report as refused and goes on.
    EXPECT_THROW(rt::waitFor(repo.visit(QStringLiteral(".."))), std::invalid_argument);
}

TEST(ScanVisitParse, DefaultsAndRefusals) {
    // Only the id is required; a missing state reads as "waiting" and missing lists as empty.
    const auto v = mer::ScanVisit::parse(js(R"({"id": "v1"})"));
    EXPECT_EQ(v.state, QStringLiteral("waiting"));
    EXPECT_TRUE(v.scans.empty());
    EXPECT_TRUE(v.cleared.isEmpty());
    EXPECT_FALSE(v.car);
    // A field that is present with the wrong type fails the whole visit, and so does a missing id
    // or an answer that is no object.
    for (const char* bad : {R"({"id": 5})", R"({"state": "waiting"})", R"({"id": "v1", "state": 3})",
                            R"({"id": "v1", "code": {}})", R"({"id": "v1", "scans": {}})", R"({"id": "v1", "cleared": "x"})",
                            R"([1])"})
        EXPECT_THROW(mer::ScanVisit::parse(js(bad)), mer::FormatError) << bad;
    // Null counts as absent, not as a wrong type, so the defaults apply. The variant id is taken
    // from inside the car.
    const auto nulls = mer::ScanVisit::parse(js(R"({"id": "v1", "state": null, "scans": null, "cleared": null,
                                                    "car": {"variantId": "var-1"}})"));
    EXPECT_EQ(nulls.state, QStringLiteral("waiting"));
    EXPECT_EQ(nulls.variantId, QStringLiteral("var-1"));
}

TEST(CarScanInfoRead, CodesAnsweredAndTimes) {
    // This reader skips bad entries instead of failing: the bare "P0100" and the entry without a
    // code are dropped, leaving two of four. A code without a status counts as stored.
    const auto info = mer::CarScanInfo::tryParse(js(R"({"id": "s1", "codes": ["P0100", {"status": "pending"},
        {"code": "P0420"}, {"code": "P0300", "status": "pending"}], "voltage": 12, "scannedAt": "2025-03-01T10:00:00Z",
        "centerName": "Centre"})"));
    ASSERT_TRUE(info);
    ASSERT_EQ(info->codes.size(), 2u);
    EXPECT_EQ(info->codes[0], std::make_pair(QStringLiteral("P0420"), QStringLiteral("stored")));
    EXPECT_EQ(info->codes[1], std::make_pair(QStringLiteral("P0300"), QStringLiteral("pending")));
    // A record that does not say whether the car answered is read as answered; only the explicit
    // false below turns it off.
    EXPECT_TRUE(info->answered);
    EXPECT_FALSE(info->simulated);
    EXPECT_EQ(info->voltage, 12.0);
    EXPECT_EQ(info->at, at("2025-03-01T10:00:00Z"));
    EXPECT_FALSE(mer::CarScanInfo::tryParse(js(R"({"id": "s1", "answered": false})"))->answered);
    // An unreadable time empties that one field and keeps the record, while a missing id on the
    // next line gives no record at all.
    EXPECT_FALSE(mer::CarScanInfo::tryParse(js(R"({"id": "s1", "scannedAt": "soon"})"))->at);
    EXPECT_FALSE(mer::CarScanInfo::tryParse(js(R"({"codes": []})")));
}

TEST(ScanVisitCarName, LanguagesAndYears) {
    const auto name = [](const char* car, const char* lang) {
        mer::ScanVisit v;
        v.id = QStringLiteral("x");
        if (car) v.car = js(car);
        return v.carName(QString::fromLatin1(lang));
    };
    // Each part picks its language by itself: the make has French, the model falls back to
    // English. Two different years form a range.
    EXPECT_EQ(name(R"({"make": {"en": "Make", "fr": "Marque"}, "model": {"en": "Model"}, "yearFrom": 2019, "yearTo": 2022})", "fr"),
              QStringLiteral("Marque Model · 2019–2022"));
    // With neither French nor English the name still comes from a language that is there, and
    // equal years are written once.
    EXPECT_EQ(name(R"({"make": {"ar": "A", "es": "E"}, "yearFrom": 2020, "yearTo": 2020})", "fr"), QStringLiteral("A · 2020"));
    EXPECT_EQ(name(R"({"text": "A blue car"})", "en"), QStringLiteral("A blue car"));
    // A make that is plain text instead of a map of languages is skipped, and 2019.5 is no whole
    // year, so the closing year stands alone.
    EXPECT_EQ(name(R"({"make": "Plain", "model": {"en": "Model"}, "yearTo": 2021, "yearFrom": 2019.5})", "en"),
              QStringLiteral("Model · 2021"));
    // A null translation falls through to English, and a number is turned into text.
    EXPECT_EQ(name(R"({"make": {"fr": null, "en": "Make"}, "model": {"ar": 7}})", "fr"), QStringLiteral("Make 7"));
    EXPECT_EQ(name(nullptr, "en"), QString());
    EXPECT_EQ(name("{}", "en"), QString());
}

}  // namespace car_scans_test
