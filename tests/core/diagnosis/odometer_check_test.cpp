// The odometer check's figures: the quick word of the engine computer, the
// slack, the dashboard km, the nearer reading, the shade of a module reading
// and the look of a make key.
#include "lib/core/diagnosis/odometer_check.h"
#include "lib/core/diagnosis/odometer_verdict.h"

#include <gtest/gtest.h>

namespace {

using mer::MerShade;
using mer::obd::CarDistances;
using mer::obd::MerReading;

// The word rests on a fixed band of 100 km around the dashboard figure, not on merSlack: at
// 120,000 km the slack would be 1,800, yet 120,101 already reads as higher.
TEST(OdometerCheck, QuickWordOfTheEngineComputer) {
    struct Case {
        qint64 dash;
        CarDistances car;
        const char* word;
    };
    // The rows step over the limits by one kilometre: 120,100 fits and 120,101 is higher, 119,900
    // fits and 119,899 differs. A short distance since clearing counts only above 5,000 km on the
    // dashboard, and then it takes precedence over an odometer that fits.
    const Case cases[] = {
        {120000, {.odometer = 120100}, "fits"},
        {120000, {.odometer = 120101}, "higher"},
        {120000, {.odometer = 119899}, "differs"},
        {120000, {.odometer = 119900}, "fits"},
        {5000, {.odometer = 5000, .cleared = 50}, "fits"},
        {5001, {.odometer = 5001, .cleared = 50}, "cleared"},
        {5000, {.cleared = 50}, "unknown"},
        {9000, {.odometer = 9000, .cleared = 100}, "fits"},  // 100 km since clearing is not "recent"
        {5000, {.cleared = 5101}, "higher"},                 // the cleared distance alone can be higher
        {5000, {}, "unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mer::engineCheck(c.dash, c.car), QString::fromLatin1(c.word)) << c.dash << " " << c.car.odometer.value_or(-1);
}

// The slack is the larger of 300 km and 1.5 %. The two meet at 20,000 km, so the floor rules below
// that and the percentage above.
TEST(OdometerCheck, SlackIsThreeHundredOrOneAndAHalfPercent) {
    EXPECT_EQ(mer::merSlack(0), 300);
    EXPECT_EQ(mer::merSlack(20000), 300);   // 300 exactly is not over 300
    EXPECT_EQ(mer::merSlack(20100), 302);   // 301.5 rounds away from zero
    EXPECT_EQ(mer::merSlack(100000), 1500);
}

TEST(OdometerCheck, DashboardKmFromTypedMilesOrTheCarsOwn) {
    // A typed figure wins over the car's own 5 km; 62,137 miles times 1.609344 is rounded to the
    // nearest km.
    EXPECT_EQ(mer::merDashboardKm(62137, true, 5), 100000);  // 99,999.8
    EXPECT_EQ(mer::merDashboardKm(84000, false, 5), 84000);
    EXPECT_EQ(mer::merDashboardKm(std::nullopt, true, 84000), 84000);  // the car's own km are never converted
    EXPECT_EQ(mer::merDashboardKm(std::nullopt, false, std::nullopt), std::nullopt);
}

TEST(OdometerCheck, NearerReadingAndItsShade) {
    const MerReading either{.module = QStringLiteral("cluster"), .km = 60000, .orKm = 100200};
    // 100,200 lies 200 km from the dashboard and 60,000 lies 40,000 km away, so the alternative is
    // shown.
    EXPECT_EQ(mer::merShownKm(either, 100000), 100200);
    // With no dashboard figure there is nothing to be near to, and the first reading stands.
    EXPECT_EQ(mer::merShownKm(either, std::nullopt), 60000);
    const MerReading tie{.module = QStringLiteral("cluster"), .km = 99900, .orKm = 100100};
    EXPECT_EQ(mer::merShownKm(tie, 100000), 99900);  // equally near: the first

    struct Case {
        MerReading reading;
        std::optional<qint64> dash;
        MerShade shade;
    };
    // At 100,000 km the slack is 1,500, so a reading turns bad from 101,501; below, it stays good
    // down to 90 %, which is 90,000. An event reading can only count against the car when it is
    // higher, because an event stored long ago is naturally lower.
    const Case cases[] = {
        {{.km = 101501}, 100000, MerShade::bad},
        {{.km = 101500}, 100000, MerShade::good},
        {{.km = 90000}, 100000, MerShade::good},
        {{.km = 89999}, 100000, MerShade::caution},
        {{.km = 101501, .event = true}, 100000, MerShade::bad},
        {{.km = 50000, .event = true}, 100000, MerShade::none},
        {{.km = 200000, .sure = false}, 100000, MerShade::none},
        {{.km = 200000}, std::nullopt, MerShade::none},
    };
    for (const Case& c : cases) EXPECT_EQ(mer::merReadingShade(c.reading, c.dash), c.shade) << c.reading.km;
}

TEST(OdometerCheck, MakeKeysUpToThreeLettersAreCapitals) {
    EXPECT_EQ(mer::merMakeLabel(QStringLiteral("kia")), QStringLiteral("KIA"));
    EXPECT_EQ(mer::merMakeLabel(QStringLiteral("bmw")), QStringLiteral("BMW"));
    EXPECT_EQ(mer::merMakeLabel(QStringLiteral("mercedes")), QStringLiteral("Mercedes"));
    EXPECT_EQ(mer::merMakeLabel(QStringLiteral("toyota")), QStringLiteral("Toyota"));
    EXPECT_EQ(mer::merAverageSpeed(100000, 2500), 40);
    // Zero hours must give no speed, not a division by zero.
    EXPECT_EQ(mer::merAverageSpeed(100000, 0), std::nullopt);
    EXPECT_EQ(mer::merAverageSpeed(std::nullopt, 10), std::nullopt);
}

}  // namespace
