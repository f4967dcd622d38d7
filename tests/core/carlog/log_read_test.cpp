// Reading a vehicle's log off the calling thread: what it reads, and the
// writes, deletes and drops issued while it runs.
#include "lib/core/carlog/carlog_stores.h"
#include "lib/core/carlog/log_repo.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/time.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Qt::Literals::StringLiterals;

const QString kCar = u"v1"_s;

rt::Json kept(const char* id, int day, const char* title) {
    return {{"id", id}, {"vehicleId", "v1"}, {"type", "note"}, {"occurredAt", rt::toUtf8(rt::isoUtc(rt::utcTime(2024, 1, day)))},
            {"title", title}, {"origin", "manual"}, {"rev", 1}};
}

// An entry as the owner saves it: not on the service yet.
mer::LogEntry entry(const char* id, int day, const char* title) {
    rt::Json j = kept(id, day, title);
    j.erase("rev");
    return mer::LogEntry::fromJson(j);
}

QString storedLog() {
    const rt::Json log = {{"entries", rt::Json::array({kept("e1", 1, "one"), kept("e2", 2, "two"), kept("e3", 3, "three")})},
                          {"cursor", 41},
                          {"pendingPut", rt::Json::array({"e3"})},
                          {"pendingDelete", rt::Json::array()},
                          {"refused", rt::Json::array({"e2"})}};
    return rt::toQString(log.dump());
}

QStringList ids(const std::vector<mer::LogEntry>& list) {
    QStringList out;
    for (const mer::LogEntry& e : list) out << e.id + u':' + e.title;
    return out;
}

// What a store shows of a vehicle, read through its readers.
QStringList seen(mer::LogRepo& repo) {
    QStringList out = ids(repo.entries(kCar));
    out << u"cursor %1"_s.arg(repo.cursor(kCar)) << u"pending %1"_s.arg(repo.pendingCount(kCar))
        << u"refused "_s + repo.refusedIds(kCar).join(u',');
    return out;
}

// The same, read first (off the calling thread) by a store made anew over
// `kv`, as after a restart.
QStringList reread(mer::KvStore& kv) {
    mer::LogRepo again(kv);
    rt::waitFor(again.whenLoaded(kCar));
    return seen(again);
}

// A read on a worker takes in a good log whole; a text that is no JSON, JSON
// that is no log and no key at all read as an empty log; a save after it
// stores what a later read finds again. Until the read is in, the readers
// refuse rather than read it on the calling thread.
TEST(LogRead, AReadOnAWorkerTakesInTheKeptLog) {
    struct Case {
        const char* what;
        std::optional<QString> text;
        QStringList shown;
    };
    const QStringList empty = {u"cursor 0"_s, u"pending 0"_s, u"refused "_s};
    const std::vector<Case> cases = {
        {"a kept log", storedLog(), {u"e3:three"_s, u"e2:two"_s, u"e1:one"_s, u"cursor 41"_s, u"pending 1"_s, u"refused e2"_s}},
        {"not JSON", u"{\"entries\": [tr"_s, empty},
        {"not an object", u"[1, 2]"_s, empty},
        {"no key", std::nullopt, empty}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mer::MemoryKvStore kv;
        if (c.text) rt::waitFor(kv.setString(u"log.v1"_s, *c.text));
        mer::LogRepo read(kv);
        if (c.text) {
            EXPECT_FALSE(read.loaded(kCar));
            EXPECT_THROW(read.entries(kCar), mer::StoreNotRead);
            EXPECT_THROW(read.pendingCount(kCar), mer::StoreNotRead);
            auto loading = read.whenLoaded(kCar);
            EXPECT_FALSE(read.loaded(kCar)) << "the read goes on elsewhere";
            rt::waitFor(std::move(loading));
        }
        EXPECT_TRUE(read.loaded(kCar)) << "nothing kept: nothing to read";
        EXPECT_EQ(seen(read), c.shown);
        rt::waitFor(read.save(entry("n1", 9, "new")));
        EXPECT_EQ(reread(kv), seen(read));
    }
}

// The log lists entries newest first by the instant each names: an entry
// dated past the year 9999 in UTC (kept as its text, which the time reader
// refuses) comes first, not last as its 1970 stand-in; a text that names no
// instant at all ("tomorrow", "") keeps the stand-in and is kept as it came.
TEST(LogRead, AnEntryPastTheYear9999ComesFirst) {
    mer::MemoryKvStore kv;
    const auto dated = [](const char* id, const char* when) {
        rt::Json j = kept(id, 1, id);
        j["occurredAt"] = when;
        return j;
    };
    const rt::Json log = {{"entries", rt::Json::array({kept("e1", 1, "e1"), dated("far", "9999-12-31T23:30:00-01:00"),
                                                       dated("soon", "tomorrow"), kept("e2", 2, "e2"), dated("blank", "")})},
                          {"cursor", 1}};
    rt::waitFor(kv.setString(u"log.v1"_s, rt::toQString(log.dump())));
    mer::LogRepo repo(kv);
    rt::waitFor(repo.whenLoaded(kCar));
    const std::vector<mer::LogEntry> shown = repo.entries(kCar);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0].id, u"far"_s);
    EXPECT_EQ(shown[1].id, u"e2"_s);
    EXPECT_EQ(shown[2].id, u"e1"_s);
    EXPECT_EQ(QStringList({shown[3].id, shown[4].id}).count(u"soon"_s), 1);
    EXPECT_EQ(shown[0].toPutBody()["occurredAt"], "9999-12-31T23:30:00-01:00");
    EXPECT_EQ(shown[3].id == u"soon"_s ? shown[3].toPutBody()["occurredAt"] : shown[4].toPutBody()["occurredAt"], "tomorrow");
}

// Saves and deletes issued while the read runs wait for it and apply on top
// of what it read, in the order issued, also when a reader that could not
// wait asked meanwhile (and was refused); the stored text holds all of them.
TEST(LogRead, WritesIssuedDuringTheReadApplyOnTopOfItInOrder) {
    for (const bool readerMeanwhile : {false, true}) {
        SCOPED_TRACE(readerMeanwhile ? "a reader meanwhile" : "no reader meanwhile");
        mer::MemoryKvStore kv;
        rt::waitFor(kv.setString(u"log.v1"_s, storedLog()));
        mer::LogRepo repo(kv);
        auto loading = repo.whenLoaded(kCar);
        auto first = repo.save(entry("n1", 9, "first"));
        auto changed = repo.save(entry("e2", 2, "two, changed"));
        auto removed = repo.remove(kCar, u"e1"_s, rt::utcTime(2024, 2, 1));
        if (readerMeanwhile) EXPECT_THROW(repo.byId(kCar, u"e3"_s), mer::StoreNotRead) << "read on the calling thread";
        auto again = repo.save(entry("e2", 2, "two, changed again"));
        auto second = repo.save(entry("n1", 9, "second"));
        auto removedNew = repo.remove(kCar, u"n1"_s, rt::utcTime(2024, 2, 2));
        auto last = repo.save(entry("n2", 10, "last"));
        rt::waitFor(std::move(loading));
        for (auto* save : {&first, &changed, &again, &second, &last}) rt::waitFor(std::move(*save));
        for (auto* remove : {&removed, &removedNew}) rt::waitFor(std::move(*remove));

        const QStringList expected = {u"n2:last"_s,      u"e3:three"_s,   u"e2:two, changed again"_s,
                                      u"cursor 41"_s,    u"pending 4"_s,  u"refused "_s};
        EXPECT_EQ(seen(repo), expected) << "e1 deleted (a tombstone, its delete queued); n1 never sent, so gone";
        EXPECT_EQ(reread(kv), expected) << "the stored text holds every change";
    }
}

// A vehicle dropped while its log is read: the read that lands brings
// nothing back.
TEST(LogRead, ADropDuringTheReadLeavesNothingBehind) {
    mer::MemoryKvStore kv;
    rt::waitFor(kv.setString(u"log.v1"_s, storedLog()));
    mer::LogRepo repo(kv);
    auto loading = repo.whenLoaded(kCar);
    rt::waitFor(repo.drop(kCar));
    rt::waitFor(std::move(loading));
    EXPECT_FALSE(kv.getString(u"log.v1"_s));
    EXPECT_TRUE(repo.entries(kCar).empty());
    EXPECT_EQ(repo.pendingCount(kCar), 0);
}

// Each of the car log's five stores is read only on a worker: with a kept
// state, its readers refuse until the read is in; a write issued before any
// read starts the read, waits for it and applies on top of what was kept.
TEST(StoreRead, EveryCarLogStoreIsReadOffTheCallingThreadAndWritesApplyOnTop) {
    struct Store {
        const char* name;
        const char* key;
        rt::Json kept;  // one entry, "k1"
        std::function<rt::Task<void>(mer::CarLogStores&)> saveNew;  // adds "n1"
        std::function<QStringList(mer::CarLogStores&)> ids;
    };
    const auto idsOf = [](const auto& list) {
        QStringList out;
        for (const auto& e : list) out << e.id;
        out.sort();
        return out;
    };
    const auto one = [](rt::Json entry) { return rt::Json{{"entries", rt::Json::array({std::move(entry)})}}; };
    const std::vector<Store> stores = {
        {"records", "records.v1", one({{"id", "k1"}, {"vehicleId", "v1"}, {"performedOn", "2024-01-01"}, {"title", "Oil"}, {"rev", 1}}),
         [](mer::CarLogStores& c) {
             mer::ServiceRecord r;
             r.id = u"n1"_s;
             r.vehicleId = kCar;
             r.performedOn = u"2024-02-01"_s;
             return c.records.save(r);
         },
         [idsOf](mer::CarLogStores& c) { return idsOf(c.records.entries(kCar)); }},
        {"expenses", "expenses.v1",
         one({{"id", "k1"}, {"vehicleId", "v1"}, {"spentOn", "2024-01-01"}, {"category", "wash"}, {"amount", 5}, {"currency", "IQD"}}),
         [](mer::CarLogStores& c) {
             mer::Expense e;
             e.id = u"n1"_s;
             e.vehicleId = kCar;
             e.spentOn = u"2024-02-01"_s;
             return c.expenses.save(e);
         },
         [idsOf](mer::CarLogStores& c) { return idsOf(c.expenses.entries(kCar)); }},
        {"documents", "documents.v1", one({{"id", "k1"}, {"vehicleId", "v1"}, {"kind", "insurance"}}),
         [](mer::CarLogStores& c) {
             mer::CarDocument d;
             d.id = u"n1"_s;
             d.vehicleId = kCar;
             return c.documents.save(d);
         },
         [idsOf](mer::CarLogStores& c) { return idsOf(c.documents.entries(kCar)); }},
        {"log", "log.v1", one(kept("k1", 1, "kept")),
         [](mer::CarLogStores& c) -> rt::Task<void> {
             auto s = c.log.save(entry("n1", 2, "new"));
             co_await std::move(s);
         },
         [idsOf](mer::CarLogStores& c) { return idsOf(c.log.entries(kCar)); }},
        {"book", "book.v1", one({{"id", "k1"}, {"vehicleId", "v1"}, {"kind", "fine"}, {"data", {{"amount", 5}}}}),
         [](mer::CarLogStores& c) { return c.book.put(mer::CarEntry{u"n1"_s, kCar, u"fine"_s, rt::Json{{"amount", 7}}}); },
         [idsOf](mer::CarLogStores& c) { return idsOf(c.book.entries(kCar)); }},
    };
    for (const Store& st : stores) {
        SCOPED_TRACE(st.name);
        mer::MemoryKvStore kv;
        rt::waitFor(kv.setString(QString::fromLatin1(st.key), rt::toQString(st.kept.dump())));
        mer::CarLogStores all(kv);
        const auto which = mer::CarLogStores::kAll[&st - stores.data()];
        EXPECT_FALSE(all.loaded(which, kCar));
        EXPECT_THROW(st.ids(all), mer::StoreNotRead);
        auto written = st.saveNew(all);
        EXPECT_FALSE(written.isReady()) << "the write waits for the read";
        rt::waitFor(std::move(written));
        EXPECT_TRUE(all.loaded(which, kCar));
        EXPECT_EQ(st.ids(all), (QStringList{u"k1"_s, u"n1"_s}));
        mer::CarLogStores again(kv);
        rt::waitFor(again.whenAllLoaded(kCar));
        EXPECT_EQ(st.ids(again), (QStringList{u"k1"_s, u"n1"_s})) << "stored on top of what was kept";
    }
}

}  // namespace
