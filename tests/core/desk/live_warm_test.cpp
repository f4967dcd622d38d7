// Stored live-data rows and the warm-up.
#include "desk_fixture.h"

using namespace desktest;

namespace {

// Both ends are included, so rows(1, 150) holds 150 rows. Each row is [t, 1.5], and because t runs
// without gaps, a confirmed lastT also tells how many rows were taken.
rt::Json rows(int from, int to) {
    rt::Json r = rt::Json::array();
    for (int t = from; t <= to; ++t) r.push_back(rt::Json::array({t, 1.5}));
    return r;
}

}  // namespace

TEST_F(DeskFixture, LiveRowsGoInBatchesOf60) {
    const QString key = desk->liveKey(12, 3);
    EXPECT_EQ(key, *desk->keyOf(QStringLiteral("live.12.3")));
    run(kv.setJson(key, rows(1, 150)));
    std::vector<rt::Json> seen;
    server.handler = [&](const Sent& s) {
        seen.push_back(*s.body);
        const auto& batch = (*s.body)["rows"];
        // The handler runs while its batch is still unanswered, so these reads show when rows
        // leave the store. Nothing is gone during the first request, and rows 1 to 60 are gone by
        // the second, after lastT 60 came back. A connection lost midway therefore costs no
        // unconfirmed row.
        if (seen.size() == 1) EXPECT_EQ(kv.getJson(key), rows(1, 150));
        if (seen.size() == 2) EXPECT_EQ(kv.getJson(key), rows(61, 150));
        return rt::Json{{"lastT", batch.back()[0]}};
    };
    run(desk->flushLive());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0]["rows"], rows(1, 60));
    EXPECT_FALSE(seen[0].contains("end"));
    EXPECT_EQ(seen[1]["rows"], rows(61, 120));
    EXPECT_EQ(seen[2]["rows"], rows(121, 150));
    // 150 rows split into 60, 60 and 30. The end mark goes with the batch that empties the entry;
    // sent with the first, it would close the session too early.
    EXPECT_EQ(seen[2]["end"], true);
    EXPECT_FALSE(kv.getString(key));
    EXPECT_EQ(server.sent[0].path, "/shop/jobs/12/live/3/samples");
    EXPECT_NE(server.sent[0].header(QStringLiteral("Idempotency-Key")), server.sent[1].header(QStringLiteral("Idempotency-Key")));
}

TEST_F(DeskFixture, LiveRowsOfAJobTakenInOfflineGoToItsServerId) {
    // The live screen was opened on the job's page before the take-in was sent.
    server.handler = [](const Sent&) { return J(R"({"id":88})"); };
    offlineWrite("POST", QStringLiteral("/shop/jobs"));
    flush();
    ASSERT_EQ(desk->idMap().at(-1001), 88);
    server.sent.clear();
    // The key still carries the local id -1001. The id map gives 88 when the rows are sent, for
    // both the batch of 60 and the batch of 10.
    const QString key = desk->liveKey(-1001, 3);
    run(kv.setJson(key, rows(1, 70)));
    server.handler = [](const Sent& s) { return rt::Json{{"lastT", (*s.body)["rows"].back()[0]}}; };
    run(desk->flushLive());
    ASSERT_EQ(server.sent.size(), 2u);
    EXPECT_EQ(server.sent[0].path, "/shop/jobs/88/live/3/samples");
    EXPECT_EQ(server.sent[1].path, "/shop/jobs/88/live/3/samples");
    EXPECT_EQ((*server.sent[1].body)["end"], true);
    EXPECT_FALSE(kv.getString(key)) << "every row was taken";
}

TEST_F(DeskFixture, LiveEntriesEdgeCases) {
    // Exactly 60 rows fit one closing batch. Its answer {} has no lastT, yet the entry is finished
    // and removed without another request.
    run(kv.setJson(desk->liveKey(1, 1), rows(1, 60)));
    // A stored value that is no array is sent as an empty closing batch, so the session still
    // ends.
    run(kv.setString(desk->liveKey(2, 2), QStringLiteral("{}")));
    // The answer "ended" to the first batch stops the entry: the other 40 rows are dropped without
    // a second request.
    run(kv.setJson(desk->liveKey(3, 3), rows(1, 100)));
    // This name has no session part and the next has no numeric job. Neither can form a path, so
    // both are removed without a request.
    run(kv.setString(*desk->keyOf(QStringLiteral("live.12")), QStringLiteral("[]")));
    run(kv.setString(*desk->keyOf(QStringLiteral("live.x.3")), QStringLiteral("[]")));
    server.handler = [](const Sent& s) {
        if (s.path.startsWith(u"/shop/jobs/3/")) return J(R"({"ended":true})");
        return J("{}");
    };
    run(desk->flushLive());
    EXPECT_EQ(server.to(QStringLiteral("/shop/jobs/1/live/1/samples")).size(), 1u);
    EXPECT_EQ((*server.to(QStringLiteral("/shop/jobs/2/live/2/samples"))[0].body), J(R"({"rows":[],"end":true})"));
    EXPECT_EQ(server.to(QStringLiteral("/shop/jobs/3/live/3/samples")).size(), 1u);
    EXPECT_EQ(server.sent.size(), 3u);
    for (const auto& [k, v] : kv.values()) EXPECT_FALSE(k.contains(QStringLiteral(".live."))) << k.toStdString();
}

TEST_F(DeskFixture, LiveRowsWaitForTheConnection) {
    run(kv.setJson(desk->liveKey(1, 1), rows(1, 100)));
    server.down = true;
    run(desk->flushLive());
    EXPECT_EQ(kv.getJson(desk->liveKey(1, 1)), rows(1, 100));
    EXPECT_TRUE(desk->offline());
}

TEST_F(DeskFixture, ARecordingInProgressIsLeftAlone) {
    // The live screen still writes this session: sending it now would end it.
    const QString key = desk->liveKey(1, 1);
    desk->holdLive(key);
    run(kv.setJson(key, rows(1, 10)));
    run(desk->flushLive());
    EXPECT_TRUE(server.sent.empty());
    EXPECT_EQ(kv.getJson(key), rows(1, 10));
    desk->releaseLive(key);
    run(desk->flushLive());
    EXPECT_EQ(server.sent.size(), 1u);
    EXPECT_FALSE(kv.getString(key));
}

TEST_F(DeskFixture, AnEntryThatMakesNoProgressStopsAfterThreeBatches) {
    const QString key = desk->liveKey(1, 1);
    run(kv.setJson(key, rows(1, 100)));
    run(desk->flushLive());  // the server confirms nothing
    // Unlike a single closing batch, 100 rows need lastT to move on. Without it the flush gives up
    // after three requests instead of looping, and keeps all rows for a later flush.
    EXPECT_EQ(server.sent.size(), 3u);
    EXPECT_EQ(kv.getJson(key), rows(1, 100));
}

TEST_F(DeskFixture, ALastTNoWholeNumberHoldsConfirmsNothing) {
    // 100 rows: the first batch's answer says which rows the service took
    // (its fraction cut toward zero); a lastT beyond every whole number
    // confirms nothing, as a missing one. The second batch finds no
    // connection, so the entry keeps what the first answer left.
    const struct {
        const char* answer;
        // Rows still stored after the first answer: 30.9 is cut to 30, leaving rows 31 to 100,
        // which is 70. -0.5 becomes 0, below the first t, so all 100 stay.
        std::size_t left;
    } cases[] = {
        {R"({"lastT":30.9})", 70},   {R"({"lastT":-0.5})", 100},
        {R"({"lastT":1e300})", 100}, {R"({"lastT":-1e300})", 100},
        {R"({"lastT":18446744073709551615})", 100},
    };
    qint64 session = 0;
    for (const auto& c : cases) {
        const QString key = desk->liveKey(1, ++session);
        run(kv.setJson(key, rows(1, 100)));
        int batches = 0;
        server.handler = [&](const Sent&) -> rt::Json {
            if (++batches > 1) throw mer::NetworkException(QStringLiteral("connection_refused"));
            return J(c.answer);
        };
        run(desk->flushLive());
        const auto left = kv.getJson(key);
        ASSERT_TRUE(left) << c.answer;
        EXPECT_EQ(left->size(), c.left) << c.answer;
        // A flush takes every stored entry, so rows left here would be sent in the next case and
        // use up its first answer.
        run(kv.remove(key));
    }
}

class DeskWarm : public DeskFixture {
protected:
    void SetUp() override {
        DeskFixture::SetUp();
        server.handler = [this](const Sent& s) {
            if (s.path == u"/shop/items") {
                // The first page is asked for without a page 2 query and answers more, so the
                // warm-up must follow to page 2, where it stops.
                const bool last = s.query && !s.query->empty() && s.query->front().second == u"2";
                return rt::Json{{"data", rt::Json::array()}, {"more", !last}};
            }
            if (s.path == u"/shop/jobs") {
                rt::Json data = rt::Json::array();
                // The queued job comes first and uses one of the 25 rows looked at, which leaves
                // cards for jobs 1 to 24.
                data.push_back(rt::Json{{"id", -1001}});
                for (int i = 1; i <= jobs; ++i) data.push_back(rt::Json{{"id", i}});
                return rt::Json{{"data", data}};
            }
            // A refusal must not end the warm-up: the reads after this one are still expected.
            if (s.path == u"/shop/cash") throw refusal(403, "forbidden");
            return rt::Json::object();
        };
    }
    QStringList paths() const {
        QStringList out;
        // Only the value of the first query parameter is shown, so page 2 of the items reads as
        // "/shop/items?2".
        for (const auto& s : server.sent) out << s.path + (s.query && !s.query->empty() ? u'?' + s.query->front().second : QString());
        return out;
    }
    int jobs = 40;
};

TEST_F(DeskWarm, ReadsWhatTheRightsAllowOncePer15Minutes) {
    run(desk->warm({QStringLiteral("money"), QStringLiteral("stock"), QStringLiteral("work")}, false));
    QStringList want{"/shop", "/shop/cash", "/shop/contacts", "/shop/docs", "/shop/items", "/shop/items?2", "/shop/jobs"};
    for (int i = 1; i <= 24; ++i) want << QStringLiteral("/shop/jobs/%1/card").arg(i);
    EXPECT_EQ(paths(), want);  // the row of a queued job and rows beyond the first 25 are skipped
    server.sent.clear();
    clock.advance(std::chrono::minutes(14));
    run(desk->warm({QStringLiteral("money")}, false));
    EXPECT_TRUE(server.sent.empty());
    // The total is now exactly 15 minutes, which is enough. The call skipped at 14 minutes did not
    // restart the wait.
    clock.advance(std::chrono::minutes(1));
    run(desk->warm({QStringLiteral("jobs"), QStringLiteral("sell"), QStringLiteral("work")}, true));
    EXPECT_EQ(paths(), (QStringList{"/shop", "/shop/jobs/new", "/shop/sell"}));
}

TEST_F(DeskWarm, EndsQuietlyWithoutAConnection) {
    server.down = true;
    run(desk->warm({QStringLiteral("money")}, false));
    // The first failed read ends the whole warm-up, and that attempt still counts as a start for
    // the 15 minutes.
    EXPECT_EQ(server.sent.size(), 1u);
    server.down = false;
    run(desk->warm({QStringLiteral("money")}, false));
    EXPECT_EQ(server.sent.size(), 1u);  // within 15 minutes of the last start
    place = 9;
    run(desk->warm({}, false));
    EXPECT_EQ(server.sent.size(), 2u);  // another workshop is warmed at once
}
