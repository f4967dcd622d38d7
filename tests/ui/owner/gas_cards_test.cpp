// The gas-kit card and its sheet on the tank log, and the charging card of
// the expenses list: the verdicts, the figures, the sheet keeping the kit when
// its odometer is emptied and asking for the currency of a cost.
#include "lib/core/carlog/book_kinds.h"
#include "lib/core/carlog/car_book.h"
#include "lib/core/carlog/expenses.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/owner/expenses_screen.h"
#include "lib/ui/owner/forms/profile_sheet.h"
#include "lib/ui/owner/gas_cards.h"
#include "lib/ui/owner/tank_screen.h"
#include "tests/ui/owner/forms/forms_fixture.h"

using namespace tk::testing;

namespace forms_test {
namespace {

// The day is worked out from the odometer and is always a valid one from 1 to 28: 9000 % 28 + 1 =
// 13 gives 2026-01-13. Dates do not follow the distance, as 9500 km falls on the 9th, before 9000
// km. Figures that need the fills in driving order must therefore go by the odometer.
mer::Expense fill(const char* id, qint64 km, double liters, qint64 amount, const char* type, bool full) {
    mer::Expense e;
    e.id = QString::fromLatin1(id);
    e.vehicleId = QStringLiteral("v1");
    e.spentOn = QStringLiteral("2026-01-%1").arg(km % 28 + 1, 2, 10, QLatin1Char('0'));
    e.category = QStringLiteral("fuel");
    e.amount = mer::Num(amount);
    e.currency = QStringLiteral("IQD");
    e.odometerKm = km;
    e.liters = mer::Num(liters);
    e.fullTank = full;
    e.fuelType = QString::fromLatin1(type);
    return e;
}

// Both the odometer and the source may be left out, which is how a charge with incomplete details
// is built.
mer::Expense charge(const char* id, const char* day, double kwh, qint64 amount, std::optional<qint64> km, const char* source) {
    mer::Expense e;
    e.id = QString::fromLatin1(id);
    e.vehicleId = QStringLiteral("v1");
    e.spentOn = QString::fromLatin1(day);
    e.category = QStringLiteral("charging");
    e.amount = mer::Num(amount);
    e.currency = QStringLiteral("IQD");
    e.odometerKm = km;
    e.kwh = mer::Num(kwh);
    // With a null source the field stays unset. That is different from an empty text, and the card
    // is expected to count such a charge under "other".
    if (source) e.chargeSource = QString::fromLatin1(source);
    return e;
}

// Expenses are put straight into the store before the start, while the profile goes through the
// running controller after it. The order in each test is therefore keepExpenses, start,
// keepProfile, and then the card or the sheet.
class GasCardsTest : public FormsTest {
public:
    void keepExpenses(const std::vector<mer::Expense>& list) {
        rt::Json entries = rt::Json::array();
        for (const mer::Expense& e : list) entries.push_back(e.toLocalJson());
        // Replaces the whole stored list in the form in which the phone keeps it. The dumped text
        // is a temporary that lives until this call ends, so its pointer is valid just long
        // enough.
        h.storeText("expenses.v1", rt::Json{{"entries", entries}}.dump().c_str());
    }
    // Uses the controller's own way of saving an entry, so it can be called only once the app has
    // been started.
    void keepProfile(const rt::Json& data) { h.run(h.app->saveEntry(QStringLiteral("v1"), QStringLiteral("profile"), data)); }
    mer::CarProfile profile() { return h.app->book().profile(QStringLiteral("v1")); }
    void showCard() {
        mount(tk::Scaffold({.body = tk::SingleChildScrollView({.child = mer::GasCard()})}));
        t.pumpAndSettle();
    }
    // Opens the sheet from the card's own button. The ASSERT leaves only this helper when it
    // fails, and the test goes on with its next line.
    void openSheet() {
        showCard();
        t.tap(find::byKey("gas-edit"));
        t.pumpAndSettle();
        ASSERT_EQ(t.routes().last(), QStringLiteral("GasSheet"));
    }
    void save() {
        t.tap(find::byKey("gas-save"));
        t.pumpAndSettle();
    }
};

// Petrol before the kit at 80 a km over 500 km; four gas fills over 900 km
// after it at 66.67 a km.
std::vector<mer::Expense> convertedCar() {
    // The petrol price is 40,000 / 500 = 80 a km, and the gas price 3 × 20,000 / 900 = 66.67. In
    // both, one fill only marks an end of the distance and its cost is left out; with all four gas
    // fills counted the price would be 88.89.
    return {fill("p1", 9000, 40, 40000, "petrol", true), fill("p2", 9500, 40, 40000, "petrol", true),
            fill("g1", 10000, 30, 20000, "lpg", false), fill("g2", 10300, 30, 20000, "lpg", false),
            fill("g3", 10600, 30, 20000, "lpg", false), fill("g4", 10900, 30, 20000, "lpg", false)};
}

TEST_F(GasCardsTest, WithoutAKitTheCardInvitesToRecordItEvenWithGasFills) {
    signIn();
    storeCars(rt::Json::array({shell_test::car("v1", "Toyota", "Camry")}));
    keepExpenses(convertedCar());
    start();
    showCard();
    // Gas fills alone do not say when the kit was fitted, so without a kit in the profile there is
    // no before and after to compare.
    EXPECT_TRUE(t.exists(find::byKey("gas-no_kit")));
    EXPECT_TRUE(t.exists(find::byKey("gas-edit")));
}

TEST_F(GasCardsTest, AKitWithEnoughFillsShowsWhatItSavedAndWhenItPaysOff) {
    signIn();
    storeCars(rt::Json::array({shell_test::car("v1", "Toyota", "Camry")}));
    keepExpenses(convertedCar());
    start();
    // The kit is fitted at the odometer of the first gas fill, so the petrol fills lie before it
    // and all four gas fills count as after.
    keepProfile({{"gasKm", 10000}, {"gasCost", 500000}, {"currency", "IQD"}});
    showCard();
    EXPECT_TRUE(t.exists(find::text("Saved so far (over 900 km)")));
    // 900 km at the petrol price would have cost 72,000, and the gas cost 60,000, which leaves
    // 12,000. The amount is wrapped in direction marks for right-to-left text, so the expected
    // text has to be wrapped too.
    EXPECT_EQ(t.text(find::byKey("gas-saved")), mer::ltrIsolate(QStringLiteral("12,000 IQD")));
    EXPECT_TRUE(t.exists(find::text(mer::ltrIsolate(QStringLiteral("80 IQD")) + QStringLiteral(" per km"))));
    EXPECT_TRUE(t.exists(find::text(mer::ltrIsolate(QStringLiteral("67 IQD")) + QStringLiteral(" per km"))));
    // The kit needs 500,000 / 13.33 = 37,500 km to pay off; with 900 driven, 36,600 are left. Only
    // the leading "36," is compared, which leaves room for rounding.
    EXPECT_TRUE(t.text(find::byKey("gas-left")).startsWith(QStringLiteral("Pays for itself in about 36,")));
}

TEST_F(GasCardsTest, FewerThanFourGasFillsGiveTheAfterVerdictAndASharedCarHasNoEditButton) {
    signIn();
    storeCars(rt::Json::array({shell_test::car("v1", "Toyota", "Camry", nullptr, /*shared=*/true)}));
    std::vector<mer::Expense> three = convertedCar();
    // Dropping the last fill leaves three gas fills, one too few for a price after the kit.
    three.pop_back();
    keepExpenses(three);
    start();
    keepProfile({{"gasKm", 10000}});
    showCard();
    EXPECT_TRUE(t.exists(find::byKey("gas-no_after")));
    EXPECT_FALSE(t.exists(find::byKey("gas-edit")));
}

// An empty odometer and an empty cost mean different things. Without its odometer the kit would
// vanish, so that is refused with a message, while emptying the cost is an ordinary way to remove
// it.
TEST_F(GasCardsTest, AnEmptiedOdometerKeepsTheKitAndSaysWhatIsMissing) {
    startWithCar();
    h.service.offline = true;
    keepProfile({{"gasKm", 90000}, {"gasCost", 800}, {"gasOn", "2023-01-10"}, {"currency", "USD"}, {"tankLiters", 50}});
    // A copy of the whole profile, so the comparison after the refused save covers every field and
    // not just the kit's.
    const mer::CarProfile before = profile();
    openSheet();
    EXPECT_EQ(t.controller(fieldIn("gas-km"))->text(), QStringLiteral("90000"));
    EXPECT_EQ(t.controller(fieldIn("gas-cost"))->text(), QStringLiteral("800"));
    EXPECT_FALSE(t.exists(find::byKey("gas-currency-IQD"))) << "the profile has its currency";
    t.enterText(fieldIn("gas-km"), QString());
    save();
    EXPECT_EQ(t.routes().last(), QStringLiteral("GasSheet")) << "the sheet stays open";
    EXPECT_TRUE(t.exists(find::text("Write the odometer when the kit was fitted. The kit is kept until you do.")));
    EXPECT_EQ(profile(), before);
    // Written again, the kit is stored with the empty cost removed.
    t.enterText(fieldIn("gas-km"), QStringLiteral("91000"));
    t.enterText(fieldIn("gas-cost"), QString());
    save();
    EXPECT_EQ(t.routes().size(), 1);
    const mer::CarProfile after = profile();
    EXPECT_EQ(after.gasKm, 91000);
    EXPECT_FALSE(after.gasCost);
    // The date, the currency and the tank size were not edited, so the save must carry them over
    // and not write only what was typed.
    EXPECT_EQ(after.gasOn, QStringLiteral("2023-01-10"));
    EXPECT_EQ(after.currency, QStringLiteral("USD"));
    EXPECT_EQ(after.tankLiters, before.tankLiters);
}

TEST_F(GasCardsTest, ACostWithoutACurrencyIsNotReadAsDinarsTheOwnerChooses) {
    startWithCar();
    h.service.offline = true;
    // The profile exists but has no currency, which is the case in which the sheet must offer the
    // choice.
    keepProfile({{"tankLiters", 50}});
    openSheet();
    t.enterText(fieldIn("gas-km"), QStringLiteral("120000"));
    t.enterText(fieldIn("gas-cost"), QStringLiteral("650"));
    ASSERT_TRUE(t.exists(find::byKey("gas-currency-USD")));
    // A button that reports no selected state at all is taken as not selected.
    EXPECT_FALSE(t.selected(find::byKey("gas-currency-IQD")).value_or(false)) << "nothing is chosen for the owner";
    save();
    EXPECT_EQ(t.routes().last(), QStringLiteral("GasSheet"));
    EXPECT_TRUE(t.exists(find::byKey("gas-currency-error")));
    EXPECT_FALSE(profile().gasKm) << "nothing stored yet";
    t.tap(find::byKey("gas-currency-USD"));
    t.pump();
    // The message goes as soon as a currency is chosen, before the next save.
    EXPECT_FALSE(t.exists(find::byKey("gas-currency-error")));
    save();
    EXPECT_EQ(t.routes().size(), 1);
    const mer::CarProfile p = profile();
    EXPECT_EQ(p.gasKm, 120000);
    // A cost that was not stored is read as zero here, so it fails the comparison without an empty
    // optional being read.
    EXPECT_DOUBLE_EQ(p.gasCost.value_or(mer::Num()).toDouble(), 650);
    EXPECT_EQ(p.currency, QStringLiteral("USD"));
    EXPECT_FALSE(p.gasOn);
}

// The currency belongs to the cost, so with no cost given the save goes through at once and the
// profile gets none, not even a default.
TEST_F(GasCardsTest, AKitWithoutACostNeedsNoCurrency) {
    startWithCar();
    h.service.offline = true;
    openSheet();
    t.enterText(fieldIn("gas-km"), QStringLiteral("5000"));
    save();
    EXPECT_EQ(t.routes().size(), 1);
    EXPECT_EQ(profile().gasKm, 5000);
    EXPECT_FALSE(profile().currency);
}

TEST_F(GasCardsTest, TheTankLogShowsTheGasCardForAnUnknownPowertrain) {
    startWithCar();
    mount(std::make_shared<mer::TankScreen>());
    t.pumpAndSettle();
    // The car's record does not say what it runs on, and the card is shown then as well, so its
    // owner can still enter a kit.
    EXPECT_TRUE(t.exists(find::byKey("gas-card")));
    // The owner opens the car's profile from the tank log.
    t.tap(find::byKey("tank-profile"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byType<mer::ProfileSheet>()));
}

// Someone who shares the car may log a fill but not edit its profile. The fill button is checked
// as well, to show that the page was really drawn and that only the profile button is absent.
TEST_F(GasCardsTest, ASharedCarsTankLogHasNoProfileButton) {
    signIn();
    storeCars(rt::Json::array({shell_test::car("v1", "Toyota", "Camry", nullptr, /*shared=*/true)}));
    start();
    mount(std::make_shared<mer::TankScreen>());
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("tank-fill")));
    EXPECT_FALSE(t.exists(find::byKey("tank-profile")));
}

TEST_F(GasCardsTest, ChargingCardTotalsEachSourceAndAsksForAThirdOdometer) {
    signIn();
    storeCars(rt::Json::array({shell_test::car("v1", "Toyota", "Camry")}));
    // Both home charges cost 200 per kWh, together 6,000 / 30. The third costs 20,000 / 40 = 500,
    // has no source and no odometer, and so falls under "other" and adds nothing to the distance.
    keepExpenses({charge("c1", "2026-02-01", 20, 4000, 1000, "home"), charge("c2", "2026-02-03", 10, 2000, 1150, "home"),
                  charge("c3", "2026-02-05", 40, 20000, std::nullopt, nullptr)});
    start();
    mount(std::make_shared<mer::ExpensesScreen>());
    t.pumpAndSettle();
    ASSERT_TRUE(t.exists(find::byKey("charge-card")));
    // Each text is looked for inside its own row, so a price shown beside the wrong source would
    // not pass.
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("charge-home"), find::text("Grid"))));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("charge-home"), find::text(mer::ltrIsolate(QStringLiteral("200 IQD")) + QStringLiteral(" per kWh")))));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("charge-other"), find::text("Other"))));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("charge-other"), find::text(mer::ltrIsolate(QStringLiteral("500 IQD")) + QStringLiteral(" per kWh")))));
    // Only two of the three charges have an odometer, 1000 and 1150 km, so the card asks for the
    // third reading and shows no cost per 100 km.
    EXPECT_EQ(t.text(find::byKey("charge-100")), QStringLiteral("Write the odometer on three charges for the cost per 100 km."));
}

}  // namespace
}  // namespace forms_test
