// The scan history: saved scans, repair marks, battery tests, their stored
// forms and the marks still waiting for a check scan.
#include "lib/core/diagnosis/scan_history.h"
#include "lib/core/storage/kv_store.h"
#include "tests/core/diagnosis/diag_fixture.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace scan_history_test {

using diagtest::at;
using diagtest::js;
using mer::BatteryReading;
using mer::RepairMark;
using mer::SavedScan;
using mer::ScanHistory;
using mer::obd::ObdCode;
using mer::obd::ObdCodeStatus;

// Sets only what the history tests look at; the other fields keep their defaults, so such a scan
// has no voltage and no lamp state.
SavedScan scanAt(rt::Instant t, QStringList stored = {}, bool simulated = false) {
    SavedScan s;
    s.at = t;
    s.stored = std::move(stored);
    s.simulated = simulated;
    return s;
}

// Each test gets a new fixture and so an empty store. The store has to be declared before the
// history, since members are built in that order and the history is constructed from it.
struct HistoryTest : ::testing::Test {
    mer::MemoryKvStore kv;
    ScanHistory history{kv};
    // The id becomes the end of the storage keys, which is why the tests below read scans.v1,
    // repairs.v1 and battery.v1 directly.
    const QString car = QStringLiteral("v1");
};

TEST_F(HistoryTest, TheThirtyFirstScanDropsTheOldest) {
    const rt::Instant t0 = at("2025-03-01T08:00:00Z");
    // The scans lie at hours 0 to 30, and each add is waited for before the next, so the order of
    // saving is the order of time.
    for (int i = 0; i < 31; ++i) rt::waitFor(history.add(car, scanAt(t0 + rt::hours(i))));
    const auto scans = history.scans(car);
    ASSERT_EQ(scans.size(), 30u);
    // The limit is 30 per car: hour 0 has gone, and the list runs from the oldest to the newest.
    EXPECT_EQ(scans.front().at, t0 + rt::hours(1));
    EXPECT_EQ(scans.back().at, t0 + rt::hours(30));
    EXPECT_EQ(history.scans(QStringLiteral("other")).size(), 0u);
    EXPECT_FALSE(history.battery(car));
}

TEST_F(HistoryTest, UnreadableElementsAreSkippedAndGoneAfterTheNextAdd) {
    // The text is written past the history, straight under its key. The first three elements have
    // no usable time and are dropped whole: a bare number, an object without a time and one whose
    // time cannot be read. The last two have a time and are kept.
    rt::waitFor(kv.setString(QStringLiteral("scans.v1"),
                             QStringLiteral(R"([7, {"stored": ["P0420"]}, {"at": "not a time"},
                                 {"at": "2025-03-01T08:00:00Z", "stored": ["P0300", 5], "voltage": 12,
                                  "simulated": "true"},
                                 {"at": "2025-03-02T08:00:00.000Z", "voltage": "12.4", "lampOn": true,
                                  "simulated": true}])")));
    auto scans = history.scans(car);
    ASSERT_EQ(scans.size(), 2u);
    // Inside a kept scan a wrong value costs only itself: the number 5 leaves the list of codes,
    // and P0300 stays.
    EXPECT_EQ(scans[0].stored, QStringList{QStringLiteral("P0300")});
    EXPECT_EQ(scans[0].voltage, 12.0);
    // The text "true" is not a boolean and does not count as one.
    EXPECT_FALSE(scans[0].simulated);
    // A missing lamp state stays empty instead of becoming "off", so unknown and off can be told
    // apart.
    EXPECT_FALSE(scans[0].lampOn);
    // Voltage must be a number; the text "12.4" is not converted.
    EXPECT_FALSE(scans[1].voltage);
    EXPECT_EQ(scans[1].lampOn, true);
    EXPECT_TRUE(scans[1].simulated);

    // An add writes the whole list back from what could be read, so five elements become two, plus
    // the new one.
    rt::waitFor(history.add(car, scanAt(at("2025-03-03T08:00:00Z"))));
    const auto stored = kv.getJson(QStringLiteral("scans.v1"));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 3u);
    // The rewritten form is the normal one: times carry milliseconds, the three code lists are
    // present even when empty, and an absent voltage or lamp state and a false simulated flag get
    // no key.
    EXPECT_EQ((*stored)[0], js(R"({"at": "2025-03-01T08:00:00.000Z", "stored": ["P0300"], "pending": [],
                                   "permanent": [], "voltage": 12.0})"));
    EXPECT_EQ((*stored)[1], js(R"({"at": "2025-03-02T08:00:00.000Z", "stored": [], "pending": [],
                                   "permanent": [], "lampOn": true, "simulated": true})"));
}

TEST_F(HistoryTest, MarkingTwiceKeepsTheLaterMarkAtTheEnd) {
    rt::waitFor(history.markRepaired(car, RepairMark{QStringLiteral("P0420"), at("2025-03-01T08:00:00Z"), 1}));
    rt::waitFor(history.markRepaired(car, RepairMark{QStringLiteral("P0171"), at("2025-03-02T08:00:00Z"), -1}));
    // A code has at most one mark. The second P0420 removes the first and goes to the end, so
    // P0171 moves to the front.
    rt::waitFor(history.markRepaired(car, RepairMark{QStringLiteral("P0420"), at("2025-03-03T08:00:00Z"), 2}));
    const auto marks = history.repairs(car);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].code, QStringLiteral("P0171"));
    EXPECT_EQ(marks[1], (RepairMark{QStringLiteral("P0420"), at("2025-03-03T08:00:00Z"), 2}));
    EXPECT_EQ(*kv.getJson(QStringLiteral("repairs.v1")),
              js(R"([{"code": "P0171", "at": "2025-03-02T08:00:00.000Z", "cause": -1},
                     {"code": "P0420", "at": "2025-03-03T08:00:00.000Z", "cause": 2}])"));
}

// The cause is optional detail: when it is missing or not whole, like 1.5, the mark survives with
// -1. The code and the time are essential, and without either of them, or with a code that is not
// text, there is no mark at all.
TEST(RepairMarkRead, CauseIsAnIntegerOrMinusOne) {
    EXPECT_EQ(RepairMark::tryParse(js(R"({"code": "P0420", "at": "2025-03-01T08:00:00Z"})"))->cause, -1);
    EXPECT_EQ(RepairMark::tryParse(js(R"({"code": "P0420", "at": "2025-03-01T08:00:00Z", "cause": 1.5})"))->cause, -1);
    EXPECT_EQ(RepairMark::tryParse(js(R"({"code": "P0420", "at": "2025-03-01T08:00:00Z", "cause": 3})"))->cause, 3);
    EXPECT_FALSE(RepairMark::tryParse(js(R"({"code": 420, "at": "2025-03-01T08:00:00Z"})")));
    EXPECT_FALSE(RepairMark::tryParse(js(R"({"code": "P0420"})")));
}

// A mark waits until a real scan was taken later than the repair. A scan at the very same instant
// cannot show whether the repair helped, so it does not end the wait.
TEST_F(HistoryTest, AwaitingRescanNeedsARealScanStrictlyAfterTheMark) {
    const rt::Instant markAt = at("2025-03-01T08:00:00Z");
    struct Case {
        const char* what;
        std::vector<SavedScan> scans;
        bool waiting;
    };
    const Case cases[] = {
        {"no scan", {}, true},
        {"only a simulated scan after", {scanAt(markAt + rt::hours(1), {}, true)}, true},
        {"a real scan at the same instant", {scanAt(markAt)}, true},
        {"a real scan one microsecond later", {scanAt(markAt + rt::Micros(1))}, false},
        {"a real scan before", {scanAt(markAt - rt::hours(1))}, true},
    };
    for (const Case& c : cases) {
        // The loop shares one fixture, so the car's history is cleared first; otherwise the scans
        // of one case would answer for the next.
        rt::waitFor(history.drop(car));
        for (const SavedScan& s : c.scans) rt::waitFor(history.add(car, s));
        // The mark is saved after the scans, so the result can depend only on the times and not on
        // the order of the calls.
        rt::waitFor(history.markRepaired(car, RepairMark{QStringLiteral("P0420"), markAt, -1}));
        EXPECT_EQ(history.awaitingRescan(car).size(), c.waiting ? 1u : 0u) << c.what;
    }
}

TEST(SavedScanOf, EachCodeOncePerStatusInTheOrderRead) {
    mer::obd::ObdScan scan;
    // P0420 is stored in two control units and also pending in one. It is kept once as stored and
    // once as pending, and the unit's address plays no part.
    scan.codes = {ObdCode{QStringLiteral("P0420"), ObdCodeStatus::stored, QStringLiteral("7E8")},
                  ObdCode{QStringLiteral("P0300"), ObdCodeStatus::pending, QStringLiteral("7E8")},
                  ObdCode{QStringLiteral("P0420"), ObdCodeStatus::stored, QStringLiteral("7E9")},
                  ObdCode{QStringLiteral("P0420"), ObdCodeStatus::pending, QStringLiteral("7E9")},
                  ObdCode{QStringLiteral("U0100"), ObdCodeStatus::permanent, QStringLiteral("7E8")}};
    scan.voltage = 12.3;
    scan.simulated = true;
    const SavedScan s = SavedScan::of(scan, at("2025-03-01T08:00:00Z"));
    EXPECT_EQ(s.stored, QStringList{QStringLiteral("P0420")});
    EXPECT_EQ(s.pending, (QStringList{QStringLiteral("P0300"), QStringLiteral("P0420")}));
    // Confirmed joins the stored and the permanent codes and leaves the pending ones out.
    EXPECT_EQ(s.confirmed(), (QStringList{QStringLiteral("P0420"), QStringLiteral("U0100")}));
    // The order is stored, pending, permanent, with a code listed where it first appears: P0420 is
    // not repeated for its pending entry.
    EXPECT_EQ(s.all(), (QStringList{QStringLiteral("P0420"), QStringLiteral("P0300"), QStringLiteral("U0100")}));
    EXPECT_EQ(s.voltage, 12.3);
    EXPECT_FALSE(s.lampOn);
    EXPECT_TRUE(s.simulated);
    // The stored form must lose nothing, or a scan would compare differently once it is read back.
    EXPECT_EQ(SavedScan::tryParse(s.toJson()), s);
}

// Whether the car answered the stored-codes request is kept, written only
// when it did not: a scan kept without the key reads as answered.
TEST(SavedScanOf, AScanTheCarDidNotAnswerIsKeptAsSuch) {
    mer::obd::ObdScan scan;
    scan.answered = false;
    scan.voltage = 12.4;
    const SavedScan s = SavedScan::of(scan, at("2025-03-01T08:00:00Z"));
    EXPECT_FALSE(s.answered);
    EXPECT_EQ(s.toJson(), js(R"({"at": "2025-03-01T08:00:00.000Z", "stored": [], "pending": [], "permanent": [],
                                  "voltage": 12.4, "answered": false})"));
    // The false has to survive the round trip, as a missing key would turn the scan into an
    // answered one.
    EXPECT_EQ(SavedScan::tryParse(s.toJson()), s);
    scan.answered = true;
    const SavedScan answered = SavedScan::of(scan, at("2025-03-01T08:00:00Z"));
    EXPECT_FALSE(answered.toJson().contains("answered"));
    const auto kept = SavedScan::tryParse(js(R"({"at": "2025-03-01T08:00:00Z", "stored": ["P0420"]})"));
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->answered);
}

TEST_F(HistoryTest, BatteryWithoutLowestRoundTripsWithoutTheKey) {
    // The resting voltage is written as a whole number and must still be read as 12.0. The lowest
    // voltage is the one value that may be missing.
    const auto read = BatteryReading::tryParse(js(R"({"resting": 12, "charging": 14.1, "at": "2025-03-01T08:00:00Z"})"));
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->lowest);
    EXPECT_EQ(read->resting, 12.0);
    rt::waitFor(history.keepBattery(car, *read));
    // A missing lowest voltage is left out of the stored object, not written as null.
    EXPECT_EQ(*kv.getJson(QStringLiteral("battery.v1")),
              js(R"({"resting": 12.0, "charging": 14.1, "at": "2025-03-01T08:00:00.000Z"})"));
    EXPECT_EQ(history.battery(car), read);
    // A resting voltage given as text rejects the whole reading, unlike the voltage of a scan,
    // which is merely left empty.
    EXPECT_FALSE(BatteryReading::tryParse(js(R"({"resting": "12", "charging": 14.1, "at": "2025-03-01T08:00:00Z"})")));

    // A scan and a mark join the battery reading, so that all three kinds of entry exist before
    // the drop.
    rt::waitFor(history.add(car, scanAt(at("2025-03-01T08:00:00Z"))));
    rt::waitFor(history.markRepaired(car, RepairMark{QStringLiteral("P0420"), at("2025-03-01T08:00:00Z"), -1}));
    rt::waitFor(history.drop(car));
    // Dropping a car removes its keys altogether; empty lists left behind would fail here.
    EXPECT_TRUE(kv.values().empty());
}

}  // namespace scan_history_test
