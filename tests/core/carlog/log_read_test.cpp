// Reading a vehicle's log off the calling thread: what it reads, and the
// writes, deletes and drops issued while it runs.
#include "lib/core/carlog/log_repo.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/time.h"

#include <gtest/gtest.h>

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

// What a store shows of a vehicle, read through its synchronous readers.
QStringList seen(mer::LogRepo& repo) {
    QStringList out = ids(repo.entries(kCar));
    out << u"cursor %1"_s.arg(repo.cursor(kCar)) << u"pending %1"_s.arg(repo.pendingCount(kCar))
        << u"refused "_s + repo.refusedIds(kCar).join(u',');
    return out;
}

// A read on a worker gives what a read on the spot gives, for a good log, a
// text that is no JSON, JSON that is no log and no key at all; and a save
// after it stores the same text.
TEST(LogRead, AReadOnAWorkerGivesWhatAReadOnTheSpotGives) {
    struct Case {
        const char* what;
        std::optional<QString> text;
    };
    const std::vector<Case> cases = {
        {"a kept log", storedLog()}, {"not JSON", u"{\"entries\": [tr"_s}, {"not an object", u"[1, 2]"_s}, {"no key", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mer::MemoryKvStore onWorker, onTheSpot;
        if (c.text) {
            rt::waitFor(onWorker.setString(u"log.v1"_s, *c.text));
            rt::waitFor(onTheSpot.setString(u"log.v1"_s, *c.text));
        }
        mer::LogRepo read(onWorker), spot(onTheSpot);
        EXPECT_FALSE(read.loaded(kCar));
        auto loading = read.whenLoaded(kCar);
        EXPECT_FALSE(read.loaded(kCar)) << "the read goes on elsewhere";
        rt::waitFor(std::move(loading));
        EXPECT_TRUE(read.loaded(kCar));
        EXPECT_EQ(seen(read), seen(spot));
        rt::waitFor(read.save(entry("n1", 9, "new")));
        rt::waitFor(spot.save(entry("n1", 9, "new")));
        EXPECT_EQ(onWorker.getString(u"log.v1"_s), onTheSpot.getString(u"log.v1"_s));
    }
}

// Saves and deletes issued while the read runs wait for it and apply on top
// of what it read, in the order issued, also when a reader that could not
// wait read the log meanwhile; the stored text holds all of them.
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
        if (readerMeanwhile) EXPECT_EQ(repo.byId(kCar, u"e3"_s)->title, u"three"_s);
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
        mer::LogRepo reread(kv);
        EXPECT_EQ(seen(reread), expected) << "the stored text holds every change";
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

}  // namespace
