// The owner home's energy gauge: which reading it shows, its ring and number,
// and the one low-energy rule for a percent and for litres left.
#include "lib/core/carlog/figures/energy_gauge.h"

#include <gtest/gtest.h>

namespace energy_gauge_test {
namespace {

using Shows = mer::EnergyGauge::Shows;

mer::CarEvent readingOf(rt::Json readings) {
    mer::CarEvent e;
    e.readings = std::move(readings);
    return e;
}

mer::RangeLeft rangeOf(double litersLeft, double capacity, qint64 kmLeft) {
    return mer::RangeLeft{.kmLeft = kmLeft, .litersLeft = litersLeft, .capacity = capacity, .tankKnown = capacity > 0};
}

TEST(EnergyGauge, ShowsTheNewestPercentElseTheRangeElseTheReadingsRange) {
    struct Case {
        const char* what;
        std::optional<rt::Json> readings;
        std::optional<mer::RangeLeft> range;
        Shows shows;
        std::optional<double> fraction;
        std::optional<double> value;
        bool low;
    };
    const Case cases[] = {
        {"fuel percent", rt::Json{{"fuelPercent", 42}, {"socPercent", 80}}, rangeOf(30, 50, 400), Shows::fuelPercent, 0.42, 42, false},
        {"charge percent", rt::Json{{"socPercent", 12.5}}, std::nullopt, Shows::chargePercent, 0.125, 12.5, true},
        {"a percent as text", rt::Json{{"fuelPercent", "15"}}, std::nullopt, Shows::fuelPercent, 0.15, 15, true},
        {"range left", rt::Json{{"rangeKm", 90}}, rangeOf(30, 50, 400), Shows::rangeLeft, 0.6, 400, false},
        {"range without a tank size", std::nullopt, rangeOf(0, 0, 120), Shows::rangeLeft, std::nullopt, 120, false},
        {"the reading's range", rt::Json{{"rangeKm", 90}}, std::nullopt, Shows::rangeReading, std::nullopt, 90, false},
        {"nothing", std::nullopt, std::nullopt, Shows::rangeReading, std::nullopt, std::nullopt, false},
        {"a reading without figures", rt::Json::object(), std::nullopt, Shows::rangeReading, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<mer::CarEvent> reading = c.readings ? std::optional<mer::CarEvent>(readingOf(*c.readings)) : std::nullopt;
        const mer::EnergyGauge g = mer::energyGauge(reading, c.range);
        EXPECT_EQ(g.shows, c.shows);
        EXPECT_EQ(g.fraction.has_value(), c.fraction.has_value());
        if (g.fraction && c.fraction) EXPECT_DOUBLE_EQ(*g.fraction, *c.fraction);
        EXPECT_EQ(g.value, c.value);
        EXPECT_EQ(g.low, c.low);
    }
}

// One rule for a percent reading and for the litres left of the tank log: a
// level that is 15 % is low however it was measured.
TEST(EnergyGauge, FifteenPercentIsLowAsAReadingAndAsLitresLeft) {
    struct Case {
        const char* what;
        std::optional<double> percent;
        double litersLeft, capacity;
        bool low;
    };
    const Case cases[] = {
        {"a reading of 15 %", 15, 0, 0, true},
        {"a reading of 16 %", 16, 0, 0, false},
        {"a reading of 15.1 %", 15.1, 0, 0, false},
        {"7.5 l of 50 l", std::nullopt, 7.5, 50, true},
        // 9.3 / 62 is 0.15000000000000002 in binary fractions.
        {"9.3 l of 62 l", std::nullopt, 9.3, 62, true},
        {"1.35 l of 9 l", std::nullopt, 1.35, 9, true},
        {"9.4 l of 62 l", std::nullopt, 9.4, 62, false},
        {"an empty tank", std::nullopt, 0, 62, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<mer::CarEvent> reading =
            c.percent ? std::optional<mer::CarEvent>(readingOf(rt::Json{{"fuelPercent", *c.percent}})) : std::nullopt;
        const std::optional<mer::RangeLeft> range = c.percent ? std::nullopt : std::optional<mer::RangeLeft>(rangeOf(c.litersLeft, c.capacity, 100));
        EXPECT_EQ(mer::energyGauge(reading, range).low, c.low);
    }
}

}  // namespace
}  // namespace energy_gauge_test
