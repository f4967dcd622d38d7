// The travel checklist screen: the distance guessed from the two cities and
// overridden by a typed one, there and back, the days away, the plan's fuel,
// cost, warnings and centres, a refused price, and the checklist kept for the
// whole application.
#include "lib/core/carlog/figures/travel_plan.h"
#include "lib/core/directory/directory_repo.h"
#include "lib/core/storage/kv_store.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/owner/travel/travel_screen.h"
#include "tests/ui/owner/forms/forms_fixture.h"
#include "toolkit/testing/tester_ext.h"

using namespace tk::testing;

namespace forms_test {
namespace {

// Types and taps on the travel screen and reads the plan back by key. A plan needs a car and a
// distance, typed or guessed from two different cities; its fuel and cost come from the saved
// fills, and its warnings from the days away counted from the fixed clock. The directory is stored
// before the application starts, while fills and papers are saved after it, as they belong to the
// car "v1". The two points here serve both as the cities' places and for working out the expected
// guess.
const mer::GeoPoint kBaghdad{33.3152, 44.3661}, kErbil{36.1911, 44.0092};

class TravelTest : public FormsTest {
public:
    // Two cities, a centre half way on the road, one far off it.
    void directory(const char* chosenCity = "baghdad") {
        const rt::Json dir = {
            {"cities", rt::Json::array({{{"key", "baghdad"}, {"names", {{"en", "Baghdad"}, {"ar", "بغداد"}}}, {"lat", kBaghdad.lat}, {"lng", kBaghdad.lng}},
                                        {{"key", "erbil"}, {"names", {{"en", "Erbil"}, {"ar", "أربيل"}}}, {"lat", kErbil.lat}, {"lng", kErbil.lng}}})},
            {"centers", rt::Json::array({{{"id", 5}, {"names", {{"en", "Road Garage"}}}, {"lat", 34.9}, {"lng", 44.2}, {"services", {"diagnostics"}}},
                                         {{"id", 6}, {"names", {{"en", "Basra Garage"}}}, {"lat", 30.5}, {"lng", 47.8}, {"services", {"diagnostics"}}}})}};
        h.storeText(mer::DirectoryRepo::kJson, dir.dump().c_str());
        // With nullptr the cities and centres are still stored but none is chosen, so the screen
        // opens without a start city and the distance has to be typed.
        if (chosenCity) h.storeText(mer::DirectoryRepo::kCity, chosenCity);
    }
    // The amount is for the whole fill, not for a litre. Each fill is a full tank, so two of them
    // with their odometer readings are enough to give a consumption.
    void fill(const char* id, const char* day, qint64 km, double liters, double amount) {
        mer::Expense e;
        e.id = QString::fromLatin1(id);
        e.vehicleId = QStringLiteral("v1");
        e.spentOn = QString::fromLatin1(day);
        e.category = QStringLiteral("fuel");
        e.amount = mer::Num(amount);
        e.currency = QStringLiteral("IQD");
        e.odometerKm = km;
        e.liters = mer::Num(liters);
        e.fullTank = true;
        e.fuelType = QStringLiteral("petrol");
        h.run(owner().expenses().save(e));
    }
    void show(const char* lang = "en") {
        mount(std::make_shared<mer::TravelScreen>(), lang);
        t.pump();
    }
    void type(const char* key, const char* text) {
        t.enterText(fieldIn(key), QString::fromUtf8(text));
        t.pump();
    }
    // The key may sit on a widget around the field, so the text field is looked for beneath it;
    // its label and error text are read from there.
    static Finder textFieldIn(const char* key) { return find::descendant(find::byKey(key), find::byType<tk::TextField>()).first(); }
    QString labelOf(const char* key) { return t.widget<tk::TextField>(textFieldIn(key)).args.decoration.labelText; }
    QString shown(const char* key) { return t.text(find::byKey(key)); }
    // Gives an empty list when nothing is stored. An entry that isn't text makes get() throw, so
    // with a mixed list this has to wait until the screen has written its own.
    QStringList checkedStored() {
        QStringList out;
        if (auto v = h.app->kv().getJson(QString::fromLatin1(mer::AppController::kTravelCheckedKey)))
            for (const auto& s : *v) out << QString::fromStdString(s.get<std::string>());
        return out;
    }
};

TEST_F(TravelTest, TheGuessFromTheCitiesGivesWayToATypedDistanceAndComesBack) {
    t.clock().setNow(rt::utcTime(2025, 5, 1, 9));
    directory();
    startWithCar();
    h.service.offline = true;
    show();
    // Worked out by the same function as the screen's, so these checks cover how the guess is used
    // and shown, not the figure itself.
    const qint64 guess = mer::roadKm(kBaghdad, kErbil);
    EXPECT_EQ(labelOf("travel-km"), QStringLiteral("Distance one way (km)")) << "only a start city";
    EXPECT_FALSE(t.exists(find::byKey("travel-plan")));

    chooseDropdown(t, find::byKey("travel-to"), QStringLiteral("Erbil"));
    t.pump();
    EXPECT_EQ(labelOf("travel-km"),
              QStringLiteral("One way: about %1 km, change it").arg(mer::fmtNumberIn(QStringLiteral("en"), guess)));
    EXPECT_EQ(shown("travel-total"), QStringLiteral("%1 km").arg(mer::fmtNumberIn(QStringLiteral("en"), guess * 2))) << "there and back";
    EXPECT_TRUE(t.exists(find::byKey("travel-center-0")));
    EXPECT_FALSE(t.exists(find::byKey("travel-center-1"))) << "the Basra centre is far from the road";

    type("travel-km", "200");
    EXPECT_EQ(shown("travel-total"), QStringLiteral("400 km"));
    // Switches the way back off: 2 × 200 = 400 km becomes 200. It stays off for the rest of the
    // test, which is why the cleared field then gives the guess once and the typed 35 stays 35.
    t.tap(find::byKey("travel-back"));
    t.pump();
    EXPECT_EQ(shown("travel-total"), QStringLiteral("200 km"));
    type("travel-km", "");
    EXPECT_EQ(shown("travel-total"), QStringLiteral("%1 km").arg(mer::fmtNumberIn(QStringLiteral("en"), guess)));

    // The same city on both sides: no guess, no plan until a distance is typed.
    chooseDropdown(t, find::byKey("travel-to"), QStringLiteral("Baghdad"));
    t.pump();
    EXPECT_EQ(labelOf("travel-km"), QStringLiteral("Distance one way (km)"));
    EXPECT_FALSE(t.exists(find::byKey("travel-plan")));
    type("travel-km", "35");
    EXPECT_EQ(shown("travel-total"), QStringLiteral("35 km"));
}

TEST_F(TravelTest, FuelCostAndPriceComeFromTheFillsAndARefusedPriceKeepsItsText) {
    t.clock().setNow(rt::utcTime(2025, 5, 1, 9));
    directory(nullptr);
    startWithCar();
    h.service.offline = true;
    fill("e1", "2025-03-01", 10000, 40, 48000);
    fill("e2", "2025-03-10", 10500, 40, 50016);  // 1,250.4 a litre
    show();
    // The price comes from the latest fill, 50,016 / 40 = 1,250.4, shown as 1250. The first fill
    // cost 1,200 a litre, so an average of the two would show here.
    EXPECT_EQ(t.controller(fieldIn("travel-price"))->text(), QStringLiteral("1250"));
    EXPECT_EQ(labelOf("travel-price"),
              QStringLiteral("Price of a litre (%1)").arg(mer::ltrIsolate(QStringLiteral("IQD"))));
    type("travel-km", "200");
    // 8 L per 100 km over 400 km: 32 litres at 1,250.
    EXPECT_EQ(shown("travel-fuel"), QStringLiteral("About 32 L of fuel"));
    // The cost follows the price as the field shows it: 32 × 1,250 = 40,000, where the unrounded
    // 1,250.4 would give 40,012.8.
    EXPECT_EQ(shown("travel-cost"), mer::fmtMoney(40000.0, QStringLiteral("IQD")));
    EXPECT_FALSE(t.exists(find::byKey("travel-tanks"))) << "no tank size in the car's profile";

    type("travel-price", "1.2.5");
    EXPECT_EQ(t.controller(fieldIn("travel-price"))->text(), QStringLiteral("1.2.5")) << "the text stays";
    EXPECT_EQ(t.errorText(textFieldIn("travel-price")), QStringLiteral("Write the price as a number, like 1250 or 0.75."));
    EXPECT_FALSE(t.exists(find::byKey("travel-cost"))) << "no price, no cost";
    // The litres rest on distance and consumption alone, so a refused price takes away the cost
    // and leaves the fuel.
    EXPECT_TRUE(t.exists(find::byKey("travel-fuel")));
}

TEST_F(TravelTest, WithoutFuelHistoryThePlanSaysSoAndShowsNoCost) {
    t.clock().setNow(rt::utcTime(2025, 5, 1, 9));
    directory(nullptr);
    startWithCar();
    h.service.offline = true;
    show();
    EXPECT_EQ(t.controller(fieldIn("travel-price"))->text(), QString());
    // A valid price and a distance are both given, so the cost can be absent for one reason: no
    // fills to tell the litres from.
    type("travel-price", "900");
    type("travel-km", "120");
    EXPECT_EQ(shown("travel-no-usual"), QStringLiteral("Its consumption is not known yet. Log two full fills with the odometer."));
    EXPECT_FALSE(t.exists(find::byKey("travel-cost")));
    EXPECT_FALSE(t.exists(find::byKey("travel-tanks")));
    EXPECT_FALSE(t.exists(find::byKey("travel-fuel")));
}

TEST_F(TravelTest, TheDaysAwayDecideWhichPapersAndRemindersComeDue) {
    t.clock().setNow(rt::utcTime(2025, 5, 1, 9));
    directory(nullptr);
    // Answers the reminders of "v1" itself and hands other requests to the usual service. It is
    // set before the start, so a request made while starting gets the same answer. The brakes fall
    // due on 2 May, inside the trip, and are there to be left out for their state.
    h.http.setHandler([&](const rt::HttpRequest& r) -> std::optional<mtest::FakeAnswer> {
        if (r.method == "GET" && r.url.path().endsWith(u"/vehicles/v1/reminders"))
            return mtest::FakeAnswer::json(200, {{"data", rt::Json::array({{{"id", "a"}, {"key", "a"}, {"title", "Oil change"}, {"dueOn", "2025-05-05"}, {"state", "upcoming"}},
                                                                        {{"id", "b"}, {"key", "b"}, {"title", "Brakes"}, {"dueOn", "2025-05-02"}, {"state", "no_baseline"}}})}});
        return h.service.answer(r);
    });
    startWithCar();
    h.run(owner().refreshReminders(QStringLiteral("v1")));
    mer::CarDocument insurance;
    insurance.id = QStringLiteral("d1");
    insurance.vehicleId = QStringLiteral("v1");
    insurance.kind = QStringLiteral("insurance");
    insurance.expiresOn = QStringLiteral("2025-05-03");
    h.run(owner().documents().save(insurance));
    show();
    type("travel-km", "50");
    // Back on 4 May: the paper runs out before, the oil change is later.
    EXPECT_TRUE(t.exists(find::byKey("travel-paper-0")));
    EXPECT_TRUE(shown("travel-paper-0").endsWith(mer::fmtDayIn(QStringLiteral("en"), QStringLiteral("2025-05-03"))));
    EXPECT_FALSE(t.exists(find::byKey("travel-due-0")));
    EXPECT_TRUE(t.enabled(find::byKey("travel-days-minus")));
    // The screen opens at three days, 1 May to 4 May. Two taps bring it to one, which is as low as
    // it goes, and the return to 2 May, before the paper runs out on the 3rd.
    t.tap(find::byKey("travel-days-minus"));
    t.tap(find::byKey("travel-days-minus"));
    t.pump();
    EXPECT_EQ(shown("travel-days"), QStringLiteral("Back in 1 days"));
    EXPECT_FALSE(t.enabled(find::byKey("travel-days-minus")));
    EXPECT_FALSE(t.exists(find::byKey("travel-paper-0"))) << "back on 2 May";
    // From one day to four: back on 5 May, the very day the oil change is due, which still counts
    // as within the trip.
    for (int i = 0; i < 3; ++i) t.tap(find::byKey("travel-days-plus"));
    t.pump();
    EXPECT_EQ(shown("travel-due-0"), mer::lookupAppLocalizations(u"en")->travelDue(QStringLiteral("Oil change")))
        << "back on 5 May; the reminder without a baseline never shows";
    EXPECT_FALSE(t.exists(find::byKey("travel-due-1")));
    // Sixty more taps from four days would make 64; the count stops at 60.
    for (int i = 0; i < 60; ++i) t.tap(find::byKey("travel-days-plus"));
    t.pump();
    EXPECT_EQ(shown("travel-days"), QStringLiteral("Back in 60 days"));
    EXPECT_FALSE(t.enabled(find::byKey("travel-days-plus")));
}

TEST_F(TravelTest, TheChecklistIsKeptAcrossVisitsAndWorksWithoutACar) {
    directory(nullptr);
    signIn();
    start();  // no car
    rt::Json stored = rt::Json::array({"oil", 7, "lights"});  // a number is dropped
    h.run(h.app->kv().setJson(QString::fromLatin1(mer::AppController::kTravelCheckedKey), stored));
    show();
    type("travel-km", "100");
    EXPECT_FALSE(t.exists(find::byKey("travel-plan"))) << "no car, no plan";
    EXPECT_EQ(t.selected(find::byKey("travel-check-oil")), true);
    EXPECT_EQ(t.selected(find::byKey("travel-check-lights")), true);
    EXPECT_EQ(t.selected(find::byKey("travel-check-tires")), false);
    t.tap(find::byKey("travel-check-tires"));
    t.tap(find::byKey("travel-check-oil"));
    t.pumpAndSettle();
    // The tires come first though they were checked after the lights, so the stored order isn't
    // the order of the taps. The number is gone too, since the screen writes back what it had
    // read.
    EXPECT_EQ(checkedStored(), (QStringList{"tires", "lights"}));

    // Opened again: the same two are checked; starting again clears them for good.
    mount(tk::SizedBox({}));
    // The empty box mounted in between took the first screen down, so the marks seen now have to
    // come from the store and not from a screen still alive.
    show();
    EXPECT_EQ(t.selected(find::byKey("travel-check-tires")), true);
    EXPECT_EQ(t.selected(find::byKey("travel-check-oil")), false);
    t.tap(find::byKey("travel-reset"));
    t.pumpAndSettle();
    // The reset button goes away with the last mark, as there is nothing left to clear.
    EXPECT_FALSE(t.exists(find::byKey("travel-reset")));
    EXPECT_EQ(checkedStored(), QStringList{});
    EXPECT_EQ(t.selected(find::byKey("travel-check-lights")), false);
}

TEST(TravelPrice, TheFirstPriceTextIsRoundedByItsSize) {
    struct Case {
        double perLitre;
        const char* want;
    };
    // Large prices lose their decimals and small ones keep two at most: 1250.4 gives 1250, 0.754
    // gives 0.75. Zeros at the end are dropped, so 9.999 rounds up to 10 and not 10.00, and 2.5
    // stays 2.5.
    for (const Case& c : {Case{1250.4, "1250"}, Case{0.754, "0.75"}, Case{9.999, "10"}, Case{12345.6, "12346"}, Case{2.5, "2.5"}})
        EXPECT_EQ(mer::travelPriceText(c.perLitre), QString::fromLatin1(c.want)) << c.perLitre;
}

}  // namespace
}  // namespace forms_test
