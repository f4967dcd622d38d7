/*
 * Checks drive recordings from the first row to the saved file. A DriveRec collects rows in memory
 * and renders them as CSV; a RecBook writes that text into one of eight blob slots and keeps the
 * list of recordings as JSON in the key-value store. The two stores are separate, so the tests can
 * fail or damage one and look at the other. Times shrink on the way: microseconds come in, rows
 * hold milliseconds, and the index holds whole seconds.
 */
#include "lib/core/storage/kv_store.h"
#include "lib/core/obd/pro/recordings.h"
#include "runtime/time.h"
#include "tests/core/pro/pro_fixture.h"
#include "tests/core/values/tz_scope.h"

using namespace mer::obd;

namespace recordings_test {

// The comma, the quotes and the empty unit each exercise a CSV rule. The last number is the count
// of decimals for the column.
std::vector<RecColumn> columns() {
    return {{"0C", "Engine speed", "rpm", 0}, {"05", "Coolant, engine", "\u00B0C", 1}, {"14a", "Say \"O2\"", "", 3}};
}

// Rows lie half a second apart; zero rows give a recording that save declines.
DriveRec recording(rt::Instant start, int rows) {
    DriveRec rec(start, false, columns());
    for (int i = 0; i < rows; ++i) rec.add(rt::milliseconds(500 * i), {{"0C", 800.0 + i}});
    return rec;
}

class RecBookTest : public ::testing::Test {
protected:
    template <typename T>
    T run(rt::Task<T> task) {
        return mer::sim::runFaked(clock, std::move(task));
    }
    rt::FakeClock clock;
    mer::MemoryKvStore store;
    pro_test::FlakyBlobStore blobs;
    RecBook book{store, blobs};
};

}  // namespace recordings_test

using namespace recordings_test;

TEST(DriveRecTest, RowsAndTheirCap) {
    DriveRec rec(rt::Instant{}, false, columns());
    EXPECT_EQ(rec.length(), rt::Micros{0});
    EXPECT_TRUE(rec.add(rt::Micros{1'234'567}, {{"0C", 812.0}, {"14a", 0.455}, {"FF", 1.0}}));
    // Cut to the millisecond, not rounded: 1'234'567 µs gives 1.234. The value for FF has no
    // column and is dropped, and the column without a value stays empty.
    EXPECT_DOUBLE_EQ(rec.rows()[0].t, 1.234);
    EXPECT_EQ(rec.rows()[0].values, (std::vector<std::optional<double>>{812.0, std::nullopt, 0.455}));
    // Starts at 1 because one row is already in. These times lie before that row's, and empty rows
    // count too.
    for (int i = 1; i < DriveRec::kMaxRows; ++i) ASSERT_TRUE(rec.add(rt::milliseconds(i), {}));
    EXPECT_EQ(rec.rows().size(), 20000u);
    // A full recording refuses the row and keeps the earlier ones.
    EXPECT_FALSE(rec.add(rt::seconds(30), {{"0C", 1.0}}));
    EXPECT_EQ(rec.rows().size(), 20000u);
}

TEST(DriveRecTest, CsvText) {
    DriveRec rec(rt::Instant{}, false, columns());
    rec.add(rt::Micros{1'234'567}, {{"0C", 812.0}, {"14a", 0.4555}});
    rec.add(rt::milliseconds(2250), {{"05", 90.25}});
    // Halves round away from zero here: 2.25 s gives 2.3 and 90.25 gives 90.3. Missing values
    // leave empty fields, so the columns stay aligned.
    EXPECT_EQ(rec.csv(QStringLiteral("Time (s)")),
              QStringLiteral(u"Time (s),Engine speed (rpm) [0C],\"Coolant, engine (\u00B0C) [05]\",\"Say \"\"O2\"\" [14a]\"\n"
                             u"1.2,812,,0.456\n"
                             u"2.3,,90.3,\n"));
}

TEST(DriveRecTest, LengthAndFileName) {
    // The file name shows local time, so the zone must stay set while the start is built and the
    // name is read.
    const values_test::TzScope zone("Asia/Baghdad");
    const rt::Instant start = rt::localTime(2024, 1, 31, 9, 5);
    DriveRec rec(start, true, columns());
    EXPECT_EQ(rec.fileName(), QStringLiteral("Mervane-drive-20240131-0905.csv"));
    rec.add(rt::Micros{59'999'900}, {});
    EXPECT_EQ(rec.length(), rt::milliseconds(59999));
    rt::FakeClock clock;
    mer::MemoryKvStore store;
    mer::MemoryBlobStore blobs;
    RecBook book(store, blobs);
    const auto info = mer::sim::runFaked(clock, book.save(rec, QStringLiteral("T")));
    // 59.9999 s is cut to 59.999 and then to 59, so neither step rounds up to a minute.
    EXPECT_EQ(info->s, 59);
    EXPECT_TRUE(info->simulated);
}

TEST_F(RecBookTest, SavesIntoFreeSlotsThenOverTheOldest) {
    // A recording without rows takes no slot and writes no file.
    EXPECT_EQ(run(book.save(recording(rt::Instant::fromMillis(1000), 0), QStringLiteral("Time (s)"))), std::nullopt);
    EXPECT_TRUE(blobs.inner.blobs().empty());

    std::vector<RecInfo> saved;
    for (int i = 0; i < 4; ++i)
        saved.push_back(*run(book.save(recording(rt::Instant::fromMillis(1'000'000 * (i + 1)), 3), QStringLiteral("T"))));
    EXPECT_EQ(saved[2].slot, 2);
    run(book.remove(saved[2]));
    // A removed slot reads as empty bytes, whereas a slot never written gives nullopt.
    EXPECT_EQ(run(book.file(saved[2])), QByteArray());
    const RecInfo again = *run(book.save(recording(rt::Instant::fromMillis(9'000'000), 3), QStringLiteral("T")));
    EXPECT_EQ(again.slot, 2);  // slots 0, 1 and 3 in use

    // Four more fill the eight slots, so the next save has to reuse one.
    for (int i = 0; i < 4; ++i) run(book.save(recording(rt::Instant::fromMillis(10'000'000 + 1000 * i), 3), QStringLiteral("T")));
    ASSERT_EQ(book.list().size(), 8u);
    const RecInfo oldest = book.list().back();
    EXPECT_EQ(oldest.at, rt::Instant::fromMillis(1'000'000));
    const RecInfo ninth = *run(book.save(recording(rt::Instant::fromMillis(20'000'000), 3), QStringLiteral("T")));
    // The list runs newest first, so its last entry gives up its slot, and that entry leaves the
    // index along with its file.
    EXPECT_EQ(ninth.slot, oldest.slot);
    const auto list = book.list();
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list.front(), ninth);
    EXPECT_TRUE(std::none_of(list.begin(), list.end(), [&](const RecInfo& e) { return e.at == oldest.at; }));
}

TEST_F(RecBookTest, TheFileAndItsEntry) {
    DriveRec rec(rt::Instant::fromMillis(1'700'000'000'000), true, columns());
    rec.add(rt::Micros{0}, {{"0C", 800.0}});
    rec.add(rt::Micros{60'000'000}, {{"0C", 820.0}});
    const RecInfo info = *run(book.save(rec, QStringLiteral("Time (s)")));
    EXPECT_EQ(info.rows, 2);
    EXPECT_EQ(info.s, 60);
    EXPECT_EQ(info.cols, 3);
    EXPECT_TRUE(info.simulated);
    EXPECT_EQ(info.file, rec.fileName());
    const QByteArray bytes = *run(book.file(info));
    // The UTF-8 byte order mark lets spreadsheet programs recognise the encoding of the degree
    // sign.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF" "Time (s),Engine speed (rpm) [0C]"));
    EXPECT_TRUE(bytes.endsWith("60.0,820,,\n"));
    // The entry's time is in UTC while the file name is local, so the name is taken from the
    // recording and not spelled out.
    EXPECT_EQ(rt::dumpJson(info.toJson()),
              R"({"slot":0,"at":"2023-11-14T22:13:20Z","rows":2,"s":60,"cols":3,"file":")" +
                  rt::toUtf8(rec.fileName()) + R"(","simulated":true})");
    EXPECT_EQ(RecInfo::tryParse(info.toJson()), info);

    RecInfo never = info;
    never.slot = 5;
    EXPECT_EQ(run(book.file(never)), std::nullopt);
}

TEST_F(RecBookTest, AFailedFileWriteLeavesTheIndex) {
    run(book.save(recording(rt::Instant::fromMillis(1000), 2), QStringLiteral("T")));
    blobs.failWrites = true;
    EXPECT_THROW(run(book.save(recording(rt::Instant::fromMillis(2000), 2), QStringLiteral("T"))), mer::StoreException);
    // The index store still works here. One entry remains because the file is written before it is
    // listed.
    EXPECT_EQ(book.list().size(), 1u);
}

TEST_F(RecBookTest, ADamagedIndexIsReadTolerantly) {
    run(store.setString(RecBook::indexKey(),
                        QStringLiteral(R"([{"slot":1,"at":"someday","file":"a.csv"},{"slot":"2","at":"2024-01-01T00:00:00Z","file":"b.csv"},)"
                                       R"({"slot":3,"at":"2024-01-01T00:00:00Z","file":"c.csv","rows":"9","simulated":1}])")));
    // An unreadable time or slot drops the whole entry, but wrong types in rows and simulated just
    // fall back to 0 and false.
    const auto list = book.list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].slot, 3);
    EXPECT_EQ(list[0].rows, 0);
    EXPECT_FALSE(list[0].simulated);
    run(store.setString(RecBook::indexKey(), QStringLiteral(R"({"slot":1})")));
    EXPECT_TRUE(book.list().empty());
}
