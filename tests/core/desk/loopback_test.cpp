// The desk layer under the real service client, against loopback servers:
// whole offline stories, and exactly-once delivery under faults with the desk
// program killed mid-pass and started again.
#include "desk_fixture.h"

#include "lib/core/service/api_client.h"
#include "runtime/http_client.h"
#include "tests/support/desk_shop_server.h"
#include "tests/support/loopback_http_server.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <random>
#include <set>

using namespace desktest;

namespace {

mtest::ScriptedReply jsonReply(const rt::Json& body, int status = 200) {
    mtest::ScriptedReply r;
    r.status = status;
    r.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    r.body = QByteArray::fromStdString(rt::dumpJson(body));
    return r;
}

// A small workshop on the server: one job list, job cards, items, contacts.
class Shop {
public:
    bool down = false;
    int loseAnswers = 0;
    std::map<qint64, rt::Json> cards;
    std::map<QByteArray, mtest::ScriptedReply> seen;
    rt::Json items = J(R"([{"id":5,"kind":"part","name":"Oil filter","qty":10,"price":7}])");
    rt::Json contacts = rt::Json::array();
    int applied = 0;
    qint64 next = 200;

    std::optional<mtest::ScriptedReply> handle(const mtest::RecordedRequest& r) {
        if (down) return mtest::ScriptedReply::dropAfterRequest();
        const QString path = QString::fromUtf8(r.path()).mid(7);
        const auto body = rt::tryParseJson(r.body).value_or(rt::Json::object());
        const QByteArray key = r.header("Idempotency-Key");
        if (r.method == "GET") return answer(r.method, path, body);
        if (!seen.count(key)) seen[key] = answer(r.method, path, body);
        auto reply = seen[key];
        {
            if (loseAnswers > 0) {
                --loseAnswers;
                return mtest::ScriptedReply::dropAfterRequest();
            }
        }
        return reply;
    }

private:
    static rt::Json jv(const rt::Json& o, const char* k) { return o.is_object() && o.contains(k) ? o.at(k) : rt::Json(); }

    mtest::ScriptedReply answer(const QByteArray& method, const QString& path, const rt::Json& body) {
        static const QRegularExpression card(QStringLiteral("^/shop/jobs/(\\d+)/(card|lines)$"));
        static const QRegularExpression pay(QStringLiteral("^/shop/docs/(\\d+)/pay$"));
        if (method == "GET" && path == u"/shop/jobs") {
            rt::Json data = rt::Json::array();
            for (const auto& [id, c] : cards) data.push_back(rt::Json{{"id", id}, {"no", c["no"]}, {"status", c["status"]}});
            return jsonReply(rt::Json{{"data", data}});
        }
        if (method == "GET" && (path == u"/shop/items" || path == u"/shop/pick/items")) return jsonReply(rt::Json{{"data", items}});
        if (method == "GET" && (path == u"/shop/pick/contacts" || path == u"/shop/contacts"))
            return jsonReply(rt::Json{{"data", contacts}});
        if (method == "GET") {
            const auto m = card.match(path);
            if (m.hasMatch() && cards.count(m.captured(1).toLongLong())) return jsonReply(cards[m.captured(1).toLongLong()]);
            return jsonReply(rt::Json{{"error", {{"code", "not_found"}}}}, 404);
        }
        ++applied;
        if (path == u"/shop/jobs") {
            const qint64 id = next++;
            cards[id] = rt::Json{{"id", id}, {"no", "W-" + std::to_string(id)}, {"status", "waiting"},
                                 {"lines", rt::Json::array()}, {"money", {{"discount", 0}, {"total", 0}, {"paid", 0}, {"left", 0}, {"payments", rt::Json::array()}}}};
            return jsonReply(cards[id]);
        }
        if (const auto m = card.match(path); m.hasMatch() && method == "POST") {
            auto& c = cards.at(m.captured(1).toLongLong());
            const auto total = jv(body, "price").get<qint64>() * jv(body, "qty").get<qint64>();
            c["lines"].push_back(rt::Json{{"id", next++}, {"name", jv(body, "name")}, {"total", total}});
            c["money"]["total"] = c["money"]["total"].get<qint64>() + total;
            c["money"]["left"] = c["money"]["total"].get<qint64>() - c["money"]["paid"].get<qint64>();
            return jsonReply(c);
        }
        if (const auto m = pay.match(path); m.hasMatch()) {
            auto& c = cards.at(m.captured(1).toLongLong());
            c["money"]["paid"] = c["money"]["paid"].get<qint64>() + jv(body, "amount").get<qint64>();
            c["money"]["left"] = c["money"]["total"].get<qint64>() - c["money"]["paid"].get<qint64>();
            return jsonReply(rt::Json{{"id", c["id"]}, {"paid", c["money"]["paid"]}});
        }
        if (path == u"/shop/sell") {
            for (const auto& l : jv(body, "lines"))
                for (auto& it : items)
                    if (it["id"] == jv(l, "item_id")) it["qty"] = it["qty"].get<qint64>() - jv(l, "qty").get<qint64>();
            return jsonReply(rt::Json{{"id", next++}, {"no", "S-1"}});
        }
        if (path == u"/shop/contacts") {
            rt::Json c{{"id", next++}, {"name", jv(body, "name")}, {"phone", jv(body, "phone")}, {"kind", "customer"}};
            contacts.push_back(c);
            return jsonReply(c);
        }
        return jsonReply(rt::Json{{"error", {{"code", "not_found"}}}}, 404);
    }
};

class DeskLoopback : public ::testing::Test {
protected:
    mtest::LoopbackHttpServer server;
    Shop shop;
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient(rt::Clock::system());
    rt::FakeClock clock{rt::Instant::fromMicros(1767261600000000LL)};
    mer::MemoryKvStore kv;
    mer::MemoryBlobStore blobs;
    std::unique_ptr<mer::ApiClient> api;
    std::unique_ptr<mer::DeskSync> desk;

    void SetUp() override {
        server.setHandler([this](const mtest::RecordedRequest& r) { return shop.handle(r); });
        mer::ApiClient::Config config;
        config.client = http.get();
        config.serverUrl = [this] { return QStringLiteral("http://127.0.0.1:%1").arg(server.port()); };
        config.token = [] { return std::optional<QString>(QStringLiteral("t")); };
        config.locale = [] { return QStringLiteral("en"); };
        config.region = [] { return std::optional<QString>(); };
        config.timeout = std::chrono::milliseconds(2000);
        api = std::make_unique<mer::ApiClient>(std::move(config));
        desk = std::make_unique<mer::DeskSync>(
            blobs, kv,
            [this](QByteArray m, QString p, std::optional<rt::Json> b, mer::ApiHeaders h, std::optional<mer::ApiQuery> q,
                   std::optional<std::chrono::milliseconds> t) {
                return api->direct(std::move(m), std::move(p), std::move(b), std::move(q), std::move(h), t);
            },
            [] { return std::optional<qint64>(7); }, clock, [] { return QStringLiteral("u"); });
    }
    void TearDown() override { desk.reset(); }
    rt::Json call(const char* method, const QString& path, std::optional<rt::Json> body = std::nullopt,
                  std::optional<mer::ApiQuery> query = std::nullopt) {
        return run(mer::deskSend(*api, *desk, {}, typedCall(QByteArray(method), path, std::move(body)), std::move(query)));
    }
    rt::Json tryCall(const char* method, const QString& path, rt::Json body) {
        try {
            return call(method, path, std::move(body));
        } catch (const mer::DeskQueued&) {
            return rt::Json();
        }
    }
    void flush() { run([](mer::DeskSync* d) -> rt::Task<void> { co_await d->flush(); }(desk.get())); }
};

}  // namespace

TEST_F(DeskLoopback, OfflineJobWithLinesAndPaymentThenReplayThenOnlineRead) {
    call("GET", QStringLiteral("/shop/jobs"));
    shop.down = true;
    const auto job = call("POST", QStringLiteral("/shop/jobs"), J(R"({"car":"Kia","plate":"7"})"));
    EXPECT_EQ(job["id"], -1001);
    EXPECT_EQ(job["pending"], true);
    auto card = call("POST", QStringLiteral("/shop/jobs/-1001/lines"), J(R"({"name":"oil","qty":2,"price":15})"));
    EXPECT_EQ(card["lines"].size(), 1u);
    EXPECT_EQ(card["money"]["total"], 30);
    card = call("POST", QStringLiteral("/shop/docs/-1001/pay"), J(R"({"amount":10})"));
    EXPECT_EQ(card["id"], -1001);
    card = call("GET", QStringLiteral("/shop/jobs/-1001/card"));
    EXPECT_EQ(card["money"]["left"], 20);
    EXPECT_EQ(call("GET", QStringLiteral("/shop/jobs"))["data"][0]["id"], -1001);
    EXPECT_EQ(desk->waiting(), 3);
    EXPECT_EQ(shop.applied, 0);

    shop.down = false;
    clock.advance(std::chrono::seconds(31));
    flush();
    EXPECT_EQ(desk->waiting(), 0);
    EXPECT_EQ(shop.applied, 3);
    const qint64 id = desk->idMap().at(-1001);
    const auto online = call("GET", QStringLiteral("/shop/jobs/%1/card").arg(id));
    EXPECT_EQ(online["money"]["total"], 30);
    EXPECT_EQ(online["money"]["paid"], 10);
    EXPECT_FALSE(online.contains("pending"));
    // Each write carried its own key and the time it was made.
    int offlineAt = 0;
    for (const auto& r : server.requests())
        if (r.method == "POST" && !r.header("X-Offline-At").isEmpty()) ++offlineAt;
    EXPECT_GE(offlineAt, 3);
}

TEST_F(DeskLoopback, OfflineSaleLowersStock) {
    call("GET", QStringLiteral("/shop/items"));
    shop.down = true;
    const auto bill = call("POST", QStringLiteral("/shop/sell"), J(R"({"lines":[{"item_id":5,"qty":3}],"paid":21})"));
    EXPECT_EQ(bill["total"], 21);
    EXPECT_EQ(call("GET", QStringLiteral("/shop/items"))["data"][0]["qty"], 7);
    shop.down = false;
    clock.advance(std::chrono::seconds(31));
    flush();
    EXPECT_EQ(call("GET", QStringLiteral("/shop/items"))["data"][0]["qty"], 7);  // now the server's own count
}

TEST_F(DeskLoopback, OfflineContactShowsInThePicker) {
    call("GET", QStringLiteral("/shop/pick/contacts"), std::nullopt, mer::ApiQuery{{"q", "x"}});
    shop.down = true;
    const auto page = call("POST", QStringLiteral("/shop/contacts"), J(R"({"name":"Hadi","phone":"0771"})"));
    EXPECT_EQ(page["name"], "Hadi (مؤقت)");
    const auto pick = call("GET", QStringLiteral("/shop/pick/contacts"), std::nullopt, mer::ApiQuery{{"q", "had"}});
    ASSERT_EQ(pick["data"].size(), 1u);
    EXPECT_EQ(pick["data"][0]["id"], -1001);
    EXPECT_EQ(pick["data"][0]["pending"], true);
}

TEST_F(DeskLoopback, AppliedButTheAnswerWasLost) {
    shop.loseAnswers = 2;
    // The answer is lost twice: the HTTP stack itself sends a POST again once
    // when the connection closes before any answer.
    const auto answer = tryCall("POST", QStringLiteral("/shop/contacts"), J(R"({"name":"Rana"})"));
    EXPECT_GE(server.requests().size(), 2u);
    EXPECT_EQ(shop.applied, 1);
    EXPECT_EQ(desk->waiting(), 1);  // the desk cannot know; it keeps the write
    clock.advance(std::chrono::seconds(31));
    flush();
    EXPECT_EQ(desk->waiting(), 0);
    EXPECT_EQ(shop.applied, 1);  // the same key brought back the first answer
    EXPECT_EQ(shop.contacts.size(), 1u);
    EXPECT_EQ(desk->sent().size(), 1u);
    (void)answer;
}

// ---- exactly once under faults --------------------------------------------------------------

namespace {

struct ChildRun {
    int exitCode = -1;
    bool killed = false;
    QByteArray out;
};

// Runs the desk program to its end, or kills it with SIGKILL after
// `killAfter`, or once `killWhen` holds (it is asked between events).
ChildRun runChild(const QStringList& args, std::optional<std::chrono::milliseconds> killAfter,
                  const std::function<bool()>& killWhen = {}) {
    QProcess p;
    p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/desk_replay_child"));
    p.setArguments(args);
    p.start();
    ChildRun out;
    if (!p.waitForStarted(10000)) return out;
    const auto kill = [&] {
        if (p.state() == QProcess::Running) {
            out.killed = true;
            p.kill();  // SIGKILL
        }
    };
    rt::Timer killer;
    if (killAfter) killer = rt::Timer(rt::Clock::system(), *killAfter, kill);
    while (p.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (killWhen && !out.killed && killWhen()) {
            kill();
            p.waitForFinished(10000);
        }
    }
    out.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    out.out = p.readAllStandardOutput() + p.readAllStandardError();
    return out;
}

}  // namespace

TEST(DeskExactlyOnce, ShortRunUnderFaultsAndKills) {
    mtest::DeskShopServer server;
    server.setRecording(false);
    mtest::DeskShopServer::Faults f;
    f.serverError = 0.06;
    f.dropBefore = 0.05;
    f.lostAfter = 0.06;
    f.lateAfter = 0.03;
    f.late = std::chrono::milliseconds(700);
    f.seed = 27;
    server.setFaults(f);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int rounds = 3;
    const int perRound = 100;
    std::mt19937 rng(7);
    int kills = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto made = runChild({"make", server.baseUrl(), dir.path(), QString::number(r * perRound),
                                    QString::number(perRound)},
                                   std::nullopt);
        ASSERT_EQ(made.exitCode, 0) << made.out.toStdString();
        for (int attempt = 0;; ++attempt) {
            ASSERT_LT(attempt, 60) << "the queue never emptied";
            std::optional<std::chrono::milliseconds> kill;
            if (attempt < 2) kill = std::chrono::milliseconds(std::uniform_int_distribution<int>(80, 400)(rng));
            const auto res = runChild({"replay", server.baseUrl(), dir.path(), QStringLiteral("300")}, kill);
            if (res.killed) {
                ++kills;
                continue;
            }
            ASSERT_EQ(res.exitCode, 0) << res.out.toStdString();
            EXPECT_TRUE(res.out.contains("left=0")) << res.out.toStdString();
            break;
        }
    }
    // Every write exists on the server exactly once, lines and payments on their own job.
    EXPECT_GT(kills, 0);
    EXPECT_GT(server.faultsInjected(), 0);
    for (int i = 0; i < rounds * perRound; ++i) {
        const std::string tag = "t" + std::to_string(i);
        const auto it = server.applied().find(tag);
        ASSERT_TRUE(it != server.applied().end()) << tag << " never arrived";
        EXPECT_EQ(it->second, 1) << tag;
        const int k = i % 5;
        if (k == 1 || k == 2) EXPECT_EQ(server.parentOf().at(tag), "t" + std::to_string(i - k)) << tag;
    }
    EXPECT_EQ(server.applied().size(), std::size_t(rounds * perRound));
}

// ---- queued lines changed after a kill ------------------------------------------------------

TEST(DeskQueuedEdits, ALineThatNeverLeftCanBeChangedAfterTheDeskWasKilled) {
    // Lines queued offline by one desk program, which is killed with SIGKILL
    // as soon as it has queued them; a new program on the same stores then
    // drops every other line and changes the rest. Only a line that may be on
    // the service (its request went out and no answer came) needs the network.
    struct Case {
        bool lost;
        int refused;
    };
    const int lines = 40;
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString server = QStringLiteral("http://127.0.0.1:1");  // offline: nothing is sent
        QProcess queueing;
        queueing.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/desk_replay_child"));
        queueing.setArguments({"lines", server, dir.path(), QString::number(lines), c.lost ? "1" : "0"});
        queueing.start();
        ASSERT_TRUE(queueing.waitForStarted(10000));
        QByteArray said;
        for (int waited = 0; !said.contains('\n') && queueing.state() == QProcess::Running && waited < 120000;
             waited += 5) {
            queueing.waitForReadyRead(5);
            said += queueing.readAllStandardOutput();
        }
        queueing.kill();  // SIGKILL
        queueing.waitForFinished(10000);
        ASSERT_TRUE(said.startsWith("queued=" + QByteArray::number(lines))) << said.toStdString();

        const auto edit = runChild({"edit", server, dir.path(), QString::number(lines)}, std::nullopt);
        ASSERT_EQ(edit.exitCode, 0) << edit.out.toStdString();
        const QByteArray want = QStringLiteral("edited=%1 refused=%2 left=%3 qty3=%4")
                                    .arg(lines - c.refused)
                                    .arg(c.refused)
                                    .arg(lines / 2 + c.refused)
                                    .arg(lines / 2)
                                    .toUtf8();
        EXPECT_TRUE(edit.out.startsWith(want)) << "lost " << c.lost << ": " << edit.out.toStdString();
    }
}

// ---- claims after a kill mid-replay ---------------------------------------------------------

namespace {

std::set<std::string> tagsIn(const QByteArray& out, const char* field) {
    std::set<std::string> tags;
    for (const QByteArray& part : out.trimmed().split(' '))
        if (part.startsWith(field))
            for (const QByteArray& tag : part.mid(qsizetype(std::strlen(field))).split(','))
                if (!tag.isEmpty()) tags.insert(tag.toStdString());
    return tags;
}

}  // namespace

TEST(DeskClaimsAfterAKill, OnlyLinesThatMayHaveLeftAreRefusedAfterTheDeskIsKilledMidReplay) {
    // A job and its lines, queued offline, are replayed against the shop
    // server; the desk program is killed with SIGKILL at random points of the
    // replay. After each kill a new desk program on the same stores, offline,
    // drops every fourth line still queued and changes the others. A line
    // that reached the server can no longer be changed here (it is refused
    // for want of the network); of the lines that never reached it, only the
    // few claimed for the sends about to go out may be refused. In the end
    // every line is on the server once, but for those dropped here, which
    // never reach it.
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        std::chrono::milliseconds every;  // each answer takes this long
        bool held;                        // one line is held 2.5 s in the server, and the kill comes meanwhile
    };
    const int writes = 200;  // the job, then its lines
    const int kills = 3;
    const int mostRefused = 8;
    std::mt19937 rng(109);
    for (const Case& c : {Case{"fast answers", 0ms, false}, Case{"answers in 20 ms", 20ms, false},
                          Case{"a line held 2.5 s", 0ms, true}}) {
        SCOPED_TRACE(c.name);
        mtest::DeskShopServer server;
        server.setRecording(false);
        mtest::DeskShopServer::Faults f;
        f.answerDelay = c.every;
        const std::string heldTag = "t37";
        if (c.held) {
            f.holdTag = heldTag;
            f.hold = 2500ms;
        }
        server.setFaults(f);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const auto made = runChild({"make", server.baseUrl(), dir.path(), "0", QString::number(writes), "lines"},
                                   std::nullopt);
        ASSERT_EQ(made.exitCode, 0) << made.out.toStdString();
        std::set<std::string> dropped;
        for (int k = 0; k < kills; ++k) {
            const int arrived = int(server.applied().size());
            const int left = writes - arrived - int(dropped.size());
            ASSERT_GT(left, 20);
            // Killed once a random number of the writes left have arrived
            // (or a while after the held line arrived), a little later still.
            const int target = arrived + std::uniform_int_distribution<int>(1, left / 3)(rng);
            const auto after = c.held && k == 0 ? std::chrono::milliseconds(std::uniform_int_distribution<int>(200, 2200)(rng))
                                                : std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 4)(rng));
            std::optional<std::chrono::steady_clock::time_point> due;
            const auto killWhen = [&] {
                const bool reached = c.held && k == 0 ? server.applied().count(heldTag) > 0
                                                      : int(server.applied().size()) >= target;
                if (reached && !due) due = std::chrono::steady_clock::now() + after;
                return due && std::chrono::steady_clock::now() >= *due;
            };
            const auto replay = runChild({"replay", server.baseUrl(), dir.path(), "5000"}, std::nullopt, killWhen);
            ASSERT_TRUE(replay.killed) << "the replay ended before its kill: " << replay.out.toStdString();

            // The probe sends nothing: what the server has once it ended is
            // what arrived before the kill.
            const auto probe = runChild({"probe", server.baseUrl(), dir.path()}, std::nullopt);
            ASSERT_EQ(probe.exitCode, 0) << probe.out.toStdString();
            std::set<std::string> onServer;
            for (const auto& [tag, n] : server.applied()) onServer.insert(tag);
            const auto refused = tagsIn(probe.out, "refused=");
            const auto droppedNow = tagsIn(probe.out, "dropped=");
            const auto changed = tagsIn(probe.out, "changed=");
            // A line on the server is never changed or dropped here.
            for (const auto* set : {&droppedNow, &changed})
                for (const auto& tag : *set) EXPECT_FALSE(onServer.count(tag)) << tag << " reached the server, yet it was changed here";
            int neverLeft = 0;
            for (const auto& tag : refused) neverLeft += onServer.count(tag) ? 0 : 1;
            EXPECT_LE(neverLeft, mostRefused) << "kill " << k << ": " << refused.size() << " refused";
            dropped.insert(droppedNow.begin(), droppedNow.end());
        }
        const auto last = runChild({"replay", server.baseUrl(), dir.path(), "5000"}, std::nullopt);
        ASSERT_EQ(last.exitCode, 0) << last.out.toStdString();
        EXPECT_TRUE(last.out.contains("left=0")) << last.out.toStdString();
        for (int i = 0; i < writes; ++i) {
            const std::string tag = "t" + std::to_string(i);
            const auto it = server.applied().find(tag);
            const int times = it == server.applied().end() ? 0 : it->second;
            EXPECT_EQ(times, dropped.count(tag) ? 0 : 1) << tag;
            if (i > 0 && times > 0) EXPECT_EQ(server.parentOf().at(tag), "t0") << tag;
        }
    }
}

// ---- a page kept as a blob, and a kill before its save commits ------------------------------

TEST(DeskBlobPageAfterAKill, ALongCardShowsEachLineOnceAfterAKillBetweenItsBlobAndItsCommit) {
    // A job card too long for the key-value store (its page lies in the blob
    // store), and lines queued on it offline. The replay sends them; the
    // desk program stops itself with SIGKILL once the n-th blob of the card
    // it writes is renamed into place, before the save that wrote it
    // commits. Started again offline, the card shows each line once, with
    // the total of its lines: the page it read before with the lines still
    // queued, or the new page with the lines left queued.
    const int seeded = 900, queued = 40;
    for (const int n : {1, 2}) {
        SCOPED_TRACE(n);
        mtest::LoopbackHttpServer server;
        Shop shop;
        rt::Json card{{"id", 12}, {"no", "W-12"}, {"status", "waiting"}, {"lines", rt::Json::array()},
                      {"money", {{"discount", 0}, {"total", 0}, {"paid", 0}, {"left", 0}, {"payments", rt::Json::array()}}}};
        for (int i = 0; i < seeded; ++i)
            card["lines"].push_back(rt::Json{{"id", 5000 + i}, {"name", "s" + std::to_string(i) + "-oil-filter-and-labour"},
                                             {"total", 5}});
        card["money"]["total"] = 5 * seeded;
        card["money"]["left"] = 5 * seeded;
        ASSERT_GT(rt::dumpJsonText(card).size(), 48000);
        shop.cards[12] = card;
        server.setHandler([&shop](const mtest::RecordedRequest& r) { return shop.handle(r); });
        const QString url = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());

        const auto made = runChild({"cardlines", url, dir.path(), "12", QString::number(queued)}, std::nullopt);
        ASSERT_EQ(made.exitCode, 0) << made.out.toStdString();
        ASSERT_TRUE(made.out.startsWith("queued=" + QByteArray::number(queued))) << made.out.toStdString();
        const auto replay = runChild({"replay", url, dir.path(), "5000", "blob", QString::number(n)}, std::nullopt);
        ASSERT_EQ(replay.exitCode, -1) << "the program did not stop itself: " << replay.out.toStdString();
        ASSERT_LE(shop.applied, queued);

        const auto shown = [&] {
            const auto read = runChild({"card", url, dir.path(), "12"}, std::nullopt);
            EXPECT_EQ(read.exitCode, 0) << read.out.toStdString();
            std::map<std::string, int> times;
            for (const QByteArray& name : read.out.trimmed().split('=').last().split(',')) ++times[name.toStdString()];
            for (int i = 0; i < seeded; ++i) EXPECT_EQ(times["s" + std::to_string(i) + "-oil-filter-and-labour"], 1);
            for (int i = 0; i < queued; ++i) EXPECT_EQ(times["n" + std::to_string(i)], 1) << "n" << i;
            const QByteArray total = QByteArray::number(5 * (seeded + queued));
            EXPECT_TRUE(read.out.startsWith("total=" + total + " sum=" + total + " ")) << read.out.left(60).toStdString();
        };
        shown();
        // Replayed to the end, the card is the server's, each line once.
        const auto rest = runChild({"replay", url, dir.path(), "5000"}, std::nullopt);
        ASSERT_EQ(rest.exitCode, 0) << rest.out.toStdString();
        EXPECT_EQ(shop.applied, queued);
        shown();
    }
}
