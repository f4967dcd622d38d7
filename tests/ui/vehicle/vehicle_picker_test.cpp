// The vehicle picker walked through the tester over a real controller and a
// small catalog: every step, stepping back, the unknown form and saving.
#include "lib/core/carlog/units.h"
#include "lib/ui/vehicle/vehicle_picker.h"
#include "tests/ui/vehicle/vehicle_test_support.h"

#include <gtest/gtest.h>

namespace vehicle_test {
namespace {

using namespace tk::testing;

// Pushes the picker as a route over a blank page, taps through its steps by key, and checks the
// screen, the trail of choices and the cars the app holds afterwards. The usual start keeps a
// catalogue, starts the harness, goes offline, mounts the page and pushes the picker; tests that
// need another order or another setup do these steps themselves. The pushed route's outcome is
// tracked: it is pending while the picker is open, true after a save and empty when the user backs
// out.
class PickerTest : public ::testing::Test {
protected:
    // Declared before the harness: the harness runs on the tester's clock.
    WidgetTester t;
    mtest::AppHarness h{t.clock()};
    // Empty until a test pushes the picker, because a route can be pushed only once a page is
    // mounted.
    std::optional<Pending<std::optional<bool>>> result;

    void open(const char* lang = "en") {
        // Kept before the harness starts, so the picker has a catalogue without downloading one.
        keepCatalog(h, smallCatalog(), {{QStringLiteral("corolla-photo"), photo()}});
        h.start();
        // Offline from here on: the sync after the save keeps the new car as it is.
        h.service.offline = true;
        mount(t, h, Blank{}, lang);
        // The blank page's element gives the navigator its place in the tree. The outcome is an
        // optional bool, which keeps leaving without a result apart from false.
        result.emplace(track(tk::Navigator::push<bool>(t.first(find::byType<Blank>()), tk::pageRoute<bool>(mer::VehiclePickerScreen{}))));
        t.pump();
    }

    void tapAndPump(const QString& key) {
        t.tap(find::byKey(key));
        t.pump();
    }

    // Gives an empty string when there is no trail on screen, so a missing trail and an empty one
    // look the same to the tests.
    QString trail() const { return t.exists(find::byKey("picker-trail")) ? t.text(find::byKey("picker-trail")) : QString(); }
    // Wraps a text in the left-to-right isolate marks that the picker puts around numbers; an
    // expected text without them would not match.
    static QString lri(const QString& s) { return QChar(0x2066) + s + QChar(0x2069); }

    // Starts from the make step, so the picker must be open and nothing chosen yet.
    void walkToDetails() {
        tapAndPump("make-toyota");
        tapAndPump("model-corolla");
        tapAndPump("year-2018");
        tapAndPump("variant-cor-e170");
    }
};

TEST_F(PickerTest, WalksMakeModelYearVariantDetailsAndSavesTheCar) {
    open();
    ASSERT_TRUE(t.exists(find::byKey("make-grid")));
    EXPECT_TRUE(t.exists(find::text("Choose the make")));
    EXPECT_TRUE(trail().isEmpty());

    tapAndPump("make-toyota");
    EXPECT_TRUE(t.exists(find::byKey("picked-make-logo")));
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Choose the model (") + lri("2") + ")")));
    EXPECT_TRUE(t.exists(find::byKey("model-corolla")));
    EXPECT_TRUE(t.exists(find::byKey("model-landcruiser")));
    // This model belongs to Kia; the step lists only the models of the chosen make.
    EXPECT_FALSE(t.exists(find::byKey("model-sportage")));
    EXPECT_FALSE(t.exists(find::byKey("picker-search")));  // two models: nothing to search
    // Years over all variants; an end after this year shows as "…".
    const QString years = thisYear(t.clock()) < 2030 ? lri(QStringLiteral("2015\u2013\u2026")) : lri(QStringLiteral("2015\u20132030"));
    EXPECT_TRUE(t.exists(find::text(years + QStringLiteral(" \u00B7 كورولا \u00B7 Altis"))));
    EXPECT_EQ(trail(), "Toyota");

    tapAndPump("model-corolla");
    EXPECT_TRUE(t.exists(find::text("Choose the model year")));
    EXPECT_TRUE(t.exists(find::byKey("model-image")));
    // The chips cover the years of all variants together and are not cut at the current year, even
    // where the model's line shows an open end.
    for (int y = 2015; y <= 2030; ++y) EXPECT_TRUE(t.exists(find::byKey(QStringLiteral("year-%1").arg(y)))) << y;
    EXPECT_FALSE(t.exists(find::byKey("year-2014")));
    EXPECT_FALSE(t.exists(find::byKey("year-2031")));

    tapAndPump("year-2018");
    EXPECT_TRUE(t.exists(find::text("Choose the variant")));
    // Both generations cover 2018; the variant without years is always listed.
    for (const char* v : {"variant-cor-e210", "variant-cor-e170", "variant-cor-fleet"}) EXPECT_TRUE(t.exists(find::byKey(v))) << v;
    // Looked up inside the variant's own tile, so the same text on another tile cannot satisfy the
    // check.
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("variant-cor-e170"), find::text("Entune 2.0"))));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("variant-cor-e170"), find::text("Gulf"))));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("variant-cor-fleet"), find::text("xx"))));  // market not in the catalog
    EXPECT_EQ(trail(), QStringLiteral("Toyota \u203A Corolla \u203A ") + lri("2018"));

    tapAndPump("variant-cor-e170");
    EXPECT_TRUE(t.exists(find::text("Car details")));
    EXPECT_TRUE(t.exists(find::byKey("picked-variant-line")));
    EXPECT_EQ(trail(), QStringLiteral("Toyota \u203A Corolla \u203A ") + lri("2018") + QStringLiteral(" \u203A E170 \u00B7 1.6"));

    // Each field gets input that needs tidying: a nickname of blanks, an odometer reading in
    // Arabic-Indic digits, and a VIN with a hyphen and one character too many.
    t.enterText(find::byKey("vehicle-nickname"), "   ");
    t.enterText(find::byKey("vehicle-odometer"), QStringLiteral("١٢٣٤٥"));
    t.enterText(find::byKey("vehicle-vin"), "jtdkb20u0934-56789x");
    // Of the 19 characters typed, the hyphen is dropped and the final x would be the eighteenth,
    // so 17 remain. The field keeps the small letters; the saved car has capitals.
    EXPECT_EQ(t.controller(find::byKey("vehicle-vin"))->text(), "jtdkb20u093456789");  // 17, letters and digits only
    tapAndPump("vehicle-save");
    // The car is stored and the route closed over several frames after the tap, so the outcome is
    // checked only after these extra pumps.
    t.pump();
    t.pump();

    ASSERT_TRUE(result->done());
    EXPECT_EQ(result->value(), std::optional<bool>(true));
    ASSERT_EQ(h.app->vehicles().size(), 1u);
    const mer::Vehicle& v = h.app->vehicles().front();
    EXPECT_EQ(v.variantId, "cor-e170");
    EXPECT_FALSE(v.unknownVariant);
    EXPECT_FALSE(v.nickname);  // blank: the title falls back to make and model
    EXPECT_EQ(v.vin, "JTDKB20U093456789");
    EXPECT_EQ(v.odometerKm, 12345);
    // Nothing in this test enters a country, so the value is filled in for the user.
    EXPECT_EQ(v.usageCountry, "IQ");
    ASSERT_TRUE(v.variantSnapshot);
    EXPECT_EQ(h.app->currentId(), v.id);
    EXPECT_FALSE(h.app->units().miles(v.id));
}

TEST_F(PickerTest, MilesAreTypedAndKilometresSavedThenTheCarKeepsTheUnit) {
    // Does the work of open() by hand, because the unit has to be set after the harness starts and
    // before the picker is mounted.
    keepCatalog(h, smallCatalog());
    h.start();
    h.service.offline = true;
    h.run(h.app->units().set(std::nullopt, true));  // miles chosen before the car exists
    mount(t, h, Blank{});
    result.emplace(track(tk::Navigator::push<bool>(t.first(find::byType<Blank>()), tk::pageRoute<bool>(mer::VehiclePickerScreen{}))));
    t.pump();
    walkToDetails();
    t.enterText(find::byKey("vehicle-odometer"), "100");
    tapAndPump("vehicle-save");
    t.pump();
    t.pump();
    ASSERT_TRUE(result->done());
    ASSERT_EQ(h.app->vehicles().size(), 1u);
    const mer::Vehicle& v = h.app->vehicles().front();
    EXPECT_EQ(v.odometerKm, mer::MerUnits::milesToKm(100));
    // The choice moves to the new car: its id now reads miles, and the unit without a car is back
    // to kilometres.
    EXPECT_TRUE(h.app->units().miles(v.id));
    EXPECT_FALSE(h.app->units().miles(std::nullopt));
}

TEST_F(PickerTest, BackStepsBackAndClearsTheChoiceOfTheStepLeft) {
    open();
    walkToDetails();
    ASSERT_TRUE(t.exists(find::text("Car details")));

    // The system back action steps back instead of leaving.
    EXPECT_TRUE(t.back());
    t.pump();
    EXPECT_TRUE(t.exists(find::text("Choose the variant")));
    EXPECT_EQ(trail(), QStringLiteral("Toyota \u203A Corolla \u203A ") + lri("2018"));

    // One finder serves every tap below, since it looks for the button again each time and the
    // steps may rebuild it.
    const auto backButton = find::byType<tk::BackButton>();
    t.tap(backButton);
    t.pump();
    EXPECT_TRUE(t.exists(find::text("Choose the model year")));
    // Going back to the year step drops the year as well as the variant, so the trail never names
    // a choice that is about to be made again.
    EXPECT_EQ(trail(), "Toyota \u203A Corolla");

    t.tap(backButton);
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("model-corolla")));
    EXPECT_EQ(trail(), "Toyota");

    t.tap(backButton);
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("make-grid")));
    EXPECT_TRUE(trail().isEmpty());
    // The steps back so far stayed inside the picker; its route has not been closed.
    EXPECT_FALSE(result->done());

    // On the make step back leaves the screen without a result.
    t.tap(backButton);
    t.pump();
    t.pump();
    ASSERT_TRUE(result->done());
    EXPECT_EQ(result->value(), std::nullopt);
    EXPECT_TRUE(h.app->vehicles().empty());
}

TEST_F(PickerTest, UnknownFormRefusesBadYearsAndSavesTheTypedCar) {
    open();
    tapAndPump("make-toyota");
    tapAndPump("model-corolla");
    tapAndPump("unknown-variant");
    // The form takes over what was chosen before it was opened. It was opened on the year step,
    // before a year was picked, so the year is blank.
    EXPECT_EQ(t.controller(find::byKey("unknown-make"))->text(), "Toyota");
    EXPECT_EQ(t.controller(find::byKey("unknown-model"))->text(), "Corolla");
    EXPECT_EQ(t.controller(find::byKey("unknown-year"))->text(), "");

    // Back from the form lands on the make step; the choices stay in the trail.
    t.tap(find::byType<tk::BackButton>());
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("make-grid")));
    EXPECT_EQ(trail(), "Toyota \u203A Corolla");
    tapAndPump("unknown-variant");

    const int year = thisYear(t.clock());
    // Blanks alone count as an empty field and give the "required" error below.
    t.enterText(find::byKey("unknown-model"), "  ");
    // The nearest years outside the accepted range: 1950 is the first valid year and next year the
    // last.
    for (const QString& bad : {QStringLiteral("1949"), QString::number(year + 2)}) {
        t.enterText(find::byKey("unknown-year"), bad);
        tapAndPump("vehicle-save");
        EXPECT_EQ(t.errorText(find::byKey("unknown-year")), "Enter a valid year") << bad.toStdString();
        EXPECT_EQ(t.errorText(find::byKey("unknown-model")), "This field is required");
        // A refused save leaves the button usable, so the user can correct the form and try again.
        EXPECT_TRUE(t.enabled(find::byKey("vehicle-save")));
    }
    EXPECT_TRUE(h.app->vehicles().empty());
    EXPECT_FALSE(result->done());

    t.enterText(find::byKey("unknown-model"), " Corolla Cross ");
    // Next year is the upper end of the range and is accepted.
    t.enterText(find::byKey("unknown-year"), QString::number(year + 1));
    t.enterText(find::byKey("vehicle-nickname"), " Blue ");
    t.enterText(find::byKey("vehicle-vin"), "abc");
    tapAndPump("vehicle-save");
    t.pump();
    t.pump();
    ASSERT_TRUE(result->done());
    EXPECT_EQ(result->value(), std::optional<bool>(true));
    ASSERT_EQ(h.app->vehicles().size(), 1u);
    const mer::Vehicle& v = h.app->vehicles().front();
    // A car from the form has the typed details and no variant id, the reverse of a car picked
    // from the catalogue.
    EXPECT_FALSE(v.variantId);
    ASSERT_TRUE(v.unknownVariant);
    // Not typed in this test: it was filled in from the make chosen before the form was opened.
    EXPECT_EQ(v.unknownVariant->makeText, "Toyota");
    EXPECT_EQ(v.unknownVariant->modelText, "Corolla Cross");
    EXPECT_EQ(v.unknownVariant->year, year + 1);
    EXPECT_EQ(v.nickname, "Blue");
    // A VIN shorter than 17 characters does not stop the save.
    EXPECT_EQ(v.vin, "ABC");
    // An untouched odometer is saved as no reading, not as 0.
    EXPECT_FALSE(v.odometerKm);
}

TEST_F(PickerTest, UnknownFormTakesABlankYearAndTheFirstValidOne) {
    // Each pass has its own tester and harness, because each saves a car and then expects to find
    // exactly one.
    for (const char* typed : {"", "1950"}) {
        WidgetTester tt;
        mtest::AppHarness hh(tt.clock());
        keepCatalog(hh, smallCatalog());
        hh.start();
        hh.service.offline = true;
        mount(tt, hh, Blank{});
        auto done = track(tk::Navigator::push<bool>(tt.first(find::byType<Blank>()), tk::pageRoute<bool>(mer::VehiclePickerScreen{})));
        tt.pump();
        tt.tap(find::byKey("unknown-variant"));  // straight from the make step: nothing to fill in
        tt.pump();
        EXPECT_EQ(tt.controller(find::byKey("unknown-make"))->text(), "");
        tt.enterText(find::byKey("unknown-make"), "Lada");
        tt.enterText(find::byKey("unknown-model"), "Niva");
        tt.enterText(find::byKey("unknown-year"), typed);
        tt.tap(find::byKey("vehicle-save"));
        tt.pump();
        tt.pump();
        tt.pump();
        ASSERT_TRUE(done.done()) << typed;
        ASSERT_EQ(hh.app->vehicles().size(), 1u);
        const auto& u = hh.app->vehicles().front().unknownVariant;
        ASSERT_TRUE(u);
        // The first character of an empty C string is the terminating zero, so the blank pass
        // expects no year and the other pass 1950.
        EXPECT_EQ(u->year, *typed ? std::optional<qint64>(1950) : std::nullopt);
    }
}

TEST_F(PickerTest, MakeStepSearchesModelsAndMakesAtOnce) {
    open();
    // A model name: its tile with the make in front, and the grid of matching makes.
    t.enterText(find::byKey("picker-search"), "coro");
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("result-corolla")));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("result-corolla"), find::text("Toyota Corolla"))));
    // No make matches "coro", so the grid is left out and not drawn empty.
    EXPECT_FALSE(t.exists(find::byKey("make-grid")));
    EXPECT_FALSE(t.exists(find::byKey("picker-no-results")));

    // Only a make matches: the grid, no model tiles, no "No matches".
    t.enterText(find::byKey("picker-search"), "opel");
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("make-opel")));
    EXPECT_FALSE(t.exists(find::byKey("make-kia")));
    EXPECT_FALSE(t.exists(find::textContaining("Choose the make")));
    EXPECT_FALSE(t.exists(find::byKey("picker-no-results")));

    t.enterText(find::byKey("picker-search"), "zzz");
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("picker-no-results")));
    EXPECT_FALSE(t.exists(find::byKey("make-grid")));

    // A model picked from the results sets its make and empties the search.
    t.enterText(find::byKey("picker-search"), "altis");
    t.pump();
    // "altis" is not part of the tile's title but another name listed for the model. The tap skips
    // the model step and goes straight to the years.
    tapAndPump("result-corolla");
    EXPECT_TRUE(t.exists(find::text("Choose the model year")));
    EXPECT_EQ(trail(), "Toyota \u203A Corolla");
    t.tap(find::byType<tk::BackButton>());
    t.pump();
    // Back leads to the step that was skipped, with the make's models listed.
    EXPECT_TRUE(t.exists(find::byKey("model-corolla")));
}

TEST_F(PickerTest, ModelStepSearchesFromThirteenModels) {
    open();
    tapAndPump("make-twelve");
    EXPECT_FALSE(t.exists(find::byKey("picker-search")));
    // Twelve models are the most shown without a search field. The count relies on the models
    // being the only list tiles on this step.
    EXPECT_EQ(t.count(find::byType<tk::ListTile>()), 12);
    t.tap(find::byType<tk::BackButton>());
    t.pump();

    tapAndPump("make-many");
    ASSERT_TRUE(t.exists(find::byKey("picker-search")));
    t.enterText(find::byKey("picker-search"), "m1");
    t.pump();
    // M1, M10..M13; the heading still counts all 13.
    EXPECT_EQ(t.count(find::byType<tk::ListTile>()), 5);
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Choose the model (") + lri("13") + ")")));
    t.enterText(find::byKey("picker-search"), "q");
    t.pump();
    // A search without a match still leaves the way to the unknown form open.
    EXPECT_TRUE(t.exists(find::byKey("picker-no-results")));
    EXPECT_TRUE(t.exists(find::byKey("unknown-variant")));
}

TEST_F(PickerTest, YearsOfOddVariants) {
    open();
    // Only an end year: that single year.
    tapAndPump("make-toyota");
    tapAndPump("model-landcruiser");
    EXPECT_TRUE(t.exists(find::byKey("year-2012")));
    // One chip stands for one year, so a variant with only an end year offers just that year.
    EXPECT_EQ(t.count(find::byType<tk::ChoiceChip>()), 1);
    // Two steps back, from the years over the models to the makes, since the next make can be
    // tapped only there.
    t.tap(find::byType<tk::BackButton>());
    t.pump();
    t.tap(find::byType<tk::BackButton>());
    t.pump();
    // 1900 to 2025 offers 60 years from its start: 1900 to 1959.
    tapAndPump("make-kia");
    tapAndPump("model-sportage");
    // The whole span would be 126 years; the limit keeps the first 60, so the last one offered is
    // 1900 + 59 = 1959.
    EXPECT_EQ(t.count(find::byType<tk::ChoiceChip>()), 60);
    EXPECT_TRUE(t.exists(find::byKey("year-1959")));
    EXPECT_FALSE(t.exists(find::byKey("year-1960")));
    // No model photo: nothing in its place.
    EXPECT_FALSE(t.exists(find::byKey("model-image")));
}

TEST_F(PickerTest, EmptyCatalogOffersRetryAndTheUnknownPath) {
    // No catalogue is kept and the service is left online, unlike in open(), so the retry has
    // something to fetch and can send its request.
    h.start();
    mount(t, h, Blank{});
    auto done = track(tk::Navigator::push<bool>(t.first(find::byType<Blank>()), tk::pageRoute<bool>(mer::VehiclePickerScreen{})));
    t.pump();
    EXPECT_TRUE(t.exists(find::textContaining("The catalog hasn't been downloaded")));
    EXPECT_FALSE(t.exists(find::byKey("make-grid")));
    EXPECT_TRUE(t.exists(find::byKey("unknown-variant")));
    // Drops the requests made so far, so a manifest request found below must have come after this
    // point.
    h.trace.clear();
    tapAndPump("picker-retry");
    t.pump(rt::seconds(1));
    EXPECT_NE(std::find(h.trace.begin(), h.trace.end(), QStringLiteral("GET /catalog/manifest")), h.trace.end());
}

}  // namespace
}  // namespace vehicle_test
