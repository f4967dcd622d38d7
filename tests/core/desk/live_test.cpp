// Live data of a job: reading the service's answers, the requests of the six
// calls, the outbox (batches, what the service took, the stored mirror with
// one write in flight) and a recording on the fake clock: the row clock, the
// send timer, the answers' status ladder, stopping, the time limit and a page
// that closes with more or fewer rows than one batch.
#include "calls_fixture.h"

#include "lib/core/base/format_error.h"
#include "lib/core/desk/live.h"
#include "lib/core/desk/live_send.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/kv_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace live_test {

using desktest::J;
using desktest::run;
using mer::LiveRow;

TEST(LiveRecords, ReadLeniently) {
    // Entries of the wrong kind are dropped from the session list, so the 1 disappears and the
    // session with id 4 comes first. An empty moment becomes "watch", and "true" as a text leaves
    // simulated off.
    const mer::LiveCard c = mer::LiveCard::of(J(R"({
        "sessions": [1, {"id": 4, "moment": "", "simulated": "true"}],
        "now": {"state": "live", "last": {"t": 1}, "tail": [[1, "x", 3.5]], "age": 2.9},
        "compare": {"rows": [{"id": "0C", "beforeSeries": [1, null, "2", 3], "before": 5}]}})"));
    ASSERT_EQ(c.sessions.size(), 1u);
    EXPECT_EQ(c.sessions[0].id, 4);
    EXPECT_EQ(c.sessions[0].moment, QStringLiteral("watch"));
    EXPECT_FALSE(c.sessions[0].simulated);
    EXPECT_TRUE(c.sessions[0].columns.empty());
    EXPECT_TRUE(c.open);
    // A "last" that is no list reads as unset, while a "tail" that is no list fails the whole
    // card, as the cases below show.
    EXPECT_FALSE(c.now.last);
    ASSERT_EQ(c.now.tail.size(), 1u);
    // An unreadable cell keeps its place as an empty one. Dropping it would shift 3.5 into the
    // column before its own.
    EXPECT_EQ(c.now.tail[0], (LiveRow{1.0, std::nullopt, 3.5}));
    EXPECT_EQ(c.now.age, 2);
    EXPECT_EQ(c.now.stale, 8);
    // A series, unlike a row, has no columns to keep in step, so null and "2" are left out and the
    // list gets shorter: four entries give two.
    EXPECT_EQ(c.compare.rows.at(0).beforeSeries, (std::vector<double>{1, 3}));
    EXPECT_FALSE(c.compare.rows[0].before.min);

    // An explicit null counts like an absent member, and both mean open; it takes a false to close
    // the card.
    for (const char* open : {R"({"open": null})", R"({})"}) EXPECT_TRUE(mer::LiveCard::of(J(open)).open) << open;
    EXPECT_FALSE(mer::LiveCard::of(J(R"({"open": false})")).open);

    // A present value that is not a list where one is expected fails the whole card.
    for (const char* bad : {R"({"sessions": {"id": 4}})", R"({"now": {"tail": 3}})", R"({"now": {"tail": [5]}})",
                            R"({"compare": {"rows": [{"afterSeries": "1"}]}})", R"({"sessions": [{"columns": {}}]})"})
        EXPECT_THROW(mer::LiveCard::of(J(bad)), mer::FormatError) << bad;
}

// The out-of-range numbers a service can send: each reads as absent, so the
// field takes its default, never the largest (or smallest) integer.
const char* const kOutOfRange[] = {"1e300", "9223372036854775808", "18446744073709551616", "9.3e18", "-1e300"};
// {"<key>": <number>, ...} for each key.
rt::Json numbered(std::initializer_list<const char*> keys, const char* number) {
    // The number is pasted in as text so that the parser meets it exactly as a service would send
    // it; 18446744073709551616 fits no 64-bit integer in C++. The first key opens the brace and
    // later ones follow a comma, so at least one key is needed.
    std::string text;
    for (const char* key : keys) text += (text.empty() ? "{\"" : ", \"") + std::string(key) + "\": " + number;
    return J((text + "}").c_str());
}

TEST(LiveRecords, NumbersBeyondTheRangeReadAsAbsent) {
    for (const char* n : kOutOfRange) {
        // Names the number in the output of whatever check fails during this round.
        SCOPED_TRACE(n);
        const auto with = [n](const char* key) { return numbered({key}, n); };
        const mer::LiveTaken t = mer::LiveTaken::of(numbered({"taken", "lastT"}, n));
        EXPECT_EQ(t.taken, 0);
        EXPECT_EQ(t.lastT, 0);
        // Absent does not mean zero here: stale goes back to its default of 8, and age below
        // becomes unset.
        EXPECT_EQ(mer::LiveNow::of(with("stale")).stale, 8);
        EXPECT_FALSE(mer::LiveNow::of(with("age")).age);
        EXPECT_EQ(mer::LiveSession::of(with("received")).received, 0);
        EXPECT_EQ(mer::LiveSession::of(with("id")).id, 0);
        EXPECT_EQ(mer::LiveColumn::of(with("digits")).digits, 0);
        EXPECT_FALSE(mer::LiveCompare::of(with("before")).before);
    }
    // In range, as before: integers as they are, reals cut toward zero.
    const mer::LiveTaken t = mer::LiveTaken::of(J(R"({"taken": 60, "lastT": 9223372036854775807})"));
    EXPECT_EQ(t.taken, 60);
    // This is the largest 64-bit integer. It has to be read as an integer, since a detour through
    // a double would round it up by one and out of the range.
    EXPECT_EQ(t.lastT, 9223372036854775807LL);
    EXPECT_EQ(mer::LiveTaken::of(J(R"({"lastT": 5000.9})")).lastT, 5000);
    // A real number inside the range is accepted even at this size, so the limit lies in the value
    // and not in the way it is written.
    EXPECT_EQ(mer::LiveTaken::of(J(R"({"lastT": -9.2e18})")).lastT, -9200000000000000000LL);
}

TEST(LiveRecords, LiveAfterCountsWholeSeconds) {
    // The age at reading plus the whole seconds passed since may reach stale, 8 by default, but
    // not exceed it. With an age of 3, 5999 ms count as 5 seconds and give 8, still live; 6
    // seconds give 9.
    mer::LiveNow n = mer::LiveNow::of(J(R"({"state": "live", "age": 3})"));
    EXPECT_TRUE(n.liveAfter(rt::milliseconds(5999)));
    EXPECT_TRUE(n.liveAfter(rt::seconds(5)));
    EXPECT_FALSE(n.liveAfter(rt::seconds(6)));
    // An unset age counts as 0, so the full 8 seconds remain.
    n.age.reset();
    EXPECT_TRUE(n.liveAfter(rt::seconds(8)));
    EXPECT_FALSE(n.liveAfter(rt::seconds(9)));
    // The state is matched by exact case, and without "live" no age makes the record live.
    n.state = QStringLiteral("Live");
    EXPECT_FALSE(n.liveAfter(rt::Micros(0)));
}

class LiveCalls : public desktest::DeskCallsFixture {
protected:
    // This member is built together with the fixture object, before SetUp runs, so the base class
    // must have api and desk ready once it is constructed.
    mer::DeskLiveCalls calls{mer::DeskJobsCalls{*api, *desk, mer::directRun()}};
};

TEST_F(LiveCalls, Requests) {
    // One answer serves all the calls: the id is there for a start, the taken count and lastT for
    // a send.
    answer = [](const mtest::RecordedRequest&) { return desktest::jsonAnswer(J(R"({"id": 3, "taken": 2, "lastT": 1000})")); };
    const std::vector<mer::LiveColumn> cols{{.id = "0C", .name = "Engine speed", .unit = "rpm", .digits = 0}};
    // Optional members are left out rather than sent as null: "tool" is missing without a tool,
    // and "end" appears just in the last batch. Inside a row the opposite holds: an empty cell
    // must go as null to keep its column. Whole readings are written without decimals, 812.0 as
    // 812.
    const desktest::CallCase cases[] = {
        {"card", [&] { run(calls.liveCard(12)); }, "GET", "/shop/jobs/12/live", nullptr},
        {"now", [&] { run(calls.liveNow(12)); }, "GET", "/shop/jobs/12/live/now", nullptr},
        {"start without a tool", [&] { run(calls.liveStart(12, "k", cols, "before", true, std::nullopt)); }, "POST", "/shop/jobs/12/live",
         R"({"moment": "before", "columns": [{"id": "0C", "name": "Engine speed", "unit": "rpm", "digits": 0}], "simulated": true, "clientKey": "k"})"},
        {"start with a tool", [&] { run(calls.liveStart(12, "k", {}, "watch", false, QStringLiteral("ELM v2"))); }, "POST", "/shop/jobs/12/live",
         R"({"moment": "watch", "columns": [], "tool": "ELM v2", "simulated": false, "clientKey": "k"})"},
        {"send", [&] { run(calls.liveSend(12, 3, {{14.0, 812.0, std::nullopt}, {1016.0, 815.5, 0.0}}, false)); }, "POST",
         "/shop/jobs/12/live/3/samples", R"({"rows": [[14, 812, null], [1016, 815.5, 0]]})"},
        {"last empty batch", [&] { run(calls.liveSend(12, 3, {}, true)); }, "POST", "/shop/jobs/12/live/3/samples", R"({"rows": [], "end": true})"},
        {"mark", [&] { run(calls.liveMark(12, 3, "after")); }, "PUT", "/shop/jobs/12/live/3", R"({"moment": "after"})"},
        {"drop", [&] { run(calls.liveDrop(12, 3)); }, "DELETE", "/shop/jobs/12/live/3", nullptr},
    };
    for (const auto& c : cases) {
        c.call();
        desktest::checkCall(*this, c);
    }
}

// ---- the outbox

LiveRow row(qint64 t, std::optional<double> v = 1) { return LiveRow{double(t), v}; }

TEST(LiveOutbox, BatchesTakenRowsAndTheStoredMirror) {
    mer::MemoryKvStore kv;
    const QString key = QStringLiteral("desk.7.live.5.3");
    // The store is filled before the outbox is attached, as if left by an earlier recording. The
    // row at 2000 has an unreadable value and "junk" is no row at all.
    run(kv.setJson(key, J(R"([[1000, 1], [2000, "x"], "junk", [3000, 3]])")));
    mer::LiveOutbox box;
    // This row is held before the store is attached, so it meets a stored row of the same time.
    box.add(row(2000, 9));
    box.keepIn(kv, key);
    // Stored rows whose time no held row has go in front; the held one wins.
    ASSERT_EQ(box.size(), 3u);
    EXPECT_EQ(box.rows()[0], row(1000, 1));
    EXPECT_EQ(box.rows()[1], row(3000, 3));
    // The merge does not sort by time: the held row stays last although 3000 comes before it.
    EXPECT_EQ(box.rows()[2], row(2000, 9));
    run(box.settled());
    // The mirror is rewritten from the merged rows, so the junk and the losing row are gone from
    // the store as well.
    EXPECT_EQ(kv.getJson(key), J(R"([[1000, 1], [3000, 3], [2000, 9]])"));

    // With the three rows already held, 703 pass through the box. The cap drops the oldest first,
    // so the front is now row 100 of this loop.
    for (qint64 t = 4000; t < 4000 + 700 * 1000; t += 1000) box.add(row(t));
    EXPECT_EQ(box.size(), mer::LiveOutbox::kHeld);
    EXPECT_EQ(mer::liveRowTime(box.rows().front()), 4000 + 100 * 1000);
    EXPECT_EQ(box.next().size(), mer::LiveOutbox::kBatch);
    // Everything up to and including the given time counts as taken. Rows 100 to 159 leave, and
    // row 160 is the new front.
    box.taken(4000 + 159 * 1000);
    EXPECT_EQ(mer::liveRowTime(box.rows().front()), 4000 + 160 * 1000);
    run(box.settled());
    EXPECT_EQ(kv.getJson(key)->size(), box.size());

    // forget removes the stored rows and also cuts the tie to the store.
    box.forget();
    run(box.settled());
    EXPECT_FALSE(kv.getJson(key));
    box.add(row(1));  // detached: nothing is written
    run(box.settled());
    EXPECT_FALSE(kv.getJson(key));
}

// A store whose writes land only when the test lets them.
class SlowKv : public mer::KvStore {
public:
    rt::FakeClock* clock = nullptr;
    int writes = 0;
    std::optional<QString> getString(const QString& key) const override { return mem.getString(key); }
    rt::Task<void> setString(const QString& key, const QString& value) override {
        // Counted when a write begins, before the wait, so a write still in flight is included.
        // The value itself becomes readable 100 ms later.
        ++writes;
        auto wait = clock->delay(rt::milliseconds(100));
        co_await std::move(wait);
        auto t = mem.setString(key, value);
        co_await std::move(t);
    }
    rt::Task<void> remove(const QString& key) override {
        auto t = mem.remove(key);
        co_await std::move(t);
    }
    QStringList keys() const override { return mem.keys(); }

private:
    mer::MemoryKvStore mem;
};

TEST(LiveOutbox, OneWriteInFlightAndTheLastStateWritten) {
    rt::FakeClock clock;
    SlowKv kv;
    // The clock must be set before the first write, because setString uses it without a check.
    kv.clock = &clock;
    const QString key = QStringLiteral("desk.7.live.5.3");
    mer::LiveOutbox box;
    box.keepIn(kv, key);  // nothing stored, nothing held: the key stays absent
    // The first add starts a write holding one row. The other four arrive while it is in flight
    // and must not start writes of their own.
    for (qint64 t = 1; t <= 5; ++t) box.add(row(t * 1000));
    EXPECT_TRUE(box.saving());
    // Two steps are needed: the first lands the write in flight and lets the next one begin, the
    // second lands that one with all five rows.
    clock.advance(rt::milliseconds(100));
    clock.advance(rt::milliseconds(100));
    EXPECT_EQ(kv.writes, 2);  // the first add, then the four coalesced into one
    EXPECT_EQ(kv.getJson(key)->size(), 5u);
    box.handOver();  // the rows stay stored for the desk's live flush
    // Time for a late write to land: if handing over had saved the emptied box, the stored rows
    // would be lost here.
    clock.advance(rt::milliseconds(100));
    EXPECT_EQ(box.size(), 0u);
    EXPECT_EQ(kv.getJson(key)->size(), 5u);
}

TEST(SteadyTime, AWallClockSteppingBackAddsNothing) {
    // The first reading sets zero, and later ones add the time since the reading before. A step
    // back adds nothing but becomes the new reference, which is why the last reading, one second
    // after it, gives 3 seconds and not 2.
    mer::SteadyTime st;
    const rt::Instant t0 = rt::Instant::fromMicros(1767261600000000LL);
    EXPECT_EQ(st.at(t0), rt::Micros(0));
    EXPECT_EQ(st.at(t0 + rt::seconds(2)), rt::seconds(2));
    EXPECT_EQ(st.at(t0 - rt::seconds(60)), rt::seconds(2));
    EXPECT_EQ(st.at(t0 - rt::seconds(59)), rt::seconds(3));
}

// ---- a recording on the fake clock

class LiveRecordingTest : public ::testing::Test {
protected:
    rt::FakeClock clock{rt::Instant::fromMicros(1767261600000000LL)};
    mer::MemoryKvStore kv;
    // The rows and the end flag of each send, in order, with those that failed included.
    std::vector<std::pair<std::vector<LiveRow>, bool>> sends;
    // The service's side of a send, which a test may replace at any moment, even with one that
    // throws. This one takes all rows and confirms the time of the last; a batch may be empty, so
    // that is guarded.
    std::function<mer::LiveTaken(const std::vector<LiveRow>&, bool)> answer = [](const std::vector<LiveRow>& rows, bool) {
        return mer::LiveTaken{.taken = qint64(rows.size()), .lastT = rows.empty() ? 0 : mer::liveRowTime(rows.back())};
    };
    std::vector<std::pair<QString, bool>> holds;
    int liveFlushes = 0;
    std::shared_ptr<mer::LiveRecording> rec;

    void SetUp() override {
        mer::LiveRecording::Deps d;
        d.clock = &clock;
        d.kv = &kv;
        d.start = [](QString key, std::vector<mer::LiveColumn> cols, QString moment) -> rt::Task<mer::LiveSession> {
            EXPECT_EQ(key.size(), 36);
            mer::LiveSession s;
            // This id ends up in the store key, so key() below has to end in the same 3.
            s.id = 3;
            s.moment = moment;
            s.columns = cols;
            co_return s;
        };
        d.send = [this](qint64, std::vector<LiveRow> rows, bool end) -> rt::Task<mer::LiveTaken> {
            // Noted before the answer is asked for, so a send whose answer throws is still seen.
            sends.emplace_back(rows, end);
            co_return answer(rows, end);
        };
        d.key = [](qint64 s) { return QStringLiteral("desk.7.live.5.") + QString::number(s); };
        d.hold = [this](QString key, bool on) { holds.emplace_back(key, on); };
        d.flushLive = [this]() -> rt::Task<void> {
            ++liveFlushes;
            co_return;
        };
        rec = mer::LiveRecording::make(std::move(d));
        // Two columns are started because poll below hands over two values, the second one empty.
        run(rec->start({{.id = "0C"}, {.id = "0D"}}, QStringLiteral("before")));
    }
    // Polls every 120 ms for `span`.
    void pollFor(rt::Micros span, std::optional<double> v = 800) {
        const rt::Instant end = clock.now() + span;
        while (clock.now() < end) {
            rec->poll({v, std::nullopt});
            clock.advance(rt::milliseconds(120));
        }
    }
    QString key() const { return QStringLiteral("desk.7.live.5.3"); }
};

// A recording is refused without any one of its parts: without the hold, the
// desk's live flush would send the rows it still records and end the session.
TEST(LiveRecordingMake, RefusesAMissingPart) {
    rt::FakeClock clock;
    mer::MemoryKvStore kv;
    // Gives a complete set of parts for every case, so that each one lacks exactly the part it
    // takes away.
    auto whole = [&] {
        mer::LiveRecording::Deps d;
        d.clock = &clock;
        d.kv = &kv;
        d.start = [](QString, std::vector<mer::LiveColumn>, QString) -> rt::Task<mer::LiveSession> { co_return mer::LiveSession{}; };
        d.send = [](qint64, std::vector<LiveRow>, bool) -> rt::Task<mer::LiveTaken> { co_return mer::LiveTaken{}; };
        d.key = [](qint64 s) { return QString::number(s); };
        d.hold = [](QString, bool) {};
        d.flushLive = []() -> rt::Task<void> { co_return; };
        return d;
    };
    const std::vector<std::pair<const char*, std::function<void(mer::LiveRecording::Deps&)>>> cases = {
        {"clock", [](auto& d) { d.clock = nullptr; }}, {"store", [](auto& d) { d.kv = nullptr; }},
        {"start", [](auto& d) { d.start = {}; }},      {"send", [](auto& d) { d.send = {}; }},
        {"key", [](auto& d) { d.key = {}; }},          {"hold", [](auto& d) { d.hold = {}; }},
        {"live flush", [](auto& d) { d.flushLive = {}; }},
    };
    for (const auto& [name, spoil] : cases) {
        mer::LiveRecording::Deps d = whole();
        spoil(d);
        EXPECT_THROW(mer::LiveRecording::make(std::move(d)), std::invalid_argument) << name;
    }
    // The untouched set is accepted, which shows that the refusals above come from the missing
    // part and nothing else.
    EXPECT_TRUE(mer::LiveRecording::make(whole()));
}

TEST_F(LiveRecordingTest, RowsOncePerSecondSentEveryBatchTick) {
    ASSERT_TRUE(rec->recording());
    // The hold is already on once the start is done, before any row exists that the desk could
    // pick up.
    EXPECT_EQ(holds.at(0), std::pair(key(), true));
    pollFor(rt::milliseconds(3000));
    // Rows at 0, 1080, 2160 ms; ticks at 1500 and 3000.
    ASSERT_EQ(sends.size(), 2u);
    // Rows fall on polls, not on full seconds: 1080 ms is the first multiple of 120 past 1000. The
    // next second counts from that row, so 2080 is the mark and 2160 the poll that meets it.
    EXPECT_EQ(sends[0].first, (std::vector<LiveRow>{{0.0, 800.0, std::nullopt}, {1080.0, 800.0, std::nullopt}}));
    EXPECT_FALSE(sends[0].second);
    EXPECT_EQ(sends[1].first.size(), 1u);
    // Taken rows move from held to sent, so after the second tick the three rows are all on the
    // sent side.
    EXPECT_EQ(rec->sent(), 3);
    EXPECT_EQ(rec->held(), 0u);
}

TEST_F(LiveRecordingTest, WallClockSteppingBackLosesNoRow) {
    pollFor(rt::milliseconds(1300));
    // Ten minutes is far more than the recording has run, so row times taken straight from the
    // wall clock would turn negative.
    clock.setNow(clock.now() - rt::minutes(10));  // the wall clock is set back
    pollFor(rt::milliseconds(2500));
    std::vector<qint64> times;
    for (const auto& s : sends)
        for (const LiveRow& r : s.first) times.push_back(mer::liveRowTime(r));
    // The rows not yet sent are newer than the sent ones, so adding them last gives the whole
    // recording in order.
    for (const LiveRow& r : rec->outbox().rows()) times.push_back(mer::liveRowTime(r));
    ASSERT_GE(times.size(), 3u);
    // Times must rise strictly: the outbox tells rows apart by time and drops them up to a
    // confirmed time, so a repeated or earlier one could be lost.
    for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i], times[i - 1]) << i;
}

TEST_F(LiveRecordingTest, StatusLadder) {
    struct Case {
        const char* what;
        std::function<mer::LiveTaken()> answer;
        bool recording, offline;
        std::size_t held;
        bool gone;
    };
    // Three groups of answers. A 429, a 503 or no network keeps the recording and its rows, and
    // the last two also set offline. A 403 or 404 ends it as gone. A 422 or a service that closed
    // the session ends it without gone, and the rows are dropped as well.
    const std::vector<Case> cases{
        {"429 is quiet", [] () -> mer::LiveTaken { throw desktest::refusal(429, "slow_down"); }, true, false, 2, false},
        {"500 is offline", [] () -> mer::LiveTaken { throw desktest::refusal(503, "down"); }, true, true, 2, false},
        {"no network is offline", [] () -> mer::LiveTaken { throw mer::NetworkException(QStringLiteral("offline")); }, true, true, 2, false},
        {"403 is gone", [] () -> mer::LiveTaken { throw desktest::refusal(403, "forbidden"); }, false, false, 0, true},
        {"404 is gone", [] () -> mer::LiveTaken { throw desktest::refusal(404, "not_found"); }, false, false, 0, true},
        {"422 ends with its text", [] () -> mer::LiveTaken { throw desktest::refusal(422, "bad_rows"); }, false, false, 0, false},
        {"the service closed it", [] () { return mer::LiveTaken{.taken = 2, .lastT = 1080, .ended = true, .why = QStringLiteral("size")}; }, false, false, 0, false},
    };
    for (const Case& c : cases) {
        // The old recording goes before its key is removed, and SetUp is then called by hand to
        // start a new one. SetUp does not empty the list of sends, so that follows.
        rec.reset();
        run(kv.remove(key()));  // each case starts with nothing stored
        SetUp();
        sends.clear();
        answer = [&c](const std::vector<LiveRow>&, bool) { return c.answer(); };
        // 1560 ms covers two rows, at 0 and 1080 ms, and a single tick at 1500. That explains the
        // one send and the 2 rows held when it is not accepted.
        pollFor(rt::milliseconds(1560));
        EXPECT_EQ(sends.size(), 1u) << c.what;
        EXPECT_EQ(rec->recording(), c.recording) << c.what;
        EXPECT_EQ(rec->offline(), c.offline) << c.what;
        EXPECT_EQ(rec->held(), c.held) << c.what;
        // The store is written behind the recording's back, so it is read after the pending writes
        // are done.
        run(rec->outbox().settled());
        if (!c.recording) {
            ASSERT_TRUE(rec->ended()) << c.what;
            EXPECT_EQ(rec->ended()->gone, c.gone) << c.what;
            EXPECT_FALSE(kv.getJson(key())) << c.what;
        }
        if (c.recording) {
            EXPECT_EQ(kv.getJson(key())->size(), c.held) << c.what;
        }
    }
    // The recording of the last case is still here, and its reason is the one the service gave.
    EXPECT_EQ(rec->ended()->why, QStringLiteral("size"));
}

TEST_F(LiveRecordingTest, OfflineRowsGoOutABatchPerTickWhenBack) {
    answer = [](const std::vector<LiveRow>&, bool) -> mer::LiveTaken { throw mer::NetworkException(QStringLiteral("offline")); };
    // At one row per 1080 ms, 70 seconds give about 65 rows, a little more than one batch of 60.
    pollFor(rt::seconds(70));
    EXPECT_TRUE(rec->offline());
    EXPECT_GE(rec->held(), 60u);
    const std::size_t held = rec->held();
    sends.clear();
    answer = [](const std::vector<LiveRow>& rows, bool) {
        return mer::LiveTaken{.taken = qint64(rows.size()), .lastT = mer::liveRowTime(rows.back())};
    };
    // Long enough for one tick and no second, so the backlog does not go out at once: 60 rows
    // leave and the rest wait for the next tick.
    pollFor(rt::milliseconds(1560));
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].first.size(), 60u);
    EXPECT_FALSE(rec->offline());
    EXPECT_LT(rec->held(), held);
}

// An answer whose "lastT" no time holds confirms no held row: the rows stay
// held and stored, and go out with the next batch.
TEST_F(LiveRecordingTest, ALastTBeyondTheRangeKeepsTheHeldRows) {
    pollFor(rt::milliseconds(1560));  // rows at 0 and 1080 ms, taken
    ASSERT_EQ(rec->held(), 0u);
    answer = [](const std::vector<LiveRow>&, bool) -> mer::LiveTaken { throw mer::NetworkException(QStringLiteral("offline")); };
    pollFor(rt::seconds(30));
    const std::size_t held = rec->held();
    ASSERT_GE(held, 25u);
    // If the rows needed two batches, the count of one send per flush below would not hold.
    ASSERT_LT(held, mer::LiveOutbox::kBatch);  // one batch sends them all
    for (const char* n : kOutOfRange) {
        SCOPED_TRACE(n);
        const rt::Json doc = numbered({"taken", "lastT"}, n);
        // The document is captured by value, because the answer outlives this round of the loop.
        answer = [doc](const std::vector<LiveRow>&, bool) { return mer::LiveTaken::of(doc); };
        const std::size_t sent = sends.size();
        // Flushing by hand leaves the clock alone, so no new row is added and the held count can
        // be compared exactly.
        run(rec->flush());
        ASSERT_EQ(sends.size(), sent + 1);
        EXPECT_EQ(rec->held(), held);
        // The service did answer, so the recording is back online even though it could confirm
        // nothing.
        EXPECT_FALSE(rec->offline());
        run(rec->outbox().settled());
        EXPECT_EQ(kv.getJson(key())->size(), held);
    }
    // Still the two rows from the start: the unreadable counts added nothing in any round.
    EXPECT_EQ(rec->sent(), 2);
    answer = [](const std::vector<LiveRow>& rows, bool) {
        return mer::LiveTaken{.taken = qint64(rows.size()), .lastT = mer::liveRowTime(rows.back())};
    };
    run(rec->flush());
    EXPECT_EQ(rec->held(), 0u);
    EXPECT_EQ(rec->sent(), 2 + qint64(held));
}

TEST_F(LiveRecordingTest, StopSendsTheRestWithEnd) {
    answer = [](const std::vector<LiveRow>&, bool) -> mer::LiveTaken { throw mer::NetworkException(QStringLiteral("offline")); };
    // Two full batches at least, so finishing cannot be done in a single send.
    pollFor(rt::seconds(130));  // about 120 rows held
    answer = [](const std::vector<LiveRow>& rows, bool) {
        return mer::LiveTaken{.taken = qint64(rows.size()), .lastT = rows.empty() ? 0 : mer::liveRowTime(rows.back())};
    };
    sends.clear();
    run(rec->finish(QStringLiteral("stopped")));
    ASSERT_GE(sends.size(), 2u);
    EXPECT_TRUE(sends.back().second);
    // The end flag must wait for the last batch, since it closes the session and rows sent after
    // it would have nowhere to go.
    for (std::size_t i = 0; i + 1 < sends.size(); ++i) EXPECT_FALSE(sends[i].second);
    EXPECT_FALSE(rec->recording());
    EXPECT_EQ(rec->ended()->why, QStringLiteral("stopped"));
    // The hold is released at the end, which gives the key back to the desk's live flush.
    EXPECT_EQ(holds.back(), std::pair(key(), false));
    run(rec->outbox().settled());
    EXPECT_FALSE(kv.getJson(key()));
}

TEST_F(LiveRecordingTest, AFailedLastSendLeavesTheRowsStored) {
    pollFor(rt::milliseconds(2000));
    // From here on sends fail in a way that keeps the rows, so the ones recorded next pile up.
    answer = [](const std::vector<LiveRow>&, bool) -> mer::LiveTaken { throw desktest::refusal(502, "bad_gateway"); };
    pollFor(rt::milliseconds(3000));
    const std::size_t held = rec->held();
    ASSERT_GT(held, 0u);
    run(rec->finish(QStringLiteral("stopped")));
    EXPECT_FALSE(rec->recording());
    // The box is empty in memory although nothing was accepted; the store checked below is then
    // the one place that has the rows.
    EXPECT_EQ(rec->held(), 0u);
    // Small steps let the work left over after finish run to its end before the store is read.
    for (int i = 0; i < 5; ++i) clock.advance(rt::milliseconds(10));
    ASSERT_TRUE(kv.getJson(key()));
    EXPECT_EQ(kv.getJson(key())->size(), held);
}

TEST_F(LiveRecordingTest, TimeLimitFinishesWithTime) {
    // Nobody calls finish here. The recording reaches its own time limit within these 1201 seconds
    // and closes itself, with the end flag on its last send.
    pollFor(rt::seconds(1201));
    EXPECT_FALSE(rec->recording());
    ASSERT_TRUE(rec->ended());
    EXPECT_EQ(rec->ended()->why, QStringLiteral("time"));
    EXPECT_TRUE(sends.back().second);
}

TEST_F(LiveRecordingTest, LeavingWithFewRowsSendsThemWithEnd) {
    answer = [](const std::vector<LiveRow>&, bool) -> mer::LiveTaken { throw mer::NetworkException(QStringLiteral("offline")); };
    pollFor(rt::seconds(20));
    const std::size_t held = rec->held();
    ASSERT_GT(held, 10u);
    ASSERT_LE(held, 60u);
    // This answer names no lastT. The rows still leave the store below, so a last batch that is
    // accepted settles the recording without a confirmed time.
    answer = [](const std::vector<LiveRow>& rows, bool) { return mer::LiveTaken{.taken = qint64(rows.size())}; };
    sends.clear();
    // Watches the recording without keeping it alive, to see at the end that it is released once
    // its sends are done.
    std::weak_ptr<mer::LiveRecording> weak = rec;
    rec->leave();
    rec.reset();  // the page is gone; the recording finishes its sends alone
    for (int i = 0; i < 5; ++i) clock.advance(rt::milliseconds(10));
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].first.size(), held);
    EXPECT_TRUE(sends[0].second);
    // The recording sent the rows itself, so the desk has nothing to flush.
    EXPECT_EQ(liveFlushes, 0);
    EXPECT_FALSE(kv.getJson(key()));
    EXPECT_TRUE(weak.expired());
}

TEST_F(LiveRecordingTest, LeavingWithManyRowsHandsThemToTheDesk) {
    answer = [](const std::vector<LiveRow>&, bool) -> mer::LiveTaken { throw mer::NetworkException(QStringLiteral("offline")); };
    // About 185 rows, several batches' worth, which is more than a closing page sends by itself.
    pollFor(rt::seconds(200));
    const std::size_t held = rec->held();
    ASSERT_GT(held, 60u);
    sends.clear();
    rec->leave();
    rec.reset();
    for (int i = 0; i < 5; ++i) clock.advance(rt::milliseconds(10));
    // Leaving sends nothing in this case. The rows stay in the store, the hold is lifted so the
    // desk may take them, and its flush is asked for once.
    EXPECT_TRUE(sends.empty());
    EXPECT_EQ(liveFlushes, 1);
    EXPECT_EQ(holds.back(), std::pair(key(), false));
    ASSERT_TRUE(kv.getJson(key()));
    EXPECT_EQ(kv.getJson(key())->size(), held);
}

}  // namespace live_test
