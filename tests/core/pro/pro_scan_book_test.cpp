/*
 * Checks how the scan book keeps its history in the key-value store: recent scans per car, one
 * scan per job with an index that limits them, and a log of clearings. The tests write through the
 * book's coroutines, run to their end on a fake clock, then compare what the book reads back with
 * the raw JSON in the same store. The raw view shows what reading through the book would hide,
 * such as damaged entries or scans the index no longer lists.
 */
#include "lib/core/storage/kv_store.h"
#include "lib/core/obd/records/pro_scan_book.h"
#include "tests/core/pro/pro_fixture.h"

using namespace mer::obd;

namespace pro_scan_book_test {

// The time doubles as the scan's identity, so a test can tell by it which scan was kept.
FullScan scanAt(int second) {
    FullScan s;
    s.at = rt::Instant::fromMillis(std::int64_t(second) * 1000);
    s.adapter.name = QStringLiteral("ELM327 v1.5");
    s.parts = {"codes"};
    return s;
}

// These lines all share one time and differ by job.
ClearedLine lineFor(int job) {
    return ClearedLine{rt::Instant::fromMillis(1000), "Garage", job, QString::number(job), std::nullopt, {}, {}, true, false};
}

class ProScanBookTest : public ::testing::Test {
protected:
    template <typename T>
    T run(rt::Task<T> task) {
        return mer::sim::runFaked(clock, std::move(task));
    }
    // A missing index reads as empty. The numbers are taken without a type check, so call this
    // after the book has rewritten a damaged index.
    std::vector<qint64> index() const {
        std::vector<qint64> out;
        const auto stored = store.getJson(ProScanBook::jobIndexKey());
        if (stored)
            for (const auto& v : *stored) out.push_back(v.get<qint64>());
        return out;
    }
    rt::FakeClock clock;
    mer::MemoryKvStore store;
    // Members are built in the order declared, so the store must stay above the book that is built
    // on it.
    ProScanBook book{store};
};

}  // namespace pro_scan_book_test

using namespace pro_scan_book_test;

TEST_F(ProScanBookTest, KeepsTheLastFiveScansOfACar) {
    for (int i = 1; i <= 6; ++i) run(book.addForCar(QStringLiteral("12"), scanAt(i)));
    const auto scans = book.ofCar(QStringLiteral("12"));
    ASSERT_EQ(scans.size(), 5u);
    // With six scans added and five kept, the scan of second 1 has gone and the oldest left is
    // that of second 2.
    EXPECT_EQ(scans.front().at, scanAt(2).at);
    EXPECT_EQ(scans.back().at, scanAt(6).at);
    EXPECT_TRUE(book.ofCar(QStringLiteral("13")).empty());
    // Stored without the raw log.
    EXPECT_FALSE(store.getJson(QStringLiteral("proscan.12"))->at(0).contains("log"));
}

TEST_F(ProScanBookTest, AnUnreadableCarEntryIsDroppedAtTheNextWrite) {
    run(store.setString(QStringLiteral("proscan.12"),
                        QStringLiteral(R"([{"at":"x"},{"at":"1970-01-01T00:00:01Z","adapter":{"name":"ELM"}}])")));
    // Reading skips the entry with the bad time but leaves it in the store. The next write saves
    // the readable one plus the new one, hence two and not three below.
    EXPECT_EQ(book.ofCar(QStringLiteral("12")).size(), 1u);
    run(book.addForCar(QStringLiteral("12"), scanAt(2)));
    EXPECT_EQ(store.getJson(QStringLiteral("proscan.12"))->size(), 2u);
}

TEST_F(ProScanBookTest, TheJobIndexKeepsTheThirtyMostRecentlyKept) {
    for (int job = 1; job <= 30; ++job) run(book.keepForJob(job, scanAt(job)));
    run(book.keepForJob(5, scanAt(100)));  // moves to the end and replaces its scan
    // The order is now 1 to 4, 6 to 30, then 5. Keeping a job again moves its number instead of
    // adding a second one, so nothing is pushed out yet.
    EXPECT_EQ(index().back(), 5);
    EXPECT_EQ(index().size(), 30u);
    EXPECT_EQ(FullScan::tryParse(*store.getJson(ProScanBook::jobKey(5)))->at, scanAt(100).at);
    EXPECT_TRUE(store.getJson(ProScanBook::jobKey(1)));

    run(book.keepForJob(31, scanAt(31)));
    EXPECT_EQ(index().size(), 30u);
    EXPECT_EQ(index().front(), 2);
    EXPECT_FALSE(store.getJson(ProScanBook::jobKey(1)));  // the least recently kept job is gone
    EXPECT_TRUE(store.getJson(ProScanBook::jobKey(2)));
}

TEST_F(ProScanBookTest, ADamagedJobIndexStartsAfresh) {
    run(book.keepForJob(1, scanAt(1)));
    run(store.setString(ProScanBook::jobIndexKey(), QStringLiteral(R"({"not":"a list"})")));
    run(book.keepForJob(2, scanAt(2)));
    // An object in place of the list counts as an empty index, so job 1 is no longer listed.
    EXPECT_EQ(index(), std::vector<qint64>{2});
    EXPECT_TRUE(store.getJson(ProScanBook::jobKey(1)));  // its scan stays under its key

    run(store.setString(ProScanBook::jobIndexKey(), QStringLiteral(R"([3,"4",5])")));
    run(book.keepForJob(6, scanAt(6)));
    // The text "4" is skipped and the numbers around it stay, although jobs 3 and 5 have no scan
    // in this store.
    EXPECT_EQ(index(), (std::vector<qint64>{3, 5, 6}));
}

TEST_F(ProScanBookTest, AFailedIndexWriteLeavesTheScanWritten) {
    run(book.keepForJob(1, scanAt(1)));
    // Fails the index write alone, which shows the order: the scan goes first, so the index never
    // names a scan that was not written.
    store.onWrite = [](const QString&, const QString& key) {
        if (key == ProScanBook::jobIndexKey()) throw std::runtime_error("disk full");
    };
    EXPECT_THROW(run(book.keepForJob(2, scanAt(2))), std::runtime_error);
    EXPECT_TRUE(store.getJson(ProScanBook::jobKey(2)));
    EXPECT_EQ(index(), std::vector<qint64>{1});
}

TEST_F(ProScanBookTest, TheClearingLogKeepsThreeHundredLines) {
    for (int job = 1; job <= 301; ++job) run(book.addCleared(lineFor(job)));
    const auto lines = book.cleared();
    ASSERT_EQ(lines.size(), 300u);
    EXPECT_EQ(lines.front().job, 2);
    EXPECT_EQ(lines.back().job, 301);
}

TEST_F(ProScanBookTest, AnEarlyLineIsCompletedInPlace) {
    run(book.addCleared(lineFor(1)));
    ClearedLine early = lineFor(2);
    // The stored time is 5000 s while this one has 0.123456 s more. replaceCleared has to find the
    // line despite that difference.
    early.at = rt::Instant::fromMicros(5'000'123'456);  // stored to the second
    run(book.addCleared(early));
    run(book.addCleared(lineFor(3)));
    ClearedLine done = early;
    done.after = {"P0420/pending"};
    run(book.replaceCleared(early, done));
    const auto lines = book.cleared();
    // Still three lines, with the completed one in the middle: it is replaced, not removed and
    // appended.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].after, QStringList{"P0420/pending"});
    EXPECT_EQ(lines[2].job, 3);
}
