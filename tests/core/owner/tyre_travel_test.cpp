// Tyre size maths and the travel plan.
#include "lib/core/carlog/figures/tyre_size.h"
#include "lib/core/carlog/figures/travel_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using mer::TyreSize;

TEST(TyreSize, ParseTypedTexts) {
    const struct {
        const char* text;
        // For 205/55 R16 the diameter is the rim, 16 x 25.4 = 406.4, plus two sidewalls of 205 x
        // 0.55 = 112.75, so 631.9. In the inch form both numbers are converted: 31 is 787.4 mm and
        // 10.5 is 266.7 mm.
        std::optional<std::array<double, 3>> want;  // width, rim, diameter
    } cases[] = {
        {"205/55 R16", {{205, 16, 631.9}}},   {"205/55R16", {{205, 16, 631.9}}},
        {"205-55-16", {{205, 16, 631.9}}},    {"p205/55zr16", {{205, 16, 631.9}}},
        {"205 55 16", {{205, 16, 631.9}}},    {"31x10.5 R15", {{266.7, 15, 787.4}}},
        {"31X10,50R15", {{266.7, 15, 787.4}}}, {"31*10.5-15", {{266.7, 15, 787.4}}},
        {"31\u00d710.5 R15", {{266.7, 15, 787.4}}}, {"40x10.5 R15", {{266.7, 15, 1016}}},
        {"50x10.5 R15", std::nullopt},       {"19x10.5 R15", std::nullopt},
        {"105/20 R10", {{105, 10, 296}}},     {"100/60 R14", std::nullopt},
        {"205/15 R16", std::nullopt},         {"205/55 R27", std::nullopt},
        {"tyre", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Read as UTF-8 because one of the texts uses the multiplication sign in place of an x.
        const auto t = TyreSize::parse(QString::fromUtf8(c.text));
        // Must stop the test on a mismatch, since the lines below read both values; a text that is
        // rightly refused has nothing more to compare.
        ASSERT_EQ(t.has_value(), c.want.has_value());
        if (!t) continue;
        EXPECT_NEAR(t->widthMm, (*c.want)[0], 1e-9);
        EXPECT_NEAR(t->rimInch, (*c.want)[1], 1e-9);
        EXPECT_NEAR(t->diameterMm, (*c.want)[2], 1e-9);
    }
}

TEST(TyreSize, ChangeRpmAndAxles) {
    const TyreSize base = *TyreSize::parse(QStringLiteral("205/55 R16"));
    const mer::TyreChange same{base, *TyreSize::parse(QStringLiteral("225/45 R17"))};
    EXPECT_NEAR(same.percent(), 0.38, 0.01);
    EXPECT_EQ(same.verdict(), QStringLiteral("ok"));
    const mer::TyreChange big{base, *TyreSize::parse(QStringLiteral("215/65 R16"))};
    EXPECT_NEAR(big.percent(), 8.55, 0.01);
    EXPECT_EQ(big.verdict(), QStringLiteral("much"));
    // With a diameter of 1,000 mm every 10 mm is one percent: 3 percent is still ok and 6 is to be
    // watched, while the 8.55 above was already much.
    const TyreSize hundred{200, 16, 1000};
    EXPECT_EQ((mer::TyreChange{hundred, {200, 16, 1030}}).verdict(), QStringLiteral("ok"));
    EXPECT_EQ((mer::TyreChange{hundred, {200, 16, 1060}}).verdict(), QStringLiteral("watch"));
    // On a tyre 10 percent larger, a shown 100 km/h is really 110, and 1,000 km on the odometer
    // are 1,100 driven.
    EXPECT_NEAR((mer::TyreChange{hundred, {200, 16, 1100}}).realSpeed(), 110, 1e-9);
    EXPECT_NEAR((mer::TyreChange{hundred, {200, 16, 1100}}).realKm(), 1100, 1e-9);

    // The speed behind this figure is 100 km/h: 1,666.7 m a minute over a circumference of 1.985 m
    // is 839.6 wheel turns, times 4.1.
    EXPECT_EQ(mer::engineRpm(base, 4.1, 1.0), 3442);
    EXPECT_EQ(mer::nearestAxles(3.9), (std::array<double, 2>{3.92, 3.73}));
    // 2.93 and 3.07 are equally far from 3.0, and the lower one comes first. Otherwise the nearer
    // leads, as with 3.92 for 3.9.
    EXPECT_EQ(mer::nearestAxles(3.0), (std::array<double, 2>{2.93, 3.07}));
}

mer::Expense full(const char* day, qint64 km, double liters) {
    mer::Expense e;
    e.spentOn = QString::fromLatin1(day);
    e.category = QStringLiteral("fuel");
    e.currency = QStringLiteral("IQD");
    e.amount = mer::Num(qint64(1000));
    e.odometerKm = km;
    e.liters = mer::Num(liters);
    e.fullTank = true;
    return e;
}

TEST(TyreSize, MeasuredFuelAroundTheChange) {
    const TyreSize base = *TyreSize::parse(QStringLiteral("205/55 R16"));
    // Only the diameter changes, by 5 percent, so the odometer counts 100 km for every 105 driven
    // on the new tyre.
    const mer::TyreChange change{base, {base.widthMm, base.rimInch, base.diameterMm * 1.05}};
    // Eight tanks closed before the change: the first two at 20 l/100 km, the
    // last six at 6; a tank opened and closed on the change day counts twice;
    // then one at 7.35 (per odometer km) after.
    std::vector<mer::Expense> ex{full("2025-01-01", 10000, 40)};
    qint64 km = 10000;
    for (int i = 0; i < 8; ++i) {
        km += 100;
        ex.push_back(full(QStringLiteral("2025-02-%1").arg(i + 1, 2, 10, QChar(u'0')).toLatin1().constData(), km,
                          i < 2 ? 20 : 6));
    }
    ex.push_back(full("2025-03-10", km + 100, 6));  // closes a tank on the day: before
    ex.push_back(full("2025-03-10", km + 200, 6));  // opens and closes on the day: both sides
    const rt::LocalDate day{2025, 3, 10};
    EXPECT_FALSE(mer::measuredFuel(ex, change, day, std::nullopt));  // one tank after
    ex.push_back(full("2025-03-20", km + 300, 7.35));
    const auto f = mer::measuredFuel(ex, change, day, std::nullopt);
    ASSERT_TRUE(f);
    // Only the six latest tanks count. The two at 20 litres lie further back; had either been
    // included, the mean could not be 6.0.
    EXPECT_EQ(f->beforeTanks, 6);
    EXPECT_NEAR(f->before, 6.0, 1e-9);
    EXPECT_EQ(f->afterTanks, 2);
    // Two tanks of 100 odometer km each are really 210 km on the larger tyre. With true in the
    // next check the odometer is taken as already right, so the same 13.35 litres are spread over
    // 200 km.
    EXPECT_NEAR(f->after, (6 + 7.35) / (200 * 1.05) * 100, 1e-9);
    EXPECT_NEAR(mer::measuredFuel(ex, change, day, true)->after, (6 + 7.35) / 2.0, 1e-9);
}

// A reminder with a date and no distance gets the id "0", so ids are not unique here; the checks
// tell reminders apart by date and number.
mer::Reminder dueAt(std::optional<qint64> km, std::optional<const char*> on, const char* state = "upcoming") {
    mer::Reminder r;
    r.id = QString::number(km.value_or(0));
    r.state = QString::fromLatin1(state);
    r.dueKm = km;
    if (on) r.dueOn = QString::fromLatin1(*on);
    return r;
}

TEST(TravelPlan, WorkedTripAndDueItems) {
    mer::TravelInput in;
    in.roundTrip = true;
    in.day = rt::localAt({2025, 6, 10}, 8);
    in.km = 150;
    in.per100 = 8;
    in.pricePerLiter = 750;
    in.tankLiters = mer::Num(qint64(50));
    auto p = mer::planTravel(in);
    // There and back is 300 km, which at 8 litres per 100 km is 24 litres, 18,000 at 750 each.
    // Part of a 50-litre tank counts as a whole one.
    EXPECT_EQ(p.km, 300);
    EXPECT_DOUBLE_EQ(*p.liters, 24.0);
    EXPECT_EQ(p.fuelCost, 18000);
    EXPECT_EQ(p.tanks, 1);

    // A trip of 0 km gives zeros, which differ from the absent values below: those mean that the
    // tank size or the consumption is not known.
    in.km = 0;
    p = mer::planTravel(in);
    EXPECT_EQ(p.liters, 0.0);
    EXPECT_EQ(p.fuelCost, 0);
    EXPECT_EQ(p.tanks, 0);
    in.tankLiters = mer::Num(qint64(0));
    EXPECT_FALSE(mer::planTravel(in).tanks);
    in.per100.reset();
    p = mer::planTravel(in);
    EXPECT_FALSE(p.liters);
    EXPECT_FALSE(p.fuelCost);

    in.km = 300;
    in.odometerKm = 95000;
    // One way ends at 95,300, short of 95,500, so only the reminder dated on the travel day is
    // due. The last one is long past by date and distance, but its state keeps it out.
    in.reminders = {dueAt(95500, std::nullopt), dueAt(std::nullopt, "2025-06-10"), dueAt(std::nullopt, "2025-06-11"),
                    dueAt(1, "2020-01-01", "no_baseline")};
    mer::CarDocument paper, later, none;
    paper.expiresOn = QStringLiteral("2025-06-10");
    later.expiresOn = QStringLiteral("2025-06-11");
    // Expiring on the travel day itself counts, a day later does not, and a document without a
    // date is passed over.
    in.documents = {paper, later, none};
    in.roundTrip = false;
    p = mer::planTravel(in);
    ASSERT_EQ(p.reminders.size(), 1u);
    EXPECT_EQ(p.reminders[0].dueOn, QStringLiteral("2025-06-10"));
    ASSERT_EQ(p.documents.size(), 1u);
    in.roundTrip = true;
    // The way back brings the odometer to 95,600, past 95,500, so the reminder by distance joins
    // the one by date.
    EXPECT_EQ(mer::planTravel(in).reminders.size(), 2u);
}

TEST(TravelPlan, CentresAlongTheRoute) {
    const mer::GeoPoint a{33.0, 44.0}, b{33.0, 45.0};
    // One degree of latitude is 110.57 km on the projection.
    const auto centre = [](qint64 id, double lat, double lng) {
        mer::ServiceCenter c;
        c.id = id;
        c.point = mer::GeoPoint{lat, lng};
        return c;
    };
    mer::TravelInput in;
    in.day = rt::localAt({2025, 6, 10}, 8);
    // The first lies 24.99 km off the route and the second 25.1, on either side of a 25 km limit.
    // The last has no position and must be skipped.
    in.centers = {centre(1, 33.0 + 24.99 / 110.57, 44.8), centre(2, 33.0 + 25.1 / 110.57, 44.5),
                  centre(3, 33.0, 44.2), mer::ServiceCenter{}};
    in.from = a;
    in.to = b;
    const auto p = mer::planTravel(in);
    ASSERT_EQ(p.centers.size(), 2u);
    // The order follows the route from its start, not the list or the distance from it: 44.2 comes
    // before 44.8.
    EXPECT_EQ(p.centers[0].id, 3);
    EXPECT_EQ(p.centers[1].id, 1);
    in.to.reset();
    EXPECT_TRUE(mer::planTravel(in).centers.empty());

    // Beyond the route's end: measured from the nearer end.
    EXPECT_NEAR(mer::offRoute({33.0, 45.1}, a, b), 0.1 * 111.32 * std::cos(33.0 * std::numbers::pi / 180.0), 1e-9);
    // The divisor is the length of a degree on a sphere of 6,371 km radius, so this point is 100
    // km away in a straight line; the road distance is reckoned as 1.22 times that.
    const mer::GeoPoint north{33.0 + 100.0 / 111.19492664455873, 44.0};
    EXPECT_EQ(mer::roadKm(a, north), 122);
}

}  // namespace
