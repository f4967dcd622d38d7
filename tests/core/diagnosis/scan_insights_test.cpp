// Scan insights: code findings, falling voltage, battery test, hot drives and fuel use.
#include "lib/core/diagnosis/scan_insights.h"
#include "tests/core/diagnosis/diag_fixture.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace scan_insights_test {

using diagtest::at;
using mer::FuelFill;
using mer::RepairMark;
using mer::SavedScan;
using mer::ScanInsight;

// Takes the time as text and leaves the scan marked as answered by default, so its empty code
// lists mean that the car really reported none.
SavedScan scan(const char* when, QStringList stored, QStringList pending = {}, bool simulated = false,
               std::optional<double> voltage = std::nullopt) {
    SavedScan s;
    s.at = at(when);
    s.stored = std::move(stored);
    s.pending = std::move(pending);
    s.simulated = simulated;
    s.voltage = voltage;
    return s;
}

// The text form holds the kind and, for a finding about a code, the code after a colon. Numbers
// are not part of it, so tests that care about them read the field itself.
QStringList texts(const std::vector<ScanInsight>& list) {
    QStringList out;
    for (const auto& i : list) out.append(i.toString());
    return out;
}

// The cause is fixed at -1, as the findings tested here depend only on the code and the time.
RepairMark mark(const char* code, const char* when) { return RepairMark{QString::fromLatin1(code), at(when), -1}; }

// The newest scan is held against the earlier ones and against the repair marks. Only the returned
// finding can arise from a single scan, because it needs just a mark older than the scan.
TEST(ScanInsights, CodeFindings) {
    const QString p0420 = QStringLiteral("P0420");
    struct Case {
        const char* what;
        std::vector<SavedScan> scans;
        std::vector<RepairMark> marks;
        QStringList expected;
    };
    // A code that vanished counts as a repair that held only when the mark is no older than the
    // previous scan, the same instant included. With a mark from 28 February the code was still
    // there on 1 March, after the repair, so it is merely gone. A code that was confirmed in an
    // earlier scan raises nothing when it goes from pending back to confirmed. A simulated newest
    // scan skips the real one of 2 March and is compared with the simulated one of 1 March.
    const Case cases[] = {
        {"single scan, nothing to compare", {scan("2025-03-01T10:00:00Z", {p0420})}, {}, {}},
        {"repair before the scan", {scan("2025-03-01T10:00:00Z", {p0420})}, {mark("P0420", "2025-03-01T09:00:00Z")},
         {"returned:P0420"}},
        {"repair after the scan", {scan("2025-03-01T10:00:00Z", {p0420})}, {mark("P0420", "2025-03-01T11:00:00Z")}, {}},
        {"pending became confirmed",
         {scan("2025-03-01T10:00:00Z", {}, {"P0300"}), scan("2025-03-02T10:00:00Z", {"P0300"})},
         {},
         {"pending_confirmed:P0300"}},
        {"confirmed before: neither pending_confirmed nor new",
         {scan("2025-03-01T10:00:00Z", {"P0300"}), scan("2025-03-02T10:00:00Z", {}, {"P0300"}),
          scan("2025-03-03T10:00:00Z", {"P0300"})},
         {},
         {}},
        {"new stored and new pending",
         {scan("2025-03-01T10:00:00Z", {}), scan("2025-03-02T10:00:00Z", {"P0101"}, {"P0102"})},
         {},
         {"new_code:P0101", "new_code:P0102"}},
        {"gone", {scan("2025-03-01T10:00:00Z", {"P0171"}), scan("2025-03-02T10:00:00Z", {})}, {}, {"gone:P0171"}},
        {"repair held",
         {scan("2025-03-01T10:00:00Z", {"P0171"}), scan("2025-03-02T10:00:00Z", {})},
         {mark("P0171", "2025-03-01T12:00:00Z")},
         {"repair_held:P0171"}},
        {"mark at the previous scan's instant holds",
         {scan("2025-03-01T10:00:00Z", {"P0171"}), scan("2025-03-02T10:00:00Z", {})},
         {mark("P0171", "2025-03-01T10:00:00Z")},
         {"repair_held:P0171"}},
        {"mark before the previous scan",
         {scan("2025-03-01T10:00:00Z", {"P0171"}), scan("2025-03-02T10:00:00Z", {})},
         {mark("P0171", "2025-02-28T10:00:00Z")},
         {"gone:P0171"}},
        {"simulated newest compares with simulated only",
         {scan("2025-03-01T10:00:00Z", {"P0171"}, {}, true), scan("2025-03-02T10:00:00Z", {"P0300"}),
          scan("2025-03-03T10:00:00Z", {"P0420"}, {}, true)},
         {},
         {"new_code:P0420", "gone:P0171"}},
    };
    for (const Case& c : cases) EXPECT_EQ(texts(mer::scanInsights(c.scans, c.marks)), c.expected) << c.what;

    // Index 10 is the last row, the simulated one; a row inserted above it would shift the index.
    const auto sim = mer::scanInsights(cases[10].scans, {});
    // The check has to stop the test here, since front() on an empty list is undefined.
    ASSERT_FALSE(sim.empty());
    // A finding carries the mark of the scan it came from, so a simulated result can be told from
    // a real one.
    EXPECT_TRUE(sim.front().simulated);
    EXPECT_TRUE(sim.front().numbers.empty());
}

// A scan whose car did not answer the stored-codes request lists no codes:
// it says nothing of codes new or gone, and the next scan is compared with
// the last one the car answered.
TEST(ScanInsights, AScanTheCarDidNotAnswerIsNoBaseline) {
    const QStringList four{"P0133", "P0171", "P0300", "P0420"};
    // Builds on scan() with empty lists and then clears the answered flag: the lists look the same
    // as those of a car without codes, and only the flag tells the two apart.
    const auto silent = [](const char* when, std::optional<double> voltage = std::nullopt) {
        SavedScan s = scan(when, {}, {}, false, voltage);
        s.answered = false;
        return s;
    };
    struct Case {
        const char* what;
        std::vector<SavedScan> scans;
        QStringList expected;
    };
    // If the silent scan served as the baseline, the third row would report P0133 as new as well
    // and miss that P0171 has gone. Pending codes are carried across the gap in the same way. When
    // only silent scans came before, there is nothing to compare with and no code is called new.
    // The flag concerns the codes alone, so in the last row 12.6, 12.4 and 12.2 V still make a
    // falling series.
    const Case cases[] = {
        {"the unanswered scan last", {scan("2025-03-01T10:00:00Z", four), silent("2025-03-02T10:00:00Z")}, {}},
        {"the same codes after it",
         {scan("2025-03-01T10:00:00Z", four), silent("2025-03-02T10:00:00Z"), scan("2025-03-03T10:00:00Z", four)},
         {}},
        {"other codes after it: compared with the scan before it",
         {scan("2025-03-01T10:00:00Z", {"P0133", "P0171"}), silent("2025-03-02T10:00:00Z"),
          scan("2025-03-03T10:00:00Z", {"P0133", "P0420"})},
         {"new_code:P0420", "gone:P0171"}},
        {"pending before it, confirmed after it",
         {scan("2025-03-01T10:00:00Z", {}, {"P0300"}), silent("2025-03-02T10:00:00Z"), scan("2025-03-03T10:00:00Z", {"P0300"})},
         {"pending_confirmed:P0300"}},
        {"only unanswered scans before", {silent("2025-03-01T10:00:00Z"), scan("2025-03-02T10:00:00Z", four)}, {}},
        // Its voltage was read all the same.
        {"its voltage counts",
         {scan("2025-03-01T10:00:00Z", four, {}, false, 12.6), scan("2025-03-02T10:00:00Z", four, {}, false, 12.4),
          silent("2025-03-03T10:00:00Z", 12.2)},
         {"voltage_falling"}},
    };
    for (const Case& c : cases) EXPECT_EQ(texts(mer::scanInsights(c.scans, {})), c.expected) << c.what;
}

// A finding needs one resting voltage a day on at least three days, a fall of 0.3 V or more, and a
// last value below 12.4 V.
TEST(ScanInsights, FallingVoltageOverDailyReadings) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, double>> readings;
        // The daily values the finding must carry, oldest first.
        std::vector<double> falling;  // empty: no finding
    };
    // From 12.9 to 12.5 V the fall is large enough, but the battery still ends above 12.4. On 2
    // March the evening's 12.5 replaces the morning's 12.4. The 13.8 V reading is also the later
    // one of its day, yet it was taken while charging, so it is dropped before the day's value is
    // picked and 12.4 stays. A fall of 0.4 V over two days is too short a series.
    const Case cases[] = {
        {"falls over three days", {{"2025-03-01T10:00:00Z", 12.6}, {"2025-03-02T10:00:00Z", 12.4}, {"2025-03-03T10:00:00Z", 12.2}},
         {12.6, 12.4, 12.2}},
        {"drop below 0.3 V", {{"2025-03-01T10:00:00Z", 12.6}, {"2025-03-02T10:00:00Z", 12.5}, {"2025-03-03T10:00:00Z", 12.45}}, {}},
        {"last not below 12.4", {{"2025-03-01T10:00:00Z", 12.9}, {"2025-03-02T10:00:00Z", 12.7}, {"2025-03-03T10:00:00Z", 12.5}}, {}},
        {"same day counts once, the later",
         {{"2025-03-01T08:00:00Z", 12.9}, {"2025-03-02T08:00:00Z", 12.4}, {"2025-03-02T18:00:00Z", 12.5},
          {"2025-03-03T10:00:00Z", 12.2}},
         {12.9, 12.5, 12.2}},
        {"engine running ignored",
         {{"2025-03-01T10:00:00Z", 12.6}, {"2025-03-02T10:00:00Z", 12.4}, {"2025-03-02T12:00:00Z", 13.8},
          {"2025-03-03T10:00:00Z", 12.2}},
         {12.6, 12.4, 12.2}},
        {"two days only", {{"2025-03-01T10:00:00Z", 12.6}, {"2025-03-02T10:00:00Z", 12.2}}, {}},
    };
    for (const Case& c : cases) {
        std::vector<SavedScan> scans;
        // The scans hold no codes, so no finding about codes can mix in and the voltage finding
        // must be the only one.
        for (const auto& [when, v] : c.readings) scans.push_back(scan(when, {}, {}, false, v));
        const auto found = mer::scanInsights(scans, {});
        if (c.falling.empty()) {
            EXPECT_TRUE(found.empty()) << c.what;
        } else {
            ASSERT_EQ(found.size(), 1u) << c.what;
            EXPECT_EQ(found[0].kind, QStringLiteral("voltage_falling")) << c.what;
            // Exact comparison is right here, because the voltages are passed on as read and not
            // calculated.
            EXPECT_EQ(found[0].numbers, c.falling) << c.what;
        }
    }
}

// The time of the check is passed in, so the age limits can be tested to the microsecond.
TEST(BatteryInsights, LimitsAndAge) {
    const rt::Instant now = at("2025-03-31T12:00:00Z");
    // The resting voltage stays at 12.5, which leaves charging voltage, lowest voltage and age as
    // the only things that vary.
    const auto test = [&](double charging, std::optional<double> lowest, rt::Instant when) {
        return texts(mer::batteryInsights(mer::BatteryReading{12.5, lowest, charging, when}, now));
    };
    // Charging is in order from 13.5 to 14.8 V with both ends included, so 13.4 is low and 14.9 is
    // high.
    EXPECT_EQ(test(13.4, std::nullopt, now), QStringList{QStringLiteral("charge_low")});
    EXPECT_EQ(test(13.5, std::nullopt, now), QStringList{});
    EXPECT_EQ(test(14.8, std::nullopt, now), QStringList{});
    EXPECT_EQ(test(14.9, std::nullopt, now), QStringList{QStringLiteral("charge_high")});
    // A lowest voltage of 9.5 V while cranking is still weak; the next line shows that 9.6 is not.
    EXPECT_EQ(test(14.0, 9.5, now), QStringList{QStringLiteral("crank_weak")});
    EXPECT_EQ(test(13.0, 9.6, now), QStringList{QStringLiteral("charge_low")});
    // A test counts for exactly 30 days. One microsecond more and it says nothing, even though
    // 13.0 V would be low.
    EXPECT_EQ(test(13.0, std::nullopt, now - rt::hours(24 * 30)), QStringList{QStringLiteral("charge_low")});
    EXPECT_EQ(test(13.0, std::nullopt, now - rt::hours(24 * 30) - rt::Micros(1)), QStringList{});
    EXPECT_EQ(test(13.0, std::nullopt, now - rt::hours(24 * 31)), QStringList{});
    // A time slightly ahead of the clock is accepted up to 24 hours, and a test dated 25 hours
    // ahead is ignored.
    EXPECT_EQ(test(13.0, std::nullopt, now + rt::hours(24)), QStringList{QStringLiteral("charge_low")});
    EXPECT_EQ(test(13.0, std::nullopt, now + rt::hours(25)), QStringList{});
    EXPECT_TRUE(mer::batteryInsights(std::nullopt, now).empty());
    const auto low = mer::batteryInsights(mer::BatteryReading{12.5, 9.0, 13.1, now}, now);
    // Both findings can come from one test, charging before cranking, and each carries its own
    // measured voltage.
    ASSERT_EQ(low.size(), 2u);
    EXPECT_EQ(low[0].numbers, std::vector<double>{13.1});
    EXPECT_EQ(low[1].numbers, std::vector<double>{9.0});
}

TEST(HeatInsight, TwoHotRealDrivesAmongTheNewestFive) {
    using mer::AlertKind;
    using mer::DriveRecord;
    // A drive is hot through its alert, not through its peak temperature; the peak only supplies
    // the number to show.
    const auto drive = [](bool hot, std::optional<int> peak, bool simulated = false,
                          AlertKind kind = AlertKind::coolant) {
        DriveRecord d;
        d.simulated = simulated;
        d.maxCoolantC = peak;
        if (hot) d.alerts.push_back({kind});
        return d;
    };
    // The list runs from the newest drive to the oldest. Two of the three are hot, and the cool
    // one between them does not break the count.
    auto found = mer::heatInsight({drive(true, 108), drive(false, 90), drive(true, 112)});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind, QStringLiteral("ran_hot"));
    // The numbers are the count of hot drives and the highest peak among them.
    EXPECT_EQ(found->numbers, (std::vector<double>{2, 112}));
    EXPECT_FALSE(mer::heatInsight({drive(true, 108), drive(false, 90)}));
    // The second hot drive is simulated and does not count, which leaves one.
    EXPECT_FALSE(mer::heatInsight({drive(true, 108), drive(true, 120, true)}));
    // An alert for coolant warming too fast is another kind and does not make a drive hot.
    EXPECT_FALSE(mer::heatInsight({drive(true, 108), drive(true, 120, false, AlertKind::coolantFast)}));
    // The sixth real drive is too old; simulated drives do not take a place.
    EXPECT_FALSE(mer::heatInsight({drive(true, 108), drive(false, 1, true), drive(false, 1), drive(false, 1),
                                   drive(false, 1), drive(false, 1), drive(true, 115)}));
    found = mer::heatInsight({drive(true, std::nullopt), drive(true, std::nullopt)});
    ASSERT_TRUE(found);
    // Without any measured peak the finding still stands and gives 0 as its temperature.
    EXPECT_EQ(found->numbers, (std::vector<double>{2, 0}));
}

// Makes a fuel entry that passes the filters by default. A null type leaves the fuel type unset,
// which is different from naming a gas.
FuelFill fill(qint64 km, double liters, bool full, const char* type = nullptr, bool simulated = false) {
    FuelFill f;
    f.category = QStringLiteral("fuel");
    f.odometerKm = km;
    f.liters = liters;
    f.fullTank = full;
    if (type) f.fuelType = QString::fromLatin1(type);
    f.simulated = simulated;
    return f;
}

TEST(FuelStretches, FullTankToFullTankWithGasFillsVoiding) {
    // The fills are given out of order and have to be sorted by odometer. The stretch runs from
    // 10,000 to 10,600 km and burns what was filled after its start: 20 + 25 = 45 litres over 600
    // km, or 7.5 per 100 km. The 40 litres of the opening fill belong to the distance before it.
    auto stretches = mer::fuelStretches({fill(10600, 25, true), fill(10000, 40, true), fill(10300, 20, false)});
    ASSERT_EQ(stretches.size(), 1u);
    EXPECT_EQ(stretches[0].km, 600);
    EXPECT_DOUBLE_EQ(stretches[0].per100, 7.5);

    // A gas fill voids the stretch it falls in; the next full fill opens a new one.
    stretches = mer::fuelStretches(
        {fill(10000, 40, true), fill(10200, 30, false, "lpg"), fill(10600, 25, true), fill(11000, 32, true)});
    // Only the stretch from 10,600 to 11,000 km is left: 32 litres over 400 km. The full fill at
    // 10,600 closes the voided stretch without a result, but still serves as the next start.
    ASSERT_EQ(stretches.size(), 1u);
    EXPECT_EQ(stretches[0].km, 400);
    EXPECT_DOUBLE_EQ(stretches[0].per100, 8.0);

    // Simulated, other categories, no litres or no odometer are left out.
    FuelFill other = fill(10300, 20, false);
    other.category = QStringLiteral("service");
    FuelFill noKm = fill(10300, 20, false);
    noKm.odometerKm.reset();
    // Counting any one of the entries with litres between the two full fills would raise the
    // result: the 20 litres of the service entry alone would make it 60 litres over 500 km, or
    // 12.0 instead of 8.0.
    stretches = mer::fuelStretches({fill(10000, 40, true), other, noKm, fill(10300, 99, false, nullptr, true),
                                    fill(10300, 0, false), fill(10500, 40, true)});
    ASSERT_EQ(stretches.size(), 1u);
    EXPECT_DOUBLE_EQ(stretches[0].per100, 8.0);
    // Two full fills at the same reading close nothing.
    EXPECT_TRUE(mer::fuelStretches({fill(10000, 40, true), fill(10000, 30, true)}).empty());
}

TEST(ConsumptionInsight, RecentStretchesAgainstEarlierOnes) {
    // Stretches of 500 km at 8.0, 8.0, 9.5 and 9.5 l/100 km: a rise of 18.75 %.
    std::vector<FuelFill> fills{fill(10000, 40, true), fill(10500, 40, true), fill(11000, 40, true),
                                fill(11500, 47.5, true), fill(12000, 47.5, true)};
    const auto found = mer::consumptionInsight(fills);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind, QStringLiteral("consumption_up"));
    // The size is asserted first because the three elements are read by index: the rise in per
    // cent, the recent use, the earlier use.
    ASSERT_EQ(found->numbers.size(), 3u);
    EXPECT_NEAR(found->numbers[0], 18.75, 1e-9);
    EXPECT_DOUBLE_EQ(found->numbers[1], 9.5);
    EXPECT_DOUBLE_EQ(found->numbers[2], 8.0);
    // Without the last fill three stretches remain, too few to set two recent ones against two
    // earlier ones.
    fills.pop_back();
    EXPECT_FALSE(mer::consumptionInsight(fills));
    // A rise below 15 % is no finding.
    EXPECT_FALSE(mer::consumptionInsight({fill(10000, 40, true), fill(10500, 40, true), fill(11000, 40, true),
                                          fill(11500, 45, true), fill(12000, 45, true)}));
}

TEST(CarInsights, OrderAndWhatEachCarGets) {
    const rt::Instant now = at("2025-03-10T12:00:00Z");
    // The newest scan is simulated and has no simulated scan before it, while the two real scans
    // show that P0171 has gone. Which finding appears therefore depends on whether simulated scans
    // take part.
    const std::vector<SavedScan> scans{scan("2025-03-01T10:00:00Z", {"P0171"}), scan("2025-03-02T10:00:00Z", {}),
                                       scan("2025-03-03T10:00:00Z", {"P0300"}, {}, true)};
    // Use rises from 8.0 to 10.0 litres per 100 km, or 25 %, which is clearly enough for a
    // finding.
    const std::vector<FuelFill> fills{fill(10000, 40, true), fill(10500, 40, true), fill(11000, 40, true),
                                      fill(11500, 50, true), fill(12000, 50, true)};
    const mer::BatteryReading battery{12.4, std::nullopt, 13.0, now};
    mer::DriveRecord hot;
    hot.alerts.push_back({mer::AlertKind::coolant});
    const std::vector<mer::DriveRecord> drives{hot, hot};
    // Without the last argument the simulated scan is the newest, has nothing to be compared with,
    // and yields no finding about codes. The rest come in a fixed order: fuel use, battery, heat.
    EXPECT_EQ(texts(mer::carInsights(scans, {}, fills, battery, now, QStringLiteral("ice"), drives)),
              (QStringList{QStringLiteral("consumption_up"), QStringLiteral("charge_low"), QStringLiteral("ran_hot")}));
    // The final true leaves simulated scans out, so the real pair is compared and the lost code
    // comes first. For a plug-in hybrid the battery test gives no finding, although 13.0 V would
    // be low on the car above.
    EXPECT_EQ(texts(mer::carInsights(scans, {}, fills, battery, now, QStringLiteral("phev"), drives, true)),
              (QStringList{QStringLiteral("gone:P0171"), QStringLiteral("consumption_up"), QStringLiteral("ran_hot")}));
}

TEST(MixtureCode, ListedCodesAndPrefixes) {
    // The letter case of the code does not matter.
    EXPECT_TRUE(mer::isMixtureCode(QStringLiteral("p0420")));
    EXPECT_TRUE(mer::isMixtureCode(QStringLiteral("P0135")));
    EXPECT_TRUE(mer::isMixtureCode(QStringLiteral("P0156")));
    // A misfire code is not counted among the mixture codes, so the match must not take in every
    // code that begins with P0.
    EXPECT_FALSE(mer::isMixtureCode(QStringLiteral("P0300")));
}

}  // namespace scan_insights_test
