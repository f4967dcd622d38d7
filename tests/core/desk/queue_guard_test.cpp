// What keeps a queued desk write from being applied twice, lost or sent by the
// wrong session: answers that cannot be read, lost answers and local edits,
// damaged stored queues, unknown users, and the stored form of the queue.
#include "desk_fixture.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>

using namespace desktest;

namespace {

// A 2xx answer whose body the service client could not read.
mer::ApiException unreadableSuccess() {
    return mer::ApiException(200, QStringLiteral("server_error"), QStringLiteral("invalid json"));
}

QString writeText(const char* id, const char* method, const char* path, const char* kind, const char* extra = "") {
    return QStringLiteral(R"({"id":"%1","key":"k-%1","method":"%2","path":"%3","body":{%5},"kind":"%4",)"
                          R"("at":"2026-01-01T10:00:00.000Z","temp":null,"state":"wait"})")
        .arg(QString::fromLatin1(id), QString::fromLatin1(method), QString::fromLatin1(path), QString::fromLatin1(kind),
             QString::fromLatin1(extra));
}

// The stored queue as the desk must write it: one array of the writes' JSON
// objects in queue order.
QString canonical(const std::vector<mer::DeskQueuedWrite>& items) {
    rt::Json out = rt::Json::array();
    for (const auto& w : items) out.push_back(w.toJson());
    return rt::dumpJsonText(out);
}

}  // namespace

TEST_F(DeskFixture, ASuccessWithAnUnreadableBodyKeepsTheWriteUnderItsKey) {
    // Made offline: the write stays waiting with its key, and the next send
    // gets the stored answer of the service instead of a refusal.
    offlineWrite("POST", QStringLiteral("/shop/jobs/1/ask"));
    const QString key = desk->items()[0].key;
    server.handler = [](const Sent& s) -> rt::Json {
        if (s.method == "GET") return J("{}");
        throw unreadableSuccess();
    };
    flush();
    auto items = desk->items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].state, "wait");
    EXPECT_EQ(items[0].key, key);
    EXPECT_EQ(desk->refused(), 0);
    clock.advance(std::chrono::minutes(10));
    server.handler = [](const Sent&) { return J("{}"); };
    server.sent.clear();
    flush();
    ASSERT_EQ(server.to(QStringLiteral("/shop/jobs/1/ask")).size(), 1u);
    EXPECT_EQ(server.to(QStringLiteral("/shop/jobs/1/ask"))[0].header(QStringLiteral("Idempotency-Key")), key);
    EXPECT_TRUE(desk->items().empty());

    // While its caller waits: the caller is not told the write failed, and
    // the write is kept for the next pass under the same key.
    server.handler = [](const Sent&) -> rt::Json { throw unreadableSuccess(); };
    try {
        call("POST", QStringLiteral("/shop/jobs/2/ask"), J("{}"));
    } catch (const mer::ApiException& e) {
        ADD_FAILURE() << "the caller was told the write was refused: " << e.code().toStdString();
    } catch (const mer::NetworkException&) {
    }
    items = desk->items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].waits());
    EXPECT_EQ(server.to(QStringLiteral("/shop/jobs/2/ask"))[0].header(QStringLiteral("Idempotency-Key")), items[0].key);
}

TEST_F(DeskFixture, AQueuedWriteThatMayBeOnTheServiceIsNotChangedLocally) {
    struct Case {
        qint64 place;
        const char* write;
        const char* body;
        const char* lost;  // how the answer of the first send was lost
        std::vector<std::pair<const char*, const char*>> changes;
    };
    const Case cases[] = {
        {7, "/shop/jobs/12/lines", R"({"name":"a","qty":1,"price":5})", "timeout",
         {{"POST", "/shop/jobs/12/lines/-1001"}, {"DELETE", "/shop/jobs/12/lines/-1001"}}},
        {8, "/shop/cash", R"({"kind":"put","amount":5})", "connection_closed", {{"POST", "/shop/cash/-1001/void"}}},
    };
    for (const auto& c : cases) {
        place = c.place;
        cache(QStringLiteral("/shop/jobs/12/card"), J(R"({"id":12,"lines":[],"money":{"paid":0}})"));
        cache(QStringLiteral("/shop/cash"), J(R"({"isToday":true,"rows":[],"accounts":[]})"));
        // The write reached the service, but its answer was lost.
        const QString lost = QString::fromLatin1(c.lost);
        server.handler = [lost](const Sent&) -> rt::Json { throw mer::NetworkException(lost); };
        try {
            call("POST", QString::fromLatin1(c.write), J(c.body));  // answered locally
        } catch (const mer::NetworkException&) {
        }
        ASSERT_EQ(desk->items().size(), 1u);
        const QString stored = canonical(desk->items());
        for (int round = 0; round < 2; ++round) {
            for (const auto& [method, path] : c.changes)
                EXPECT_THROW(call(method, QString::fromLatin1(path), J(R"({"qty":3})")), mer::DeskNeedsNet)
                    << round << " " << method << " " << path;
            // Nothing of the queued write changed, in memory or on the disk.
            EXPECT_EQ(canonical(desk->items()).toStdString(), stored.toStdString());
            make();  // and the same after a restart
        }
    }
}

TEST_F(DeskFixture, AStoredQueueKeepsOnlyValidDeskWritesWithUniqueIds) {
    const QStringList entries = {
        writeText("a", "POST", "/shop/jobs/1/ask", "job.ask"),
        writeText("a", "POST", "/shop/jobs/2/ask", "job.ask"),        // the same id again
        writeText("v", "DELETE", "/vehicles/v1", "job.ask"),           // not a desk route
        writeText("o", "POST", "/auth/logout", "job.ask"),             // not a desk route
        writeText("x", "POST", "/shop/jobs/3/ask", "till.void"),       // a kind that is not its route's
        writeText("b", "POST", "/shop/jobs/4/ask", "job.ask"),
        QStringLiteral(R"({"id":"n","method":"POST","path":"/shop/jobs/5/ask","kind":"job.ask",)"
                       R"("at":"2026-01-01T10:00:00Z","body":[1]})"),  // no key, a body that is no object
    };
    run(kv.setString(*desk->keyOf(QStringLiteral("out")), u'[' + entries.join(u',') + u']'));
    make();
    const auto items = desk->items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, "a");
    EXPECT_EQ(items[0].path, "/shop/jobs/1/ask");
    EXPECT_EQ(items[1].id, "b");
    EXPECT_EQ(desk->droppedStored(), 5);

    // Every write refused: one request each, however the pass goes on.
    int requests = 0;
    server.handler = [&](const Sent& s) -> rt::Json {
        if (++requests > 20) throw std::runtime_error("the pass keeps sending");
        if (s.method == "GET") return J("{}");
        throw refusal(422, "validation_failed");
    };
    EXPECT_NO_THROW(flush());
    EXPECT_EQ(server.to(QStringLiteral("/shop/jobs/1/ask")).size(), 1u);
    EXPECT_EQ(server.to(QStringLiteral("/shop/jobs/4/ask")).size(), 1u);
    for (const auto& s : server.sent) {
        EXPECT_TRUE(s.path.startsWith(QStringLiteral("/shop"))) << s.path.toStdString();
    }
    EXPECT_EQ(desk->refused(), 2);
    // What is stored now holds only the two writes.
    make();
    EXPECT_EQ(desk->items().size(), 2u);
    EXPECT_EQ(desk->droppedStored(), 0);
}

TEST_F(DeskFixture, AStoredWriteOfEveryKindReadsBackAndGoesOutAsStored) {
    // A queue as the program stored it before the desk's calls named their
    // kinds: one write of each kind, the job line with a temporary id, the
    // sale booked for the day it was made.
    const struct {
        const char* method;
        const char* path;
        const char* kind;
    } stored[] = {
        {"POST", "/shop/jobs", "job.take"},                 {"POST", "/shop/jobs/12/notes", "job.notes"},
        {"POST", "/shop/jobs/12/details", "job.details"},   {"POST", "/shop/jobs/12/customer", "job.customer"},
        {"POST", "/shop/jobs/12/lines", "job.line"},        {"POST", "/shop/jobs/12/lines/8", "job.reline"},
        {"DELETE", "/shop/jobs/12/lines/7", "job.dropline"}, {"POST", "/shop/jobs/12/ask", "job.ask"},
        {"POST", "/shop/jobs/12/reminded", "job.reminded"}, {"POST", "/shop/jobs/12/status", "job.status"},
        {"POST", "/shop/docs/4/discount", "doc.discount"},  {"POST", "/shop/docs/4/pay", "doc.pay"},
        {"POST", "/shop/docs/4/cancel", "doc.cancel"},      {"POST", "/shop/sell", "sale"},
        {"POST", "/shop/contacts", "contact.new"},          {"PUT", "/shop/contacts/9", "contact.edit"},
        {"POST", "/shop/contacts/9/pay", "contact.pay"},    {"POST", "/shop/cash", "till.write"},
        {"POST", "/shop/cash/close", "till.close"},         {"POST", "/shop/cash/3/void", "till.void"},
        {"POST", "/shop/items", "item.new"},                {"PUT", "/shop/items/5", "item.edit"},
        {"POST", "/shop/items/5/count", "item.count"},      {"POST", "/shop/items/count", "stock.count"},
        {"POST", "/shop/purchases", "purchase"},            {"POST", "/shop/due/3/reminded", "due.reminded"},
    };
    QStringList entries;
    for (const auto& w : stored) {
        const QByteArray id = QByteArray("w-") + w.kind;
        QString text = writeText(id.constData(), w.method, w.path, w.kind, R"("n":1)");
        if (QByteArrayView(w.kind) == "job.line") text.replace(QStringLiteral(R"("temp":null)"), QStringLiteral(R"("temp":-1001)"));
        if (QByteArrayView(w.kind) == "sale")
            text.replace(QStringLiteral(R"("state":"wait")"), QStringLiteral(R"("state":"wait","today":true)"));
        entries << text;
    }
    run(kv.setString(*desk->keyOf(QStringLiteral("out")), u'[' + entries.join(u',') + u']'));
    make();
    ASSERT_EQ(desk->items().size(), std::size(stored));
    EXPECT_EQ(desk->droppedStored(), 0);

    server.handler = [](const Sent&) { return J("{}"); };
    flush();
    EXPECT_EQ(desk->waiting(), 0);
    std::vector<Sent> writes;
    for (const Sent& s : server.sent)
        if (s.method != "GET") writes.push_back(s);
    ASSERT_EQ(writes.size(), std::size(stored));
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const auto& w = stored[i];
        const Sent& s = writes[i];
        EXPECT_EQ(s.method, QByteArray(w.method)) << w.kind;
        EXPECT_EQ(s.path, QString::fromLatin1(w.path)) << w.kind;
        EXPECT_EQ(s.header(QStringLiteral("Idempotency-Key")), QStringLiteral("k-w-") + QString::fromLatin1(w.kind));
        EXPECT_EQ(s.header(QStringLiteral("X-Offline-At")), QStringLiteral("2026-01-01T10:00:00.000Z")) << w.kind;
        EXPECT_EQ(s.hasHeader(QStringLiteral("X-Offline-Book-Today")), QByteArrayView(w.kind) == "sale") << w.kind;
        ASSERT_TRUE(s.body) << w.kind;
        EXPECT_EQ(s.body->value("n", 0), 1) << w.kind;
    }
}

TEST_F(DeskFixture, NoWriteIsQueuedWithoutAKnownUser) {
    // A queue stored under no user (by an earlier session) is never replayed.
    user.clear();
    run(kv.setString(*desk->keyOf(QStringLiteral("out")),
                     u'[' + writeText("a", "POST", "/shop/jobs/1/ask", "job.ask") + u']'));
    make();
    flush();
    EXPECT_TRUE(server.to(QStringLiteral("/shop/jobs/1/ask")).empty());
    EXPECT_EQ(desk->waiting(), 0);

    // Offline, a write needs the network and nothing is kept.
    server.down = true;
    EXPECT_THROW(call("POST", QStringLiteral("/shop/sell"), J("{}")), mer::DeskNeedsNet);
    EXPECT_TRUE(desk->items().empty());
    // Online, it goes to the service at once and is not queued.
    server.down = false;
    server.sent.clear();
    server.handler = [](const Sent&) { return J(R"({"id":5})"); };
    EXPECT_EQ(call("POST", QStringLiteral("/shop/sell"), J("{}"))["id"], 5);
    EXPECT_EQ(server.to(QStringLiteral("/shop/sell")).size(), 1u);
    EXPECT_TRUE(desk->items().empty());
    // Nothing was stored that a later session without a user could replay.
    EXPECT_EQ(kv.getString(*desk->keyOf(QStringLiteral("out"))),
              u'[' + writeText("a", "POST", "/shop/jobs/1/ask", "job.ask") + u']');
}

TEST_F(DeskFixture, ADeskWithoutItsSenderOrTheSourcesOfItsWorkshopAndUserIsRefused) {
    using Send = mer::DeskSync::SendFn;
    using Place = mer::DeskSync::PlaceFn;
    using User = mer::DeskSync::UserFn;
    const Send send = [](QByteArray, QString, std::optional<rt::Json>, mer::ApiHeaders, std::optional<mer::ApiQuery>,
                         std::optional<std::chrono::milliseconds>) -> rt::Task<rt::Json> { co_return rt::Json(); };
    const Place somewhere = [] { return std::optional<qint64>(7); };
    const User someone = [] { return QStringLiteral("user-1"); };
    struct Case {
        const char* name;
        Send send;
        Place place;
        User user;
    };
    for (const Case& c : {Case{"no sender", {}, somewhere, someone}, Case{"no workshop", send, {}, someone},
                          Case{"no user", send, somewhere, {}}}) {
        EXPECT_THROW(mer::DeskSync(blobs, kv, c.send, c.place, clock, c.user), std::invalid_argument) << c.name;
    }
}

TEST_F(DeskFixture, TheStoredQueueIsAlwaysTheArrayOfItsWrites) {
    // Every way a queued write changes reaches the stored text.
    cache(QStringLiteral("/shop/jobs/12/card"), J(R"({"id":12,"lines":[],"updatedAt":"u1"})"));
    offlineWrite("POST", QStringLiteral("/shop/jobs/12/lines"), J(R"({"name":"a","qty":1})"));
    offlineWrite("POST", QStringLiteral("/shop/jobs/12/notes"), J(R"({"found":"x"})"));
    offlineWrite("POST", QStringLiteral("/shop/jobs/12/notes"), J(R"({"found":"y"})"));
    offlineWrite("POST", QStringLiteral("/shop/jobs/7/ask"));
    offlineWrite("POST", QStringLiteral("/shop/sell"));
    auto storedOut = [&] { return kv.getString(*desk->keyOf(QStringLiteral("out"))).value_or(QString()); };
    auto settled = [&] {
        // What is on the disk once the desk is idle, and what a restart reads.
        EXPECT_EQ(storedOut().toStdString(), canonical(desk->items()).toStdString());
        const auto before = desk->items();
        make();
        EXPECT_EQ(canonical(desk->items()).toStdString(), canonical(before).toStdString());
    };
    settled();
    server.down = true;
    call("POST", QStringLiteral("/shop/jobs/12/lines/-1001"), J(R"({"qty":4})"));  // edited in place
    settled();
    server.down = false;
    server.handler = [](const Sent& s) -> rt::Json {
        if (s.path == u"/shop/jobs/7/ask") throw refusal(422, "validation_failed");
        if (s.path == u"/shop/jobs/12/notes") return J(R"({"id":12,"updatedAt":"u2"})");
        if (s.path == u"/shop/sell") throw mer::NetworkException(QStringLiteral("connection_refused"));
        return J("{}");
    };
    flush();  // the line and the notes are sent; the question is refused
    settled();
    ASSERT_EQ(desk->items().size(), 2u);
    EXPECT_EQ(desk->items()[0].state, "refused");
    server.handler = [](const Sent&) -> rt::Json { throw mer::NetworkException(QStringLiteral("connection_refused")); };
    run(desk->retry(desk->items()[0].id));
    settled();
    run(desk->discard(desk->items()[1].id));
    settled();
    EXPECT_EQ(desk->items().size(), 1u);
}

TEST_F(DeskFixture, TheClaimsOfAPassThatSentNothingAreLetGoOnTheDisk) {
    cache(QStringLiteral("/shop/jobs/12/card"), J(R"({"id":12,"lines":[],"updatedAt":"u1"})"));
    offlineWrite("POST", QStringLiteral("/shop/jobs/12/lines"), J(R"({"name":"a","qty":1})"));
    offlineWrite("POST", QStringLiteral("/shop/jobs/12/lines"), J(R"({"name":"b","qty":1})"));
    // The first line was claimed for the pass each write started; it never
    // left, and each pass let its claim go on the disk before it ended.
    QCoreApplication::processEvents();
    EXPECT_EQ(stored(QStringLiteral("tried")), J("[]"));
    // So no claim holds the lines after a restart: they are still changed here.
    make();
    server.down = true;
    call("POST", QStringLiteral("/shop/jobs/12/lines/-1002"), J(R"({"qty":4})"));
    ASSERT_EQ(desk->items().size(), 2u);
    EXPECT_EQ(desk->items()[1].body["qty"], 4);
}

TEST_F(DeskFixture, AfterAKillMidReplayOnlyTheLinesThatLeftNeedTheNetwork) {
    // Lines queued offline are replayed; while line k is on its way the
    // desk is killed: the stores are left as they are at that moment. A new
    // desk on them, offline, drops every line still queued. Only a line that
    // went out (line k, and lines answered but not yet stored as sent) needs
    // the network; every line the pass had not sent yet is dropped here.
    const int lines = 30;
    for (const int k : {0, 5, 17}) {
        SCOPED_TRACE(k);
        place = 20 + k;
        cache(QStringLiteral("/shop/jobs/12/card"), J(R"({"id":12,"lines":[],"money":{"paid":0}})"));
        for (int i = 0; i < lines; ++i) {
            rt::Json body = J(R"({"qty":1,"price":5})");
            body["name"] = "l" + std::to_string(i);
            offlineWrite("POST", QStringLiteral("/shop/jobs/12/lines"), body);
        }
        ASSERT_EQ(desk->waiting(), lines);
        std::optional<mer::KvEntries> atKill;
        std::set<std::string> left;  // the lines whose request went out
        const std::string killed = "l" + std::to_string(k);
        server.handler = [&](const Sent& s) -> rt::Json {
            if (s.method == "GET") return J("{}");
            const std::string name = s.body ? s.body->value("name", "") : "";
            left.insert(name);
            if (name == killed) {
                atKill.emplace(kv.values().begin(), kv.values().end());
                throw mer::NetworkException(QStringLiteral("timeout"));
            }
            return J(R"({"id":12,"lines":[],"updatedAt":"u2"})");
        };
        flush();
        ASSERT_TRUE(atKill);
        server.handler = nullptr;

        mer::MemoryKvStore kvAfter(*atKill);
        mer::MemoryBlobStore blobsAfter;
        mer::DeskSync after(
            blobsAfter, kvAfter,
            [](QByteArray, QString, std::optional<rt::Json>, mer::ApiHeaders, std::optional<mer::ApiQuery>,
               std::optional<std::chrono::milliseconds>) -> rt::Task<rt::Json> {
                throw mer::NetworkException(QStringLiteral("connection_refused"));
                co_return rt::Json();
            },
            [this] { return place; }, clock, [this] { return user; });
        std::set<std::string> refused;
        int dropped = 0;
        for (const auto& w : after.items()) {
            const QString path = QStringLiteral("/shop/jobs/12/lines/%1").arg(*w.temp);
            try {
                run(desktest::send(after, "DELETE", path, J("{}"), std::nullopt));
                ++dropped;
            } catch (const mer::DeskNeedsNet&) {
                refused.insert(w.body.value("name", ""));
            }
        }
        EXPECT_TRUE(refused.count(killed));
        for (const auto& name : refused) EXPECT_TRUE(left.count(name)) << name << " never left, yet it needs the network";
        EXPECT_EQ(after.items().size(), refused.size());
        EXPECT_GE(dropped, lines - k - 1);
    }
}

TEST_F(DeskFixture, AQueueStoredAsOneLongArrayIsReadAndSplitAtTheNextSave) {
    // An earlier program stored the whole queue as the one array "out": 70
    // questions, then a line on job 12 with a temporary id. All of it is
    // read in its order, still editable, and written in arrays of 32 writes.
    cache(QStringLiteral("/shop/jobs/12/card"), J(R"({"id":12,"lines":[],"updatedAt":"u1"})"));
    QStringList entries;
    for (int i = 0; i < 70; ++i) {
        const QByteArray id = "q" + QByteArray::number(i);
        const QByteArray path = "/shop/jobs/" + QByteArray::number(i + 100) + "/ask";
        entries << writeText(id.constData(), "POST", path.constData(), "job.ask");
    }
    entries << writeText("line", "POST", "/shop/jobs/12/lines", "job.line", R"("name":"a","qty":1)")
                   .replace(QStringLiteral(R"("temp":null)"), QStringLiteral(R"("temp":-1001)"));
    const QString out = *desk->keyOf(QStringLiteral("out"));
    run(kv.setString(out, u'[' + entries.join(u',') + u']'));
    run(kv.setString(*desk->keyOf(QStringLiteral("tried")), QStringLiteral(R"(["q3"])")));
    make();
    auto ids = [&] {
        QStringList l;
        for (const auto& w : desk->items()) l << w.id;
        return l;
    };
    QStringList expected;
    for (int i = 0; i < 70; ++i) expected << u'q' + QString::number(i);
    expected << QStringLiteral("line");
    EXPECT_EQ(ids(), expected);
    EXPECT_EQ(desk->droppedStored(), 0);
    run(desk->settle());
    const auto a0 = stored(QStringLiteral("out"));
    const auto a1 = stored(QStringLiteral("out.1"));
    const auto a2 = stored(QStringLiteral("out.2"));
    ASSERT_TRUE(a0 && a1 && a2);
    EXPECT_EQ(a0->size(), 32u);
    EXPECT_EQ(a1->size(), 32u);
    EXPECT_EQ(a2->size(), 7u);
    EXPECT_FALSE(stored(QStringLiteral("out.3")));
    EXPECT_EQ((*a1)[0]["id"], "q32");
    EXPECT_EQ(stored(QStringLiteral("tried")), J(R"(["q3"])"));  // it may have left: still claimed

    // The line never left: it is changed in place, and so it reads back.
    make();
    EXPECT_EQ(ids(), expected);
    server.down = true;
    call("POST", QStringLiteral("/shop/jobs/12/lines/-1001"), J(R"({"qty":4})"));
    server.down = false;
    make();
    EXPECT_EQ(ids(), expected);
    EXPECT_EQ(desk->items().back().body["qty"], 4);

    // Replayed, each goes once in queue order, and the arrays after "out" go.
    server.handler = [](const Sent& s) -> rt::Json {
        if (s.path == u"/shop/jobs/12/lines") return J(R"({"id":12,"lines":[{"id":5}]})");
        return J("{}");
    };
    server.sent.clear();
    flush();
    QStringList sentPaths;
    for (const auto& s : server.sent)
        if (s.method == "POST") sentPaths << s.path;
    ASSERT_EQ(sentPaths.size(), 71);
    EXPECT_EQ(sentPaths[3], QStringLiteral("/shop/jobs/103/ask"));
    EXPECT_EQ(sentPaths[70], QStringLiteral("/shop/jobs/12/lines"));
    EXPECT_EQ(desk->waiting(), 0);
    run(desk->settle());
    EXPECT_EQ(stored(QStringLiteral("out")), J("[]"));
    EXPECT_FALSE(kv.getString(*desk->keyOf(QStringLiteral("out.1"))));
    EXPECT_FALSE(kv.getString(*desk->keyOf(QStringLiteral("out.2"))));
}

TEST_F(DeskFixture, AnIdMapStoredWholeIsReadAndWrittenInObjectsOf256Ids) {
    // An earlier program stored the whole temporary-id map as the one object
    // "ids". It is read whole and written split at the next save: "ids.N"
    // holds the ids -1001 - (N-1)*256 down to -1000 - N*256, "ids" any other.
    run(kv.setString(*desk->keyOf(QStringLiteral("ids")),
                     QStringLiteral(R"({"-5":7,"-1001":501,"-1256":756,"-1257":757,"-1600":1100})")));
    run(kv.setString(*desk->keyOf(QStringLiteral("temp")), QStringLiteral("-1765")));
    run(kv.setString(*desk->keyOf(QStringLiteral("out")),
                     u'[' + writeText("a", "POST", "/shop/jobs/-1257/lines", "job.line", R"("name":"a","qty":1)") +
                         u',' + writeText("b", "POST", "/shop/jobs/-1600/lines", "job.line", R"("name":"b","qty":1)") +
                         u']'));
    make();
    const std::map<qint64, qint64> earlier{{-1600, 1100}, {-1257, 757}, {-1256, 756}, {-1001, 501}, {-5, 7}};
    ASSERT_EQ(desk->waiting(), 2);
    EXPECT_EQ(desk->idMap(), earlier);
    run(desk->settle());
    EXPECT_EQ(stored(QStringLiteral("ids")), J(R"({"-5":7})"));
    EXPECT_EQ(stored(QStringLiteral("ids.1")), J(R"({"-1256":756,"-1001":501})"));
    EXPECT_EQ(stored(QStringLiteral("ids.2")), J(R"({"-1257":757})"));
    EXPECT_EQ(stored(QStringLiteral("ids.3")), J(R"({"-1600":1100})"));
    make();
    ASSERT_EQ(desk->waiting(), 2);
    EXPECT_EQ(desk->idMap(), earlier);

    // Five new jobs, each with a line, queued offline (each write takes a
    // temporary id): the jobs' ids -1766 and -1768 belong to "ids.3", -1770,
    // -1772 and -1774 to "ids.4".
    for (int i = 0; i < 5; ++i) {
        offlineWrite("POST", QStringLiteral("/shop/jobs"), J(R"({"car":"Kia"})"));
        offlineWrite("POST", QStringLiteral("/shop/jobs/%1/lines").arg(-1766 - 2 * i), J(R"({"name":"oil","qty":1})"));
    }
    ASSERT_EQ(desk->waiting(), 12);
    // The replay stops after the second job's line (the connection drops):
    // only the object the answers changed is written, and the desk started
    // again reads the ids the service gave so far.
    int sends = 0;
    server.handler = [&](const Sent& s) -> rt::Json {
        if (s.method == "GET") return J("{}");
        if (++sends > 6) throw mer::NetworkException(QStringLiteral("connection_reset"));
        if (s.path == u"/shop/jobs") return rt::Json{{"id", 3000 + sends}, {"no", "W-1"}};
        return rt::Json{{"id", 1}, {"lines", rt::Json::array()}};
    };
    QStringList idsWritten;
    kv.onWrite = [&](const QString&, const QString& key) {
        if (key.startsWith(*desk->keyOf(QStringLiteral("ids")))) idsWritten << key.mid(key.lastIndexOf(u'.') + 1);
    };
    flush();
    run(desk->settle());
    kv.onWrite = nullptr;
    idsWritten.removeDuplicates();
    EXPECT_EQ(idsWritten, QStringList{QStringLiteral("3")});
    EXPECT_EQ(stored(QStringLiteral("ids.3")), J(R"({"-1768":3005,"-1766":3003,"-1600":1100})"));
    EXPECT_FALSE(stored(QStringLiteral("ids.4")));
    make();
    EXPECT_EQ(desk->waiting(), 6);
    EXPECT_EQ(desk->mapId(-1768), 3005);
    EXPECT_EQ(desk->mapId(-1770), -1770);

    // Started again, the rest goes, each line to its job's server id.
    sends = -100;
    server.sent.clear();
    flush();
    EXPECT_EQ(desk->waiting(), 0);
    QStringList posted;
    for (const auto& s : server.sent)
        if (s.method == "POST") posted << s.path;
    EXPECT_EQ(posted, (QStringList{QStringLiteral("/shop/jobs"), QStringLiteral("/shop/jobs/2901/lines"),
                                   QStringLiteral("/shop/jobs"), QStringLiteral("/shop/jobs/2903/lines"),
                                   QStringLiteral("/shop/jobs"), QStringLiteral("/shop/jobs/2905/lines")}));
    run(desk->settle());
    EXPECT_EQ(stored(QStringLiteral("ids.4")), J(R"({"-1774":2905,"-1772":2903,"-1770":2901})"));
    EXPECT_EQ(stored(QStringLiteral("ids")), J(R"({"-5":7})"));
}

TEST_F(DeskFixture, AStoredTemporaryIdAtTheEndOfTheIntegersGoesToItsOwnObject) {
    run(kv.setString(*desk->keyOf(QStringLiteral("ids")), QStringLiteral(R"({"-9223372036854775808":9})")));
    make();
    EXPECT_EQ(desk->waiting(), 0);
    run(desk->settle());
    EXPECT_EQ(stored(QStringLiteral("ids")), J("{}"));
    EXPECT_EQ(stored(QStringLiteral("ids.36028797018963965")), J(R"({"-9223372036854775808":9})"));
    make();
    EXPECT_EQ(desk->waiting(), 0);
    EXPECT_EQ(desk->mapId(std::numeric_limits<qint64>::min()), 9);
}

TEST_F(DeskFixture, AWriteQueuedOfflineIsStoredOnceAsItReadsBack) {
    offlineWrite("POST", QStringLiteral("/shop/jobs"));
    QCoreApplication::processEvents();
    const QString out = *desk->keyOf(QStringLiteral("out"));
    int outSaves = 0;
    kv.onWrite = [&](const QString& op, const QString& key) { outSaves += op == u"set" && key == out ? 1 : 0; };
    // Its pass fails at once; marking it as answered locally and letting the
    // pass's claims go take no save of the queue of their own.
    offlineWrite("POST", QStringLiteral("/shop/jobs/-1001/lines"), J(R"({"name":"a","qty":1})"));
    QCoreApplication::processEvents();
    run(desk->settle());
    kv.onWrite = nullptr;
    EXPECT_EQ(outSaves, 1);
    // On the disk both read as writes nobody waits for, as they read back.
    const auto stored = kv.getJson(out);
    ASSERT_TRUE(stored && stored->is_array() && stored->size() == 2u);
    EXPECT_EQ((*stored)[0]["offline"], true);
    EXPECT_EQ((*stored)[1]["offline"], true);
    make();
    ASSERT_EQ(desk->waiting(), 2);
    EXPECT_TRUE(desk->items()[1].offline);
}

TEST_F(DeskFixture, WhileOfflineAQueuedWriteIsOneSaveAndNoClaimIsStored) {
    // The first write finds the service gone; from then on each write's pass
    // asks the service before it claims anything, so the write alone is
    // saved and no claim is stored only to be let go again.
    cache(QStringLiteral("/shop/jobs/12/card"), J(R"({"id":12,"lines":[],"updatedAt":"u1"})"));
    offlineWrite("POST", QStringLiteral("/shop/jobs/12/lines"), J(R"({"name":"a","qty":1})"));
    run(desk->settle());
    ASSERT_TRUE(desk->offline());
    const QString out = *desk->keyOf(QStringLiteral("out"));
    const QString tried = *desk->keyOf(QStringLiteral("tried"));
    int outSaves = 0, claimSaves = 0;
    kv.onWrite = [&](const QString& op, const QString& key) {
        outSaves += op == u"set" && key == out ? 1 : 0;
        claimSaves += key == tried ? 1 : 0;
    };
    server.sent.clear();
    for (const char* name : {"b", "c", "d"})
        offlineWrite("POST", QStringLiteral("/shop/jobs/12/lines"), rt::Json{{"name", name}, {"qty", 1}});
    run(desk->settle());
    kv.onWrite = nullptr;
    EXPECT_EQ(outSaves, 3);
    EXPECT_EQ(claimSaves, 0);
    ASSERT_EQ(server.sent.size(), 3u);
    for (const auto& s : server.sent) EXPECT_EQ(s.method + ' ' + s.path.toUtf8(), "GET /shop");
    EXPECT_EQ(stored(QStringLiteral("tried")), J("[]"));

    // Back online, the service answers the question and the lines go out in
    // order, each claimed before it leaves.
    server.handler = [](const Sent&) { return J(R"({"id":12,"lines":[]})"); };
    flush();
    QStringList posted;
    for (const auto& s : server.sent)
        if (s.method == "POST") posted << (*s.body)["name"].get<std::string>().c_str();
    EXPECT_EQ(posted, QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(desk->waiting(), 0);
    EXPECT_FALSE(desk->offline());
}

TEST_F(DeskFixture, LaterEditsOfARecordCarryTheTimeOfTheEarlierOnesAnswer) {
    cache(QStringLiteral("/shop/jobs/12/card"), J(R"({"id":12,"lines":[],"updatedAt":"u1"})"));
    offlineWrite("POST", QStringLiteral("/shop/jobs/12/notes"), J(R"({"found":"x"})"));
    offlineWrite("POST", QStringLiteral("/shop/jobs/13/notes"), J(R"({"found":"x","seen":"s13"})"));
    offlineWrite("POST", QStringLiteral("/shop/jobs/12/details"), J(R"({"km":5})"));
    offlineWrite("POST", QStringLiteral("/shop/jobs/12/notes"), J(R"({"found":"y"})"));
    server.sent.clear();
    server.handler = [](const Sent& s) -> rt::Json {
        if (s.path == u"/shop/jobs/12/notes") return J(R"({"id":12,"updatedAt":"u2"})");
        if (s.path == u"/shop/jobs/12/details") return J(R"({"id":12,"updatedAt":"u3"})");
        return J("{}");
    };
    flush();
    ASSERT_EQ(server.sent.size(), 4u);
    EXPECT_EQ((*server.sent[0].body)["seen"], "u1");
    EXPECT_EQ((*server.sent[1].body)["seen"], "s13");
    EXPECT_EQ((*server.sent[2].body)["seen"], "u2");
    EXPECT_EQ((*server.sent[3].body)["seen"], "u3");
}

TEST_F(DeskFixture, PagesTheCacheLetsGoDuringAReplayAreRemovedOnceItIsOver) {
    // 420 contacts made offline: replayed, each stores its own page, and the
    // cache index lets the oldest 21 go at the 401st.
    for (int i = 0; i < 420; ++i) offlineWrite("POST", QStringLiteral("/shop/contacts"), J(R"({"name":"a"})"));
    int removed = 0;
    int removedBeforeLastSend = 0;
    int arraysRemoved = 0;
    const QString pagePrefix = *desk->keyOf(QStringLiteral("c."));
    const QString arrayPrefix = *desk->keyOf(QStringLiteral("out."));
    kv.onWrite = [&](const QString& op, const QString& key) {
        if (op != u"remove") return;
        removed += key.startsWith(pagePrefix) ? 1 : 0;
        arraysRemoved += key.startsWith(arrayPrefix) ? 1 : 0;
    };
    int next = 1;
    server.handler = [&](const Sent&) {
        // Slow answers after the cut, so the pass saves while it still sends.
        if (next > 400) QThread::msleep(15);
        removedBeforeLastSend = removed + arraysRemoved;
        return rt::Json{{"id", next++}};
    };
    flush();
    run(desk->settle());
    kv.onWrite = nullptr;
    EXPECT_EQ(desk->waiting(), 0);
    EXPECT_EQ(removedBeforeLastSend, 0);
    EXPECT_EQ(removed, 21);
    // The queue's arrays after the first (32 writes each) go too, once emptied.
    EXPECT_EQ(arraysRemoved, 13);
    // Afterwards exactly the pages the index still names are stored.
    const auto index = stored(QStringLiteral("cidx"));
    ASSERT_TRUE(index && index->is_object());
    EXPECT_EQ(index->size(), 399u);
    const QString prefix = *desk->keyOf(QStringLiteral("c."));
    int pages = 0;
    for (const QString& key : kv.keys()) pages += key.startsWith(prefix) ? 1 : 0;
    EXPECT_EQ(pages, 399);
}
