// The owner market screens: the prices and figures of cars like the owner's,
// and the work log with its day sheet.
#include "lib/controller/feature_wiring.h"
#include "lib/core/carlog/car_book.h"
#include "lib/core/carlog/owner/owner_features.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/store/market_screen.h"
#include "lib/ui/store/sale_screen.h"
#include "lib/ui/store/work_screen.h"
#include "runtime/time.h"
#include "tests/core/values/tz_scope.h"
#include "tests/ui/store/store_rig.h"

#include <gtest/gtest.h>

namespace owner_market_test {

using namespace store_test;
using mtest::texts;

// Drives the market, sale and work screens against a scripted service and reads back what they
// show by widget key. MarketRig answers the four figure routes from `answers` and fails the prices
// route while `refuse` is set. WorkRig adds work days written straight into the car book, which is
// also where the day sheet's saves are looked for. When a test stores data behind a screen that is
// already shown, it calls touch() on the app and pumps before it looks for the change.
struct MarketRig : mtest::ScreenRig {
    explicit MarketRig(bool withCar = true) : ScreenRig("en") {
        // The user and the routes are in place before start() and signIn(), so whatever those two
        // ask for already finds its answer.
        h.withFeatures = true;
        h.service.user = {{"id", "u1"}, {"isGuest", false}};
        for (const char* set : {"similar", "prices", "stations", "parts-life"})
            h.service.routes[QStringLiteral("GET /vehicles/v1/") + QString::fromLatin1(set)] = [this, set](const rt::HttpRequest&) {
                // The view compares the characters; == on two plain char pointers would compare
                // addresses. Only the prices route fails, the other three still answer 200.
                if (QByteArrayView(set) == "prices" && refuse) return FakeAnswer::json(500, {{"error", {{"code", "server"}}}});
                return FakeAnswer::json(200, answers.value(set, rt::Json::object()));
            };
        h.start();
        signIn();
        if (withCar) carOnService({{"id", "v1"}, {"nickname", "Camry"}, {"usageCountry", "IQ"}});
    }
    // The handlers hold a pointer to this rig, while `h` belongs to the base and outlives
    // `answers` and `refuse`. Clearing the routes here leaves no handler that could reach members
    // already gone.
    ~MarketRig() { h.service.routes.clear(); }
    // Writes the figures as JSON text into the key-value store, past the service, so a test can
    // set them without a request.
    void figures(rt::Json stored) { h.run(h.kv.setString(QStringLiteral("figures.v1"), QString::fromStdString(stored.dump()))); }
    bool has(const char* key) { return t.exists(find::byKey(QString::fromLatin1(key))); }

    // Keyed by the name of the set. A set with no entry is answered with an empty object and
    // status 200, not with an error.
    rt::Json answers = rt::Json::object();
    // Read at each request, so a test can switch it between two pulls of the same screen.
    bool refuse = false;
};

TEST(MarketFigures, BarsScaleToTheFirstRowAndZeroDrawsNothing) {
    EXPECT_DOUBLE_EQ(mer::marketBarFill(40, 40), 1);
    EXPECT_DOUBLE_EQ(mer::marketBarFill(20, 40), 0.5);
    // A row larger than the first is held at a full bar: 50 over 40 would be 1.25 and comes out as
    // 1.
    EXPECT_DOUBLE_EQ(mer::marketBarFill(50, 40), 1);
    EXPECT_DOUBLE_EQ(mer::marketBarFill(5, 0), 0);
    EXPECT_DOUBLE_EQ(mer::marketBarFill(0, 0), 0);
    EXPECT_DOUBLE_EQ(mer::marketBarFill(0, 10), 0);
    // Thousands are grouped and only the digits that are there follow the point: 125000.5 keeps
    // one, 1500 on the next line has none.
    EXPECT_EQ(mer::marketPrice(125000.5, QStringLiteral("IQD")), mer::ltrIsolate(QStringLiteral("125,000.5 IQD")));
    EXPECT_EQ(mer::marketPrice(1500, QString()), mer::ltrIsolate(QStringLiteral("1,500")));
}

TEST(MarketFigures, TheScreenShowsTheKeptFiguresAndSaysWhenThereAreNone) {
    MarketRig r;
    r.show(std::make_shared<mer::MarketScreen>());
    r.t.pump();
    EXPECT_TRUE(r.has("market-similar-none"));
    EXPECT_TRUE(r.has("market-prices-none"));
    EXPECT_TRUE(r.has("market-stations-none"));
    EXPECT_TRUE(r.has("market-note"));

    rt::Json stations = rt::Json::array();
    // Twenty stations are more than the screen lists. Counting from 0, station 14 is the fifteenth
    // and last one shown, and station 15 must be missing.
    for (int i = 0; i < 20; ++i) stations.push_back({{"name", "Station " + std::to_string(i)}, {"owners", 8}, {"good", i == 0 ? 3 : 5}, {"bad", 3}});
    r.figures({{"similar",
                {{"fromKm", 100000},
                 {"faults", {{{"code", "P0420"}, {"owners", 0}}, {{"code", "P0171"}, {"owners", 20}, {"title", "Lean"}}}},
                 {"services", {{{"category", "brakes"}, {"owners", 12}}}}}},
               {"prices",
                {{"items", {{{"category", "brakes"}, {"currency", "IQD"}, {"low", 50000}, {"mid", 125000.5}, {"high", 200000}, {"owners", 9}, {"sameModel", true}}}},
                 {"fuel", {{{"currency", "IQD"}, {"perLitre", 850}, {"owners", 30}}, {{"currency", "USD"}, {"perLitre", 0.65}, {"owners", 6}}}}}},
               {"stations", {{"data", stations}}}});
    // figures() changed the store behind a screen that is already built, so the app is told to
    // notify before the next pump.
    r.h.app->touch();
    r.t.pump();
    // The stored band has a fromKm but no toKm, and the screen then speaks of the whole model. The
    // pull test below stores both ends and gets the band itself.
    EXPECT_EQ(r.t.text(find::byKey("market-band")), texts().marketWholeModel());
    // The first fault counts zero owners: no bar is drawn, none of them divides by zero.
    EXPECT_FALSE(r.t.exists(find::descendant(find::byKey("market-fault-P0420-bar"), find::byType<tk::Positioned>())));
    // This fault has 20 owners and still gets no bar, because bars scale to the first row and that
    // one is zero: marketBarFill(20, 0) is 0.
    EXPECT_FALSE(r.t.exists(find::descendant(find::byKey("market-fault-P0171-bar"), find::byType<tk::Positioned>())));
    // U+2066 and U+2069 open and close a left-to-right isolate, which keeps the code's letters and
    // digits in order inside a right-to-left line.
    EXPECT_TRUE(r.t.exists(find::text(QString(QChar(0x2066)) + QStringLiteral("P0420") + QChar(0x2069))));
    EXPECT_TRUE(r.has("market-price-brakes-IQD"));
    EXPECT_TRUE(r.t.exists(find::text(mer::ltrIsolate(QStringLiteral("125,000.5 IQD")))));
    EXPECT_TRUE(r.has("market-fuel-USD"));
    EXPECT_TRUE(r.has("market-station-14"));
    EXPECT_FALSE(r.has("market-station-15"));
}

TEST(MarketFigures, APullWithoutConnectionShowsTheOfflineCardUntilOneSucceeds) {
    MarketRig r;
    r.show(std::make_shared<mer::MarketScreen>());
    r.t.pump();
    r.h.service.offline = true;
    ASSERT_TRUE(pull(r.t, find::byType<tk::RefreshIndicator>()));
    // Half a second in five steps gives the pull's requests, and the rebuilds that follow them,
    // several frames to arrive in.
    for (int i = 0; i < 5; ++i) r.t.pump(rt::milliseconds(100));
    EXPECT_TRUE(r.has("market-offline"));
    r.h.service.offline = false;
    // The service can be reached again, but one set is refused. That is enough to keep the card,
    // so it goes only after a pull with no failure.
    r.refuse = true;
    ASSERT_TRUE(pull(r.t, find::byType<tk::RefreshIndicator>()));
    for (int i = 0; i < 5; ++i) r.t.pump(rt::milliseconds(100));
    EXPECT_TRUE(r.has("market-offline"));
    r.refuse = false;
    // New figures come with the pull that succeeds, so the band text checked below shows that the
    // answer reached the screen and not just that the card went away.
    r.answers["similar"] = {{"fromKm", 10000}, {"toKm", 90000}, {"faults", {{{"code", "P0300"}, {"owners", 7}}}}};
    ASSERT_TRUE(pull(r.t, find::byType<tk::RefreshIndicator>()));
    for (int i = 0; i < 5; ++i) r.t.pump(rt::milliseconds(100));
    EXPECT_FALSE(r.has("market-offline"));
    EXPECT_EQ(r.t.text(find::byKey("market-band")), texts().marketBand(QStringLiteral("10,000"), QStringLiteral("90,000")));
}

// ----------------------------------------------------------------- work log

struct WorkRig : MarketRig {
    // Counts from the tester's clock, not the machine's, and in calendar days, so a test gives the
    // same dates whenever it runs.
    QString day(int offset) { return rt::dayText(rt::addDays(rt::localDate(t.clock().now()), offset)); }
    // Puts a day into the book without the sheet and its checks, which is how a day whose end lies
    // below its start can be stored at all. Left out, the odometer values stay empty. Every day
    // carries the note "kept", so a test that edits one can see whether the note survived.
    void workDay(const char* id, int offset, const char* currency, qint64 income, std::optional<qint64> start = {}, std::optional<qint64> end = {}) {
        mer::WorkDay d;
        d.id = QString::fromLatin1(id);
        d.day = day(offset);
        d.currency = QString::fromLatin1(currency);
        d.income = mer::Num(income);
        d.startKm = start;
        d.endKm = end;
        d.note = QStringLiteral("kept");
        h.run(h.features->book().put(mer::CarEntry{d.id, QStringLiteral("v1"), QStringLiteral("workday"), d.toData()}));
    }
    std::vector<mer::WorkDay> days() { return h.features->book().workDays(QStringLiteral("v1")); }
};

TEST(WorkLog, PeriodsCurrenciesAndTheDaysWithoutAnOdometer) {
    WorkRig r;
    // The offsets sit on the edges of the period of 7: day c at -6 is the last one inside it, day
    // d at -7 the first outside.
    r.workDay("a", 0, "IQD", 50000, 1000, 1100);
    r.workDay("b", -1, "USD", 40);
    r.workDay("c", -6, "IQD", 30000, 1000, 900);
    r.workDay("d", -7, "IQD", 10000);
    r.show(std::make_shared<mer::WorkScreen>());
    r.t.pump();
    EXPECT_TRUE(r.has("work-taxi-note"));
    EXPECT_TRUE(r.has("work-sum-IQD"));
    EXPECT_TRUE(r.has("work-sum-USD"));
    EXPECT_TRUE(r.has("work-c"));
    EXPECT_FALSE(r.has("work-d"));
    // 50,000 from day a and 30,000 from day c. Day d's 10,000 is out of the period, and day b's
    // dollars are summed on a card of their own.
    EXPECT_EQ(r.t.text(find::byKey("work-net-IQD")), mer::fmtMoney(80000.0, QStringLiteral("IQD")));
    // Day c has its end below its start: one day of IQD without an odometer.
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("work-sum-IQD"), find::text(texts().workNoKm(1)))));
    // With no fuel cost to go by, nothing is taken off the income, and the card has to say so.
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("work-sum-IQD"), find::byKey("work-no-fuel"))));
    // Each figure under a day keeps its own direction (a right-to-left line
    // would run "100 km" into the figures beside it).
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("work-a"), find::text(mer::autoIsolate(texts().unitKm(QStringLiteral("100")))))));
    // U+2068 opens a first-strong isolate. The line starts with the day count in its own isolate,
    // and the next figure after the dot opens another.
    EXPECT_TRUE(r.t.text(find::byKey("work-line-IQD")).startsWith(mer::autoIsolate(texts().workDays(2)) + QStringLiteral(" · ") + QChar(0x2068)));
    // Period 0 is today alone. Yesterday's day b leaves the list, and as it was the only one in
    // dollars, the USD card leaves with it.
    r.t.tap(find::byKey("work-period-0"));
    r.t.pump();
    EXPECT_TRUE(r.has("work-a"));
    EXPECT_FALSE(r.has("work-b"));
    EXPECT_FALSE(r.has("work-sum-USD"));
}

// Period 7 is today and the six days before it, also when one of them was
// 25 hours long.
TEST(WorkLog, APeriodCountsCalendarDaysAcrossAClockChange) {
    // The zone has to be set before the rig and the dates below, since every local date is worked
    // out in it.
    values_test::TzScope zone("America/New_York");  // clocks went back on 3 November 2024
    WorkRig r;
    // Set before any workDay call, because day() reads this clock. Six times 24 hours before
    // midnight of 5 November is 01:00 on 30 October, so a period counted in hours could lose that
    // day, while calendar days keep it.
    r.t.clock().setNow(rt::localTime(2024, 11, 5, 10));
    r.workDay("first", -6, "IQD", 30000);  // 30 October
    r.workDay("before", -7, "IQD", 10000);
    r.show(std::make_shared<mer::WorkScreen>());
    r.t.pump();
    EXPECT_TRUE(r.has("work-first"));
    EXPECT_FALSE(r.has("work-before"));
    EXPECT_EQ(r.t.text(find::byKey("work-net-IQD")), mer::fmtMoney(30000.0, QStringLiteral("IQD")));
}

TEST(WorkLog, TheSheetChecksSavesThroughTheBookAndKeepsTheNote) {
    WorkRig r;
    r.show(std::make_shared<mer::WorkScreen>());
    r.t.pump();
    EXPECT_TRUE(r.has("work-empty"));
    r.t.tap(find::byKey("work-add"));
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("work-save"));
    r.t.pump();
    // A save with no income marks the field and leaves the sheet open; the text that follows is
    // typed into the same sheet.
    EXPECT_EQ(r.t.errorText(find::byKey("work-income")), texts().validationRequired());
    r.t.enterText(find::byKey("work-income"), QStringLiteral("50000"));
    r.t.enterText(find::byKey("work-start"), QStringLiteral("500"));
    r.t.enterText(find::byKey("work-end"), QStringLiteral("400"));
    r.t.tap(find::byKey("work-save"));
    r.t.pump();
    // An end of 400 below a start of 500 is refused under the end field, and the book must still
    // be empty afterwards.
    EXPECT_EQ(r.t.errorText(find::byKey("work-end")), texts().workKmBad());
    EXPECT_TRUE(r.days().empty());
    // An end equal to the start is accepted: a day with no distance is valid, only a falling
    // odometer is not.
    r.t.enterText(find::byKey("work-end"), QStringLiteral("500"));
    r.t.enterText(find::byKey("work-hours"), QStringLiteral("7.5"));
    r.t.tap(find::byKey("work-save"));
    r.t.pumpAndSettle();
    // Stops the test here if the save did not land, since the next line reads the first element.
    ASSERT_EQ(r.days().size(), 1u);
    const mer::WorkDay saved = r.days()[0];
    EXPECT_EQ(saved.day, r.day(0));
    EXPECT_EQ(saved.currency, QStringLiteral("IQD"));
    EXPECT_DOUBLE_EQ(saved.hours->toDouble(), 7.5);
    EXPECT_EQ(saved.id.size(), 36);
    // Fields left empty on the sheet are not written at all, so there is no key for the note or
    // the money spent.
    EXPECT_EQ(saved.toData().size(), 6u);  // day, income, currency, startKm, endKm, hours

    // Editing keeps the id and the note; a day in another currency offers its chip.
    r.workDay("e", -2, "EUR", 12);
    r.h.app->touch();
    r.t.pump();
    r.t.tap(find::byKey("work-e"));
    r.t.pumpAndSettle();
    // The chip follows the stored day, not the IQD that the new day before it was saved with.
    EXPECT_EQ(r.t.selected(find::byKey("work-currency-EUR")), true);
    EXPECT_EQ(r.t.controller(find::byKey("work-income"))->text(), QStringLiteral("12"));
    r.t.enterText(find::byKey("work-income"), QStringLiteral("125"));
    r.t.tap(find::byKey("work-save"));
    r.t.pumpAndSettle();
    // Still two days: the save replaced the entry with the same id and did not add a third.
    ASSERT_EQ(r.days().size(), 2u);
    for (const mer::WorkDay& d : r.days())
        if (d.id == u"e") {
            EXPECT_EQ(d.note, QStringLiteral("kept"));
            EXPECT_DOUBLE_EQ(d.income.toDouble(), 125);
        }
    r.t.tap(find::byKey("work-e"));
    r.t.pumpAndSettle();
    r.t.tap(find::byKey("work-delete"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.days().size(), 1u);
}

TEST(WorkLog, AnElectricCarPaysForItsKilometresFromItsCharging) {
    WorkRig r;
    // Three charges over 200 km: the two after the first cost 8,000 IQD, 40 IQD a km.
    std::vector<mer::Expense> charges;
    for (int i = 0; i < 3; ++i) {
        mer::Expense e;
        e.id = QStringLiteral("charge-%1").arg(i);
        e.vehicleId = QStringLiteral("v1");
        // 10 + i always has two digits here, so the dates come out as 10, 11 and 12 November in
        // the year-month-day form.
        e.spentOn = QStringLiteral("2024-11-%1").arg(10 + i);
        e.category = QStringLiteral("charging");
        e.amount = mer::Num(qint64(4000));
        e.currency = QStringLiteral("IQD");
        e.odometerKm = 10000 + 100 * i;
        e.kwh = mer::Num(qint64(20));
        charges.push_back(e);
    }
    r.h.run(r.h.features->owner().saveExpenses(QStringLiteral("v1"), charges));
    r.workDay("a", 0, "IQD", 50000, 1000, 1100);
    r.show(std::make_shared<mer::WorkScreen>());
    r.t.pump();
    // Day a runs 100 km, from 1000 to 1100, and at 40 IQD a km that is 4,000. It is shown with the
    // minus sign U+2212, not a hyphen. The net below is 50,000 less 4,000.
    EXPECT_EQ(r.t.text(find::byKey("work-fuel-IQD")), QChar(0x2212) + QStringLiteral(" ") + mer::fmtMoney(4000.0, QStringLiteral("IQD")));
    EXPECT_EQ(r.t.text(find::byKey("work-net-IQD")), mer::fmtMoney(46000.0, QStringLiteral("IQD")));
    EXPECT_FALSE(r.has("work-no-fuel"));
}

TEST(WorkLog, TheSheetOpensStoredNumbersAsTheyWouldBeTyped) {
    WorkRig r;
    // Built by hand because workDay() takes whole incomes only and sets neither hours nor money
    // spent.
    mer::WorkDay d;
    d.id = QStringLiteral("r");
    d.day = r.day(0);
    d.currency = QStringLiteral("IQD");
    d.income = mer::Num(50000.0);  // a whole amount the service wrote as a real
    d.hours = mer::Num(7.5);
    d.spent = mer::Num(2000.0);
    r.h.run(r.h.features->book().put(mer::CarEntry{d.id, QStringLiteral("v1"), QStringLiteral("workday"), d.toData()}));
    r.show(std::make_shared<mer::WorkScreen>());
    r.t.pump();
    r.t.tap(find::byKey("work-r"));
    r.t.pumpAndSettle();
    // The field holds what a person would type: no ".0" from the stored real and no thousands
    // separator, while the hours keep their half.
    EXPECT_EQ(r.t.controller(find::byKey("work-income"))->text(), QStringLiteral("50000"));
    EXPECT_EQ(r.t.controller(find::byKey("work-hours"))->text(), QStringLiteral("7.5"));
    EXPECT_EQ(r.t.controller(find::byKey("work-spent"))->text(), QStringLiteral("2000"));
}

TEST(WorkLog, TheDatePickerStaysInsideItsRange) {
    const QDate today(2025, 3, 5);
    const struct {
        QDate day, first, initial;
    } cases[] = {
        {QDate(2025, 3, 1), QDate(2022, 1, 1), QDate(2025, 3, 1)},
        {QDate(2024, 12, 31), QDate(2021, 1, 1), QDate(2024, 12, 31)},
        // A day after today opens on today.
        {QDate(2025, 6, 1), QDate(2022, 1, 1), QDate(2025, 3, 5)},
        {QDate(2031, 1, 1), QDate(2022, 1, 1), QDate(2025, 3, 5)},
    };
    // The range starts on 1 January three years before the year of the day, after a day in the
    // future is brought back to today: 2024 gives 2021, while 2031 counts as 2025 and gives 2022.
    // It ends today in every case.
    for (const auto& c : cases) {
        const mer::WorkDayRange r = mer::workDayRange(c.day, today);
        EXPECT_EQ(r.first, c.first) << c.day.toString().toStdString();
        EXPECT_EQ(r.initial, c.initial) << c.day.toString().toStdString();
        EXPECT_EQ(r.last, today);
    }
}

// ------------------------------------------------------------- sale card

TEST(SaleCard, TheSaleObjectTakesWhatIsFilledIn) {
    // A currency with nothing else filled in gives an empty object, because it only goes along
    // with a price.
    EXPECT_EQ(mer::saleObject({}, QStringLiteral("IQD"), {}, {}, {}), rt::Json::object());
    // Texts are trimmed and blank ones dropped. The price becomes a number, while the phone stays
    // text and so keeps its leading zero. Comparing the dump also fixes the order of the keys.
    EXPECT_EQ(mer::saleObject(QStringLiteral("15000"), QStringLiteral("USD"), QStringLiteral("  "), QStringLiteral(" 0770 "), QStringLiteral("   ")).dump(),
              R"({"price":15000,"currency":"USD","phone":"0770"})");
    // "abc" is no number, so the price is left out and the currency goes with it.
    EXPECT_EQ(mer::saleObject(QStringLiteral("abc"), QStringLiteral("USD"), QStringLiteral("Erbil"), {}, QStringLiteral(" Clean ")).dump(),
              R"({"city":"Erbil","note":"Clean"})");
}

TEST(SaleCard, ALinkIsMadeAndAFailureKeepsIt) {
    // Declared before the rig because the handler holds references to both. Locals go in reverse
    // order, so the rig drops its routes while these still exist.
    std::vector<rt::Json> bodies;
    int calls = 0;
    MarketRig r;
    r.h.service.routes["POST /vehicles/v1/shares"] = [&](const rt::HttpRequest& q) {
        bodies.push_back(rt::Json::parse(q.body.toStdString()));
        if (++calls == 2) return FakeAnswer::json(500, {{"error", {{"code", "server"}}}});
        return FakeAnswer::json(201, {{"id", "s1"}, {"active", true}, {"url", "https://127.0.0.1/s/abc"}});
    };
    r.show(std::make_shared<mer::SaleScreen>());
    r.t.pump();
    EXPECT_FALSE(r.has("sale-mer"));
    r.t.enterText(find::byKey("sale-price"), QStringLiteral("15000"));
    r.t.tap(find::byKey("sale-currency-USD"));
    // The slow answer keeps the request open long enough to see the button disabled; the pump of
    // two seconds then carries the clock past it.
    r.h.service.delay = rt::seconds(1);
    r.t.tap(find::byKey("sale-create"));
    r.t.pump();
    EXPECT_FALSE(r.t.enabled(find::byKey("sale-create")));
    r.t.pump(rt::seconds(2));
    r.h.service.delay = rt::Micros(0);
    for (int i = 0; i < 5; ++i) r.t.pump(rt::milliseconds(100));
    ASSERT_EQ(bodies.size(), 1u);
    // The test never picks a duration, so the 60 days come from the screen itself.
    EXPECT_EQ(bodies[0]["days"], 60);
    EXPECT_EQ(bodies[0]["sale"].dump(), R"({"price":15000,"currency":"USD"})");
    EXPECT_EQ(r.t.text(find::byKey("sale-url")), QStringLiteral("https://127.0.0.1/s/abc"));
    EXPECT_TRUE(r.t.widget<tk::Text>(find::byKey("sale-url")).args.selectable);
    // The second request is answered with 500. The error has to appear beside the link made
    // before, and the button has to be ready for another try.
    r.t.tap(find::byKey("sale-create"));
    for (int i = 0; i < 5; ++i) r.t.pump(rt::milliseconds(100));
    EXPECT_TRUE(r.has("sale-error"));
    EXPECT_TRUE(r.has("sale-link"));
    EXPECT_TRUE(r.t.enabled(find::byKey("sale-create")));
}

}  // namespace owner_market_test
