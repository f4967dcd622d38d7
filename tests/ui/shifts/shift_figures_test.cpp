// The figures the shift screens derive from a report, the keypad of the item
// sheet, the kind labels and worked time.
#include "lib/core/shifts/report_figures.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/shifts/shift_parts.h"
#include "tests/ui/settings/settings_fixture.h"

#include <gtest/gtest.h>

namespace shift_figures_test {

// Checks the arithmetic and wording behind the shift screens on plain values, with no screen or
// service involved. Tests start from this one-shift report in IQD, fill in the fields a figure
// depends on and compare the result with numbers worked out by hand. Figures that lack enough data
// are expected to be absent, not zero. The keypad, labels and bar heights are tested in the same
// way, as functions from input to output.
mer::WorkReport base() {
    mer::WorkReport r;
    r.currency = QStringLiteral("IQD");
    r.shifts = 1;
    return r;
}

TEST(ShiftReportFigures, PocketAndEarnedFromThePartsExample) {
    mer::WorkReport r = base();
    r.gross = 10000;
    r.commission = 1000;
    r.unpaid = 2000;
    r.spent = {{QStringLiteral("fuel"), 1000}, {QStringLiteral("wash"), 500}};
    r.rent = 3000;
    // Earned is 10000 - 1000 = 9000: owed fares still count as earned. The pocket goes on to take
    // off 2000 owed, 1500 spent and 3000 rent, which leaves 2500.
    EXPECT_EQ(mer::reportEarned(r), 9000);
    EXPECT_EQ(mer::reportSpentAll(r), 1500);
    EXPECT_EQ(mer::reportPocket(r), 2500);
}

TEST(ShiftReportFigures, RatesNeedEnoughTimeAndDistance) {
    struct Case {
        const char* what;
        qint64 workedSeconds;
        double km;
        int kmShifts;
        int shifts;
        std::optional<double> perHour, perKm;
    };
    // The pocket is 6000 in every case.
    const Case cases[] = {
        {"29 minutes: no rate per hour", 29 * 60, 40, 1, 1, std::nullopt, 150},
        {"30 minutes: 12000 an hour", 30 * 60, 40, 1, 1, 12000, 150},
        {"89:59 counts as 89 minutes", 89 * 60 + 59, 40, 1, 1, 6000.0 / 89 * 60, 150},
        {"half a km: no rate per km", 3600, 0.5, 1, 1, 6000, std::nullopt},
        {"a shift without distance: no rate per km", 3600, 40, 1, 2, 6000, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mer::WorkReport r = base();
        r.gross = 6000;
        // Worked time is held in microseconds, hence the factor of a million.
        r.worked = rt::Micros(c.workedSeconds * 1'000'000);
        r.km = c.km;
        r.kmShifts = c.kmShifts;
        r.shifts = c.shifts;
        EXPECT_EQ(mer::reportPerHour(r), c.perHour);
        EXPECT_EQ(mer::reportPerKm(r), c.perKm);
    }
}

TEST(ShiftReportFigures, RealProfitLeavesOutWhatThePerKmCostsCover) {
    mer::WorkReport r = base();
    r.gross = 50000;
    r.commission = 5000;
    r.rent = 10000;
    r.unpaid = 7000;  // owed income is not taken off the real profit
    r.km = 100;
    r.kmShifts = 1;
    r.spent = {{QStringLiteral("fuel"), 8000}, {QStringLiteral("charging"), 1000}, {QStringLiteral("repair"), 4000},
               {QStringLiteral("tires"), 2000}, {QStringLiteral("food"), 3000}};
    EXPECT_EQ(mer::reportReal(r), std::nullopt) << "no fuel cost per km";
    r.fuelPerKm = 50;
    // Fuel and charging never lower it; repairs and tyres do while the wear cost is unknown.
    EXPECT_EQ(mer::reportReal(r), 50000 - 5000 - 10000 - (4000 + 2000 + 3000) - 50 * 100);
    r.wearPerKm = 20;
    // With a wear cost known, the 6000 for repairs and tyres gives way to 20 * 100 = 2000, so the
    // result rises to 25000. Food is covered by neither rate and stays deducted.
    EXPECT_EQ(mer::reportReal(r), 50000 - 5000 - 10000 - 3000 - 50 * 100 - 20 * 100);
    r.shifts = 2;  // one shift has no distance
    EXPECT_EQ(mer::reportReal(r), std::nullopt);
}

TEST(ShiftReportFigures, AverageAndBestHour) {
    mer::WorkReport r = base();
    // Without fares there is nothing to divide by, so the average is absent.
    EXPECT_EQ(mer::reportAverage(r), std::nullopt);
    r.gross = 25000;
    r.fares = 4;
    EXPECT_EQ(mer::reportAverage(r), 6250);
    r.byHour = {{9, 5000}, {13, 8000}, {18, 8000}};
    EXPECT_EQ(mer::reportBestHour(r), std::nullopt) << "fewer than 10 fares";
    // Ten fares are enough for a best hour. Hours 13 and 18 tie at 8000.
    r.fares = 10;
    EXPECT_EQ(mer::reportBestHour(r), 13) << "the earlier hour wins a tie";
    r.byHour.erase(18);
    EXPECT_EQ(mer::reportBestHour(r), std::nullopt) << "only two hours";
}

TEST(ShiftKeypad, AmountsNeverStartWithZeroAndStopAtTenCharacters) {
    // Feeds the keys one by one, each to the text the previous key left, starting from an empty
    // amount.
    auto press = [](QStringList keys) {
        QString d;
        for (const QString& k : keys) d = mer::workKeypad(d, k);
        return d;
    };
    EXPECT_EQ(press({"0"}), "");
    EXPECT_EQ(press({"000", "0"}), "");
    EXPECT_EQ(press({"5", "000", "0"}), "50000");
    EXPECT_EQ(press({"<"}), "");
    EXPECT_EQ(press({"1", "2", "<"}), "1");
    const QStringList eight{"1", "2", "3", "4", "5", "6", "7", "8"};
    // A key is taken whole or not at all: 8 digits and "000" would make 11, so no zero is added,
    // though two would fit.
    EXPECT_EQ(press(eight + QStringList{"000"}), "12345678") << "11 characters are refused";
    EXPECT_EQ(press(eight + QStringList{"9", "0"}), "1234567890");
    EXPECT_EQ(press(eight + QStringList{"9", "0", "1"}), "1234567890");
}

TEST(ShiftKindWords, LabelsGlyphsAndWorkedTime) {
    const mer::AppLocalizations& l = mtest::texts();
    EXPECT_EQ(mer::workKindLabel(l, QStringLiteral("fare")), QStringLiteral("Fare"));
    EXPECT_EQ(mer::workKindLabel(l, QStringLiteral("fee")), QStringLiteral("App fee or balance"));
    // An unknown kind falls back to the label for other lines, and below to the matching icon,
    // instead of an empty one.
    EXPECT_EQ(mer::workKindLabel(l, QStringLiteral("toll")), l.shOther());
    EXPECT_EQ(mer::workKindIcon(QStringLiteral("tires")), mer::glyph::tire_repair);
    EXPECT_EQ(mer::workKindIcon(QStringLiteral("toll")), mer::glyph::more_horiz);
    // 125 minutes and 59 seconds read as 2 hours 5 minutes, because the seconds are dropped and
    // not rounded.
    EXPECT_EQ(mer::fmtWorked(l, rt::minutes(125) + rt::Micros(59'000'000)), l.shHours(QStringLiteral("2"), QStringLiteral("5")));
}

// The label under the fares, on the running shift and a finished one alike.
TEST(ShiftKindWords, TheAverageLabelCarriesTheRoundedAverageFare) {
    const mer::AppLocalizations& l = mtest::texts();
    mer::WorkReport r = base();
    EXPECT_EQ(mer::averageLabel(l, r), QStringLiteral("Average fare")) << "no fares";
    r.gross = 10001;
    r.fares = 2;
    // 10001 / 2 = 5000.5, which rounds up to 5,001.
    EXPECT_EQ(mer::averageLabel(l, r), QStringLiteral("Average fare 5,001"));
}

TEST(ShiftBars, HeightsFollowTheLargestAbsoluteValue) {
    EXPECT_EQ(mer::WorkBars::barHeight(-5000, 5000), 104);
    EXPECT_EQ(mer::WorkBars::barHeight(5000, 5000), 104);
    // The heights fit 4 plus 100 times the share of the largest value: half gives 4 + 50 = 54. The
    // base of 4 keeps a zero bar visible, and a largest value of 0 must not lead to a division.
    EXPECT_EQ(mer::WorkBars::barHeight(2500, 5000), 54);
    EXPECT_EQ(mer::WorkBars::barHeight(0, 0), 4);
}

}  // namespace shift_figures_test
