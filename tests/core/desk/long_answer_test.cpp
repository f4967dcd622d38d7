// Long answers through the desk's read path: their stored form is made on a
// worker thread (or is the text that came, when fetched as text), and a long
// blob is read back on one. What the caller gets,
// what is stored and the overlay of the waiting writes are those of a short
// answer; a later answer of the same page is not overwritten by a long one
// still being stored.
#include "desk_fixture.h"
#include "lib/core/base/json_aside.h"
#include "lib/core/service/api_client.h"
#include "runtime/http_client.h"
#include "runtime/task.h"

#include <QThread>
#include <QThreadPool>

using namespace desktest;
using mer::DeskSync;

namespace {

// `n` repairs of a busy workshop, with Arabic names among them.
rt::Json repairs(int n) {
    rt::Json rows = rt::Json::array();
    for (int i = 0; i < n; ++i)
        rows.push_back({{"id", 1000 + i},
                        {"no", "W-" + std::to_string(1000 + i)},
                        {"car", i % 3 ? "Kia Rio" : "\u0643\u064a\u0627 \u0631\u064a\u0648"},
                        {"name", i % 2 ? "Ali" : "\u0639\u0644\u064a"},
                        {"total", 250000 + i},
                        {"closedOn", "2026-03-04"}});
    return {{"data", std::move(rows)}, {"page", 1}, {"more", false}};
}

QString entryName(const QString& path) { return QStringLiteral("c.") + DeskSync::hashOf(path); }

}  // namespace

TEST(JsonAside, CountsValuesOnlyUpToTheMark) {
    const rt::Json list = rt::Json::array({1, 2, {{"a", 3}, {"b", rt::Json::array({4})}}});
    // The list, 1, 2, the object, 3, the inner list and 4: seven values.
    EXPECT_TRUE(mer::jsonAtLeast(list, 7));
    EXPECT_FALSE(mer::jsonAtLeast(list, 8));
    EXPECT_TRUE(mer::jsonAtLeast(rt::Json(), 1));
    EXPECT_FALSE(mer::jsonAtLeast(rt::Json::object(), 2));
    EXPECT_TRUE(mer::jsonAtLeast(repairs(3000), mer::kJsonAsideValues));
    EXPECT_FALSE(mer::jsonAtLeast(repairs(100), mer::kJsonAsideValues));
}

TEST(JsonAside, ALongAnswerIsReadOnAWorkerAndWhatItRaisesReachesTheCaller) {
    for (const int n : {10, 5000}) {
        SCOPED_TRACE(n);
        const rt::Json answer = repairs(n);
        const Qt::HANDLE here = QThread::currentThreadId();
        Qt::HANDLE readOn = nullptr, resumedOn = nullptr;
        // The records are read on a worker; the caller goes on on its own
        // thread (the window's), the only one that touches the screen.
        const auto count = run([](rt::Json a, Qt::HANDLE* read, Qt::HANDLE* resumed) -> rt::Task<std::size_t> {
            auto t = mer::readAside<std::size_t>(std::move(a), [read](const rt::Json& j) {
                *read = QThread::currentThreadId();
                return j["data"].size();
            });
            const std::size_t rows = co_await std::move(t);
            *resumed = QThread::currentThreadId();
            co_return rows;
        }(answer, &readOn, &resumedOn));
        EXPECT_EQ(count, std::size_t(n));
        EXPECT_EQ(readOn == here, n < 1000);
        EXPECT_EQ(resumedOn, here);
        EXPECT_THROW(run(mer::readAside<int>(answer, [](const rt::Json&) -> int { throw mer::FormatError("bad row"); })), mer::FormatError);
    }
}

TEST_F(DeskFixture, ALongAnswerIsGivenAndStoredAsItCame) {
    const rt::Json answer = repairs(4000);
    const std::string text = rt::dumpJson(answer);
    ASSERT_GT(text.size(), std::size_t(256 * 1024));  // its blob is read back on a worker too
    server.handler = [answer](const Sent&) { return answer; };
    const rt::Json got = get(QStringLiteral("/shop/jobs"));
    EXPECT_EQ(rt::dumpJson(got), text) << "the same rows in the same order";
    // The stored form: the entry marks the blob, which holds the answer's text.
    const QString name = *desk->keyOf(entryName(QStringLiteral("/shop/jobs")));
    ASSERT_EQ(blobs.blobs().size(), 1u);
    const QString blob = blobs.blobs().begin()->first;
    EXPECT_TRUE(blob.startsWith(u"desk-7-") && blob.endsWith(DeskSync::hashOf(QStringLiteral("/shop/jobs")))) << blob.toStdString();
    EXPECT_EQ(kv.getString(name),
              QStringLiteral(R"({"at":"2026-01-01T10:00:00.000000Z","blob":true,"name":"%1"})").arg(blob));
    EXPECT_EQ(blobs.blobs().begin()->second, QByteArray::fromStdString(text));
    // Offline: from memory, then after a restart from the blob.
    server.down = true;
    EXPECT_EQ(rt::dumpJson(get(QStringLiteral("/shop/jobs"))), text);
    make();
    server.down = true;
    EXPECT_EQ(rt::dumpJson(get(QStringLiteral("/shop/jobs"))), text);
}

// The read hands the answer to a worker and waits; a job queued meanwhile is
// on the list it gives, as on a list read while the job waited.
TEST_F(DeskFixture, AWriteQueuedWhileALongAnswerIsStoredIsOnTheList) {
    server.handler = [](const Sent&) { return repairs(4000); };
    auto reading = rt::SharedFuture<rt::Json>::start(desktest::send(*desk, "GET", QStringLiteral("/shop/jobs"), std::nullopt, std::nullopt));
    offlineWrite("POST", QStringLiteral("/shop/jobs"), J(R"({"car":"Kia","plate":"12"})"));
    const rt::Json got = run([](rt::SharedFuture<rt::Json> f) -> rt::Task<rt::Json> { co_return co_await f; }(reading));
    ASSERT_EQ(got["data"].size(), 4001u);
    EXPECT_EQ(got["data"][0]["id"], -1001);
    EXPECT_EQ(got["data"][0]["pending"], true);
    EXPECT_EQ(got["data"][1]["id"], 1000);
    // What is stored is the service's answer; the job goes on it when read.
    server.down = true;
    const rt::Json offline = get(QStringLiteral("/shop/jobs"));
    ASSERT_EQ(offline["data"].size(), 4001u);
    EXPECT_EQ(offline["data"][0]["id"], -1001);
}

TEST_F(DeskFixture, ALaterAnswerOfThePageIsNotOverwrittenByALongOneStillBeingStored) {
    server.handler = [](const Sent&) { return repairs(4000); };
    auto first = rt::SharedFuture<rt::Json>::start(desktest::send(*desk, "GET", QStringLiteral("/shop/jobs"), std::nullopt, std::nullopt));
    server.handler = [](const Sent&) { return J(R"({"data":[{"id":7,"no":"W-7"}]})"); };
    EXPECT_EQ(get(QStringLiteral("/shop/jobs"))["data"].size(), 1u);
    const rt::Json long_ = run([](rt::SharedFuture<rt::Json> f) -> rt::Task<rt::Json> { co_return co_await f; }(first));
    EXPECT_EQ(long_["data"].size(), 4000u) << "the long read still gives its own answer";
    QThreadPool::globalInstance()->waitForDone();
    server.down = true;
    EXPECT_EQ(get(QStringLiteral("/shop/jobs")), J(R"({"data":[{"id":7,"no":"W-7"}]})"));
    make();
    server.down = true;
    EXPECT_EQ(get(QStringLiteral("/shop/jobs")), J(R"({"data":[{"id":7,"no":"W-7"}]})"));
    EXPECT_TRUE(stored(entryName(QStringLiteral("/shop/jobs")))->contains("j"));
}

// ---- long answers fetched as the text that came: kept as that text (its
// blob holds the bytes that came, spaces and all), handed on as it
// (readAnswer) while no waiting write reaches it, and indexed as the
// document would have been; what cannot be read as JSON fails as the
// service client fails it, and what the fast reader refuses is read as a
// document.

namespace {

// The desk with reads fetched as text: `body` answers them, with `status`.
class DeskTextFixture : public DeskFixture {
protected:
    QByteArray body;
    int status = 200;
    std::vector<QString> fetched;

    void SetUp() override { makeFetching(); }

    void makeFetching() {
        desk = std::make_unique<DeskSync>(
            blobs, kv,
            [this](QByteArray m, QString p, std::optional<rt::Json> b, mer::ApiHeaders h, std::optional<mer::ApiQuery> q,
                   std::optional<std::chrono::milliseconds> t) {
                return server.send(std::move(m), std::move(p), std::move(b), std::move(h), std::move(q), t);
            },
            [this](QString path, std::optional<mer::ApiQuery>, std::optional<std::chrono::milliseconds>) -> rt::Task<rt::HttpResponse> {
                fetched.push_back(path);
                if (server.down) throw mer::NetworkException(QStringLiteral("connection_refused"));
                rt::HttpResponse r;
                r.status = status;
                r.body = body;
                if (r.status < 200 || r.status > 299) mer::ApiClient::fail(r);
                co_return r;
            },
            [this] { return place; }, clock, [this] { return user; });
    }
    mer::DeskAnswer answer(const QString& path) { return run(desk->readAnswer(mer::RunContext{}, path, std::nullopt)); }
};

}  // namespace

TEST_F(DeskTextFixture, ALongAnswerIsKeptAndGivenAsTheTextThatCame) {
    const rt::Json doc = repairs(4000);
    // Spread out: its own text is not the one the program would write.
    body = QByteArray::fromStdString(rt::dumpJson(doc, 1));
    ASSERT_GT(body.size(), mer::ApiClient::kReadAsideBytes);
    const mer::DeskAnswer got = answer(QStringLiteral("/shop/jobs"));
    EXPECT_EQ(got.text, body);
    EXPECT_EQ(got.status, 200);
    // The stored form: the entry marks the blob, which holds the bytes that came.
    ASSERT_EQ(blobs.blobs().size(), 1u);
    EXPECT_EQ(blobs.blobs().begin()->second, body);
    EXPECT_EQ(kv.getString(*desk->keyOf(entryName(QStringLiteral("/shop/jobs")))),
              QStringLiteral(R"({"at":"2026-01-01T10:00:00.000000Z","blob":true,"name":"%1"})").arg(blobs.blobs().begin()->first));
    // Offline: the same document, from memory and after a restart from the blob.
    server.down = true;
    EXPECT_EQ(get(QStringLiteral("/shop/jobs")), doc);
    makeFetching();
    server.down = true;
    EXPECT_EQ(get(QStringLiteral("/shop/jobs")), doc);
    // read() gives the document of a long answer too.
    server.down = false;
    EXPECT_EQ(get(QStringLiteral("/shop/jobs")), doc);
}

TEST_F(DeskTextFixture, AWaitingWriteGoesOnALongAnswerAsOnItsDocument) {
    const rt::Json doc = repairs(4000);
    body = QByteArray::fromStdString(rt::dumpJson(doc));
    offlineWrite("POST", QStringLiteral("/shop/jobs"), J(R"({"car":"Kia","plate":"12"})"));
    const mer::DeskAnswer got = answer(QStringLiteral("/shop/jobs"));
    EXPECT_TRUE(got.text.isEmpty());
    ASSERT_EQ(got.json["data"].size(), 4001u);
    EXPECT_EQ(got.json["data"][0]["id"], -1001);
    EXPECT_EQ(got.json["data"][1]["id"], 1000);
    // What is stored is the service's answer.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(blobs.blobs().begin()->second, body);
}

// The index takes the rows of a long list read from its text as it takes
// those of its document: the same rows, in the same order, with the same
// fields, over an index already full.
TEST_F(DeskTextFixture, TheIndexKeepsWhatTheDocumentWouldHaveKept) {
    auto items = [](int from, int to) {
        rt::Json data = rt::Json::array();
        for (int i = from; i < to; ++i) data.push_back({{"id", i}, {"name", "Part " + std::to_string(i)}, {"qty", i % 7}, {"extra", "x"}});
        return data;
    };
    rt::Json first = rt::Json::object();
    first["data"] = items(1, 3001);
    rt::Json next = rt::Json::object();
    next["data"] = items(2500, 9000);
    // Rows seen twice, rows without a whole-number id, rows that are no objects.
    next["data"].push_back({{"id", 2600}, {"brand", "again"}});
    next["data"].push_back({{"id", "7"}, {"name", "text id"}});
    next["data"].push_back({{"name", "no id"}});
    next["data"].push_back(5);
    next["data"].push_back({{"id", 8999}, {"qty", 1}});
    rt::Json people = rt::Json::object();
    people["kind"] = "supplier";
    people["data"] = items(1, 4000);

    // Through the documents, with the first desk.
    make();
    cache(QStringLiteral("/shop/items"), first);
    cache(QStringLiteral("/shop/items"), next);
    cache(QStringLiteral("/shop/contacts"), people);
    const auto byDocument = stored(QStringLiteral("idx.items"));
    const auto peopleByDocument = stored(QStringLiteral("idx.people"));
    ASSERT_TRUE(byDocument && peopleByDocument);

    // Through the texts, over the same first page, in another workshop's.
    place = 8;
    makeFetching();
    for (const rt::Json& page : {first, next}) {
        body = QByteArray::fromStdString(rt::dumpJson(page));
        answer(QStringLiteral("/shop/items"));
    }
    body = QByteArray::fromStdString(rt::dumpJson(people));
    answer(QStringLiteral("/shop/contacts"));
    EXPECT_EQ(rt::dumpJson(*stored(QStringLiteral("idx.items"))), rt::dumpJson(*byDocument));
    EXPECT_EQ(rt::dumpJson(*stored(QStringLiteral("idx.people"))), rt::dumpJson(*peopleByDocument));
    // The answer's last row given twice: its fields merged, in place.
    EXPECT_EQ(*desk->itemSeen(8999), J(R"({"id":8999,"name":"Part 8999","qty":1})"));
    EXPECT_FALSE(desk->itemSeen(5999));
}

TEST_F(DeskTextFixture, ALongTextThatIsNoSoundJsonFailsAsTheServiceClientFailsIt) {
    const std::string text = rt::dumpJson(repairs(4000));
    // Cut short: the service client's fault; nothing is kept.
    body = QByteArray::fromStdString(text.substr(0, text.size() - 1));
    try {
        answer(QStringLiteral("/shop/jobs"));
        ADD_FAILURE() << "read";
    } catch (const mer::ApiException& e) {
        EXPECT_EQ(e.code(), QStringLiteral("server_error"));
        EXPECT_EQ(e.message(), QStringLiteral("invalid json"));
    }
    EXPECT_TRUE(blobs.blobs().empty());
    EXPECT_FALSE(stored(entryName(QStringLiteral("/shop/jobs"))));
    // A root that is no object reads as {}, and is kept as that.
    body = QByteArray::fromStdString(rt::dumpJson(repairs(4000)["data"]));
    EXPECT_EQ(answer(QStringLiteral("/shop/jobs")).json, rt::Json::object());
    EXPECT_EQ((*stored(entryName(QStringLiteral("/shop/jobs"))))["j"], rt::Json::object());
    // Led by a byte-order mark, which every reader of a text passes over:
    // kept and given as it came too.
    body = "\xEF\xBB\xBF" + QByteArray::fromStdString(text);
    const mer::DeskAnswer marked = answer(QStringLiteral("/shop/jobs"));
    EXPECT_EQ(marked.text, body);
    EXPECT_EQ(rt::parseJson(marked.text), repairs(4000));
    // Where the index takes its rows the fast reader reads it, which refuses
    // the mark: read as its document, its rows indexed.
    body = "\xEF\xBB\xBF" + QByteArray::fromStdString(rt::dumpJson(J(R"({"data":[{"id":5,"name":"Belt"}],"pad":"@PAD"})")));
    body.replace("@PAD", QByteArray(300 * 1024, 'x'));
    EXPECT_EQ(answer(QStringLiteral("/shop/items")).json["data"], J(R"([{"id":5,"name":"Belt"}])"));
    EXPECT_EQ(*desk->itemSeen(5), J(R"({"id":5,"name":"Belt"})"));
    QThreadPool::globalInstance()->waitForDone();
    server.down = true;
    EXPECT_EQ(get(QStringLiteral("/shop/jobs")), repairs(4000));
}

TEST_F(DeskTextFixture, AShortAnswerIsReadAsItsDocument) {
    body = R"({"data":[{"id":1}] , "more":false})";
    const mer::DeskAnswer got = answer(QStringLiteral("/shop/jobs"));
    EXPECT_TRUE(got.text.isEmpty());
    EXPECT_EQ(got.json, J(R"({"data":[{"id":1}],"more":false})"));
    EXPECT_EQ((*stored(entryName(QStringLiteral("/shop/jobs"))))["j"], got.json);
    // A failure status fails as the service's.
    status = 404;
    body = R"({"error":{"code":"not_found","message":"gone"}})";
    EXPECT_THROW(answer(QStringLiteral("/shop/jobs/9/card")), mer::ApiException);
}

// The memory cache keeps long texts up to its share once they are written:
// an older one past it is read from its blob again, one still to be
// written (or being written) from what waits.
TEST(DeskCache, LongTextsPastTheMemorysShareAreReadFromTheirBlobs) {
    rt::FakeClock clock{rt::Instant::fromMicros(1767261600000000LL)};
    mer::MemoryKvStore kv;
    mer::MemoryBlobStore blobs;
    const mer::DeskKeys keys(mer::DeskScope{7, QString()});
    mer::DeskCache cache(kv, blobs, clock, keys);
    // A text of some 40 MB: two are past the share.
    const auto text = [](char c) { return QByteArray("{\"t\":\"") + QByteArray(40 << 20, c) + QByteArray("\"}"); };
    const auto keep = [&](const QString& page, const QByteArray& t) {
        EXPECT_TRUE(cache.stage(page, cache.arrive(page), mer::DeskCache::storedOfText(t), std::nullopt, clock.now()));
    };
    const auto first = [&](const QString& page) {
        const auto c = rt::waitFor(cache.cached(page));
        return c ? mer::jText(mer::jField(c->answer, "t")).value_or(QString()).left(1) : QString();
    };
    mer::KvEntries entries;
    std::vector<std::pair<QString, QByteArray>> blobsOut;
    std::vector<std::pair<QString, QString>> removes;
    std::vector<QString> cleared;
    const auto take = [&] {
        entries.clear();
        blobsOut.clear();
        cache.take(entries, blobsOut, removes, cleared);
    };
    const auto commit = [&] {
        for (auto& [name, bytes] : blobsOut) rt::waitFor(blobs.write(name, bytes));
        rt::waitFor(kv.setAll(std::move(entries)));
        cache.written();
    };
    const QString a = QStringLiteral("/shop/reports?span=week"), b = QStringLiteral("/shop/reports?span=year");
    keep(a, text('a'));
    keep(b, text('b'));
    // Neither is written yet: both are read from what waits, in the save and after it.
    EXPECT_EQ(first(a), QStringLiteral("a"));
    take();
    EXPECT_EQ(first(a), QStringLiteral("a"));
    commit();
    // Written: the older one's blob is what is read now (changed here to tell).
    const QString blobA = keys.blob(mer::DeskCache::hashOf(a));
    ASSERT_TRUE(blobs.blobs().count(blobA));
    rt::waitFor(blobs.write(blobA, text('c')));
    EXPECT_EQ(first(a), QStringLiteral("c"));
    EXPECT_EQ(first(b), QStringLiteral("b"));
}
