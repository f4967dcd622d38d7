// The tank log, cost per km, gas-kit and charging costs.
#include "lib/core/carlog/figures/cost_per_km.h"
#include "lib/core/carlog/figures/tank_log.h"

#include <gtest/gtest.h>

namespace {

using mer::Expense;
using mer::Num;

// The id is made of the day and the odometer, so two fills that share both would share an id. A
// fill that is not full leaves the full-tank field at its default.
Expense fill(const char* day, qint64 km, double liters, qint64 amount, bool full, const char* currency = "IQD") {
    Expense e;
    e.id = QString::fromLatin1(day) + QString::number(km);
    e.vehicleId = QStringLiteral("v");
    e.spentOn = QString::fromLatin1(day);
    e.category = QStringLiteral("fuel");
    e.amount = Num(amount);
    e.currency = QString::fromLatin1(currency);
    e.odometerKm = km;
    e.liters = Num(liters);
    if (full) e.fullTank = true;
    return e;
}

// The first full fill only opens the stretch, so its 40 litres and 30,000 count for nothing. The
// stretch to 10,500 burns what was filled after it: 10 + 25 = 35 litres for 7,500 + 18,750 =
// 26,250, over 500 km, or 7 litres per 100 km.
std::vector<Expense> workedFills() {
    return {fill("2025-01-01", 10000, 40, 30000, true), fill("2025-01-05", 10300, 10, 7500, false),
            fill("2025-01-09", 10500, 25, 18750, true)};
}

// Full tanks making stretches of the given consumptions, 100 km each.
std::vector<Expense> chain(const std::vector<double>& per100, qint64 startKm = 10000) {
    std::vector<Expense> out{fill("2025-01-01", startKm, 40, 30000, true)};
    qint64 km = startKm;
    int day = 2;
    for (double c : per100) {
        km += 100;
        // As a stretch is 100 km long, the litres of the closing fill are its consumption. The
        // Latin-1 copy is a temporary that lives until the end of the statement, long enough for
        // fill() to copy the day from the pointer.
        out.push_back(fill(QStringLiteral("2025-02-%1").arg(day++, 2, 10, QChar(u'0')).toLatin1().constData(), km, c,
                           qint64(c * 1000), true));
    }
    return out;
}

TEST(TankLog, WorkedTankAndCurrencies) {
    const auto t = mer::tanks(workedFills());
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].km, 500);
    EXPECT_DOUBLE_EQ(t[0].liters, 35);
    EXPECT_EQ(t[0].cost, Num(qint64(26250)));
    EXPECT_EQ(t[0].currency, QStringLiteral("IQD"));
    // Two fills went into this stretch, the partial one and the closing one. A stretch with a
    // closing fill alone is marked single, as the gas test below shows.
    EXPECT_FALSE(t[0].single);
    EXPECT_DOUBLE_EQ(t[0].per100(), 7.0);

    auto mixed = workedFills();
    // With one of its fills paid in another currency the costs cannot be added, so cost and
    // currency are both absent. The tank itself is still returned, since its distance and litres
    // hold.
    mixed[1].currency = QStringLiteral("USD");
    const auto m = mer::tanks(mixed);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_FALSE(m[0].cost);
    EXPECT_FALSE(m[0].currency);
}

TEST(TankLog, CostPerKmOfAStretchInOneCurrency) {
    const auto t = mer::tanks(workedFills());
    ASSERT_EQ(t.size(), 1u);
    ASSERT_TRUE(t[0].costPerKm());
    EXPECT_DOUBLE_EQ(*t[0].costPerKm(), 52.5);  // 26250 over 500 km
    auto mixed = workedFills();
    mixed[1].currency = QStringLiteral("USD");
    EXPECT_FALSE(mer::tanks(mixed)[0].costPerKm());
}

// The best and worst tank are the plausible ones that use least and most;
// the comparison is shown from three plausible tanks on.
TEST(TankLog, ComparisonOfThePlausibleTanks) {
    const struct {
        const char* what;
        std::vector<double> per100;
        bool shown;
        // Positions among all the tanks, with the odd ones counted: in {7, 60, 9, 2} the 60 and
        // the 2 are passed over, and the worst is the 9 at position 2. They are set even when the
        // comparison is not shown, as with two plausible tanks.
        std::optional<std::size_t> best, worst;
    } cases[] = {
        {"none", {}, false, std::nullopt, std::nullopt},
        {"two plausible", {7, 9}, false, 0, 1},
        {"an odd tank is passed over", {7, 60, 9, 2}, false, 0, 2},
        {"three", {8, 6, 9}, true, 1, 2},
        {"all alike: the first is both", {7, 7, 7}, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const mer::TankComparison got = mer::compareTanks(mer::tanks(chain(c.per100)));
        EXPECT_EQ(got.shown, c.shown);
        EXPECT_EQ(got.best, c.best);
        EXPECT_EQ(got.worst, c.worst);
    }
}

// A tank against the usual consumption, in whole percent more or less.
TEST(TankLog, AgainstTheUsualConsumption) {
    // The stretch is 100 km, so the number passed is both the tank's litres and its litres per 100
    // km.
    const auto tankOf = [](double per100) { return mer::tanks(chain({per100})).at(0); };
    using mer::AgainstUsual;
    // 9 / 7.5 is 1.2, so 20 percent over; 6 / 7.5 is 0.8, so 20 percent under. The percentage
    // carries no sign, and the direction is in the flag alone.
    EXPECT_EQ(mer::againstUsual(tankOf(9), 7.5), (AgainstUsual{.over = true, .percent = 20}));
    EXPECT_EQ(mer::againstUsual(tankOf(6), 7.5), (AgainstUsual{.over = false, .percent = 20}));
    const mer::Tank usual = tankOf(7.5);
    EXPECT_EQ(mer::againstUsual(usual, usual.per100()), (AgainstUsual{.over = false, .percent = 0}));
    // 7.6 / 7.5 is about 1.3 percent more, which is given as 1.
    EXPECT_EQ(mer::againstUsual(tankOf(7.6), 7.5), (AgainstUsual{.over = true, .percent = 1}));
    EXPECT_FALSE(mer::againstUsual(tankOf(9), std::nullopt));
    EXPECT_FALSE(mer::againstUsual(tankOf(50), 7.5)) << "a tank of 45 litres or more is not compared";
    EXPECT_TRUE(mer::againstUsual(tankOf(44), 7.5));
}

TEST(TankLog, GasIgnoredAndOddFills) {
    // A gas fill at either end spoils the stretch; a gas fill at 10,500 also
    // lies on the next stretch's end, which the full fill there still opens.
    for (qint64 at : {qint64(10000), qint64(10500)}) {
        // With gas at 10,000 the first stretch is lost, and 10,500 to 11,000 is left. With gas at
        // 10,500 both stretches touch it and none is left.
        auto fills = workedFills();
        Expense gas = fill("2025-01-07", at, 0, 5000, false);
        // A gas fill may come without litres and still has to spoil the stretch, so the zero set
        // by fill() is taken away again.
        gas.liters.reset();
        gas.fuelType = QStringLiteral("lpg");
        fills.push_back(gas);
        fills.push_back(fill("2025-01-20", 11000, 35, 26250, true));
        const auto t = mer::tanks(fills);
        ASSERT_EQ(t.size(), at == 10000 ? 1u : 0u) << at;
        if (!t.empty()) {
            EXPECT_EQ(*t[0].from.odometerKm, 10500);
            EXPECT_TRUE(t[0].single);
        }
    }
    auto fills = workedFills();
    fills.insert(fills.begin(), fill("2024-12-20", 9000, 30, 20000, false));  // before any full fill
    // This fill and the next two lie within the stretch by date, but lack an odometer, are
    // simulated or have no litres. Were the first or the second counted, the tank would hold 45
    // litres and not 35.
    Expense noKm = fill("2025-01-03", 0, 10, 100, false);
    noKm.odometerKm.reset();
    Expense sim = fill("2025-01-04", 10200, 10, 100, false);
    sim.simulated = true;
    Expense noLitres = fill("2025-01-04", 10250, 0, 100, false);
    fills.push_back(noKm);
    fills.push_back(sim);
    fills.push_back(noLitres);
    const auto t = mer::tanks(fills);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_DOUBLE_EQ(t[0].liters, 35);

    // Two full fills at one odometer: the later-dated closes nothing, opens the next.
    std::vector<Expense> same{fill("2025-01-01", 10000, 40, 1, true), fill("2025-01-02", 10000, 5, 1, true),
                              fill("2025-01-03", 10400, 28, 1, true)};
    const auto s = mer::tanks(same);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].from.spentOn, QStringLiteral("2025-01-02"));
}

TEST(TankLog, UsualLooksAtLastEight) {
    // The mean of 6 and 8. Both stretches are equally long, so weighting by distance would give
    // the same.
    EXPECT_NEAR(*mer::usualPer100(mer::tanks(chain({6, 8}))), 7.0, 1e-9);
    // First tank plausible, the last eight all implausible: absent.
    EXPECT_FALSE(mer::usualPer100(mer::tanks(chain({7, 50, 50, 50, 50, 50, 50, 50, 50}))));
    EXPECT_FALSE(mer::usualPer100({}));
}

TEST(TankLog, RangeLeftAndMissedFill) {
    const auto fills = workedFills();
    // The last full fill was at 10,500, so 300 km at 7 litres per 100 km have used 21 of the 50
    // litres. The 29 left reach 414 km, with the fraction dropped.
    const auto r = mer::rangeLeft(fills, 10800, Num(qint64(50)));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kmLeft, 414);
    EXPECT_EQ(r->kmSince, 300);
    EXPECT_NEAR(r->litersLeft, 29.0, 1e-9);
    EXPECT_DOUBLE_EQ(r->capacity, 50);
    EXPECT_TRUE(r->tankKnown);
    EXPECT_FALSE(mer::missedFillKm(fills, 10800, Num(qint64(50))));

    // 900 km would need 63 litres, more than the tank holds, so no range is given. The same
    // distance is reported as a sign of a fill that was not entered; the two results never appear
    // together in this test.
    EXPECT_FALSE(mer::rangeLeft(fills, 11400, Num(qint64(50))));
    EXPECT_EQ(mer::missedFillKm(fills, 11400, Num(qint64(50))), 900);

    // The reading lies below the last full fill at 10,500, so there is no distance since it and
    // neither figure can be given.
    EXPECT_FALSE(mer::rangeLeft(fills, 10400, Num(qint64(50))));
    EXPECT_FALSE(mer::missedFillKm(fills, 10400, Num(qint64(50))));

    // Without a tank size the largest full fill stands in; a fill since adds.
    auto more = fills;
    more.push_back(fill("2025-01-12", 10700, 10, 7500, false));
    const auto g = mer::rangeLeft(more, 10800, std::nullopt);
    ASSERT_TRUE(g);
    EXPECT_DOUBLE_EQ(g->capacity, 40);
    EXPECT_NEAR(g->litersLeft, 29, 1e-9);  // 10 + 40 - 21
    EXPECT_FALSE(g->tankKnown);
}

TEST(TankLog, Flags) {
    // For a tank of 50 litres, 52.5 is 5 percent over and passes, while 53 is flagged. The two
    // fills pin the limit from both sides.
    std::vector<Expense> fills{fill("2025-01-01", 10000, 53, 1, true), fill("2025-01-02", 10500, 52.5, 1, true)};
    auto flags = mer::fuelFlags(fills, Num(qint64(50)));
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_EQ(flags[0].kind, QStringLiteral("overfill"));
    EXPECT_DOUBLE_EQ(flags[0].value, 53);

    // The reference of 7.0 is the middle of the five consumptions; their mean would be 7.3. 9.5 is
    // about 36 percent above it and is flagged, while the 9.0 in the next case is about 29 percent
    // above and is not.
    const auto jump = mer::fuelFlags(chain({6.0, 6.5, 7.0, 7.5, 9.5}), std::nullopt);
    ASSERT_EQ(jump.size(), 1u);
    EXPECT_EQ(jump[0].kind, QStringLiteral("jump"));
    EXPECT_DOUBLE_EQ(jump[0].reference, 7.0);
    EXPECT_TRUE(mer::fuelFlags(chain({6.0, 6.5, 7.0, 7.5, 9.0}), std::nullopt).empty());
    // The same last tank with one tank fewer before it: four tanks are too few to call a jump.
    EXPECT_TRUE(mer::fuelFlags(chain({6.5, 7.0, 7.5, 9.5}), std::nullopt).empty());

    // An implausible consumption is flagged as odd only, not as a jump as well. The flag carries
    // the fill that closed the stretch, the fifth after 10,000, so 10,500.
    const auto odd = mer::fuelFlags(chain({6.0, 6.5, 7.0, 7.5, 50}), std::nullopt);
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_EQ(odd[0].kind, QStringLiteral("odd"));
    EXPECT_EQ(*odd[0].fill.odometerKm, 10500);
}

TEST(TankLog, Stations) {
    // Five stretches come from six fills, and a stretch is credited to the station of the fill
    // that opened it, whose fuel it burned. The first three start at Alpha and use 6 each; the two
    // that use 7 start at alpha.
    auto fills = chain({6, 6, 6, 7, 7});
    for (int i = 0; i < 3; ++i) fills[i].station = QStringLiteral(" Alpha ");
    fills[3].station = QStringLiteral("alpha");
    fills[4].station = QStringLiteral("alpha");
    fills[5].station = QStringLiteral("Alpha");
    const auto s = mer::stationStats(fills);
    ASSERT_EQ(s.size(), 2u);
    // Spaces around the name are cut, so " Alpha " and "Alpha" are one station, but case is kept
    // apart. The station with more fills, four against two, comes first.
    EXPECT_EQ(s[0].name, QStringLiteral("Alpha"));
    EXPECT_EQ(s[0].fillCount, 4);
    EXPECT_EQ(s[0].tankCount, 3);
    ASSERT_TRUE(s[0].per100);
    EXPECT_NEAR(*s[0].per100, 6.0, 1e-9);
    EXPECT_EQ(s[1].name, QStringLiteral("alpha"));
    EXPECT_EQ(s[1].tankCount, 2);
    // Two tanks are too few for a consumption here, while the three of the other station are
    // enough. The station is still listed with its counts.
    EXPECT_FALSE(s[1].per100);
}

mer::ServiceRecord record(qint64 km, qint64 amount) {
    mer::ServiceRecord r;
    r.id = QString::number(km);
    r.performedOn = QStringLiteral("2025-01-01");
    r.odometerKm = km;
    r.totalAmount = Num(amount);
    r.currency = QStringLiteral("IQD");
    return r;
}

TEST(CostPerKm, FourPartsAndTheirLimits) {
    // Tanks of 500 km (26,250) and 400 km (30,000).
    std::vector<Expense> ex{fill("2025-01-01", 10000, 40, 1, true), fill("2025-01-09", 10500, 35, 26250, true),
                            fill("2025-02-01", 10900, 30, 30000, true), fill("2025-03-01", 15000, 30, 1, false)};
    mer::CarProfile none;
    auto c = mer::costPerKm(ex, 15000, none, {});
    ASSERT_TRUE(c);
    // (26,250 + 30,000) over 500 + 400 km is 62.5. The partial fill at 15,000 closes no tank, so
    // neither its cost nor the distance up to it counts.
    EXPECT_DOUBLE_EQ(*c->fuel, 62.5);

    std::vector<Expense> one(ex.begin(), ex.begin() + 2);
    EXPECT_DOUBLE_EQ(*mer::costPerKm(one, 15000, none, {})->fuel, 52.5);
    // A single stretch of 290 km is too short to give a fuel part, and with no other part there is
    // no result at all.
    std::vector<Expense> short_{fill("2025-01-01", 10000, 40, 1, true), fill("2025-01-09", 10290, 20, 9, true)};
    EXPECT_FALSE(mer::costPerKm(short_, 15000, none, {}));

    Expense insurance;
    insurance.spentOn = QStringLiteral("2025-01-05");
    insurance.category = QStringLiteral("insurance");
    insurance.amount = Num(qint64(200000));
    insurance.currency = QStringLiteral("IQD");
    mer::CarProfile profile;
    profile.boughtPrice = Num(qint64(20000000));
    profile.valueNow = Num(qint64(18500000));
    profile.boughtKm = 5000;
    profile.currency = QStringLiteral("IQD");
    auto all = ex;
    all.push_back(insurance);
    // From the first reading at 10,000 to 15,000 are 5,000 km: records of 150,000 give 30 per km
    // and the insurance of 200,000 gives 40. The value fell by 1,500,000 over the 10,000 km since
    // the purchase at 5,000, which gives 150. With fuel at 62.5 the total is 282.5.
    const auto full = mer::costPerKm(all, 15000, profile, {record(10000, 100000), record(14000, 50000)});
    ASSERT_TRUE(full);
    EXPECT_DOUBLE_EQ(*full->fuel, 62.5);
    EXPECT_DOUBLE_EQ(*full->service, 30);
    EXPECT_DOUBLE_EQ(*full->other, 40);
    EXPECT_DOUBLE_EQ(*full->valueLoss, 150);
    EXPECT_DOUBLE_EQ(full->total(), 282.5);
    EXPECT_EQ(full->kmBase, 5000);

    // Fuel still gives a result here, so only the service part is absent: one priced record and
    // 2,500 km driven since it are not enough.
    EXPECT_FALSE(mer::costPerKm(one, 12500, none, {record(10000, 100000)})->service);
    // 499 km since the purchase are too few to spread the loss over.
    EXPECT_FALSE(mer::costPerKm(all, 5499, profile, {})->valueLoss);
    // The expenses are in IQD, so a loss in USD cannot join the sum and is left out, while the
    // rest of the result stays.
    profile.currency = QStringLiteral("USD");
    EXPECT_FALSE(mer::costPerKm(all, 15000, profile, {})->valueLoss);
    // Only other expenses: no result; a named currency with nothing in it: none.
    EXPECT_FALSE(mer::costPerKm({insurance, ex[3]}, 15000, none, {}));
    EXPECT_FALSE(mer::costPerKm(all, 15000, none, {}, QStringLiteral("EUR")));
    // No expenses and no priced records: none, even with a value loss.
    profile.currency = QStringLiteral("IQD");
    EXPECT_FALSE(mer::costPerKm({}, 15000, profile, {}));
}

TEST(CostPerKm, LitrePriceAndFuelPerKm) {
    Expense gas = fill("2025-03-01", 11000, 20, 9000, true);
    gas.fuelType = QStringLiteral("cng");
    Expense sim = fill("2025-03-01", 11000, 20, 9000, true);
    sim.simulated = true;
    Expense noLitres = fill("2025-03-01", 11000, 0, 9000, true);
    std::vector<Expense> ex{fill("2025-01-01", 10000, 40, 40000, true), fill("2025-02-01", 10400, 30, 30000, true),
                            fill("2025-02-01", 10401, 10, 20000, false), gas, sim, noLitres};
    // The petrol fills cost 1,000, 1,000 and 2,000 a litre. The middle one is taken, so the dear
    // fill does not raise it. The gas, simulated and litreless fills have no say.
    EXPECT_EQ(mer::litrePrice(ex), (mer::PerUnit{QStringLiteral("IQD"), 1000}));
    // Only 10,000 to 10,400 is a closed petrol stretch: 30,000 over 400 km is 75.
    EXPECT_EQ(mer::fuelPerKm(ex, std::nullopt), (mer::PerUnit{QStringLiteral("IQD"), 75}));
    EXPECT_FALSE(mer::litrePrice(ex, QStringLiteral("USD")));
}

TEST(GasKit, WorkedSavingsAndReasons) {
    mer::CarProfile profile;
    EXPECT_EQ(mer::gasSavings({}, profile).reason, QStringLiteral("no_kit"));
    profile.gasKm = 20000;
    profile.gasCost = Num(qint64(400000));
    // Petrol before: 600 km costing 48,000.
    std::vector<Expense> ex{fill("2025-01-01", 19000, 40, 1, true), fill("2025-01-05", 19300, 24, 24000, true),
                            fill("2025-01-09", 19600, 24, 24000, true)};
    const auto gasFill = [](const char* day, qint64 km, qint64 amount) {
        Expense e = fill(day, km, 30, amount, true);
        e.fuelType = QStringLiteral("lpg");
        return e;
    };
    ex.push_back(gasFill("2025-02-01", 20000, 12000));
    ex.push_back(gasFill("2025-02-05", 20400, 12000));
    ex.push_back(gasFill("2025-02-09", 20800, 6000));
    // Three gas fills covering 800 km do not yet make a period after the kit; the fourth, at
    // 21,000, completes it.
    EXPECT_EQ(mer::gasSavings(ex, profile).reason, QStringLiteral("no_after"));
    ex.push_back(gasFill("2025-02-12", 21000, 9000));
    auto r = mer::gasSavings(ex, profile);
    ASSERT_TRUE(r.savings);
    // Gas is counted from the fill that starts a stretch, so the last 9,000 is not yet driven:
    // 12,000 + 12,000 + 6,000 over 1,000 km is 30 per km. Against 80 before, that saves 50 per km,
    // 50,000 so far, and the remaining 350,000 of the kit's price takes 7,000 km.
    EXPECT_EQ(r.savings->km, 1000);
    EXPECT_DOUBLE_EQ(r.savings->beforePerKm, 80);
    EXPECT_DOUBLE_EQ(r.savings->afterPerKm, 30);
    EXPECT_DOUBLE_EQ(r.savings->saved, 50000);
    EXPECT_EQ(r.savings->payBackKm, 7000);
    // The 50,000 saved already exceed this price, so the distance left is 0 and not negative.
    profile.gasCost = Num(qint64(40000));
    EXPECT_EQ(mer::gasSavings(ex, profile).savings->payBackKm, 0);
    // The kit's price is now in another currency than the savings, so only the pay-back distance
    // is absent; the savings are still worked out.
    profile.currency = QStringLiteral("USD");
    EXPECT_FALSE(mer::gasSavings(ex, profile).savings->payBackKm);

    // The same four gas fills moved closer together: from 20,000 to 20,790 they cover 790 km, so
    // here it is the distance alone that is too small.
    auto shortAfter = ex;
    *shortAfter[5].odometerKm = 20500;
    *shortAfter.back().odometerKm = 20790;
    EXPECT_EQ(mer::gasSavings(shortAfter, profile).reason, QStringLiteral("no_after"));
    // Only 250 km of petrol tanks before the kit.
    std::vector<Expense> littleBefore(ex.begin() + 2, ex.end());
    littleBefore.insert(littleBefore.begin(), fill("2025-01-06", 19350, 40, 1, true));
    EXPECT_EQ(mer::gasSavings(littleBefore, profile).reason, QStringLiteral("no_before"));

    // Gas result in IQD asked for USD falls through to charging, then petrol.
    EXPECT_EQ(mer::energyPerKm(ex, profile)->currency, QStringLiteral("IQD"));
    // The figure is the running cost on gas worked out above, not the 80 of the petrol tanks.
    EXPECT_DOUBLE_EQ(mer::energyPerKm(ex, profile)->value, 30);
    EXPECT_FALSE(mer::energyPerKm(ex, profile, QStringLiteral("USD")));
}

TEST(Charging, WorkedSummaryAndSources) {
    const auto charge = [](const char* day, std::optional<qint64> km, double kwh, qint64 amount,
                           std::optional<const char*> source) {
        Expense e;
        e.spentOn = QString::fromLatin1(day);
        e.category = QStringLiteral("charging");
        e.amount = Num(amount);
        e.currency = QStringLiteral("IQD");
        e.odometerKm = km;
        e.kwh = Num(kwh);
        if (source) e.chargeSource = QString::fromLatin1(*source);
        return e;
    };
    // The charge at 1,500 has no energy and the one at 1,600 is simulated, so the distance ends at
    // 1,400. The first charge only sets the start: 25 + 28 + 27 = 80 kWh and 10,800 over 400 km.
    std::vector<Expense> ex{charge("2025-01-01", 1000, 30, 3000, "home"), charge("2025-01-02", 1150, 25, 2500, "home"),
                            charge("2025-01-03", 1320, 28, 5600, "station"),
                            charge("2025-01-04", 1400, 27, 2700, std::nullopt),
                            charge("2025-01-05", 1500, 0, 999, "station")};
    Expense sim = charge("2025-01-06", 1600, 50, 1, "home");
    sim.simulated = true;
    ex.push_back(sim);
    const auto s = mer::chargingSummary(ex);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->km, 400);
    EXPECT_DOUBLE_EQ(*s->kwhPer100, 20);
    EXPECT_DOUBLE_EQ(*s->costPer100, 2700);
    ASSERT_EQ(s->sources.size(), 3u);
    // Per source every real charge counts, the first one too: 30 + 25 = 55 kWh for 5,500 is 100 a
    // kWh. The charge without energy must not add its 999 to the station's price. A charge with no
    // source goes under "other".
    EXPECT_EQ(s->sources[0], (mer::ChargeStat{QStringLiteral("home"), 55, 100}));
    EXPECT_EQ(s->sources[1], (mer::ChargeStat{QStringLiteral("station"), 28, 200}));
    EXPECT_EQ(s->sources[2].source, QStringLiteral("other"));

    // Two charges 150 km apart are not enough for a consumption, but their source is still summed
    // up.
    const auto two = mer::chargingSummary({ex[0], ex[1]});
    ASSERT_TRUE(two);
    EXPECT_FALSE(two->kwhPer100);
    EXPECT_EQ(two->sources.size(), 1u);
}

}  // namespace
