// The write path, temporary ids and the replay.
#include "desk_fixture.h"

using namespace desktest;

TEST_F(DeskFixture, OnOnlyWithAPlace) {
    EXPECT_TRUE(desk->on());
    place.reset();
    EXPECT_FALSE(desk->on());
}

TEST_F(DeskFixture, AWriteOfAKindMustHaveItsForm) {
    // A typed call that names a kind its path or method does not have is a
    // fault of the caller, refused before anything is queued or sent.
    for (const mer::DeskCall& call :
         {mer::DeskCall{.kind = "job.notes", .method = "POST", .path = "/shop/jobs/12/details", .body = J("{}")},
          mer::DeskCall{.kind = "job.notes", .method = "PUT", .path = "/shop/jobs/12/notes", .body = J("{}")},
          mer::DeskCall{.kind = "job.nothing", .method = "POST", .path = "/shop/jobs/12/notes", .body = J("{}")}})
        EXPECT_THROW(run(desk->write({}, call)), std::logic_error) << call.kind.toStdString();
    EXPECT_EQ(desk->waiting(), 0);
    EXPECT_TRUE(server.sent.empty());
}

TEST_F(DeskFixture, TemporaryIdsInPathsAndBodies) {
    server.handler = [](const Sent&) { return J(R"({"id":88})"); };
    offlineWrite("POST", QStringLiteral("/shop/jobs"));
    flush();
    ASSERT_EQ(desk->idMap().at(-1001), 88);
    EXPECT_EQ(desk->mapPath(QStringLiteral("/shop/jobs/-1001/lines")), "/shop/jobs/88/lines");
    EXPECT_EQ(desk->mapPath(QStringLiteral("/shop/jobs/-1002/lines")), "/shop/jobs/-1002/lines");
    EXPECT_EQ(desk->mapPath(QStringLiteral("/shop/jobs/12-3/lines")), "/shop/jobs/12-3/lines");
    EXPECT_EQ(desk->mapPath(QStringLiteral("/shop/x-1001")), "/shop/x-1001");
    // A temporary id is a whole segment "-digits", wherever it stands.
    const struct {
        const char* path;
        bool temp;
        const char* mapped;
    } cases[] = {
        {"/shop/jobs/-1001", true, "/shop/jobs/88"},
        {"/-1001/-1001/-7", true, "/88/88/-7"},
        {"/shop/jobs/-1001a/lines", false, "/shop/jobs/-1001a/lines"},
        {"/shop/jobs/--1001", false, "/shop/jobs/--1001"},
        {"/shop/jobs/-/lines", false, "/shop/jobs/-/lines"},
        {"/shop/jobs/-", false, "/shop/jobs/-"},
        {"/shop/jobs/-99999999999999999999", true, "/shop/jobs/-99999999999999999999"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mer::DeskSync::tempIn(QString::fromLatin1(c.path)), c.temp) << c.path;
        EXPECT_EQ(desk->mapPath(QString::fromLatin1(c.path)), c.mapped) << c.path;
    }

    // The body is mapped when the write is sent; -1002 has no server id yet.
    server.sent.clear();
    server.handler = [](const Sent&) { return J("{}"); };
    call("POST", QStringLiteral("/shop/contacts/5/share"),
         J(R"({"job_id":-1001,"qty":{"-1001":2},"lines":[{"id":-1001}],"amount":-5})"));
    ASSERT_EQ(server.sent.size(), 1u);
    EXPECT_EQ(*server.sent[0].body, J(R"({"job_id":88,"qty":{"88":2},"lines":[{"id":88}],"amount":-5})"));
    EXPECT_THROW(call("POST", QStringLiteral("/shop/contacts/5/share"), J(R"({"lines":[{"id":-1002}]})")),
                 mer::DeskNeedsNet);
    EXPECT_THROW(call("POST", QStringLiteral("/shop/contacts/-1002/share"), J("{}")), mer::DeskNeedsNet);
    EXPECT_EQ(server.sent.size(), 1u);  // neither tried the server
}

TEST_F(DeskFixture, WriteWithoutRouteNeedsTheNetwork) {
    server.down = true;
    EXPECT_THROW(call("PUT", QStringLiteral("/shop/settings"), J("{}")), mer::DeskNeedsNet);
    EXPECT_TRUE(desk->items().empty());
    EXPECT_TRUE(desk->offline());
    server.down = false;
    server.handler = [](const Sent&) -> rt::Json { throw refusal(403, "forbidden"); };
    EXPECT_THROW(call("PUT", QStringLiteral("/shop/settings"), J("{}")), mer::ApiException);
}

TEST_F(DeskFixture, TwoOfflineSalesTakeTheirOwnIdsAndKeys) {
    offlineWrite("POST", QStringLiteral("/shop/sell"), J(R"({"client_key":"mine"})"));
    offlineWrite("POST", QStringLiteral("/shop/sell"));
    offlineWrite("POST", QStringLiteral("/shop/sell"));
    const auto items = desk->items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].temp, -1001);
    EXPECT_EQ(items[1].temp, -1002);
    EXPECT_EQ(items[0].body["client_key"], "mine");
    EXPECT_EQ(items[1].body["client_key"].get<std::string>().size(), 36u);
    EXPECT_NE(items[1].body["client_key"], items[2].body["client_key"]);
    EXPECT_NE(items[1].key, items[2].key);
    EXPECT_TRUE(items[0].offline);
}

TEST_F(DeskFixture, EditsCarryTheSeenTimeOfTheCachedRecord) {
    cache(QStringLiteral("/shop/jobs/12/card"), J(R"({"id":12,"updatedAt":"2026-01-01T09:00:00Z"})"));
    offlineWrite("POST", QStringLiteral("/shop/jobs/12/notes"), J(R"({"found":"x"})"));
    offlineWrite("POST", QStringLiteral("/shop/jobs/12/notes"), J(R"({"found":"y","seen":"mine"})"));
    const auto items = desk->items();
    EXPECT_EQ(items[0].body["seen"], "2026-01-01T09:00:00Z");
    EXPECT_EQ(items[1].body["seen"], "mine");
}

TEST_F(DeskFixture, QueuedDeleteIsSentWithAnEmptyObject) {
    offlineWrite("DELETE", QStringLiteral("/shop/jobs/12/lines/7"));
    flush();
    ASSERT_EQ(server.to(QStringLiteral("/shop/jobs/12/lines/7")).size(), 2u);
    EXPECT_EQ(*server.to(QStringLiteral("/shop/jobs/12/lines/7"))[1].body, rt::Json::object());
}

TEST_F(DeskFixture, OutcomesOfARoutedWrite) {
    // Accepted while the caller waits: the server's answer, a sent record.
    server.handler = [](const Sent&) { return J(R"({"id":5,"no":"S-12"})"); };
    EXPECT_EQ(call("POST", QStringLiteral("/shop/sell"), J("{}"))["no"], "S-12");
    EXPECT_TRUE(desk->items().empty());
    ASSERT_EQ(desk->sent().size(), 1u);
    EXPECT_EQ(desk->sent()[0].no, "S-12");
    EXPECT_TRUE(desk->sent()[0].notes.empty());

    // Refused while the caller waits: the refusal, nothing kept.
    server.handler = [](const Sent&) -> rt::Json { throw refusal(404, "not_found"); };
    EXPECT_THROW(call("POST", QStringLiteral("/shop/jobs/3/ask"), J("{}")), mer::ApiException);
    EXPECT_TRUE(desk->items().empty());
    EXPECT_EQ(desk->sent().size(), 1u);

    // No connection and no page to show: saved, will be sent.
    server.down = true;
    try {
        call("POST", QStringLiteral("/shop/jobs/3/ask"), J("{}"));
        ADD_FAILURE() << "no answer was expected";
    } catch (const mer::DeskQueued& e) {
        EXPECT_TRUE(e.saved());
        EXPECT_EQ(e.reason(), "offline");
    }
    EXPECT_EQ(desk->waiting(), 1);
    // With a made answer the caller gets it.
    EXPECT_EQ(call("POST", QStringLiteral("/shop/items/count"), J(R"({"now":{"1":2,"2":3}})")),
              J(R"({"counted":2})"));
}

TEST_F(DeskFixture, JobThenLineAreSentInOrderWithTheServerId) {
    offlineWrite("POST", QStringLiteral("/shop/jobs"), J(R"({"car":"Kia"})"));
    offlineWrite("POST", QStringLiteral("/shop/jobs/-1001/lines"), J(R"({"name":"oil"})"));
    server.sent.clear();
    server.handler = [](const Sent& s) {
        if (s.path == u"/shop/jobs") return J(R"({"id":88,"no":"W-7"})");
        return J(R"({"id":88})");
    };
    flush();
    // Offline since the writes were queued: the service is asked first
    // whether it answers, then the job goes before its line.
    ASSERT_EQ(server.sent.size(), 3u);
    EXPECT_EQ(server.sent[0].method, "GET");
    EXPECT_EQ(server.sent[0].path, "/shop");
    EXPECT_EQ(server.sent[1].path, "/shop/jobs");
    EXPECT_EQ(server.sent[2].path, "/shop/jobs/88/lines");
    EXPECT_FALSE(server.sent[2].header(QStringLiteral("X-Offline-At")).isEmpty());
    EXPECT_EQ(server.sent[1].header(QStringLiteral("Idempotency-Key")), server.sent[1].header(QStringLiteral("idempotency-key")));
    const auto sent = desk->sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].kind, "job.line");
    EXPECT_EQ(sent[1].kind, "job.take");
    EXPECT_EQ(sent[1].no, "W-7");
    // The job card the server gave is the cached card of the server id.
    server.down = true;
    EXPECT_EQ(get(QStringLiteral("/shop/jobs/88/card"))["id"], 88);
}

TEST_F(DeskFixture, RefusedJobRefusesItsLineAndRetryBringsBoth) {
    offlineWrite("POST", QStringLiteral("/shop/jobs"), J(R"({"car":"Kia"})"));
    offlineWrite("POST", QStringLiteral("/shop/jobs/-1001/lines"), J(R"({"name":"oil"})"));
    server.handler = [](const Sent& s) -> rt::Json {
        if (s.path == u"/shop/jobs") throw refusal(409, "car_open");
        return J("{}");
    };
    flush();
    auto items = desk->items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].state, "refused");
    EXPECT_EQ(items[0].code, "car_open");
    EXPECT_EQ(items[1].state, "refused");
    EXPECT_EQ(items[1].code, "depends");
    const QString oldKey = items[0].key;

    server.sent.clear();
    server.handler = [](const Sent& s) {
        if (s.path == u"/shop/jobs") return J(R"({"id":90})");
        return J("{}");
    };
    run(desk->retry(items[0].id));
    ASSERT_EQ(server.sent.size(), 2u);
    EXPECT_EQ((*server.sent[0].body)["again"], true);
    EXPECT_NE(server.sent[0].header(QStringLiteral("Idempotency-Key")), oldKey);
    EXPECT_EQ(server.sent[1].path, "/shop/jobs/90/lines");
    EXPECT_TRUE(desk->items().empty());
}

TEST_F(DeskFixture, DiscardedJobRefusesItsLine) {
    offlineWrite("POST", QStringLiteral("/shop/jobs"));
    offlineWrite("POST", QStringLiteral("/shop/jobs/-1001/lines"));
    server.down = true;
    run(desk->discard(desk->items()[0].id));
    const auto items = desk->items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].code, "depends");
}

TEST_F(DeskFixture, PassingServerFailureKeepsTheWriteAndBacksOff) {
    offlineWrite("POST", QStringLiteral("/shop/jobs/1/ask"));
    offlineWrite("POST", QStringLiteral("/shop/jobs/2/ask"));
    server.sent.clear();
    server.handler = [](const Sent& s) -> rt::Json {
        if (s.method == "GET") return J("{}");
        throw refusal(503, "server_error");
    };
    flush();
    ASSERT_EQ(server.sent.size(), 1u);  // the write behind it is not sent
    EXPECT_FALSE(desk->offline());
    auto items = desk->items();
    EXPECT_EQ(items[0].state, "wait");
    EXPECT_EQ(items[0].code, "server_error");
    const QString key = items[0].key;

    // Reads and passes within the back-off do not send it again.
    for (int i = 0; i < 5; ++i) {
        get(QStringLiteral("/shop"));
        flush();
    }
    EXPECT_EQ(server.to(QStringLiteral("/shop/jobs/1/ask")).size(), 1u);
    // Retry applies to refused writes only: the key of a waiting write stays.
    run(desk->retry(items[0].id));
    EXPECT_EQ(desk->items()[0].key, key);
    clock.advance(std::chrono::seconds(6));
    flush();
    EXPECT_EQ(server.to(QStringLiteral("/shop/jobs/1/ask")).size(), 2u);
    // The next wait is longer.
    clock.advance(std::chrono::seconds(6));
    flush();
    EXPECT_EQ(server.to(QStringLiteral("/shop/jobs/1/ask")).size(), 2u);
    clock.advance(std::chrono::seconds(5));
    server.handler = [](const Sent&) { return J("{}"); };
    flush();
    EXPECT_EQ(server.to(QStringLiteral("/shop/jobs/1/ask")).size(), 3u);
    EXPECT_EQ(server.to(QStringLiteral("/shop/jobs/1/ask"))[2].header(QStringLiteral("Idempotency-Key")), key);
    EXPECT_TRUE(desk->items().empty());
}

TEST_F(DeskFixture, OtherRefusalOfAnOfflineWriteIsKept) {
    offlineWrite("POST", QStringLiteral("/shop/jobs/1/ask"));
    offlineWrite("POST", QStringLiteral("/shop/jobs/2/ask"));
    server.handler = [](const Sent& s) -> rt::Json {
        if (s.path == u"/shop/jobs/1/ask") {
            rt::Json body = J(R"({"error":{"code":"validation_failed","message":"bad","reason":"day_closed"}})");
            throw mer::ApiException(422, QStringLiteral("validation_failed"), QStringLiteral("bad"), body);
        }
        return J("{}");
    };
    flush();
    const auto items = desk->items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].state, "refused");
    EXPECT_EQ(items[0].message, "bad");
    EXPECT_EQ(items[0].reason, "day_closed");
    EXPECT_EQ(desk->refused(), 1);
    server.sent.clear();
    run(desk->retry(items[0].id));
    ASSERT_EQ(server.sent.size(), 1u);
    EXPECT_EQ(server.sent[0].header(QStringLiteral("X-Offline-Book-Today")), "1");
}

TEST_F(DeskFixture, NotesOfTheServerAreKeptForOfflineWritesOnly) {
    server.handler = [](const Sent&) { return J(R"({"sync":[{"note":"price changed"},7]})"); };
    call("POST", QStringLiteral("/shop/jobs/4/ask"), J("{}"));
    offlineWrite("POST", QStringLiteral("/shop/jobs/4/ask"));
    flush();
    const auto sent = desk->sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].notes, J(R"([{"note":"price changed"}])"));
    EXPECT_TRUE(sent[1].notes.empty());
    EXPECT_EQ(desk->clashes(), 1);
}

TEST_F(DeskFixture, TillAnswerOfAnotherDayIsNotCachedAsToday) {
    offlineWrite("POST", QStringLiteral("/shop/cash"), J(R"({"kind":"put","amount":5})"));
    server.handler = [](const Sent&) { return J(R"({"isToday":false,"rows":[]})"); };
    flush();
    server.down = true;
    EXPECT_THROW(get(QStringLiteral("/shop/cash")), mer::NetworkException);
}

TEST_F(DeskFixture, OfflineWithEmptyQueueProbesOnce) {
    server.down = true;
    EXPECT_THROW(get(QStringLiteral("/shop/jobs")), mer::NetworkException);
    server.down = false;
    server.sent.clear();
    bool ended = false;
    kv.onWrite = [&](const QString&, const QString& key) {
        if (key.contains(QStringLiteral(".live."))) ended = true;
    };
    run(kv.setString(*desk->keyOf(QStringLiteral("live.3.4")), QStringLiteral("[[1,2]]")));
    ended = false;
    flush();
    ASSERT_GE(server.sent.size(), 1u);
    EXPECT_EQ(server.sent[0].path, "/shop");
    EXPECT_EQ(server.sent[0].timeout, std::chrono::milliseconds(5000));
    EXPECT_FALSE(desk->offline());
    EXPECT_EQ(server.to(QStringLiteral("/shop")).size(), 1u);
    EXPECT_EQ(server.to(QStringLiteral("/shop/jobs/3/live/4/samples")).size(), 1u);
    EXPECT_TRUE(ended);
}

TEST_F(DeskFixture, ReplayTimeoutIsShortAfterAFailure) {
    offlineWrite("POST", QStringLiteral("/shop/jobs/1/ask"));
    server.sent.clear();
    flush();
    ASSERT_EQ(server.sent.size(), 1u);
    EXPECT_EQ(server.sent[0].timeout, std::chrono::milliseconds(6000));
}

TEST_F(DeskFixture, AcceptedWritesAreStoredAtOnceNotAtTheEndOfThePass) {
    offlineWrite("POST", QStringLiteral("/shop/jobs"));
    offlineWrite("POST", QStringLiteral("/shop/jobs/1/ask"));
    int jobs = 0;
    server.handler = [&](const Sent& s) -> rt::Json {
        if (s.method == "GET") return J("{}");  // the service answers again
        if (s.path == u"/shop/jobs") {
            ++jobs;
            return J(R"({"id":55})");
        }
        throw std::runtime_error("the program died here");
    };
    EXPECT_THROW(flush(), std::runtime_error);
    // What a restart reads: the job is sent and mapped, the rest still waits.
    make();
    const auto items = desk->items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].path, "/shop/jobs/1/ask");
    EXPECT_EQ(desk->idMap().at(-1001), 55);
    EXPECT_EQ(jobs, 1);
}

TEST_F(DeskFixture, ACallerThatLeftStillGetsItsRefusalRecorded) {
    // The screen closes while its write waits for the server; the refusal
    // that comes later is kept for the user instead of being thrown away.
    rt::Liveness screen;
    mer::RunContext run;
    run.watching(screen.token());
    server.handler = [&](const Sent&) -> rt::Json {
        screen.kill();
        throw refusal(422, "validation_failed");
    };
    EXPECT_THROW(desktest::run(desktest::send(*desk, run, "POST", QStringLiteral("/shop/jobs/1/ask"), J("{}"), std::nullopt)),
                 mer::NetworkException);
    const auto items = desk->items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].state, "refused");
    EXPECT_EQ(items[0].code, "validation_failed");
}

TEST_F(DeskFixture, AnswerForAPlaceNoLongerShownIsDropped) {
    offlineWrite("POST", QStringLiteral("/shop/sell"));
    server.handler = [&](const Sent&) {
        place = 9;  // the user switched workshops while the write was on its way
        return J(R"({"id":70})");
    };
    flush();
    place = 7;
    // Still queued under its own workshop, to be sent again with the same key.
    const auto items = desk->items();
    ASSERT_EQ(items.size(), 1u);
    server.sent.clear();
    server.handler = [](const Sent&) { return J(R"({"id":70})"); };
    flush();
    ASSERT_EQ(server.sent.size(), 1u);
    EXPECT_EQ(server.sent[0].header(QStringLiteral("Idempotency-Key")), items[0].key);
    EXPECT_TRUE(desk->items().empty());
}

TEST_F(DeskFixture, AReplaySavesAsTheDesksClockGoesOn) {
    // 100 writes queued; each answer takes 30 ms of the desk's clock. While
    // the pass sends, the queue is saved once 100 ms have passed since the
    // last save, and once at the end; each save writes only the arrays of
    // the queue that changed.
    for (int i = 0; i < 100; ++i) offlineWrite("POST", QStringLiteral("/shop/jobs/%1/ask").arg(i));
    clock.advance(std::chrono::minutes(1));
    const QString first = *desk->keyOf(QStringLiteral("out"));
    const QString last = *desk->keyOf(QStringLiteral("out.3"));
    ASSERT_TRUE(kv.getString(last));  // 32 writes an array: 32, 32, 32, 4
    int answered = 0;
    std::vector<int> savedAt;
    std::vector<int> lastWrittenAt;
    kv.onWrite = [&](const QString& op, const QString& key) {
        if (op == u"set" && key == first) savedAt.push_back(answered);
        if (key == last) lastWrittenAt.push_back(answered);
    };
    server.handler = [&](const Sent&) {
        clock.advance(std::chrono::milliseconds(30));
        ++answered;
        return J("{}");
    };
    flush();
    kv.onWrite = nullptr;
    EXPECT_EQ(desk->waiting(), 0);
    // The first array is saved after answers 1, 5, 9, ... 29 and then once
    // emptied (at 33), each save started as its answer is taken in; the
    // last array only once its writes went out.
    EXPECT_EQ(savedAt, (std::vector<int>{1, 5, 9, 13, 17, 21, 25, 29, 33}));
    ASSERT_FALSE(lastWrittenAt.empty());
    EXPECT_GE(lastWrittenAt.front(), 97);
    make();
    EXPECT_TRUE(desk->items().empty());
}
