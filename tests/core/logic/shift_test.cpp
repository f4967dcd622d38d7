/*
 * Checks the path of a driver's shift from book entries to figures: entries are read and merged
 * into shifts, written back in a compact form, and summed into one report per currency. Money
 * follows one rule throughout, a fare counting as its amount less the commission, and the item and
 * the report must agree on it. Times are fixed in UTC and the present moment is passed in, so
 * nothing depends on the real clock. The small functions behind the forms, for usual fares, typed
 * amounts and the commission limit, are checked with the same item records.
 */
#include "lib/core/shifts/shift.h"

#include "runtime/time.h"

#include <gtest/gtest.h>

namespace mer {
namespace {

rt::Json sj(const char* text) { return rt::Json::parse(text); }

// Noon on the day used by fareOf, so the items made for hours 8 and 9 lie in the past.
const rt::Instant kShiftNow = rt::utcTime(2024, 3, 5, 12, 0);

// Only the id, hour and amount vary. The payment is left at its default, which the reports count
// as cash in hand, and a test that needs a debt, an app or a cost overwrites the fields
// afterwards.
WorkItem fareOf(const char* id, int hour, Num amount) {
    WorkItem w;
    w.id = id;
    w.kind = "fare";
    w.at = rt::utcTime(2024, 3, 5, hour, 0);
    w.amount = amount;
    return w;
}

// Items reach a shift in two ways, embedded in its "items" list or as separate entries naming it,
// and reading merges both by id. The separate i2 stands before its shift in the book on purpose:
// the order of entries must not matter.
TEST(ShiftRecords, ReadWriteAndMerge) {
    const std::vector<BookEntry> book = {
        {"i2", "workitem", sj(R"({"shift":"s1","k":"fare","at":"2024-03-05T09:00:00Z","a":7000,"p":"app"})")},
        {"s1", "shift", sj(R"({"mode":"taxi","startAt":"2024-03-05T08:00:00Z","currency":"IQD","pausedMin":0,
            "km":3.14159,"startKm":1000,"endKm":1000,"items":[
            {"i":"i1","k":"fare","at":"2024-03-05T08:30:00Z","a":5000},
            {"i":"i2","k":"fare","at":"2024-03-05T08:40:00Z","a":6000},
            {"k":"fare","at":"2024-03-05T08:50:00Z","a":1},
            {"i":"i3","k":"tip","at":"2024-03-05T08:50:00Z"},
            {"i":"i4","k":"fuel","at":"2024-03-05T08:55:00Z","a":2000,"n":""}]})")},
        {"s0", "shift", sj(R"({"mode":"taxi","currency":"IQD"})")},
        {"i9", "workitem", sj(R"({"shift":"s0","k":"fare","at":"2024-03-05T09:00:00Z","a":1})")},
        {"s2", "shift", sj(R"({"mode":"other","startAt":"2024-03-06T08:00:00Z","currency":"USD","endKm":1040,"startKm":1000})")},
    };
    // Two of the three shifts remain, newest start first: s0 has no start time and is dropped
    // together with its item i9. Inside s1 the item without an id and the tip without an amount
    // are dropped too, which leaves i2, i4 and i1.
    const auto shifts = shiftsOf(book);
    ASSERT_EQ(shifts.size(), 2u);
    EXPECT_EQ(shifts[0].id, "s2");
    // No distance is stored for s2, so it comes from the odometer: 1040 - 1000 = 40. For s1 the
    // stored distance is used, although its two readings are equal.
    EXPECT_EQ(shifts[0].km(), 40.0);
    const Shift& s = shifts[1];
    EXPECT_EQ(s.km(), 3.14159);
    ASSERT_EQ(s.items.size(), 3u);
    EXPECT_EQ(s.items[0].id, "i2");  // its own entry wins, newest first
    EXPECT_EQ(s.items[0].amount, Num(7000));
    EXPECT_EQ(s.items[0].pay, "app");
    EXPECT_EQ(s.items[1].id, "i4");
    // An empty note is read as no note, so it is not written back either.
    EXPECT_EQ(s.items[1].note, std::nullopt);
    EXPECT_EQ(s.items[2].pay, "cash");

    // Written without its items, the shift also leaves out the zero pause and rounds the distance
    // to one decimal, 3.14159 to 3.1. Reading keeps the full value; the rounding happens on
    // writing.
    const rt::Json data = s.toData();
    EXPECT_EQ(data.dump(),
              R"({"mode":"taxi","startAt":"2024-03-05T08:00:00Z","currency":"IQD","startKm":1000,"endKm":1000,"km":3.1})");
    // A separate entry must carry the id of its shift, as nothing else ties them together; the
    // plain data form below has no such key.
    EXPECT_EQ(s.items[0].toEntry("s1").dump(),
              R"({"shift":"s1","k":"fare","at":"2024-03-05T09:00:00Z","a":7000,"p":"app"})");
    EXPECT_EQ(s.items[1].data().dump(), R"({"k":"fuel","at":"2024-03-05T08:55:00Z","a":2000})");
    // With true the items are embedded, and reading that one entry must give back the same items
    // without any separate ones.
    const auto back = shiftOf({"s1", "shift", s.toData(true)});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->items, s.items);
}

// Worked time is the span from start to end, or to now, less the finished breaks and the one still
// running: 60 - 10 - 5 = 45 minutes.
TEST(ShiftRecords, WorkedTime) {
    Shift s;
    s.startAt = kShiftNow - std::chrono::minutes(60);
    s.pausedMin = 10;
    s.pausedAt = kShiftNow - std::chrono::minutes(5);
    EXPECT_EQ(s.worked(kShiftNow), std::chrono::minutes(45));
    // Breaks longer than the shift, 90 minutes against 60, stop at zero instead of going negative.
    s.pausedMin = 90;
    EXPECT_EQ(s.worked(kShiftNow), rt::Micros{0});
    s.pausedAt.reset();
    s.pausedMin = 0;
    // Once the shift has ended the end time replaces the present moment: it began 60 minutes ago
    // and ended 30 minutes ago, which leaves 30.
    s.endAt = kShiftNow - std::chrono::minutes(30);
    EXPECT_EQ(s.worked(kShiftNow), std::chrono::minutes(30));
}

// The debt fare names no app and so counts for the shift's Baly, while the other fare's own app
// takes precedence. An unpaid fare is already in the gross and in the app and hour figures, but
// not yet in the day's result.
TEST(ShiftReports, OwedFaresCurrenciesAndWorkDays) {
    Shift s;
    s.id = "s";
    s.currency = "IQD";
    s.app = QString("Baly");
    s.startAt = rt::utcTime(2024, 3, 5, 8, 0);
    s.endAt = rt::utcTime(2024, 3, 5, 10, 0);
    s.rent = Num(10000);
    WorkItem owed = fareOf("a", 8, Num(5000));
    owed.commission = Num(500);
    owed.pay = "debt";
    WorkItem cost = fareOf("b", 9, Num(2000));
    cost.kind = "fuel";
    WorkItem app = fareOf("c", 9, Num(3000));
    app.pay = "app";
    app.app = QString("Own");
    s.items = {app, cost, owed};

    // A day recorded as bare figures joins the reports as if it were a shift: distance 150 - 100,
    // result 40 - 5 = 35, and its spending listed under "other". Its currency differs from the
    // shift's, so it gets a report of its own.
    WorkDayFigures day{.day = "2024-03-04", .income = 40, .currency = "USD", .startKm = 100, .endKm = 150, .hours = 2.5,
                .spent = 5};
    // Supplies the fuel cost per kilometre for a currency; an empty result means that none is
    // known.
    auto reports = workReports({s}, kShiftNow, {day}, [](const QString& c) -> std::optional<double> {
        if (c == u"IQD") return 50.0;
        return std::nullopt;
    });
    ASSERT_EQ(reports.size(), 2u);
    const WorkReport& iqd = reports[0];
    EXPECT_EQ(iqd.currency, "IQD");
    EXPECT_EQ(iqd.gross, 8000);
    EXPECT_EQ(iqd.commission, 500);
    EXPECT_EQ(iqd.unpaid, 4500);
    EXPECT_EQ(iqd.inApp, 3000);
    EXPECT_EQ(iqd.inHand, 0);
    EXPECT_EQ(iqd.rent, 10000);
    EXPECT_EQ(iqd.fares, 2);
    // Rent and fuel are taken off and only the in-app fare is added, giving -9000. The owed 4500
    // is missing until it is paid.
    EXPECT_EQ(iqd.byDay.at("2024-03-05"), -10000 - 2000 + 3000);
    EXPECT_EQ(iqd.byApp.at("Baly"), 4500);
    EXPECT_EQ(iqd.byApp.at("Own"), 3000);
    EXPECT_EQ(iqd.byHour.at(8), 4500);
    EXPECT_EQ(iqd.spent, (std::vector<std::pair<QString, double>>{{"fuel", 2000}}));
    EXPECT_EQ(iqd.worked, std::chrono::hours(2));
    EXPECT_EQ(iqd.fuelPerKm, 50.0);

    // paid: the 4500 moves to cash in hand and into the day's result
    owed.paidOn = QString("2024-03-06");
    // The shift holds copies of the items, so the changed fare has to be put in again. Though paid
    // on 6 March, its money is added to the shift's day, 5 March.
    s.items = {app, cost, owed};
    const WorkReport paid = workReports({s}, kShiftNow)[0];
    EXPECT_EQ(paid.unpaid, 0);
    EXPECT_EQ(paid.inHand, 4500);
    EXPECT_EQ(paid.byDay.at("2024-03-05"), -10000 - 2000 + 3000 + 4500);

    const WorkReport& usd = reports[1];
    EXPECT_EQ(usd.shifts, 1);
    EXPECT_EQ(usd.gross, 40);
    EXPECT_EQ(usd.km, 50);
    EXPECT_EQ(usd.worked, std::chrono::minutes(150));
    EXPECT_EQ(usd.byDay.at("2024-03-04"), 35);
    EXPECT_EQ(usd.spent, (std::vector<std::pair<QString, double>>{{"other", 5}}));
}

// With no history the four standard amounts are offered. Otherwise repeated fares come first: 4000
// (three times) and 6000 (twice) are taken, the single 9000 is not, and the standard 3000 and 5000
// fill the list up to four in rising order.
TEST(ShiftReports, UsualFaresAppsAndProgress) {
    EXPECT_EQ(usualFares({}), (std::vector<Num>{Num(3000), Num(5000), Num(7000), Num(10000)}));
    Shift s;
    s.items = {fareOf("1", 8, Num(4000)), fareOf("2", 8, Num(4000.0)), fareOf("3", 8, Num(4000)),
               fareOf("4", 8, Num(6000)), fareOf("5", 8, Num(6000)), fareOf("6", 8, Num(9000))};
    const auto fares = usualFares({s});
    ASSERT_EQ(fares.size(), 4u);
    EXPECT_EQ(fares[0].toDouble(), 3000);
    EXPECT_EQ(fares[1].toDouble(), 4000);
    EXPECT_EQ(fares[2].toDouble(), 5000);
    EXPECT_EQ(fares[3].toDouble(), 6000);

    Shift a;
    a.app = QString("Baly");
    Shift b;
    b.items = {fareOf("x", 8, Num(1)), fareOf("y", 8, Num(1))};
    b.items[0].app = QString("Own");
    b.items[1].app = QString("Baly");
    Shift c;
    c.app = QString("Baly");
    // Apps are gathered from shifts without items as well as from single items, and Baly is listed
    // once though named three times.
    EXPECT_EQ(usualApps({a, b, c}), (QStringList{"Baly", "Own"}));

    // Progress stays between 0 and 1. A target of zero or none gives 0, which also avoids a
    // division by zero.
    EXPECT_EQ(progressOf(50, 0.0), 0);
    EXPECT_EQ(progressOf(150, 100.0), 1);
    EXPECT_EQ(progressOf(25, 100.0), 0.25);
    EXPECT_EQ(progressOf(25, std::nullopt), 0);
    EXPECT_EQ(progressOf(-5, 100.0), 0);
}

// An amount typed on the keypad or in a money field, kept as the shift's
// records keep it, and written back the same way.
TEST(ShiftMoney, TypedAmountsReadAndWriteBack) {
    struct Case {
        const char* typed;
        std::optional<Num> amount;
        const char* text;  // amountText of the amount
    };
    const Case cases[] = {
        {"5000", Num(5000), "5000"},
        {" 50000 ", Num(50000), "50000"},
        {"12.0", Num(12), "12"},          // a whole real is kept whole
        {"12.5", Num(12.5), "12.5"},
        {"0", Num(0), "0"},
        {"9999999999", Num(qint64(9999999999)), "9999999999"},
        {"", std::nullopt, ""},
        {"   ", std::nullopt, ""},
        {"12,5", std::nullopt, ""},       // no decimal comma
        {"5000 IQD", std::nullopt, ""},
        {"inf", std::nullopt, ""},
        {"nan", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const std::optional<Num> got = typedAmount(QString::fromLatin1(c.typed));
        EXPECT_EQ(got, c.amount) << c.typed;
        // The written form is compared only for amounts that were read; the empty text in the
        // refused rows is a filler.
        if (got) EXPECT_EQ(amountText(*got), QString::fromLatin1(c.text)) << c.typed;
    }
    // A real kept as a real (a service's 2.0) is typed back without ".0".
    EXPECT_EQ(amountText(Num(2.0)), "2");
    EXPECT_EQ(amountText(Num(0.25)), "0.25");
}

TEST(ShiftMoney, TheCommissionIsKeptWithinTheFareAndTakenOffIt) {
    // A commission above the fare is lowered to it; none typed stays none.
    EXPECT_EQ(fareCommission(Num(7000), Num(5000)), Num(5000));
    EXPECT_EQ(fareCommission(Num(1500), Num(5000)), Num(1500));
    EXPECT_EQ(fareCommission(Num(5000), Num(5000)), Num(5000));
    EXPECT_EQ(fareCommission(Num(2.5), Num(10)), Num(2.5));
    EXPECT_EQ(fareCommission(std::nullopt, Num(5000)), std::nullopt);

    // A fare comes to its amount less the commission; a cost to its amount,
    // whatever commission it carries.
    WorkItem fare = fareOf("f", 9, Num(5000));
    EXPECT_EQ(fare.net(), 5000);
    fare.commission = Num(1250);
    EXPECT_EQ(fare.net(), 3750);
    // The copies keep the commission of 1250. A tip earns like a fare, so it is reduced, and a
    // cost is not.
    WorkItem tip = fare;
    tip.kind = "tip";
    EXPECT_EQ(tip.net(), 3750);
    WorkItem fuel = fare;
    fuel.kind = "fuel";
    EXPECT_EQ(fuel.net(), 5000);

    // The report takes the same figure: earned less commission in hand.
    Shift s;
    s.currency = "IQD";
    s.startAt = rt::utcTime(2024, 3, 5, 8, 0);
    // The fuel item still carries a commission too, so totals of 5000 and 1250 show that neither
    // its amount nor its commission is counted as earnings.
    s.items = {fare, fuel};
    const std::vector<WorkReport> reports = workReports({s}, kShiftNow);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].gross, 5000);
    EXPECT_EQ(reports[0].commission, 1250);
    EXPECT_EQ(reports[0].inHand, fare.net());
}

}  // namespace
}  // namespace mer
