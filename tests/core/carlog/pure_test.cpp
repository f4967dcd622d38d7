// The pure functions of the car log: document expiry, tyre dates and ages,
// month steps, warranties and claims, fines, units, price verdicts, fuel use
// and the readers and writers of car-book entries; the owner's tool
// catalogue, the home cards' order and figures, the season checks.
#include "lib/core/base/json_read.h"
#include "lib/core/carlog/book_kinds.h"
#include "lib/core/carlog/documents.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/gas_kit.h"
#include "lib/core/carlog/home_cards.h"
#include "lib/core/carlog/places/walk_link.h"
#include "lib/core/carlog/season.h"
#include "lib/core/carlog/tool_search.h"
// month steps, warranties and claims, fines, units, price verdicts, fuel use,
// the readers and writers of car-book entries, and the rules of the owner's
// log forms.
#include "lib/core/base/json_read.h"
#include "lib/core/carlog/book_kinds.h"
#include "lib/core/carlog/documents.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/log_forms.h"
// and the readers and writers of car-book entries.
#include "lib/core/carlog/blob_names.h"
#include "lib/core/base/json_read.h"
#include "lib/core/carlog/book_kinds.h"
#include "lib/core/carlog/documents.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/figures/tyre_size.h"
#include "lib/core/carlog/shared_figures.h"
#include "lib/core/carlog/tool_catalogue.h"
#include "lib/core/carlog/units.h"
#include "lib/core/carlog/warranty.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <set>

namespace {

using namespace Qt::Literals::StringLiterals;

// Runs the test body in another time zone.
struct InZone {
    QByteArray old;
    // The old value is copied in the initializer, before qputenv overwrites it. tzset makes the C
    // library read TZ again. The zone belongs to the whole process, so it applies to all
    // local-time conversions until this object goes out of scope.
    explicit InZone(const char* tz) : old(qgetenv("TZ")) {
        qputenv("TZ", tz);
        tzset();
    }
    ~InZone() {
        qputenv("TZ", old);
        tzset();
    }
};

// The text is stored as given and not parsed here, so a case can hand in something that is no
// date.
mer::CarDocument expiring(const char* day) {
    mer::CarDocument d;
    d.id = u"d"_s;
    d.expiresOn = QString::fromLatin1(day);
    return d;
}

TEST(CarlogPure, DocumentDaysLeftAndState) {
    struct Case {
        const char* expires;
        rt::LocalDate today;
        std::optional<qint64> days;
        mer::DocState state;
    };
    // Days left are the expiry day minus today, and the expiry day itself still counts as dueSoon.
    // From 8 February to 10 March 2025 is 20 + 10 = 30 days, the last dueSoon distance, and one
    // day earlier gives 31 and valid. A text with a time of day counts like its plain day, and a
    // text that is no date gives noExpiry instead of an error.
    const Case cases[] = {
        {"2025-03-10", {2025, 3, 10}, 0, mer::DocState::dueSoon},
        {"2025-03-10", {2025, 3, 11}, -1, mer::DocState::expired},
        {"2025-03-10", {2025, 2, 7}, 31, mer::DocState::valid},
        {"2025-03-10", {2025, 2, 8}, 30, mer::DocState::dueSoon},
        {"2025-03-10T23:00:00Z", {2025, 3, 10}, 0, mer::DocState::dueSoon},
        {"soon", {2025, 3, 10}, std::nullopt, mer::DocState::noExpiry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expires);
        EXPECT_EQ(expiring(c.expires).daysLeft(c.today), c.days);
        EXPECT_EQ(expiring(c.expires).state(c.today), c.state);
    }
    EXPECT_EQ(mer::toString(mer::DocState::dueSoon), u"DocState.dueSoon"_s);
}

TEST(CarlogPure, DaysLeftAcrossAClockChangeCountsCalendarDays) {
    InZone berlin("Europe/Berlin");  // clocks go forward on 2025-03-30 at 02:00
    const mer::CarDocument d = expiring("2025-03-31");
    // Hour 2 is left out because 02:30 does not exist on 30 March in this zone. That day has 23
    // hours: from 00:30 to the next midnight is 22.5 hours, which a division by 24 hours would cut
    // to 0 days where 1 is expected.
    for (int hour : {0, 1, 3, 12, 23}) {
        SCOPED_TRACE(hour);
        EXPECT_EQ(d.daysLeft(rt::localTime(2025, 3, 30, hour, 30)), 1);
        EXPECT_EQ(d.daysLeft(rt::localTime(2025, 3, 31, hour, 30)), 0);
        EXPECT_EQ(d.state(rt::localTime(2025, 4, 1, hour, 30)), mer::DocState::expired);
        EXPECT_EQ(d.daysLeft(rt::localTime(2025, 3, 1, hour, 30)), 30);
    }
}

// The smallest number of days left wins, and an expired document takes part: on 10 March the two
// stand at 10 and -3 days, so the one of 7 March is returned. With 31 days left, or with no
// expiry, a document is not urgent, and a list of such documents gives no result.
TEST(CarlogPure, MostUrgentDocument) {
    const rt::LocalDate today{2025, 3, 10};
    EXPECT_EQ(mer::mostUrgentDocument({expiring("2025-03-20"), expiring("2025-03-07")}, today)->expiresOn,
              u"2025-03-07"_s);
    mer::CarDocument none;
    EXPECT_FALSE(mer::mostUrgentDocument({expiring("2025-04-10"), none}, today));
}

// The code is two digits of week and two of year, read as 20xx, and the result is the Monday of
// that ISO week. For 1020, week 1 of 2020 begins on 30 December 2019, and nine weeks later is 2
// March 2020.
TEST(CarlogPure, TyreMadeAndAges) {
    EXPECT_EQ(mer::tyreMade(u"0124"_s), (rt::LocalDate{2024, 1, 1}));
    EXPECT_EQ(mer::tyreMade(u"1020"_s), (rt::LocalDate{2020, 3, 2}));
    // Week 53 is accepted although 2024 has 52 ISO weeks. It is counted on from week 1: 1 January
    // plus 364 days is 30 December.
    EXPECT_EQ(mer::tyreMade(u"5324"_s), (rt::LocalDate{2024, 12, 30}));
    // Refused in turn: week 0, week 54, too few digits, a letter, and Arabic-Indic digits, which a
    // general Unicode digit test would let through.
    for (const char* bad : {"0023", "5423", "123", "12a4", "٠١٢٤"}) EXPECT_FALSE(mer::tyreMade(QString::fromUtf8(bad))) << bad;
    // 0115 stands for Monday 29 December 2014, so the tyre is just over ten years old in the first
    // check and about six in the second. 0130 lies after the given day and is reported as future
    // instead of getting a negative age.
    EXPECT_EQ(mer::tyreState(u"0115"_s, rt::localTime(2025, 1, 1)), u"old"_s);
    EXPECT_EQ(mer::tyreState(u"0115"_s, rt::localTime(2021, 1, 1)), u"ageing"_s);
    EXPECT_EQ(mer::tyreState(u"0124"_s, rt::localTime(2024, 6, 1)), u"fresh"_s);
    EXPECT_EQ(mer::tyreState(u"0130"_s, rt::localTime(2025, 1, 1)), u"future"_s);

    mer::TyreSet near;
    // Made on 1 January and 24 December 2018, which is 357 days apart and close enough for one
    // axle. With no fitting day there is nothing to judge sold_old by.
    near.dots = {{u"fl"_s, u"0118"_s}, {u"fr"_s, u"5218"_s}};
    EXPECT_TRUE(mer::tyreWarnings(near, rt::localTime(2020, 1, 1)).isEmpty());
    mer::TyreSet apart;
    // The front pair dates from March 2016 and March 2019, three years apart, which gives
    // axle_front. The left one was five years old when fitted, which gives sold_old. The order of
    // the warnings is part of what is checked.
    apart.dots = {{u"fl"_s, u"1016"_s}, {u"fr"_s, u"1019"_s}, {u"spare"_s, u"0115"_s}};
    apart.fittedOn = u"2021-06-01"_s;
    EXPECT_EQ(mer::tyreWarnings(apart, rt::localTime(2021, 7, 1)), QStringList({u"axle_front"_s, u"sold_old"_s}));
    mer::TyreSet oldSpare;
    oldSpare.dots = {{u"fl"_s, u"0121"_s}, {u"spare"_s, u"0115"_s}};
    oldSpare.fittedOn = u"2021-06-01"_s;
    EXPECT_TRUE(mer::tyreWarnings(oldSpare, rt::localTime(2021, 7, 1)).isEmpty()) << "the spare is not sold old";
    mer::TyreSet edge;  // made Monday 2018-01-01: 1095 days old on 2020-12-31, 1096 a day later
    edge.dots = {{u"rr"_s, u"0118"_s}};
    edge.fittedOn = u"2020-12-31"_s;
    EXPECT_TRUE(mer::tyreWarnings(edge, rt::localTime(2021, 2, 1)).isEmpty());
    edge.fittedOn = u"2021-01-01"_s;
    EXPECT_EQ(mer::tyreWarnings(edge, rt::localTime(2021, 2, 1)), QStringList({u"sold_old"_s}));
    mer::TyreSet future;
    // The spare is exempt from sold_old but not from this check: a making date after today is
    // reported for it too.
    future.dots = {{u"spare"_s, u"0130"_s}};
    future.fittedOn = u"2024-01-01"_s;
    EXPECT_EQ(mer::tyreWarnings(future, rt::localTime(2025, 1, 1)), QStringList({u"future"_s}));
}

TEST(CarlogPure, AddMonthsClampsAndIsoDay) {
    // A day the target month lacks becomes that month's last day, 29 February in a leap year and
    // 28 otherwise. It does not run over into March.
    EXPECT_EQ(mer::addMonths(rt::LocalDate{2024, 1, 31}, 1), (rt::LocalDate{2024, 2, 29}));
    EXPECT_EQ(mer::addMonths(rt::LocalDate{2023, 1, 31}, 1), (rt::LocalDate{2023, 2, 28}));
    EXPECT_EQ(mer::addMonths(rt::LocalDate{2024, 11, 30}, 3), (rt::LocalDate{2025, 2, 28}));
    EXPECT_EQ(mer::isoDay(rt::LocalDate{2024, 3, 5}), u"2024-03-05"_s);
    // The year is padded to four digits, so that ISO days sort as text in date order.
    EXPECT_EQ(mer::isoDay(rt::LocalDate{987, 12, 1}), u"0987-12-01"_s);
}

// A limit passed as std::nullopt is absent from the part. The default fitting day is the 31st, so
// that adding months can meet a shorter month.
mer::CarPart part(std::optional<qint64> months, std::optional<qint64> km, std::optional<qint64> fittedKm,
                  const char* fittedOn = "2024-01-31") {
    mer::CarPart p;
    p.id = u"p"_s;
    p.fittedOn = QString::fromLatin1(fittedOn);
    p.warrantyMonths = months;
    p.warrantyKm = km;
    p.fittedKm = fittedKm;
    return p;
}

TEST(CarlogPure, WarrantyLimits) {
    // Twelve months from 31 January 2024 end on 31 January 2025, and that day is still covered up
    // to its last minute. The next midnight is outside.
    const auto w = mer::warrantyOf(part(12, std::nullopt, std::nullopt), rt::localTime(2025, 1, 31, 23, 59));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->valid);
    EXPECT_EQ(w->endsOn, (rt::LocalDate{2025, 1, 31}));
    EXPECT_FALSE(mer::warrantyOf(part(12, std::nullopt, std::nullopt), rt::localTime(2025, 2, 1))->valid);

    // Zero months means no time limit; read as a limit, it would have ended on the fitting day.
    // The distance limit is 50000 + 20000 = 70000 km and is inclusive: 69999 leaves 1, 70000
    // leaves 0 and is still valid, 70001 is over.
    const auto km = part(0, 20000, 50000);
    const rt::Instant at = rt::localTime(2024, 6, 1);
    EXPECT_EQ(mer::warrantyOf(km, at, 69999)->kmLeft, 1);
    EXPECT_TRUE(mer::warrantyOf(km, at, 70000)->valid);
    EXPECT_EQ(mer::warrantyOf(km, at, 70000)->kmLeft, 0);
    EXPECT_FALSE(mer::warrantyOf(km, at, 70001)->valid);
    // Without an odometer reading the distance can't be judged, so the warranty stays valid and
    // kmLeft is absent instead of zero.
    EXPECT_TRUE(mer::warrantyOf(km, at)->valid);
    EXPECT_FALSE(mer::warrantyOf(km, at)->kmLeft);
    // With both limits set, breaking one is enough. Here the time still runs but the distance is
    // over, and in the next line the distance is fine but the time has ended.
    EXPECT_FALSE(mer::warrantyOf(part(12, 20000, 50000), at, 70001)->valid);
    EXPECT_FALSE(mer::warrantyOf(part(12, 20000, 50000), rt::localTime(2025, 3, 1), 50001)->valid);
    // A fitting odometer alone promises nothing, so there is no warranty to return.
    EXPECT_FALSE(mer::warrantyOf(part(std::nullopt, std::nullopt, 5), at));
}

// warrantyClaims accepts this local type, so it works on whatever scan type has these member
// names. Renaming a member that it reads breaks the build here.
struct FakeScan {
    rt::Instant at;
    bool simulated = false;
    QStringList stored, pending, permanent;
};

TEST(CarlogPure, WarrantyClaims) {
    mer::CarPart p = part(24, std::nullopt, std::nullopt, "2024-05-01");
    p.codes = {u"P0420"_s, u"P0300"_s};
    const FakeScan real{rt::localTime(2024, 6, 1), false, {}, {u"P0420"_s}, {}};
    const FakeScan sim{rt::localTime(2024, 7, 1), true, {u"P0300"_s}, {}, {}};
    // The part names two codes. P0420 is pending in the real scan and makes a claim. P0300 is
    // stored in the simulated scan and makes none, which the next call confirms by passing that
    // scan alone.
    const auto claims = mer::warrantyClaims(std::vector<mer::CarPart>{p}, std::vector<FakeScan>{real, sim}, 1000);
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_EQ(claims[0].code, u"P0420"_s);
    EXPECT_EQ(claims[0].scan.at, real.at);
    EXPECT_TRUE(mer::warrantyClaims(std::vector<mer::CarPart>{p}, std::vector<FakeScan>{sim}, 1000).empty());
    // A scan on the fitting day makes no claim, even one at 18:00, since the code may have been
    // there before the part went in.
    const FakeScan sameDay{rt::localTime(2024, 5, 1, 18), false, {u"P0420"_s}, {}, {}};
    EXPECT_TRUE(mer::warrantyClaims(std::vector<mer::CarPart>{p}, std::vector<FakeScan>{sameDay}, 1).empty());
    // The part came off at 900 km and the car now stands at 1000, so the scan that made a claim
    // above no longer does.
    p.removedKm = 900;
    EXPECT_TRUE(mer::warrantyClaims(std::vector<mer::CarPart>{p}, std::vector<FakeScan>{real}, 1000).empty());
}

// Passed to fineState in place of the app's own rules, matched by member name like FakeScan above.
// The defaults mean half price for 72 hours and double the amount after 30 days.
struct Rules {
    bool enabled = true;
    qint64 discountHours = 72;
    qint64 discountPercent = 50;
    qint64 doubleAfterDays = 30;
};

// Counted from 1 January 10:00, the discount ends on 4 January 10:00 and the doubling falls on 31
// January 10:00. A boundary instant already belongs to the next state: 09:59 owes 50, 10:00 owes
// 100. The until value is the end of the current state, so a doubled fine has none.
TEST(CarlogPure, FineStateAtItsBoundaries) {
    mer::Fine f;
    f.amount = mer::Num(qint64(100));
    f.currency = u"IQD"_s;
    f.from = rt::utcTime(2025, 1, 1, 10);
    const Rules rules;
    auto s = mer::fineState(f, rules, rt::utcTime(2025, 1, 4, 9, 59));
    EXPECT_EQ(s.state, u"discount"_s);
    EXPECT_EQ(s.due, 50.0);
    EXPECT_EQ(s.until, rt::utcTime(2025, 1, 4, 10));
    s = mer::fineState(f, rules, rt::utcTime(2025, 1, 4, 10));
    EXPECT_EQ(s.state, u"full"_s);
    EXPECT_EQ(s.due, 100.0);
    EXPECT_EQ(s.until, rt::utcTime(2025, 1, 31, 10));
    s = mer::fineState(f, rules, rt::utcTime(2025, 1, 31, 10));
    EXPECT_EQ(s.state, u"doubled"_s);
    EXPECT_EQ(s.due, 200.0);
    EXPECT_FALSE(s.until);

    // With the rules switched off the amount stays as written and no dates are given, so nothing
    // can be shown as running out.
    Rules off = rules;
    off.enabled = false;
    s = mer::fineState(f, off, rt::utcTime(2025, 1, 2));
    EXPECT_EQ(s.state, u"full"_s);
    EXPECT_FALSE(s.until || s.discountEnds || s.doublesAt);
    Rules noDiscount = rules;
    // Zero percent means there is no discount period. One hour after the fine the state is already
    // full, although 72 hours are still set.
    noDiscount.discountPercent = 0;
    EXPECT_EQ(mer::fineState(f, noDiscount, rt::utcTime(2025, 1, 1, 11)).state, u"full"_s);
    // Payment comes before the clock: on 1 March the fine would have doubled, but once paid it is
    // reported with its plain amount of 100.
    f.paidOn = u"2025-01-02"_s;
    s = mer::fineState(f, rules, rt::utcTime(2025, 3, 1));
    EXPECT_EQ(s.state, u"paid"_s);
    EXPECT_EQ(s.due, 100.0);
}

// The doubling day is counted on the local calendar: over a clock change it
// falls at the same wall time, not 24-hour steps later.
TEST(CarlogPure, FineDoublesOnTheLocalCalendarDay) {
    InZone berlin("Europe/Berlin");
    mer::Fine f;
    f.amount = mer::Num(qint64(100));
    f.currency = u"IQD"_s;
    f.from = rt::localTime(2025, 3, 20, 10);  // the clocks go forward on 30 March
    Rules rules;
    // Turns the discount off, so that full is the only state before the doubling.
    rules.discountHours = 0;
    const auto s = mer::fineState(f, rules, rt::localTime(2025, 4, 19, 9, 59));
    EXPECT_EQ(s.state, u"full"_s);
    EXPECT_EQ(s.until, rt::localTime(2025, 4, 19, 10));
    // This half hour tells the two ways of counting apart: thirty steps of 24 hours from 20 March
    // 10:00 end at 11:00 summer time, and 10:30 would still be full.
    EXPECT_EQ(mer::fineState(f, rules, rt::localTime(2025, 4, 19, 10, 30)).state, u"doubled"_s);
    // Month ends and a leap day are plain calendar steps.
    rules.doubleAfterDays = 1;
    f.from = rt::localTime(2024, 2, 28, 23, 15);
    EXPECT_EQ(mer::fineState(f, rules, f.from).doublesAt, rt::localTime(2024, 2, 29, 23, 15));
}

TEST(CarlogPure, UnitConversionsAndAdoption) {
    // Rounded to the nearest whole unit: 3 km are 1.86 miles and become 2. Small values don't
    // survive a round trip, since 1 km gives 1 mile and 1 mile gives 2 km, so the figure as
    // entered is the one to keep.
    const std::pair<qint64, qint64> toMiles[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {100000, 62137}};
    for (auto [km, mi] : toMiles) EXPECT_EQ(mer::MerUnits::kmToMiles(km), mi) << km;
    const std::pair<qint64, qint64> toKm[] = {{1, 2}, {2, 3}, {62137, 100000}};
    for (auto [mi, km] : toKm) EXPECT_EQ(mer::MerUnits::milesToKm(mi), km) << mi;

    mer::MemoryKvStore kv;
    mer::MerUnits units(kv);
    int told = 0;
    units.addListener([&] { ++told; });
    // No vehicle is named, so this sets the general choice, which v1 follows as it has none of its
    // own.
    rt::waitFor(units.set(std::nullopt, true));
    EXPECT_TRUE(units.miles(u"v1"_s));
    // Moves the general choice to the vehicle: v1 keeps miles while the general setting goes back
    // to km. Listeners are told once for this. A second adopt finds nothing to move and tells
    // nobody.
    rt::waitFor(units.adopt(u"v1"_s));
    EXPECT_EQ(kv.getString(u"mer.unit"_s), u"km"_s);
    EXPECT_TRUE(units.miles(u"v1"_s));
    EXPECT_EQ(told, 2);
    rt::waitFor(units.adopt(u"v1"_s));
    EXPECT_EQ(told, 2);
    // Written straight to the store. The kept text has to match exactly, so upper-case MI does not
    // count as miles.
    rt::waitFor(kv.setString(u"mer.unit.v2"_s, u"MI"_s));
    EXPECT_FALSE(units.miles(u"v2"_s));
}

TEST(CarlogPure, PriceVerdict) {
    const auto f = mer::PriceFigure::tryParse(rt::parseJson(R"({"category":"brakes","currency":"IQD","low":100,"mid":150,"high":200})"));
    ASSERT_TRUE(f);
    // Four verdicts, seen at their edges: 200 equals high and is still normal, 270 is the last
    // price rated 1, and 271 is rated 2. A price under low gives -1.
    EXPECT_EQ(f->judge(271), 2);
    EXPECT_EQ(f->judge(270), 1);
    EXPECT_EQ(f->judge(200), 0);
    EXPECT_EQ(f->judge(99), -1);
    // The figure lacks mid, and an incomplete figure is refused as a whole rather than filled in.
    EXPECT_FALSE(mer::PriceFigure::tryParse(rt::parseJson(R"({"category":"b","currency":"IQD","low":1,"high":2})")));
    const auto m = mer::MarketPrices::fromJson(rt::parseJson(
        R"({"items":[{"category":"brakes","currency":"USD","low":1,"mid":2,"high":3}],"fuel":[{"currency":"IQD","perLitre":850}]})"));
    // A price is looked up by category and currency together. Brakes are listed in USD only, so
    // asking in IQD finds nothing instead of a figure in the wrong currency.
    EXPECT_FALSE(m.of(u"brakes"_s, u"IQD"_s));
    EXPECT_EQ(m.fuel.size(), 1u);
}

TEST(CarlogPure, FuelStatsAndDistance) {
    auto fill = [](qint64 km, double litres, bool full, const char* type = "petrol") {
        mer::Expense e;
        e.category = u"fuel"_s;
        e.odometerKm = km;
        e.liters = mer::Num(litres);
        e.fullTank = full;
        e.fuelType = QString::fromLatin1(type);
        return e;
    };
    // The fills are given out of order and have to be sorted by odometer. The full tank at 1000 km
    // only marks the start, so its 40 litres don't count. After it come 10 and 25 litres over 500
    // km: 35 / 500 * 100 = 7.0. The partial fill adds its litres but can't close a stretch.
    const auto s = mer::fuelStats({fill(1500, 25, true), fill(1000, 40, true), fill(1300, 10, false)});
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->per100, 7.0);
    EXPECT_EQ(s->km, 500);
    // One fill of another fuel inside the stretch makes the figure meaningless, so no result is
    // given.
    EXPECT_FALSE(mer::fuelStats({fill(1000, 40, true), fill(1200, 10, false, "lpg"), fill(1500, 25, true)}));
    // Two fills at the same odometer cover no distance, and dividing by it has to be avoided.
    EXPECT_FALSE(mer::fuelStats({fill(1000, 40, true), fill(1000, 25, true)}));
    EXPECT_FALSE(mer::distanceCovered({1000, std::nullopt}));
    EXPECT_FALSE(mer::distanceCovered({1000, 1000}));
    // Gaps are skipped and the order does not matter: the highest reading minus the lowest, 1500 -
    // 1000. A single known reading, or two equal ones, give no distance.
    EXPECT_EQ(mer::distanceCovered({1200, std::nullopt, 1000, 1500}), 500);
    EXPECT_EQ(mer::expenseCategoriesFor(u"phev"_s).size(), 11);
    EXPECT_FALSE(mer::expenseCategoriesFor(u"bev"_s).contains(u"fuel"_s));
    // The expense was a fill and is now a repair, but the members still hold the fuel figures. The
    // body sends them as null, which clears them on the service, where leaving them out would not
    // say so.
    mer::Expense moved = fill(1000, 40, true);
    moved.category = u"repair"_s;
    const rt::Json body = moved.toBody();
    EXPECT_TRUE(body["liters"].is_null() && body["fullTank"].is_null() && body["fuelType"].is_null());
}

mer::CarEntry entryOf(const char* kind, const char* data) {
    mer::CarEntry e;
    e.id = u"x"_s;
    e.vehicleId = u"v"_s;
    e.kind = QString::fromLatin1(kind);
    e.data = rt::parseJson(data);
    return e;
}

TEST(CarlogPure, BookEntryReadersAndWriters) {
    // A text of blanks counts as absent, but one with content comes back untrimmed.
    EXPECT_FALSE(mer::jNonBlank(rt::Json("   ")));
    EXPECT_EQ(mer::jNonBlank(rt::Json(" a ")), u" a "_s);
    // Cut toward zero, not rounded. A number written as text is refused, not converted.
    EXPECT_EQ(mer::jTruncated(rt::Json(12.9)), 12);
    EXPECT_FALSE(mer::jTruncated(rt::Json("12")));
    // The two cleaners differ on empty text: bookClean drops null only, while ledgerClean drops
    // empty text as well. Zero and false are real values and stay in both.
    EXPECT_EQ(rt::dumpJson(mer::bookClean(rt::parseJson(R"({"a":null,"b":"","c":0})"))), R"({"b":"","c":0})");
    EXPECT_EQ(rt::dumpJson(mer::ledgerClean(rt::parseJson(R"({"note":"","brand":null,"c":0,"d":false})"))),
              R"({"c":0,"d":false})");
    // A part can't do without a readable fitting day, but an unknown category is replaced by
    // other, so an entry with a newer category is still shown.
    EXPECT_FALSE(mer::CarPart::of(entryOf("part", R"({"fittedOn":"last week"})")));
    EXPECT_EQ(mer::CarPart::of(entryOf("part", R"({"fittedOn":"2024-01-01","category":"wheels"})"))->category, u"other"_s);
    // A bad code drops its own wheel and not the set. Week 55, a code with a space and week 0 are
    // left out, and the front left tyre remains.
    const auto tyres = mer::TyreSet::of(entryOf("tyres", R"({"fl":"2419","fr":"5523","rl":"24 19","rr":"0019"})"));
    ASSERT_EQ(tyres->dots.size(), 1u);
    EXPECT_EQ(tyres->dots[0].first, u"fl"_s);
    mer::Trip t;
    // Written with one decimal: 12.345 becomes 12.3, and 0.05 goes up to 0.1, so a short trip does
    // not turn into zero.
    t.km = 12.345;
    EXPECT_EQ(t.toData()["km"].get<double>(), 12.3);
    t.km = 0.05;
    EXPECT_EQ(t.toData()["km"].get<double>(), 0.1);
    EXPECT_EQ(mer::Loan::of(entryOf("loan", R"({"who":"Ali","outAt":"2025-01-01T10:00:00Z","outKm":1500.7})"))->outKm, 1500);
    // The name is blank, so the loan is refused although its date and odometer are usable.
    EXPECT_FALSE(mer::Loan::of(entryOf("loan", R"({"who":" ","outAt":"2025-01-01","outKm":1})")));
    // Equal readings at start and end give no distance, but the day itself is still read for its
    // income.
    const auto day = mer::WorkDay::of(entryOf("workday", R"({"day":"2025-01-01","income":5,"currency":"IQD","startKm":1000,"endKm":1000})"));
    EXPECT_FALSE(day->km());
    mer::WorkDay w = *day;
    // An empty note is written out for a work day, while the empty name of a part below is left
    // out. The two writers treat empty text differently, as the two cleaners above do.
    w.note = QString();
    EXPECT_TRUE(w.toData().contains("note"));
    mer::CarPart p;
    p.fittedOn = u"2024-01-01"_s;
    p.name = QString();
    const rt::Json pd = p.toData();
    EXPECT_FALSE(pd.contains("work") || pd.contains("codes") || pd.contains("name"));
    EXPECT_EQ(mer::Fine::of(entryOf("fine", R"({"amount":5,"currency":"IQD","from":"2025-01-01"})"))->what, u"other"_s);
}

}  // namespace

// ---- the owner's tool catalogue, home card order, short numbers, service
// interval left, the walking link and the season checks

namespace tool_catalogue_tests {

using namespace mer;

QStringList idsOf(const std::vector<const ToolSpec*>& group) {
    QStringList out;
    for (const ToolSpec* t : group) out.push_back(QString::fromLatin1(t->id));
    return out;
}

// Looks through the groups that toolGroupsFor returns for one tile id. With the default control
// nothing is switched off from outside, so the facts alone decide.
bool shown(const ToolFacts& facts, const char* id, const AppControl& control = {}) {
    for (const auto& group : toolGroupsFor(facts, control))
        for (const ToolSpec* t : group)
            if (QString::fromLatin1(t->id) == QLatin1String(id)) return true;
    return false;
}

TEST(ToolCatalogue, HoldsFortySevenDistinctToolsInFourGroupsInGroupOrder) {
    const auto& rows = toolCatalogue();
    ASSERT_EQ(rows.size(), 47u);
    std::set<QString> ids;
    int lastGroup = 0;
    // Indexed by the group's enum value, so the groups have to be numbered from 0 up to
    // kToolGroupCount - 1.
    int perGroup[kToolGroupCount] = {};
    for (const ToolSpec& t : rows) {
        ids.insert(QString::fromLatin1(t.id));
        EXPECT_GE(int(t.group), lastGroup) << t.id;
        lastGroup = int(t.group);
        ++perGroup[int(t.group)];
        // Every tile id is its own feature key.
        EXPECT_EQ(featureKey(QString::fromLatin1(t.id)), QString::fromLatin1(t.id)) << t.id;
    }
    // The set drops repeated ids, so its size equals the row count only when no id occurs twice.
    // The four group counts below add up to the same 47, and adding a tool means changing both.
    EXPECT_EQ(ids.size(), 47u);
    EXPECT_EQ(perGroup[0], 12);
    EXPECT_EQ(perGroup[1], 16);
    EXPECT_EQ(perGroup[2], 10);
    EXPECT_EQ(perGroup[3], 9);
}

TEST(ToolCatalogue, ConditionalTilesFollowTheCarAndAccount) {
    struct Case {
        const char* name;
        ToolFacts facts;
        const char* tool;
        bool shown;
    };
    const ToolFacts none;
    ToolFacts petrol{.hasVehicle = true, .powertrain = QStringLiteral("ice")};
    // batteryApplicable has three states. Left unset, the powertrain decides, and petrol has no
    // battery tile. Once set to true, it shows the tile for the same petrol car.
    ToolFacts petrolBattery = petrol;
    petrolBattery.batteryApplicable = true;
    ToolFacts petrolNoBattery = petrol;
    petrolNoBattery.batteryApplicable = false;
    ToolFacts bev{.hasVehicle = true, .powertrain = QStringLiteral("bev")};
    ToolFacts phev{.hasVehicle = true, .powertrain = QStringLiteral("phev")};
    ToolFacts hev{.hasVehicle = true, .powertrain = QStringLiteral("hev")};
    ToolFacts shared = petrol;
    shared.vehicleShared = true;
    ToolFacts fleet = petrol;
    fleet.providerKey = QStringLiteral("tesla_fleet");
    ToolFacts needsLink = petrol;
    needsLink.variantNeedsLink = true;
    // Needing a link is not enough by itself: without a vehicle the link tile stays hidden.
    ToolFacts noCarNeedsLink = none;
    noCarNeedsLink.variantNeedsLink = true;
    ToolFacts shop = petrol;
    shop.shopOpen = true;
    ToolFacts guide = petrol;
    guide.vehicleData = true;
    const Case cases[] = {
        {"no car: tank", none, "tank", true},
        {"no car: sale", none, "sale", true},
        {"no car: battery", none, "battery", false},
        {"no car: link", none, "link", false},
        {"no car, capability: link", noCarNeedsLink, "link", false},
        {"bev: tank", bev, "tank", false},
        {"bev: battery", bev, "battery", true},
        {"phev: tank", phev, "tank", true},
        {"phev: battery", phev, "battery", true},
        {"hev: battery", hev, "battery", true},
        {"petrol: battery", petrol, "battery", false},
        {"petrol, battery applies", petrolBattery, "battery", true},
        {"petrol, battery does not apply", petrolNoBattery, "battery", false},
        {"shared car: sale", shared, "sale", false},
        {"own car: sale", petrol, "sale", true},
        {"fleet provider: link", fleet, "link", true},
        {"variant needs a link: link", needsLink, "link", true},
        {"store closed: shop", petrol, "shop", false},
        {"store open: shop", shop, "shop", true},
        {"guide switch off: vin", petrol, "vin", false},
        {"guide switch on: vin", guide, "vin", true},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(c.facts, c.tool), c.shown) << c.name;
}

TEST(ToolCatalogue, TheRemoteOffSetHidesTilesByFeatureKey) {
    const ToolFacts petrol{.hasVehicle = true, .powertrain = QStringLiteral("ice")};
    AppControl control;
    // The set holds feature keys, and several places can share one key. Switching off work also
    // turns off main-shift, and obd turns off main-diagnosis.
    control.off = {QStringLiteral("work"), QStringLiteral("obd")};
    EXPECT_FALSE(shown(petrol, "work", control));
    EXPECT_FALSE(shown(petrol, "obd", control));
    EXPECT_TRUE(shown(petrol, "records", control));
    // The home tab's main tiles share those feature keys.
    EXPECT_TRUE(control.isOff(QStringLiteral("main-shift")));
    EXPECT_TRUE(control.isOff(QStringLiteral("main-diagnosis")));
    EXPECT_FALSE(control.isOff(QStringLiteral("main-parking")));

    // A group whose tiles are all off comes back empty.
    AppControl allMore;
    for (const ToolSpec& t : toolCatalogue())
        if (t.group == ToolGroupId::more) allMore.off.insert(QString::fromLatin1(t.id));
    // The result keeps a slot for each group even when it is empty, so the fixed indexes used here
    // and by callers still point at the same group.
    const auto groups = toolGroupsFor(petrol, allMore);
    EXPECT_TRUE(groups[3].empty());
    EXPECT_FALSE(groups[0].empty());
}

TEST(ToolCatalogue, TheRemoteOrderPutsListedTilesFirstAndKeepsTableOrderElsewhere) {
    const ToolFacts petrol{.hasVehicle = true, .powertrain = QStringLiteral("ice")};
    AppControl control;
    // The order is one flat list for all groups. Fines and documents both sit in the third group,
    // so they lead it in the order given and the rest follow as in the table. The first group has
    // no listed tile and comes out as with no order.
    control.order = {QStringLiteral("fines"), QStringLiteral("documents")};
    const auto groups = toolGroupsFor(petrol, control);
    EXPECT_EQ(idsOf(groups[2]), (QStringList{"fines", "documents", "checkpoint", "drive", "trips", "parking", "dashcam", "loan",
                                             "travel", "accident"}));
    const auto plain = toolGroupsFor(petrol, {});
    EXPECT_EQ(idsOf(groups[0]), idsOf(plain[0]));
    EXPECT_EQ(idsOf(plain[0]).first(3), (QStringList{"records", "expenses", "tank"}));
}

TEST(RecentTools, TheOpenedToolGoesFirstOnceAndTheListKeepsSix) {
    struct Case {
        const char* name;
        std::optional<rt::Json> stored;
        const char* opened;
        QStringList want;
    };
    // The opened tool is taken out of the list before it is put in front, so it appears once. Then
    // the list is cut to six: with a to f kept, opening g drops f. A stored value that is no list
    // reads as empty, and the number 7 is kept as text.
    const Case cases[] = {
        {"nothing kept", std::nullopt, "fines", {"fines"}},
        {"not a list", rt::Json("trips"), "fines", {"fines"}},
        {"moves to the front", rt::Json::array({"trips", "fines", "obd"}), "fines", {"fines", "trips", "obd"}},
        {"seventh drops the oldest", rt::Json::array({"a", "b", "c", "d", "e", "f"}), "g", {"g", "a", "b", "c", "d", "e"}},
        {"elements as text", rt::Json::array({7, "trips"}), "fines", {"fines", "7", "trips"}},
    };
    for (const Case& c : cases) EXPECT_EQ(recentToolsAfter(c.stored, QString::fromLatin1(c.opened)), c.want) << c.name;
}

}  // namespace tool_catalogue_tests


namespace tool_catalogue_tests {

TEST(HomeCardOrder, FollowsTheThemeThenTheDefaultOrder) {
    struct Case {
        QStringList theme;
        QStringList want;
    };
    const QStringList plain{"reading", "alerts", "maintenance", "reminder"};
    // Names the home tab doesn't know are ignored, a repeated name keeps its first place, and
    // cards the theme leaves out are appended in the default order. No card gets lost through a
    // theme.
    const Case cases[] = {
        {{"maintenance", "reading"}, {"maintenance", "reading", "alerts", "reminder"}},
        {{"weather", "news"}, plain},
        {{}, plain},
        {{"reminder", "alerts", "reminder", "reading"}, {"reminder", "alerts", "reading", "maintenance"}},
    };
    for (const Case& c : cases) EXPECT_EQ(mer::homeCardOrder(c.theme), c.want) << c.theme.join(u',').toStdString();
}

// A width of 520 already gets four columns, and a much wider one gets no more than that.
TEST(ToolColumns, FourFromFiveHundredTwentyOn) {
    EXPECT_EQ(mer::toolColumnsFor(520), 4);
    EXPECT_EQ(mer::toolColumnsFor(519), 3);
    EXPECT_EQ(mer::toolColumnsFor(1200), 4);
}

}  // namespace tool_catalogue_tests


namespace tool_catalogue_tests {

TEST(WalkLink, ShortestRoundTripDecimalsAndAnEncodedComma) {
    struct Case {
        double lat, lng;
        const char* want;
    };
    // A whole number keeps its .0, and 179.99999999999997 needs all 17 digits, since fewer would
    // turn it into 180. The comma between the two numbers is written as %2C because it is inside a
    // query value.
    const Case cases[] = {
        {33.3152, 44.0, "https://maps.example/maps/dir/?api=1&destination=33.3152%2C44.0&travelmode=walking"},
        {-0.1, 179.99999999999997, "https://maps.example/maps/dir/?api=1&destination=-0.1%2C179.99999999999997&travelmode=walking"},
        {36.19, -122.0, "https://maps.example/maps/dir/?api=1&destination=36.19%2C-122.0&travelmode=walking"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mer::walkUri({.lat = c.lat, .lng = c.lng}, QStringLiteral("maps.example")), QString::fromLatin1(c.want)) << c.want;
    // Every text reads back as the same double.
    for (double v : {0.1 + 0.2, 1e-7, 123456.789, -33.0})
        EXPECT_EQ(mer::shortestDecimal(v).toDouble(), v) << mer::shortestDecimal(v).toStdString();
}

}  // namespace tool_catalogue_tests


namespace tool_catalogue_tests {

TEST(Season, MarchToAugustIsSummer) {
    struct Case {
        rt::LocalDate day;
        const char* season;
    };
    // The pairs sit on either side of the two changes, so an edge moved by one day fails.
    const Case cases[] = {{{2026, 2, 28}, "winter"}, {{2026, 3, 1}, "summer"}, {{2026, 8, 31}, "summer"}, {{2026, 9, 1}, "winter"}};
    for (const Case& c : cases) EXPECT_EQ(mer::seasonFor(c.day), QString::fromLatin1(c.season)) << c.day.month << '-' << c.day.day;
}

TEST(Season, TheLogLineTakesTheNewestRealRecordOfTheCategory) {
    auto rec = [](const char* id, const char* day, const char* category) {
        mer::ServiceRecord r;
        r.id = QString::fromLatin1(id);
        r.performedOn = QString::fromLatin1(day);
        r.category = QString::fromLatin1(category);
        return r;
    };
    std::vector<mer::ServiceRecord> records{rec("a", "2024-03-01", "coolant"), rec("b", "2024-11-20", "coolant"), rec("c", "2025-01-05", "coolant"),
                                            rec("d", "2025-02-01", "coolant"), rec("e", "2025-06-01", "brakes")};
    // Marks by position in the list above: c becomes simulated and d deleted. Both are newer than
    // b, so they would win if they were not skipped. A deletion time of 0 still counts, as it is
    // the presence of the time that matters and not its value.
    records[2].simulated = true;
    records[3].deletedAt = rt::Instant::fromMillis(0);
    EXPECT_EQ(mer::lastOfCategory(records, QStringLiteral("coolant"))->id, QStringLiteral("b"));
    EXPECT_FALSE(mer::lastOfCategory(records, QStringLiteral("tires")));
    // The lights item has no category; the battery item is in both seasons.
    EXPECT_STREQ(mer::seasonItems(QStringLiteral("winter")).back().category, "");
    EXPECT_EQ(mer::seasonItems(QStringLiteral("summer")).size(), 4u);
}

}  // namespace tool_catalogue_tests

namespace tool_catalogue_tests {

TEST(CompactNumber, ShortFormsOfLargeNumbers) {
    struct Case {
        double value;
        const char* text;
        bool suffix;
    };
    // Three significant digits, with trailing zeros dropped: 12.34 gives 12.3, 1250000 gives 1.25M
    // and 123456789 gives 123M. The suffix starts at 1000, and a minus sign does not change the
    // choice, so -4200 is -4.2K.
    const Case cases[] = {
        {999, "999", false},          {12.34, "12.3", false},       {1000, "1K", true},          {12500, "12.5K", true},
        {3000000, "3M", true},        {250000, "250K", true},       {10000, "10K", true},        {1250000, "1.25M", true},
        {-4200, "-4.2K", true},       {123456789, "123M", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mer::compactNumberText(c.value), QString::fromLatin1(c.text)) << c.value;
        EXPECT_EQ(mer::compactNumberHasSuffix(c.value), c.suffix) << c.value;
    }
}

TEST(ServiceLeft, ByKmElseByDaysElseNone) {
    // The share is what remains over the whole interval: 2500 / (60000 - 50000) = 0.25. A negative
    // rest is held at 0, so a bar drawn from it can't go below empty.
    mer::Reminder byKm;
    byKm.remainingKm = 2500;
    byKm.dueKm = 60000;
    byKm.basis.lastOdometerKm = 50000;
    EXPECT_DOUBLE_EQ(*mer::serviceLeft(byKm), 0.25);
    byKm.remainingKm = -300;  // past due: nothing left
    EXPECT_DOUBLE_EQ(*mer::serviceLeft(byKm), 0.0);

    // Without kilometres the days are used. From 1 January to 1 May 2026 is 31 + 28 + 31 + 30 =
    // 120 days, of which 50 remain.
    mer::Reminder byDays;
    byDays.remainingDays = 50;
    byDays.dueOn = QStringLiteral("2026-05-01");
    byDays.basis.lastPerformedOn = QStringLiteral("2026-01-01");
    EXPECT_NEAR(*mer::serviceLeft(byDays), 50.0 / 120.0, 1e-9);
    // The interval would be negative, and the share of it has no meaning, so no value is returned.
    // A missing last service has the same result.
    byDays.basis.lastPerformedOn = QStringLiteral("2026-06-01");  // due before the last service
    EXPECT_FALSE(mer::serviceLeft(byDays));
    byDays.basis.lastPerformedOn.reset();
    EXPECT_FALSE(mer::serviceLeft(byDays));
}

}  // namespace tool_catalogue_tests
// ---- the rules of the owner's log forms: the invoice prefill, the texts of
// amounts, the fields still from the invoice, the spend periods on the
// calendar and the tank sizes a profile accepts.

namespace log_forms_test {
namespace {

using mer::Num;

mer::Attachment invoiceWith(std::vector<mer::ExtractedAmount> amounts, QStringList dates = {}, std::optional<qint64> km = {}) {
    mer::Attachment a;
    a.id = QStringLiteral("att-9");
    a.extracted = mer::Extracted{.amounts = std::move(amounts), .dates = std::move(dates), .odometerKm = km};
    return a;
}

// Amounts are compared as bare numbers without converting currencies. Two of them are 450, and the
// one listed first wins, so the currency is USD and not EUR. Amount and currency have to come from
// the same entry.
TEST(LogForms, ThePrefillTakesTheLargestAmountFirstOfEqualsTheFirstDateAndTheOdometer) {
    const auto p = mer::RecordPrefill::fromAttachment(invoiceWith(
        {{Num(qint64(120)), QStringLiteral("IQD")}, {Num(qint64(450)), QStringLiteral("USD")}, {Num(qint64(450)), QStringLiteral("EUR")}},
        {QStringLiteral("2024-11-03"), QStringLiteral("2024-12-01")}, 84200));
    EXPECT_EQ(p.attachmentId, QStringLiteral("att-9"));
    EXPECT_EQ(p.amount, Num(qint64(450)));
    EXPECT_EQ(p.currency, QStringLiteral("USD"));
    EXPECT_EQ(p.date, QStringLiteral("2024-11-03"));
    EXPECT_EQ(p.odometerKm, 84200);

    // Nothing was extracted from this attachment. The prefill then carries the attachment id
    // alone, with its other members at their defaults.
    mer::Attachment bare;
    bare.id = QStringLiteral("att-0");
    const auto none = mer::RecordPrefill::fromAttachment(bare);
    EXPECT_EQ(none, (mer::RecordPrefill{.attachmentId = QStringLiteral("att-0")}));
}

TEST(LogForms, AmountTextsRoundTrip) {
    struct Case {
        double value;
        const char* form;   // as the form shows it for editing
        const char* plain;  // its plain form
    };
    // The form text is rounded to two decimals, so 0.125 becomes 0.13 and 1234.567 becomes
    // 1234.57, while the plain text keeps the value as it is. A whole number has no decimal point
    // in either.
    const Case cases[] = {{1500.5, "1500.5", "1500.5"}, {12000, "12000", "12000"}, {45.0, "45", "45"},
                          {0.125, "0.13", "0.125"},      {1234.567, "1234.57", "1234.567"},  {0, "0", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(mer::formAmountText(c.value), QString::fromLatin1(c.form));
        EXPECT_EQ(mer::plainNumberText(c.value), QString::fromLatin1(c.plain));
    }
    EXPECT_EQ(mer::amountOfText(QStringLiteral(" 1,250 ")), 1250.0);
    EXPECT_EQ(mer::amountOfText(QStringLiteral("1,000.5")), 1000.5);
    EXPECT_EQ(mer::amountOfText(QStringLiteral("1.2.3")), std::nullopt);
    EXPECT_EQ(mer::amountOfText(QStringLiteral("")), std::nullopt);
    // Number parsers commonly read this word as infinity, so it needs a refusal of its own.
    EXPECT_EQ(mer::amountOfText(QStringLiteral("inf")), std::nullopt);
}

// A comma counts only where it can be a thousands mark; a decimal comma (as
// French and Spanish write 12.5) is refused, never read as a tenfold amount.
TEST(LogForms, ACommaThatCannotMarkThousandsIsNoAmount) {
    // A comma is accepted when digits stand before it and exactly three follow it, up to the next
    // comma, the point or the end. So 1,250 and 12,500,000 pass, while 12,5 and 1,2500 fail, and a
    // comma after the decimal point fails as well.
    const struct {
        const char* text;
        std::optional<double> want;
    } cases[] = {
        {"12,5", std::nullopt},      {"12,50", std::nullopt},       {"1,2500", std::nullopt},
        {",250", std::nullopt},      {"1,250.5,0", std::nullopt},   {"1.250,5", std::nullopt},
        {"1,,250", std::nullopt},    {"1250,", std::nullopt},       {"1,250", 1250.0},
        {"12,500,000", 12500000.0},  {"1,250.75", 1250.75},         {"12.5", 12.5},
    };
    for (const auto& c : cases) EXPECT_EQ(mer::amountOfText(QString::fromLatin1(c.text)), c.want) << c.text;
}

TEST(LogForms, AFieldIsFromTheInvoiceOnlyWhileItsTextIsExactlyTheInvoicesValue) {
    mer::InvoiceMarks marks;
    // Called without a page, which then counts as page 1.
    marks.mark(QStringLiteral("totalAmount"), QStringLiteral("1500.5"));
    marks.mark(QStringLiteral("odometerKm"), QStringLiteral("84200"), 2);
    EXPECT_EQ(marks.sourceOf(QStringLiteral("totalAmount"), QStringLiteral("1500.5")),
              (mer::FieldSource{.origin = QStringLiteral("ocr"), .page = 1}));
    EXPECT_EQ(marks.sourceOf(QStringLiteral("odometerKm"), QStringLiteral("84200")),
              (mer::FieldSource{.origin = QStringLiteral("ocr"), .page = 2}));
    // The comparison is on the text and not the number: 1500.50 is the same amount, but the owner
    // has edited it, so it no longer counts as read from the invoice. A field that was not marked
    // gives the same default source.
    EXPECT_EQ(marks.sourceOf(QStringLiteral("totalAmount"), QStringLiteral("1500.50")), mer::FieldSource{});
    EXPECT_EQ(marks.sourceOf(QStringLiteral("title"), QString()), mer::FieldSource{});
}

TEST(LogForms, SpendPeriodsAreCountedOnTheCalendar) {
    using R = mer::SpendRange;
    const rt::LocalDate today{2025, 3, 12};
    struct Case {
        R range;
        rt::LocalDate from;
    };
    // Both ends count. A week goes back 6 days to 6 March and a month 29 days to 11 February,
    // which makes 7 and 30 days. Half a year starts on the first of the month five months back,
    // and a year on 1 January.
    const Case cases[] = {{R::week, {2025, 3, 6}}, {R::month, {2025, 2, 11}}, {R::halfYear, {2024, 10, 1}}, {R::year, {2025, 1, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(mer::spendRangeName(c.range).toStdString());
        EXPECT_EQ(mer::spendPeriod(c.range, today), std::make_pair(c.from, today));
    }
    // Five months back from May is December of the year before. Starting on the first avoids the
    // question of a 31st in a shorter month.
    EXPECT_EQ(mer::spendPeriod(R::halfYear, {2025, 5, 31}).first, (rt::LocalDate{2024, 12, 1})) << "across the year";
    EXPECT_EQ(mer::spendPeriod(R::custom, today, rt::LocalDate{2025, 1, 2}), std::make_pair(rt::LocalDate{2025, 1, 2}, today));
    // A custom range without a start covers today alone.
    EXPECT_EQ(mer::spendPeriod(R::custom, today), std::make_pair(today, today));
}

TEST(LogForms, TankSizes) {
    // Both 5 and 300 are inside the range. A size that is not given is accepted below, since a
    // profile may leave it out, but 0 is a given value and is refused.
    for (double ok : {5.0, 60.0, 300.0}) EXPECT_TRUE(mer::tankSizeOk(ok)) << ok;
    for (double bad : {4.9, 300.5, 0.0}) EXPECT_FALSE(mer::tankSizeOk(bad)) << bad;
    EXPECT_TRUE(mer::tankSizeOk(std::nullopt));
}

}  // namespace
}  // namespace log_forms_test
// Blob names made from car-book ids.
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(BlobNames, OnlyIdsThatAreOneNameNameABlob) {
    struct Case {
        QString id;
        bool ok;
    };
    // What passes is made of ASCII letters, digits, hyphens and underscores, with 1 to 100
    // characters. The dot is refused even inside a name, which rules out the directory names along
    // with it.
    const std::vector<Case> cases{
        {u"6f1c2a9e-41b3-4c1d-9a53-0d2f8e7b1c44"_s, true},
        {u"loan_7"_s, true},
        {u""_s, false},
        {u"."_s, false},
        {u".."_s, false},
        {u"a/b"_s, false},   // would share the file of "a_b"
        {u"../x"_s, false},
        {u"a\\b"_s, false},
        {u"a b"_s, false},
        {u"a.b"_s, false},
        {u"ملف"_s, false},
        {QString(101, u'a'), false},
        {QString(100, u'a'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        // The check and the two prefix makers have to agree. If a maker accepted an id that the
        // check refuses, two entries could end up sharing one file.
        EXPECT_EQ(mer::idNamesBlob(c.id), c.ok);
        EXPECT_EQ(mer::loanPhotoPrefix(c.id, u"out"_s).has_value(), c.ok);
        EXPECT_EQ(mer::partPhotoPrefix(c.id).has_value(), c.ok);
        // A name that is made is its own file: nothing else maps onto it.
        if (c.ok) EXPECT_EQ(mer::FileBlobStore::fileNameOf(*mer::partPhotoPrefix(c.id)), u"part-"_s + c.id);
    }
    EXPECT_EQ(mer::loanPhotoPrefix(u"L1"_s, u"back"_s), u"loan-L1-back"_s);
    // The id is good here, but the second argument is neither out nor back, so no name is made.
    EXPECT_FALSE(mer::loanPhotoPrefix(u"L1"_s, u"side"_s));
}

}  // namespace

// The tyre size comparison on the worked examples: diameters, the
// speedometer and odometer error, engine speed, ride height, width and the
// axle figures, each as shown (rounded half away from zero), and the
// verdict at its edges.
namespace {

using mer::TyreChange;
using mer::TyreSize;

// `v` rounded half away from zero to `digits` decimals, as the figures read.
double shown(double v, int digits) {
    // For an engine speed change of -6.575 and one digit, the scaled value is -65.75, which rounds
    // to -66 and gives -6.6.
    const double scale = std::pow(10.0, digits);
    return std::round(v * scale) / scale;  // std::round rounds half away from zero
}

TEST(TyreExamples, BiggerOffRoadSizeAgainstTheOriginal) {
    // The diameter is two sidewalls plus the rim: 2 * 265 * 0.70 + 17 * 25.4 = 371 + 431.8 = 802.8
    // mm. The new size gives 427.5 + 431.8 = 859.3 mm, and the ratio of the two, about 1.0704, is
    // behind most of the rows below.
    const TyreSize oldSize = *TyreSize::parse(QStringLiteral("265/70R17"));
    const TyreSize newSize = *TyreSize::parse(QStringLiteral("285/75R17"));
    const TyreChange c{oldSize, newSize};
    struct Row {
        const char* what;
        double value;
        int digits;
        double want;
    };
    // Values are compared after rounding to the digits shown, so a small floating-point difference
    // does not matter unless it crosses a rounding edge. The ride height is half the change in
    // diameter, 28.25 mm, because the axle sits at the wheel's centre.
    const std::vector<Row> rows{
        {"old diameter", oldSize.diameterMm, 1, 802.8},
        {"new diameter", newSize.diameterMm, 1, 859.3},
        {"bigger by %", c.percent(), 1, 7.0},
        {"speedometer 100 is", c.realSpeed(), 1, 107.0},
        {"odometer 1000 is", c.realKm(), 0, 1070},
        {"engine speed %", c.rpmPercent(), 1, -6.6},
        {"ride height mm", (newSize.diameterMm - oldSize.diameterMm) / 2, 0, 28},
        {"width mm", newSize.widthMm - oldSize.widthMm, 0, 20},
        {"same pull back at", c.ratio() * 4.10, 2, 4.39},
        {"pulls as if", 4.10 / c.ratio(), 2, 3.83},
    };
    for (const Row& r : rows) EXPECT_EQ(shown(r.value, r.digits), r.want) << r.what;
    EXPECT_EQ(c.verdict(), QStringLiteral("much"));
    // The ratio asked for is about 4.39, and the answer is the pair of listed axle ratios on
    // either side of it.
    EXPECT_EQ(mer::nearestAxles(c.ratio() * 4.10), (std::array<double, 2>{4.30, 4.56}));
    // The numbers fit a road speed of 100 km/h: 1666.67 metres a minute over a circumference of
    // 2.522 m is 660.8 turns, and times 4.10 that is 2709. The bigger tyre turns more slowly, and
    // the 4.30 axle wins back part of the difference.
    EXPECT_EQ(mer::engineRpm(oldSize, 4.10, 1.0), 2709);
    EXPECT_EQ(mer::engineRpm(newSize, 4.10, 1.0), 2531);
    EXPECT_EQ(mer::engineRpm(newSize, 4.30, 1.0), 2655);
}

TEST(TyreExamples, IdenticalSizesAndTheVerdictEdges) {
    const TyreSize s = *TyreSize::parse(QStringLiteral("265/70R17"));
    const TyreChange same{s, s};
    EXPECT_EQ(shown(same.realSpeed(), 1), 100.0);
    EXPECT_EQ(shown(same.realKm(), 0), 1000);
    EXPECT_EQ(shown(same.rpmPercent(), 1), 0.0);
    EXPECT_EQ(same.verdict(), QStringLiteral("ok"));
    // Built directly with a diameter of 1000 mm, so 1 mm is a tenth of a percent. Up to 3 percent
    // either way is ok and up to 6 is watch, with both edges included. The rows at 0.1 mm beyond
    // an edge fall into the next verdict.
    const TyreSize base{200, 16, 1000};
    const std::vector<std::pair<double, const char*>> edges{
        {1030, "ok"}, {970, "ok"}, {1030.1, "watch"}, {1060, "watch"}, {940, "watch"}, {1060.1, "much"}, {939.9, "much"}};
    for (const auto& [diameter, verdict] : edges)
        EXPECT_EQ((TyreChange{base, {200, 16, diameter}}).verdict(), QString::fromLatin1(verdict)) << diameter;
}

// What the gas-kit sheet may store: a kit is kept while its odometer is
// missing or wrong, and a cost is never read in a currency nobody chose.
mer::CarProfile keptKit(std::optional<QString> currency) {
    // The earlier kit has a value in each gas field, so a test can tell a field that was cleared
    // from one that was left alone.
    mer::CarProfile p;
    p.tankLiters = mer::Num(qint64(50));
    p.gasKm = 90000;
    p.gasCost = mer::Num(qint64(800));
    p.gasOn = QStringLiteral("2023-01-10");
    p.currency = std::move(currency);
    return p;
}

TEST(GasKit, WhatIsMissingOrWrongIsNamedAndNothingIsStored) {
    struct Case {
        const char* km;
        const char* cost;
        std::optional<QString> profileCurrency, chosen;
        bool kmMissing, kmBad, costBad, currencyMissing;
    };
    // The odometer has to be a whole number that is not negative, and blanks count as missing, not
    // as wrong. A currency is asked for only when there is a cost, and an empty one counts as
    // none. The last row expects two complaints at once, so the check must not stop at the first.
    const Case cases[] = {
        {"", "800", QStringLiteral("USD"), std::nullopt, true, false, false, false},
        {"   ", "", QStringLiteral("USD"), std::nullopt, true, false, false, false},
        {"12.5", "", QStringLiteral("USD"), std::nullopt, false, true, false, false},
        {"-4", "", QStringLiteral("USD"), std::nullopt, false, true, false, false},
        {"9000", "a lot", QStringLiteral("USD"), std::nullopt, false, false, true, false},
        {"9000", "800", std::nullopt, std::nullopt, false, false, false, true},
        {"9000", "800", QString(), std::nullopt, false, false, false, true},
        {"", "800", std::nullopt, std::nullopt, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1|%2").arg(QString::fromLatin1(c.km), QString::fromLatin1(c.cost)).toStdString());
        const mer::GasKitCheck got = mer::gasKitProfile(keptKit(c.profileCurrency), {.kmText = QString::fromLatin1(c.km),
                                                                                    .costText = QString::fromLatin1(c.cost),
                                                                                    .currency = c.chosen});
        EXPECT_FALSE(got.ok());
        EXPECT_EQ(got.kmMissing, c.kmMissing);
        EXPECT_EQ(got.kmBad, c.kmBad);
        EXPECT_EQ(got.costBad, c.costBad);
        EXPECT_EQ(got.currencyMissing, c.currencyMissing);
    }
}

TEST(GasKit, TheKitIsStoredWithTheOtherFiguresUnchanged) {
    // Blanks around the odometer are ignored, and the cost follows the thousands rule of the
    // amount texts, so 1,250.5 is read as 1250.5.
    const mer::GasKitCheck got = mer::gasKitProfile(keptKit(QStringLiteral("EUR")), {.kmText = QStringLiteral(" 91000 "),
                                                                                     .costText = QStringLiteral("1,250.5"),
                                                                                     .fittedOn = rt::LocalDate{2024, 3, 9},
                                                                                     .currency = QStringLiteral("USD")});
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.profile->gasKm, 91000);
    EXPECT_DOUBLE_EQ(got.profile->gasCost->toDouble(), 1250.5);
    EXPECT_EQ(got.profile->gasOn, QStringLiteral("2024-03-09"));
    EXPECT_EQ(got.profile->currency, QStringLiteral("EUR")) << "the profile's own currency wins";
    EXPECT_EQ(got.profile->tankLiters, keptKit(std::nullopt).tankLiters);

    // No cost: no currency is needed and none is made up; no day is absent.
    const mer::GasKitCheck bare = mer::gasKitProfile(keptKit(std::nullopt), {.kmText = QStringLiteral("5000")});
    ASSERT_TRUE(bare.ok());
    // The profile handed in had a cost of 800 and a day in 2023. Both are gone afterwards, so a
    // field left empty replaces the earlier figure and does not keep it.
    EXPECT_FALSE(bare.profile->gasCost);
    EXPECT_FALSE(bare.profile->currency);
    EXPECT_FALSE(bare.profile->gasOn);

    // A chosen currency is used when the profile has none.
    const mer::GasKitCheck chosen = mer::gasKitProfile(keptKit(std::nullopt), {.kmText = QStringLiteral("5000"),
                                                                               .costText = QStringLiteral("700"),
                                                                               .currency = QStringLiteral("IQD")});
    ASSERT_TRUE(chosen.ok());
    EXPECT_EQ(chosen.profile->currency, QStringLiteral("IQD"));
}

}  // namespace

// ---- finding an owner tool by typing: the folding of Arabic and Kurdish
// forms, words anywhere and in any order, the training texts a tool is also
// found by, and direct matches ahead of training matches

namespace tool_search_tests {

using namespace mer;


// findTools answers with positions in the given list, best match first. They are turned into ids
// in that order, so the callers compare the ranking too.
QStringList idsFound(const std::vector<ToolName>& tools, const char* query, const QHash<QString, QString>& index = {}) {
    QStringList out;
    for (std::size_t i : findTools(tools, QString::fromUtf8(query), index)) out.push_back(tools[i].id);
    return out;
}

TEST(ToolSearch, FoldingMakesTheWrittenFormsOfALetterOne) {
    struct Case {
        const char* typed;
        const char* written;
    };
    const Case cases[] = {
        {"EXPENSES", "expenses"},
        {"احمد", "أحمد"},                 // hamza on alef
        {"اسعاف", "إسعاف"},               // hamza under alef
        {"سياره", "سيارة"},               // teh marbuta
        {"مصاريف", "مَصَارِيفُ"},          // short vowels
        {"مصاريف", "مصـــاريف"},          // tatweel
        {"ی", "ي"},                        // Arabic yeh and Farsi yeh
        {"مستشفی", "مستشفى"},             // alef maksura
        {"کار", "كار"},                    // Arabic kaf and keheh
        {"کاز", "گاز"},                    // gaf
        {"جاک", "چاک"},                    // tcheh
    };
    // Both sides are folded before comparing. The folded form itself is not fixed here, only that
    // the two spellings meet in the same one, so it may change as long as names and queries go
    // through the same function.
    for (const Case& c : cases)
        EXPECT_EQ(foldToolText(QString::fromUtf8(c.typed)), foldToolText(QString::fromUtf8(c.written))) << c.typed << " / " << c.written;
    // Words are split at any run of whitespace, tabs and line ends included, and come out folded,
    // which here shows as lower case.
    EXPECT_EQ(toolQueryWords(QStringLiteral("  Oil\tLEVEL \n")), (QStringList{"oil", "level"}));
    EXPECT_TRUE(toolQueryWords(QString::fromUtf8("ـــ ً")).isEmpty()) << "only tatweel and a vowel mark: no words";
}

TEST(ToolSearch, EveryWordMustBeInTheNameAnywhereAndInAnyOrder) {
    const std::vector<ToolName> tools{{"records", "Service records"}, {"expenses", "Expenses"},
                                      {"reminders", "Service reminders"}, {"ar", QString::fromUtf8("سجل الصيانة")}};
    struct Case {
        const char* query;
        QStringList want;
    };
    // A word matches as a part of the name, so rec and serv together find the service records. One
    // word that is not found rules the tool out. A query that folds to no words asks for nothing
    // in particular and lists the tools in their given order.
    const Case cases[] = {
        {"service", {"records", "reminders"}},
        {"RECORDS service", {"records"}},
        {"rec serv", {"records"}},
        {"service nothing", {}},
        {"الصيانه", {"ar"}},
        {"صيانة سجل", {"ar"}},
        {"ـ", {"records", "expenses", "reminders", "ar"}},  // folds to nothing: every tool
    };
    for (const Case& c : cases) EXPECT_EQ(idsFound(tools, c.query), c.want) << c.query;
}

TEST(ToolSearch, TrainingTextsFindAToolAfterTheDirectMatches) {
    const std::vector<TrainingChapterText> book{
        {.id = "diagnose",
         .items = {{.id = "codes", .title = "Reading fault codes", .words = {"check engine"}, .steps = {"Plug the adapter in"}},
                   {.id = "lights", .title = "Warning lights", .words = {}, .steps = {}}}},
        {.id = "money", .items = {{.id = "finance", .title = "Where the money goes", .words = {"diagnose costs"}, .steps = {}}}},
    };
    const QHash<QString, QString> index = trainingIndex(book);
    // Texts are joined in the order title, words, steps, item after item, and folded like a query.
    // A chapter is stored under its id with a leading #, so it can't clash with an item of the
    // same name. The id itself is not part of the searched text.
    EXPECT_EQ(index.value("#diagnose"), QStringLiteral("reading fault codes check engine plug the adapter in warning lights"));
    EXPECT_EQ(index.value("codes"), QStringLiteral("reading fault codes check engine plug the adapter in"));

    const std::vector<ToolName> tools{{"obd", "Car diagnosis"}, {"finance", "Spend report"}, {"diag", "Diagnose history"}};
    // "obd" is searched with the whole chapter "#diagnose", "finance" with its
    // own item; the direct match comes first whatever the catalogue order.
    EXPECT_EQ(idsFound(tools, "adapter", index), (QStringList{"obd"}));
    // The tool diag has the word in its name and comes first, though it is last in the list.
    // Finance follows through the words of its training item. The obd tool is missing because its
    // name says diagnosis and its chapter's text does not hold the word.
    EXPECT_EQ(idsFound(tools, "diagnose", index), (QStringList{"diag", "finance"}));
    EXPECT_EQ(idsFound(tools, "car lights", index), (QStringList{"obd"})) << "name and training text together";
    EXPECT_EQ(idsFound(tools, "adapter"), QStringList{}) << "without a book: names alone";
    // A tool id loses its hyphen to become the key of its training item, while an id without one
    // is used unchanged.
    EXPECT_EQ(toolTrainingKey("repair-ok"), QStringLiteral("repairok"));
    EXPECT_EQ(toolTrainingKey("tyres"), QStringLiteral("tyres"));
}

}  // namespace tool_search_tests
