// The answer cache, the read path, the stale marker and the offline search.
#include "desk_fixture.h"
#include "lib/core/base/json_read.h"
#include "lib/core/desk/offline/offline_index.h"

#include <QCryptographicHash>

using namespace desktest;
using mer::DeskSync;

TEST(DeskCache, KeysAndNames) {
    EXPECT_EQ(DeskSync::cacheKey(QStringLiteral("/shop/items"), {{"page", "2"}, {"kind", "part"}}),
              "/shop/items?kind=part&page=2");
    EXPECT_EQ(DeskSync::cacheKey(QStringLiteral("/shop/items"), {{"kind", "part"}, {"page", "2"}}),
              "/shop/items?kind=part&page=2");
    EXPECT_EQ(DeskSync::cacheKey(QStringLiteral("/shop/items"), {}), "/shop/items");
    EXPECT_EQ(DeskSync::hashOf(QStringLiteral("abc")), "a9993e364706816aba3e2571");
    EXPECT_FALSE(DeskSync::kept(QStringLiteral("/shop/find")));
    EXPECT_FALSE(DeskSync::kept(QStringLiteral("/shop/jobs/3/live/4")));
    EXPECT_TRUE(DeskSync::kept(QStringLiteral("/shop/jobs")));
}

TEST_F(DeskFixture, AnswersAbove48000CharactersGoToTheBlobStore) {
    auto answerOf = [](qsizetype n) {
        rt::Json a = rt::Json::object();
        a["t"] = std::string(std::size_t(n - 8), 'x');  // {"t":"..."} is n characters
        return a;
    };
    ASSERT_EQ(rt::dumpJsonText(answerOf(48000)).size(), 48000);
    cache(QStringLiteral("/shop/a"), answerOf(48000));
    cache(QStringLiteral("/shop/b"), answerOf(48001));
    const auto a = stored(QStringLiteral("c.") + DeskSync::hashOf(QStringLiteral("/shop/a")));
    const auto b = stored(QStringLiteral("c.") + DeskSync::hashOf(QStringLiteral("/shop/b")));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->contains("j"));
    EXPECT_EQ((*b)["blob"], true);
    EXPECT_FALSE(b->contains("j"));
    // Read back after a restart (no memory cache), offline.
    make();
    server.down = true;
    EXPECT_EQ(get(QStringLiteral("/shop/b")), answerOf(48001));
    EXPECT_EQ(get(QStringLiteral("/shop/a")), answerOf(48000));
}

// Only the entry's own "blob" marks an answer in the blob store: an answer
// that holds the word, or a "blob" key of its own, is an answer. Kept again
// smaller, a page whose answer lay in the blob store clears it.
TEST_F(DeskFixture, OnlyTheEntrysOwnMarkSaysBlob) {
    const auto blobOf = [](const char* path) {
        return mer::FileBlobStore::fileNameOf(QStringLiteral("desk-7-u%1-%2")
            .arg(QString::fromLatin1(QCryptographicHash::hash("user-1", QCryptographicHash::Sha1).toHex().left(12)),
                 DeskSync::hashOf(QString::fromLatin1(path))));
    };
    cache(QStringLiteral("/shop/n"), J(R"({"blob":true,"note":"\"blob\""})"));
    cache(QStringLiteral("/shop/n"), J(R"({"v":1})"));
    EXPECT_FALSE(blobs.blobs().count(blobOf("/shop/n")));  // no blob to clear
    rt::Json big = J(R"({"blob":true})");
    big["t"] = std::string(50000, 'x');
    cache(QStringLiteral("/shop/b"), big);
    ASSERT_FALSE(blobs.blobs().at(blobOf("/shop/b")).isEmpty());
    cache(QStringLiteral("/shop/b"), J(R"({"v":2})"));
    EXPECT_TRUE(blobs.blobs().at(blobOf("/shop/b")).isEmpty());
    EXPECT_EQ((*stored(QStringLiteral("c.") + DeskSync::hashOf(QStringLiteral("/shop/b"))))["j"], J(R"({"v":2})"));
}

// The limit counts the characters of the answer's text as the program holds
// it (UTF-16), not its UTF-8 bytes: Arabic letters take two bytes and one
// character, a letter past U+FFFF four bytes and two characters.
TEST_F(DeskFixture, TheBlobLimitCountsCharactersNotBytes) {
    struct Case {
        const char* path;
        std::string fill;  // what the text is made of, repeated
        qsizetype chars;   // the characters of the answer's text
        bool inline_;
    };
    const std::string arabic = "\u0628", astral = "\U0001F697";
    const Case cases[] = {
        {"/shop/ar-in", arabic, 48000, true},
        {"/shop/ar-blob", arabic, 48001, false},
        {"/shop/astral-in", astral, 48000, true},
        {"/shop/astral-blob", astral, 48002, false},
    };
    auto answerOf = [](const Case& c) {
        const qsizetype unit = c.fill.size() == 4 ? 2 : 1;
        std::string t;
        for (qsizetype n = 8; n < c.chars; n += unit) t += c.fill;
        rt::Json a = rt::Json::object();
        a["t"] = t;
        return a;
    };
    for (const Case& c : cases) {
        const rt::Json answer = answerOf(c);
        ASSERT_EQ(rt::dumpJsonText(answer).size(), c.chars) << c.path;
        ASSERT_GT(qsizetype(rt::dumpJson(answer).size()), c.chars) << c.path;
        cache(QString::fromLatin1(c.path), answer);
        const auto entry = stored(QStringLiteral("c.") + DeskSync::hashOf(QString::fromLatin1(c.path)));
        ASSERT_TRUE(entry) << c.path;
        EXPECT_EQ(entry->contains("j"), c.inline_) << c.path;
    }
    // Read back after a restart, offline: the same texts from either store.
    make();
    server.down = true;
    for (const Case& c : cases) EXPECT_EQ(get(QString::fromLatin1(c.path)), answerOf(c)) << c.path;
}

TEST_F(DeskFixture, TheIndexKeeps380OfTheNewestEntries) {
    for (int i = 0; i < 401; ++i) {
        rt::Json answer = J(R"({"v":1})");
        if (i == 0) answer["big"] = std::string(50000, 'x');  // lies in the blob store
        cache(QStringLiteral("/shop/p%1").arg(i), answer);
        clock.advance(std::chrono::seconds(1));
    }
    const QString blob = mer::FileBlobStore::fileNameOf(QStringLiteral("desk-7-u%1-%2")
        .arg(QString::fromLatin1(QCryptographicHash::hash("user-1", QCryptographicHash::Sha1).toHex().left(12)),
             DeskSync::hashOf(QStringLiteral("/shop/p0"))));
    ASSERT_TRUE(blobs.blobs().count(blob));
    EXPECT_TRUE(blobs.blobs().at(blob).isEmpty());
    const auto idx = stored(QStringLiteral("cidx"));
    ASSERT_TRUE(idx);
    EXPECT_EQ(idx->size(), 380u);
    EXPECT_FALSE(idx->contains(rt::toUtf8(DeskSync::hashOf(QStringLiteral("/shop/p20")))));
    EXPECT_TRUE(idx->contains(rt::toUtf8(DeskSync::hashOf(QStringLiteral("/shop/p21")))));
    EXPECT_FALSE(stored(QStringLiteral("c.") + DeskSync::hashOf(QStringLiteral("/shop/p0"))));
    make();
    server.down = true;
    EXPECT_THROW(get(QStringLiteral("/shop/p0")), mer::NetworkException);
    EXPECT_EQ(get(QStringLiteral("/shop/p21"))["v"], 1);
}

// The time each entry is stored with, as the clock moves within a second and
// past one, and before 1970 (a fraction counted back from the second after).
TEST_F(DeskFixture, EntriesKeepTheTimeTheyWereStoredAt) {
    const struct {
        qint64 us;
        const char* at;
    } cases[] = {
        {1767261600000000LL, "2026-01-01T10:00:00.000000Z"},
        {1767261600000001LL, "2026-01-01T10:00:00.000001Z"},
        {1767261600999999LL, "2026-01-01T10:00:00.999999Z"},
        {1767261601000000LL, "2026-01-01T10:00:01.000000Z"},
        {1767261601250000LL, "2026-01-01T10:00:01.250000Z"},
        {1767261600500000LL, "2026-01-01T10:00:00.500000Z"},  // the clock set back
        {1767348000000007LL, "2026-01-02T10:00:00.000007Z"},  // a day on, the same second of the day
        {-1LL, "1969-12-31T23:59:59.999999Z"},
        {-1000000LL, "1969-12-31T23:59:59.000000Z"},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        clock.setNow(rt::Instant::fromMicros(c.us));
        const QString path = QStringLiteral("/shop/t%1").arg(i++);
        cache(path, J(R"({"v":1})"));
        const auto entry = stored(QStringLiteral("c.") + DeskSync::hashOf(path));
        ASSERT_TRUE(entry);
        EXPECT_EQ((*entry)["at"], c.at);
    }
}

TEST_F(DeskFixture, MemoryCacheDropsTheFirstStoredKey) {
    for (int i = 0; i < 60; ++i) cache(QStringLiteral("/shop/m%1").arg(i), J(R"({"v":1})"));
    cache(QStringLiteral("/shop/m0"), J(R"({"v":2})"));  // stored again: keeps its place
    cache(QStringLiteral("/shop/m60"), J(R"({"v":1})"));
    // /shop/m0 left memory; its key-value entry answers (v 2).
    run(kv.remove(*desk->keyOf(QStringLiteral("c.") + DeskSync::hashOf(QStringLiteral("/shop/m0")))));
    run(kv.remove(*desk->keyOf(QStringLiteral("c.") + DeskSync::hashOf(QStringLiteral("/shop/m2")))));
    server.down = true;
    EXPECT_THROW(get(QStringLiteral("/shop/m0")), mer::NetworkException);
    EXPECT_EQ(get(QStringLiteral("/shop/m2"))["v"], 1);  // still in memory
}

// An answer kept soon (the replay's, between its requests) is kept before
// whatever the cache does next, as of when it came: a read answered after it
// stays the page, and a read asked before the save finds it.
TEST(DeskCache, AnAnswerKeptSoonGoesBeforeTheCachesNextStep) {
    rt::FakeClock clock{rt::Instant::fromMicros(1767261600000000LL)};
    mer::MemoryKvStore kv;
    mer::MemoryBlobStore blobs;
    mer::DeskCache cache(kv, blobs, clock, mer::DeskKeys(mer::DeskScope{7, QString()}));
    const QString card = QStringLiteral("/shop/jobs/88/card"), doc = QStringLiteral("/shop/docs/5");
    const auto entryOf = [](const mer::KvEntries& entries, const QString& path) -> std::optional<rt::Json> {
        const QString name = QStringLiteral("desk.7.c.") + mer::DeskCache::hashOf(path);
        for (const auto& [k, v] : entries)
            if (k == name) return rt::tryParseJson(v);
        return std::nullopt;
    };

    cache.stageSoon(card, J(R"({"v":1})"));
    EXPECT_TRUE(cache.dirty());
    // A read of the page starts after the replay's answer came, and its
    // answer (made on a worker) comes later: it is the page.
    clock.advance(std::chrono::seconds(2));
    const quint64 turn = cache.arrive(card);
    EXPECT_TRUE(cache.stage(card, turn, mer::DeskCache::storedOf(J(R"({"v":2})")), J(R"({"v":2})"), clock.now()));
    // Another answer kept soon is read back before any save.
    cache.stageSoon(doc, J(R"({"v":3})"));
    clock.advance(std::chrono::seconds(3));
    const auto read = rt::waitFor(cache.cached(doc));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->answer, J(R"({"v":3})"));
    EXPECT_EQ(read->at, rt::Instant::fromMicros(1767261602000000LL));  // when it came, not when it was read

    mer::KvEntries entries;
    std::vector<std::pair<QString, QByteArray>> blobsOut;
    std::vector<std::pair<QString, QString>> removes;
    std::vector<QString> cleared;
    cache.take(entries, blobsOut, removes, cleared);
    EXPECT_EQ(entryOf(entries, card), J(R"({"at":"2026-01-01T10:00:02.000000Z","j":{"v":2}})"));
    EXPECT_EQ(entryOf(entries, doc), J(R"({"at":"2026-01-01T10:00:02.000000Z","j":{"v":3}})"));
    EXPECT_FALSE(cache.dirty());
}

namespace cache_search_test {

// A save of the cache as the desk's saver makes it: the blobs, the entries in
// one commit (unless a kill comes first), then the blobs the entries no
// longer read cleared (those are returned).
std::vector<QString> saveCache(mer::DeskCache& cache, mer::KvStore& kv, mer::BlobStore& blobs, bool killed = false) {
    mer::KvEntries entries;
    std::vector<std::pair<QString, QByteArray>> blobsOut;
    std::vector<std::pair<QString, QString>> removes;
    std::vector<QString> cleared;
    cache.take(entries, blobsOut, removes, cleared);
    for (auto& [name, bytes] : blobsOut) rt::waitFor(blobs.write(name, bytes));
    if (killed) return {};
    rt::waitFor(kv.setAll(std::move(entries)));
    for (const QString& name : cleared) rt::waitFor(blobs.write(name, QByteArray()));
    return cleared;
}

rt::Json longPage(int v) {
    rt::Json page{{"v", v}};
    page["t"] = std::string(50000, 'x');
    return page;
}

}  // namespace cache_search_test

// Each save of a long page writes the blob its stored entry does not read,
// and the entry names it: a kill before the save commits leaves the entry
// with the page it read. The blob it read is cleared once the save commits.
// An entry of the earlier form (naming no blob) reads the first; one naming
// a blob that is not its page's reads as no answer.
TEST(DeskCache, ALongPageGoesToTheBlobItsStoredEntryDoesNotRead) {
    using cache_search_test::longPage;
    using cache_search_test::saveCache;
    rt::FakeClock clock{rt::Instant::fromMicros(1767261600000000LL)};
    mer::MemoryKvStore kv;
    mer::MemoryBlobStore blobs;
    const mer::DeskKeys keys(mer::DeskScope{7, QString()});
    const QString page = QStringLiteral("/shop/jobs/12/card");
    const QString hash = mer::DeskCache::hashOf(page);
    const QString entry = keys(QStringLiteral("c.") + hash), first = keys.blob(hash), second = first + QStringLiteral("-1");
    const auto shown = [&] {
        mer::DeskCache fresh(kv, blobs, clock, keys);  // as after a restart
        const auto c = rt::waitFor(fresh.cached(page));
        return c ? jField(c->answer, "v") : rt::Json();
    };
    const auto read = [&](const QString& blob) { return rt::waitFor(blobs.read(blob)).value_or(QByteArray()); };

    // Stored by an earlier program: the entry names no blob, the first holds the page.
    rt::waitFor(kv.setString(entry, QStringLiteral(R"({"at":"2026-01-01T10:00:00.000000Z","blob":true})")));
    rt::waitFor(blobs.write(first, QByteArray::fromStdString(rt::dumpJson(longPage(1)))));
    EXPECT_EQ(shown(), 1);

    mer::DeskCache cache(kv, blobs, clock, keys);
    for (int v = 2; v <= 4; ++v) {
        SCOPED_TRACE(v);
        const QString before = v % 2 == 0 ? first : second, now = v % 2 == 0 ? second : first;
        cache.stage(page, longPage(v));
        saveCache(cache, kv, blobs, true);  // killed after the blob, before the commit
        EXPECT_EQ(shown(), v - 1);
        cache.stage(page, longPage(v));
        EXPECT_EQ(saveCache(cache, kv, blobs), std::vector<QString>{before});
        EXPECT_EQ(jText(jField(*kv.getJson(entry), "name")), now);
        EXPECT_EQ(shown(), v);
        EXPECT_TRUE(read(before).isEmpty());
    }
    // Smaller again: the page is in the entry, its blob cleared after the commit.
    cache.stage(page, J(R"({"v":5})"));
    EXPECT_EQ(saveCache(cache, kv, blobs), std::vector<QString>{second});
    EXPECT_EQ(shown(), 5);
    EXPECT_TRUE(read(first).isEmpty() && read(second).isEmpty());

    rt::waitFor(blobs.write(QStringLiteral("desk-7-other"), QByteArray::fromStdString(rt::dumpJson(longPage(6)))));
    rt::waitFor(kv.setString(entry, QStringLiteral(R"({"at":"2026-01-01T10:00:00.000000Z","blob":true,"name":"desk-7-other"})")));
    EXPECT_EQ(shown(), rt::Json());
}

// A page let go from the index with its answer in the blob store, and kept
// again (smaller) before the save: its blob is still cleared.
TEST(DeskCache, APageKeptAgainAfterItWasLetGoClearsItsBlob) {
    rt::FakeClock clock{rt::Instant::fromMicros(1767261600000000LL)};
    mer::MemoryKvStore kv;
    mer::MemoryBlobStore blobs;
    mer::DeskCache cache(kv, blobs, clock, mer::DeskKeys(mer::DeskScope{7, QString()}));
    const auto save = [&] { return cache_search_test::saveCache(cache, kv, blobs); };
    rt::Json big = J(R"({"v":1})");
    big["t"] = std::string(50000, 'x');
    cache.stage(QStringLiteral("/shop/p0"), big);
    save();
    const QString blob = QStringLiteral("desk-7-") + mer::DeskCache::hashOf(QStringLiteral("/shop/p0"));
    ASSERT_FALSE(rt::waitFor(blobs.read(blob)).value_or(QByteArray()).isEmpty());
    for (int i = 1; i <= 400; ++i) {
        clock.advance(std::chrono::seconds(1));
        cache.stageSoon(QStringLiteral("/shop/p%1").arg(i), J(R"({"v":1})"));
    }
    clock.advance(std::chrono::seconds(1));
    cache.stage(QStringLiteral("/shop/p0"), J(R"({"v":2})"));  // /shop/p0 was let go just now
    const auto cleared = save();
    EXPECT_TRUE(std::find(cleared.begin(), cleared.end(), blob) != cleared.end());
    EXPECT_TRUE(rt::waitFor(blobs.read(blob)).value_or(QByteArray("x")).isEmpty());
}

TEST_F(DeskFixture, ReadPathRules) {
    cache(QStringLiteral("/shop/jobs"), J(R"({"data":[{"id":3}]})"));
    // Another workshop never gets this one's answers.
    place = 9;
    server.down = true;
    EXPECT_THROW(get(QStringLiteral("/shop/jobs")), mer::NetworkException);
    place = 7;
    // A server refusal passes even though a page is cached.
    server.down = false;
    server.handler = [](const Sent&) -> rt::Json { throw refusal(404, "not_found"); };
    EXPECT_THROW(get(QStringLiteral("/shop/jobs")), mer::ApiException);
    // Neither searches nor live data are cached.
    server.handler = [](const Sent&) { return J(R"({"data":[1]})"); };
    get(QStringLiteral("/shop/find"), mer::ApiQuery{{"q", "x"}});
    get(QStringLiteral("/shop/jobs/3/live"));
    server.down = true;
    EXPECT_THROW(get(QStringLiteral("/shop/find"), mer::ApiQuery{{"q", "x"}}), mer::NetworkException);
    EXPECT_THROW(get(QStringLiteral("/shop/jobs/3/live")), mer::NetworkException);
}

TEST_F(DeskFixture, OfflineReadShowsQueuedJobAndMarksTheLoadStale) {
    cache(QStringLiteral("/shop/jobs"), J(R"({"data":[{"id":3,"no":"W-3"}]})"));
    const rt::Instant listAt = clock.now();
    clock.advance(std::chrono::minutes(5));
    cache(QStringLiteral("/shop/docs"), J(R"({"data":[]})"));
    clock.advance(std::chrono::minutes(5));
    offlineWrite("POST", QStringLiteral("/shop/jobs"), J(R"({"car":"Kia","plate":"12"})"));
    auto load = mer::RunContext::forLoad();
    server.down = true;
    const auto docs = run(desktest::send(*desk, load, "GET", QStringLiteral("/shop/docs"), std::nullopt, std::nullopt));
    const auto jobs = run(desktest::send(*desk, load, "GET", QStringLiteral("/shop/jobs"), std::nullopt, std::nullopt));
    ASSERT_EQ(jobs["data"].size(), 2u);
    EXPECT_EQ(jobs["data"][0]["id"], -1001);
    EXPECT_EQ(jobs["data"][0]["pending"], true);
    EXPECT_EQ(*load.deskStale->at(), listAt);  // the older of the two
    // The card of the queued job is made without a network call.
    server.sent.clear();
    const auto card = get(QStringLiteral("/shop/jobs/-1001/card"));
    EXPECT_EQ(card["no"], "W-مؤقت");
    EXPECT_TRUE(server.sent.empty());
    EXPECT_THROW(get(QStringLiteral("/shop/jobs/-1005/card")), mer::DeskNeedsNet);
    // A fresh answer leaves a fresh marker untouched.
    server.down = false;
    auto fresh = mer::RunContext::forLoad();
    run(desktest::send(*desk, fresh, "GET", QStringLiteral("/shop/docs"), std::nullopt, std::nullopt));
    EXPECT_FALSE(fresh.deskStale->at());
}

TEST_F(DeskFixture, ReadsUseShortTimeoutsAfterAFailure) {
    server.down = true;
    EXPECT_THROW(get(QStringLiteral("/shop")), mer::NetworkException);
    server.down = false;
    get(QStringLiteral("/shop"));
    EXPECT_EQ(server.sent.back().timeout, std::chrono::milliseconds(4000));
    get(QStringLiteral("/shop"));
    EXPECT_FALSE(server.sent.back().timeout);
}

class DeskSearch : public DeskFixture {
protected:
    void SetUp() override {
        DeskFixture::SetUp();
        cache(QStringLiteral("/shop/contacts"), J(R"({"data":[
            {"id":1,"name":"Ahmed Ali","phone":"07701234567","price":"retail"},
            {"id":2,"name":"sara","phone":"0750 111 2222"}]})"));
        cache(QStringLiteral("/shop/purchases/suppliers"), J(R"({"data":[{"id":9,"name":"Parts Co","phone":"0780"}]})"));
        cache(QStringLiteral("/shop/items"), J(R"({"data":[
            {"id":1,"kind":"part","name":"Oil filter","barcode":"6281234","price":5,"extra":"x"},
            {"id":2,"kind":"labor","name":"Oil change","price":10},
            {"id":3,"kind":"part","name":"Brake pad","sku":"BP-1"}]})"));
        cache(QStringLiteral("/shop/docs"), J(R"({"data":[{"id":1,"name":"Ahmed"},{"id":2,"name":"Omar"}],"next":"2","more":true})"),
              mer::ApiQuery{{"kind", "sale"}});
        server.down = true;
    }
    rt::Json find(const char* path, mer::ApiQuery q) { return get(QString::fromLatin1(path), std::move(q)); }
    std::vector<qint64> ids(const rt::Json& a) {
        std::vector<qint64> out;
        for (const auto& r : a["data"]) out.push_back(r["id"].get<qint64>());
        return out;
    }
};

TEST_F(DeskSearch, PeopleByNameAndPhone) {
    using V = std::vector<qint64>;
    EXPECT_EQ(ids(find("/shop/pick/contacts", {{"q", "٠٧٧٠١"}})), V{1});
    EXPECT_EQ(ids(find("/shop/pick/contacts", {{"q", "SARA"}})), V{2});
    EXPECT_EQ(ids(find("/shop/pick/contacts", {{"q", "0770 123"}})), V{1});
    EXPECT_EQ(ids(find("/shop/pick/contacts", {{"q", "07501-112"}})), V{2});
    EXPECT_EQ(ids(find("/shop/pick/contacts", {{"q", "123"}})), V{1});     // plain containment only
    EXPECT_EQ(ids(find("/shop/pick/contacts", {{"q", "0-7-7-0"}})), V{});  // no four digits in a row
    EXPECT_EQ(ids(find("/shop/pick/contacts", {{"q", "parts"}})), V{});    // customers only
    EXPECT_EQ(ids(find("/shop/purchases/suppliers", {{"q", "parts"}})), V{9});
    EXPECT_EQ(find("/shop/pick/contacts", {{"q", "sara"}})["data"][0]["cars"], rt::Json::array());
    EXPECT_THROW(find("/shop/pick/contacts", {{"q", "   "}}), mer::NetworkException);
}

TEST_F(DeskSearch, ItemsByKindAndBarcode) {
    using V = std::vector<qint64>;
    EXPECT_EQ(ids(find("/shop/purchases/items", {{"q", "oil"}})), V{1});
    EXPECT_EQ(ids(find("/shop/pick/items", {{"q", "oil"}, {"kind", "labor"}})), V{2});
    const auto hit = find("/shop/pick/items", {{"q", "6281234"}});
    ASSERT_EQ(ids(hit), V{1});
    EXPECT_EQ(hit["data"][0]["exact"], true);
    EXPECT_FALSE(hit["data"][0].contains("extra"));  // the index keeps the item fields only
    EXPECT_EQ(find("/shop/pick/items", {{"q", "628"}})["data"][0]["exact"], false);
    EXPECT_EQ(ids(find("/shop/pick/items", {{"q", "bp-1"}})), V{3});
}

TEST_F(DeskSearch, OtherListsFilterTheCachedFirstPage) {
    const auto found = find("/shop/docs", {{"kind", "sale"}, {"q", "omar"}, {"page", "3"}});
    EXPECT_EQ(ids(found), std::vector<qint64>{2});
    EXPECT_EQ(found["more"], false);
    EXPECT_TRUE(found["next"].is_null());
}

TEST_F(DeskFixture, IndexMergesRowsAndKeeps3000) {
    rt::Json page = rt::Json::object();
    page["data"] = rt::Json::array();
    for (int i = 1; i <= 3001; ++i) page["data"].push_back(rt::Json{{"id", i}, {"name", "n"}});
    cache(QStringLiteral("/shop/items"), page);
    auto idx = stored(QStringLiteral("idx.items"));
    ASSERT_TRUE(idx);
    EXPECT_EQ(idx->size(), 3000u);
    EXPECT_FALSE(idx->contains("1"));
    cache(QStringLiteral("/shop/items/5"), J(R"({"id":5,"price":9})"));
    idx = stored(QStringLiteral("idx.items"));
    EXPECT_EQ((*idx)["5"], J(R"({"id":5,"name":"n","price":9})"));
    EXPECT_EQ(idx->begin().key(), "2");
    EXPECT_EQ(*desk->itemSeen(5), J(R"({"id":5,"name":"n","price":9})"));
}

// The merge as it was first written: each row looked up in the ordered
// object and the first rows erased one at a time (quadratic). The merge must
// keep the same rows, in the same order, with the same fields.
rt::Json mergedOneByOne(rt::Json merged, const std::vector<rt::Json>& rows) {
    for (const auto& r : rows) {
        const auto id = mer::jExactInt(mer::jField(r, "id"));
        if (!id) continue;
        const std::string idText = std::to_string(*id);
        rt::Json row = merged.contains(idText) && merged[idText].is_object() ? merged[idText] : rt::Json::object();
        for (auto i = r.begin(); i != r.end(); ++i) row[i.key()] = i.value();
        merged[idText] = std::move(row);
    }
    while (merged.size() > 3000) merged.erase(merged.begin());
    return merged;
}

TEST(DeskIndexMerge, KeepsTheRowsTheOneByOneMergeKept) {
    // Stored: 2,990 rows (ids 1..2990; id 40 not an object). The answers:
    // rows seen again (near the front, so cut, and near the end, so kept),
    // a row twice, rows without a whole-number id, and new rows.
    rt::Json stored = rt::Json::object();
    for (int i = 1; i <= 2990; ++i) stored[std::to_string(i)] = rt::Json{{"id", i}, {"name", "n" + std::to_string(i)}};
    stored["40"] = "broken";
    auto row = [](rt::Json id, const char* field, rt::Json value) { return rt::Json{{"id", id}, {field, value}}; };
    const std::vector<std::vector<rt::Json>> answers{
        // Under the limit: nothing cut.
        {row(5, "price", 9), row(3001, "name", "new")},
        // Over it: 30 new rows cut 20 of the oldest; rows seen again keep their places.
        [&] {
            std::vector<rt::Json> rows{row(3, "name", "again"), row(2985, "qty", 4), row(40, "name", "mended"),
                                       row(2985, "name", "twice"), row("7", "name", "text id"), row(1.5, "name", "x"),
                                       rt::Json{{"name", "no id"}}};
            for (int i = 0; i < 30; ++i) rows.push_back(row(5000 + i, "name", "fresh"));
            rows.push_back(row(5003, "brand", "seen again in the answer"));
            return rows;
        }(),
        // Far over it (an answer larger than the index): only its last 3,000 new rows stay.
        [&] {
            std::vector<rt::Json> rows;
            for (int i = 0; i < 4500; ++i) rows.push_back(row(10000 + i, "name", "bulk"));
            rows.push_back(row(2990, "name", "old row, cut"));
            rows.push_back(row(14499, "qty", 1));
            return rows;
        }(),
    };
    for (std::size_t k = 0; k < answers.size(); ++k) {
        std::vector<const rt::Json*> sources;
        for (const auto& r : answers[k]) sources.push_back(&r);
        const rt::Json expected = mergedOneByOne(stored, answers[k]);
        const rt::Json merged = mer::DeskIndex::mergeRows(stored, sources, [](const rt::Json& r) { return r; });
        EXPECT_EQ(rt::dumpJson(merged), rt::dumpJson(expected)) << "answer " << k;
        EXPECT_LE(merged.size(), 3000u);
    }
}

TEST_F(DeskFixture, AnAnswerForAWorkshopLeftDuringTheReadIsDropped) {
    server.handler = [this](const Sent&) {
        place = 9;  // the user switched workshops while the page was on its way
        return J(R"({"data":[{"id":1}]})");
    };
    EXPECT_THROW(get(QStringLiteral("/shop/jobs")), mer::NetworkException);
    server.down = true;
    EXPECT_THROW(get(QStringLiteral("/shop/jobs")), mer::NetworkException);  // nothing stored for 9
    place = 7;
    EXPECT_THROW(get(QStringLiteral("/shop/jobs")), mer::NetworkException);  // nor for 7
}
