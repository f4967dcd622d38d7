// The kinds of write, the stored per-workshop state and the connection state.
#include "desk_fixture.h"

using namespace desktest;
using mer::DeskQueuedWrite;
using mer::DeskSent;

TEST(DeskKinds, FormCases) {
    struct Case {
        const char* method;
        const char* path;
        const char* kind;  // nullptr: of no kind
    };
    // The negative ids are temporary ones, which have to fit the same paths as server ids. The
    // near misses pin the matching down: a lower-case method, a trailing slash, an extra segment
    // and digits outside ASCII fit no kind.
    const Case cases[] = {
        {"POST", "/shop/items/count", "stock.count"},
        {"POST", "/shop/items/17/count", "item.count"},
        {"POST", "/shop/items/-1004/count", "item.count"},
        {"POST", "/shop/jobs/12/lines/7", "job.reline"},
        {"DELETE", "/shop/jobs/12/lines/7", "job.dropline"},
        {"PUT", "/shop/jobs/12/lines/7", nullptr},
        {"POST", "/shop/jobs/-1001/notes", "job.notes"},
        {"post", "/shop/jobs", nullptr},
        {"POST", "/shop/jobs/", nullptr},
        {"POST", "/shop/jobs/12/notes/x", nullptr},
        {"GET", "/shop/jobs", nullptr},
        {"POST", "/shop/cash/close", "till.close"},
        {"POST", "/shop/cash/-1003/void", "till.void"},
        {"POST", "/shop/jobs", "job.take"},
        {"PUT", "/shop/contacts/5", "contact.edit"},
        {"POST", "/shop/due/3/reminded", "due.reminded"},
        {"POST", "/shop/jobs/١٢/notes", nullptr},
    };
    for (const auto& c : cases) {
        // Every fitting kind is collected instead of stopping at the first, so a path claimed by
        // two kinds fails too. That matters for "/shop/items/count" and "/shop/items/17/count",
        // which differ by one segment.
        QStringList fitting;
        for (const mer::DeskKind& k : mer::deskKinds())
            if (k.fits(QString::fromLatin1(c.method), QString::fromUtf8(c.path))) fitting << k.name();
        if (!c.kind)
            EXPECT_TRUE(fitting.isEmpty()) << c.method << " " << c.path;
        else
            EXPECT_EQ(fitting, QStringList{QString::fromLatin1(c.kind)}) << c.method << " " << c.path;
    }
    // A kind added or taken away has to be matched by this number.
    EXPECT_EQ(mer::deskKinds().size(), 26u);
    // Comparing addresses shows that the lookup returns the very entry of the table, not a copy,
    // and that no two kinds share a name, since the later one would then resolve to the earlier or
    // the other way round.
    for (const mer::DeskKind& k : mer::deskKinds()) EXPECT_EQ(mer::deskKind(k.name()), &k);
    EXPECT_EQ(mer::deskKind(u"job.nothing"), nullptr);
    const auto* contact = mer::deskKind(mer::desk_kind::contactNew);
    ASSERT_TRUE(contact);
    EXPECT_TRUE(contact->creates());
    EXPECT_TRUE(contact->keyed());
    EXPECT_FALSE(contact->edits());
}

TEST(DeskRecords, ReadBackRules) {
    // Offline false reads back as true; an unknown state as "wait"; records
    // without id, path or method, or with a bad time, are dropped.
    auto w = DeskQueuedWrite::of(J(R"({"id":"a","key":"k","method":"POST","path":"/shop/sell","body":{},"kind":"sale",
        "at":"2026-01-01T10:00:00.000Z","temp":-1001,"state":"sent","code":null,"message":null,"reason":null,
        "today":"yes","offline":false})"));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->offline);
    // The stored "sent" is not a state that a queued write can be read back with, so it falls to
    // the default. Likewise the text "yes" does not count as true for today.
    EXPECT_EQ(w->state, "wait");
    EXPECT_FALSE(w->today);
    EXPECT_EQ(w->temp, -1001);
    EXPECT_FALSE(DeskQueuedWrite::of(J(R"({"path":"/shop/sell","method":"POST","at":"2026-01-01T10:00:00Z"})")));
    EXPECT_FALSE(DeskQueuedWrite::of(J(R"({"id":"a","method":"POST","at":"2026-01-01T10:00:00Z"})")));
    EXPECT_FALSE(DeskQueuedWrite::of(J(R"({"id":"a","path":"/x","method":"POST","at":"yesterday"})")));
    auto bare = DeskQueuedWrite::of(J(R"({"id":"a","path":"/x","method":"POST","at":"2026-01-01T10:00:00Z"})"));
    ASSERT_TRUE(bare);
    // A missing key turns into the four-letter text "null", not into an empty text, so a check for
    // emptiness would not notice it.
    EXPECT_EQ(bare->key, "null");
    EXPECT_EQ(bare->state, "wait");
    // The stored form round-trips.
    auto again = DeskQueuedWrite::of(w->toJson());
    ASSERT_TRUE(again);
    // The comparison starts from the record as read, after the defaults were applied. The original
    // text would not do, as its offline false and state "sent" have already been replaced.
    EXPECT_EQ(again->toJson(), w->toJson());
    // The id is taken from the middle of the path, with "/status" still behind it. A path without
    // a number gives no id.
    EXPECT_EQ(DeskQueuedWrite{.path = QStringLiteral("/shop/jobs/12/status")}.idAt(), 12);
    EXPECT_FALSE(DeskQueuedWrite{.path = QStringLiteral("/shop/jobs")}.idAt());
}

TEST(DeskQueue, QueuedBodiesMapAndWaitAsAWalkOfThemWould) {
    // What a queued write's body is remembered to hold gives the same ids to
    // wait for and the same body to send as walking it, also once -1001 has
    // a server id and after the body was changed here.
    const char* bodies[] = {
        R"({})",
        R"({"note":"x","qty":-3,"price":-1001})",
        R"({"job_id":-1001,"qty":2})",
        R"({"lines":[{"item_id":-1002},{"item_id":7}]})",
        R"({"ids":{"-1001":1,"5":2}})",
        R"({"id":-1001})",
        R"({"part_id":[-1002,-1001],"n":[-1]})",
    };
    mer::DeskQueue q{mer::DeskKeys(mer::DeskScope{7, QString()})};
    std::vector<mer::DeskQueue::Seq> seqs;
    // The body text doubles as the write's id so that a failure message names the body concerned.
    // The path holds -1002, so each write waits for that id whatever its body contains.
    for (const char* b : bodies)
        seqs.push_back(q.push(DeskQueuedWrite{.id = QString::fromLatin1(b), .key = QStringLiteral("k"),
                                      .method = QStringLiteral("POST"), .path = QStringLiteral("/shop/jobs/-1002/notes"),
                                      .body = J(b), .kind = QStringLiteral("job.notes")}));
    // The At methods answer for the queued write by its number, while unmade and mapBody work from
    // the path and body handed to them. Running both after each step catches remembered ids that
    // were not refreshed.
    auto same = [&](const char* when) {
        for (const auto seq : seqs) {
            const DeskQueuedWrite& w = q.at(seq);
            EXPECT_EQ(q.unmadeAt(seq), q.unmade(w.path, w.body)) << when << " " << w.id.toStdString();
            EXPECT_EQ(q.mappedBodyAt(seq), q.mapBody(w.body)) << when << " " << w.id.toStdString();
        }
    };
    same("queued");
    // The server id arrives after the writes were queued, so whatever was remembered at push has
    // to be combined with the present mapping and not with the one of that time.
    q.setServerId(-1001, 88);
    same("mapped");
    EXPECT_EQ(q.mappedBodyAt(seqs[2]), J(R"({"job_id":88,"qty":2})"));
    // With -1001 mapped to 88 the body holds nothing to wait for, and -1002 is left over from the
    // path.
    EXPECT_EQ(q.unmadeAt(seqs[2]), (std::set<qint64>{-1002}));
    // A body without temporary ids gains one by a change here.
    q.edit(seqs[0]).body["job_id"] = -1003;
    same("changed");
    // The -1002 still comes from the path and -1003 from the new job_id. If the ids noted at push
    // were kept after the edit, -1003 would be missing and the write could go out too early.
    EXPECT_EQ(q.unmadeAt(seqs[0]), (std::set<qint64>{-1002, -1003}));
}

TEST(DeskQueue, AWriteOnItsWayKeepsTheBodyItWasSentWith) {
    // While a write is on its way its body is not copied; a change of it
    // here, or its leaving the queue, keeps the body as sent apart first.
    // Whatever happened meanwhile, the send's record gets what went out.
    struct Case {
        const char* name;
        bool change;
        bool drop;
    };
    // The last case checks that the first kept body wins: dropping the write after the change must
    // not replace quantity 1 with the changed 4.
    const Case cases[] = {{"unchanged", false, false}, {"changed", true, false}, {"dropped", false, true},
                          {"changed, then dropped", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mer::DeskQueue q{mer::DeskKeys(mer::DeskScope{7, QString()})};
        const auto seq = q.push(DeskQueuedWrite{.id = QStringLiteral("w"), .key = QStringLiteral("k"),
                                        .method = QStringLiteral("POST"), .path = QStringLiteral("/shop/jobs/12/lines"),
                                        .body = J(R"({"name":"oil","qty":1})"), .kind = QStringLiteral("job.line")});
        const auto other = q.push(DeskQueuedWrite{.id = QStringLiteral("x"), .key = QStringLiteral("k2"),
                                          .method = QStringLiteral("POST"), .path = QStringLiteral("/shop/jobs/12/lines"),
                                          .body = J(R"({"name":"filter","qty":1})"), .kind = QStringLiteral("job.line")});
        // This has to come before the edits below, because the body is kept apart only for a write
        // that is marked as on its way.
        q.sending(seq);
        // A change of another write keeps nothing apart for it.
        q.edit(other).body["qty"] = 3;
        if (c.change) q.edit(seq).body["qty"] = 4;
        if (c.drop) q.remove(QStringLiteral("w"));
        // A dropped write is no longer in the queue, so at() is called only when it was kept. The
        // changed body is what the queue holds from now on.
        if (c.change && !c.drop) EXPECT_EQ(q.at(seq).body, J(R"({"name":"oil","qty":4})"));
        // The number still identifies the send after the write itself was removed by its id, so
        // the sent body can be fetched in every case.
        EXPECT_EQ(q.takeSentBody(seq), J(R"({"name":"oil","qty":1})"));
        EXPECT_EQ(q.at(other).body, J(R"({"name":"filter","qty":3})"));
        // The send is over: a later change keeps nothing apart.
        if (!c.drop) {
            q.edit(seq).body = J(R"({"qty":9})");
            q.sending(other);
            q.sendEnded(other);
            EXPECT_EQ(q.at(other).body, J(R"({"name":"filter","qty":3})"));
        }
    }
}

TEST_F(DeskFixture, FreshPlaceStartsEmptyAndCountsFromMinus1001) {
    EXPECT_TRUE(desk->items().empty());
    EXPECT_TRUE(desk->sent().empty());
    EXPECT_TRUE(desk->idMap().empty());
    offlineWrite("POST", QStringLiteral("/shop/sell"));
    ASSERT_EQ(desk->items().size(), 1u);
    EXPECT_EQ(desk->items()[0].temp, -1001);
}

TEST_F(DeskFixture, PlacesKeepTheirOwnState) {
    offlineWrite("POST", QStringLiteral("/shop/sell"));
    offlineWrite("POST", QStringLiteral("/shop/sell"));
    const auto seven = desk->items();
    place = 9;
    EXPECT_TRUE(desk->items().empty());
    offlineWrite("POST", QStringLiteral("/shop/sell"));
    // The new place counts from -1001 by itself, although place 7 has already used that id.
    // Temporary ids are therefore unique within a place, not across places.
    EXPECT_EQ(desk->items()[0].temp, -1001);
    place = 7;
    const auto back = desk->items();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].toJson(), seven[0].toJson());
    offlineWrite("POST", QStringLiteral("/shop/sell"));
    // Back in place 7 the count goes on after -1001 and -1002, untouched by the write made in
    // place 9.
    EXPECT_EQ(desk->items().back().temp, -1003);
}

TEST_F(DeskFixture, AnotherUserSeesNothingOfThisUsersDesk) {
    cache(QStringLiteral("/shop/cash"), J(R"({"isToday":true,"rows":[{"id":1,"amount":500}]})"));
    offlineWrite("POST", QStringLiteral("/shop/cash"), J(R"({"kind":"put","amount":5})"));
    ASSERT_EQ(desk->waiting(), 1);
    user = QStringLiteral("user-2");
    // With the server down, only a cached answer could satisfy the read below, so the exception
    // shows that the first user's cached cash page is not handed over.
    server.down = true;
    EXPECT_EQ(desk->waiting(), 0);
    EXPECT_THROW(get(QStringLiteral("/shop/cash")), mer::NetworkException);
    // The other user's write is not replayed in this session.
    server.down = false;
    // Emptying the record of requests first makes the next check see only what this flush sends.
    server.sent.clear();
    flush();
    EXPECT_TRUE(server.to(QStringLiteral("/shop/cash")).empty());
    user = QStringLiteral("user-1");
    EXPECT_EQ(desk->waiting(), 1);
    flush();
    EXPECT_EQ(server.to(QStringLiteral("/shop/cash")).size(), 1u);
    EXPECT_EQ(desk->waiting(), 0);
}

TEST_F(DeskFixture, CounterIsLoweredBelowStoredTemporaryIds) {
    // A crash after the queue was stored but before the counter was: the
    // reload never gives the stored write's id again.
    kv.values();
    run(kv.setString(*desk->keyOf(QStringLiteral("out")),
                     QStringLiteral(R"([{"id":"a","key":"k","method":"POST","path":"/shop/sell","body":{},"kind":"sale",
                     "at":"2026-01-01T10:00:00Z","temp":-1005,"state":"wait"}])")));
    // The stored counter stands above the stored write's -1005. Counting down from -1002 would
    // reach -1005 again after a few writes, and two writes would then share an id.
    run(kv.setString(*desk->keyOf(QStringLiteral("temp")), QStringLiteral("-1002")));
    // The desk is built anew so that it reads the values just stored.
    make();
    offlineWrite("POST", QStringLiteral("/shop/sell"));
    ASSERT_EQ(desk->items().size(), 2u);
    EXPECT_EQ(desk->items()[1].temp, -1006);
}

TEST_F(DeskFixture, SentListIsPrunedKeepingUnseenNotes) {
    rt::Json sent = rt::Json::array();
    for (int i = 0; i < 41; ++i) {
        DeskSent r;
        r.id = QString::number(i);
        r.kind = QStringLiteral("sale");
        // All records get the same time, so their age cannot decide which ones are kept; their
        // position in the list and their notes do.
        r.at = clock.now();
        r.sentAt = clock.now();
        if (i == 35) r.notes = J(R"([{"a":1},{"b":2}])");
        sent.push_back(r.toJson());
    }
    run(kv.setJson(*desk->keyOf(QStringLiteral("sent")), sent));
    make();
    // Record 35 has two notes but counts once, so clashes are counted per record.
    EXPECT_EQ(desk->clashes(), 1);
    offlineWrite("POST", QStringLiteral("/shop/sell"));  // saves
    const auto kept = desk->sent();
    // The first thirty records, 0 to 29, stay, and of the eleven behind them only 35 survives
    // because of its unseen notes.
    ASSERT_EQ(kept.size(), 31u);
    EXPECT_EQ(kept[29].id, "29");
    EXPECT_EQ(kept[30].id, "35");
    run(desk->seenNote(QStringLiteral("35")));
    EXPECT_EQ(desk->clashes(), 0);
}

TEST_F(DeskFixture, FailedLatelyLastsThirtySecondsOrUntilASuccess) {
    server.down = true;
    EXPECT_THROW(get(QStringLiteral("/shop")), mer::NetworkException);
    EXPECT_TRUE(desk->offline());
    EXPECT_TRUE(desk->failedLately());
    clock.advance(std::chrono::seconds(29));
    EXPECT_TRUE(desk->failedLately());
    // This brings the total to exactly 30 seconds, which is already outside the window.
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(desk->failedLately());
    clock.advance(std::chrono::seconds(1));
    EXPECT_THROW(get(QStringLiteral("/shop")), mer::NetworkException);
    // A new failure opens a fresh window, so the success that follows is what ends it, not the
    // passing of time.
    EXPECT_TRUE(desk->failedLately());
    server.down = false;
    get(QStringLiteral("/shop"));
    EXPECT_FALSE(desk->failedLately());
    EXPECT_FALSE(desk->offline());
}
