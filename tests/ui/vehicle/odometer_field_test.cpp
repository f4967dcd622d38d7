// The odometer field: kilometres always in the bound text, miles typed as
// the dashboard shows them, the unit switch keeping the digits, digits of
// other scripts read, and the unit stored per car or globally.
#include "lib/ui/vehicle/odometer_field.h"
#include "tests/ui/owner/forms/forms_fixture.h"

using namespace tk::testing;

namespace forms_test {
namespace {

// Binds one controller to the field and compares two texts: the caller's, always in kilometres,
// and the digits in the field itself, which are in the chosen unit. Each test stores a unit if it
// needs one, starts the app, mounts the field and then types, sets the caller's text or taps the
// unit switch. Every value the field reports is collected in order, so a test can check the last
// one. The unit is stored under a key ending in the car's id, or under the plain key for a field
// without a car.
class MerFieldTest : public FormsTest {
public:
    // Shared with the mounted field, so a test can read the result and also set a reading from
    // outside.
    std::shared_ptr<tk::TextEditingController> km = std::make_shared<tk::TextEditingController>();
    QStringList changes;

    void show(std::optional<QString> vehicleId = QStringLiteral("v1")) {
        mount(tk::Scaffold({.body = mer::MerField({.controller = km,
                                                   .label = QStringLiteral("Odometer"),
                                                   .vehicleId = vehicleId,
                                                   .hint = QStringLiteral("From the invoice"),
                                                   .onChanged = [this](const QString& v) { changes << v; },
                                                   .key = "odo"})}));
        t.pump();
    }
    QString shown() { return t.controller(fieldIn("odo"))->text(); }
};

TEST_F(MerFieldTest, MilesTypedGiveRoundedKilometresWhateverTheDigits) {
    // Stored before the field is mounted, so it opens in miles.
    h.storeText("mer.unit.v1", "mi");
    startWithCar();
    show();
    struct Case {
        QString typed;
        const char* km;
    };
    // Rounding goes to the nearest kilometre: 9999999 miles are 16093438.39 km and lose the
    // fraction, while 1 mile goes up to 2. Empty input stays empty and does not become 0.
    const Case cases[] = {
        {QStringLiteral("100"), "161"},       // 160.9344
        {QStringLiteral("1"), "2"},           // 1.609344
        {QStringLiteral("0"), "0"},
        {QStringLiteral("9999999"), "16093438"},  // seven digits typed, eight kept
        {QString::fromUtf8("١٠٠"), "161"},   // Arabic-Indic
        {QString::fromUtf8("۱۰۰"), "161"},   // Persian
        {QStringLiteral(""), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        t.enterText(fieldIn("odo"), c.typed);
        t.pump();
        EXPECT_EQ(km->text(), QString::fromLatin1(c.km));
        EXPECT_EQ(changes.last(), QString::fromLatin1(c.km)) << "the caller hears the kilometres";
    }
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Type the number as the dashboard shows it, in miles. The kilometres are worked out below."))));
    // The last case left the field empty, and the line with the result needs a reading.
    t.enterText(fieldIn("odo"), QStringLiteral("100"));
    t.pump();
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("= 161 km · From the invoice"))));
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Odometer (in miles)"))));
}

TEST_F(MerFieldTest, AReadingSetFromOutsideShowsInMilesWithoutARefillLoop) {
    h.storeText("mer.unit.v1", "mi");
    startWithCar();
    // Set before mounting, so this checks the first fill: 16093 / 1.609344 = 9999.73, shown as
    // 10000.
    km->setText(QStringLiteral("16093"));
    show();
    EXPECT_EQ(shown(), QStringLiteral("10000"));
    // Set while the field is mounted, so the field has to follow the controller: 32187 km are
    // 20000.07 miles.
    km->setText(QStringLiteral("32187"));  // a value read from a photo
    t.pump();
    EXPECT_EQ(shown(), QStringLiteral("20000"));
    EXPECT_EQ(km->text(), QStringLiteral("32187")) << "the caller's value is never rewritten by the refill";
    t.enterText(fieldIn("odo"), QStringLiteral("10000"));
    t.pump();
    EXPECT_EQ(km->text(), QStringLiteral("16093"));
    EXPECT_EQ(shown(), QStringLiteral("10000")) << "the user's own typing is not refilled";
}

TEST_F(MerFieldTest, SwitchingUnitsKeepsTheDigitsAndStoresTheChoiceForTheCar) {
    startWithCar();
    show();
    t.enterText(fieldIn("odo"), QStringLiteral("100"));
    t.pump();
    EXPECT_EQ(km->text(), QStringLiteral("100"));
    // No unit was stored, so the field began in kilometres. The switch does not convert the
    // digits; it reads the same 100 as miles, and the caller's value moves to 161.
    t.tap(find::byKey("mer-unit"));
    t.pumpAndSettle();
    EXPECT_EQ(shown(), QStringLiteral("100"));
    EXPECT_EQ(km->text(), QStringLiteral("161"));
    EXPECT_EQ(changes.last(), QStringLiteral("161"));
    EXPECT_EQ(stored("mer.unit.v1"), QStringLiteral("mi"));
    EXPECT_EQ(stored("mer.unit"), std::nullopt);
    EXPECT_EQ(t.snackText(), QStringLiteral("This car’s odometer is now in miles. Type it as you see it; it is kept in kilometres."));

    t.tap(find::byKey("mer-unit"));
    t.pumpAndSettle();
    // Worked out from the digits again, so it returns to exactly 100 with no rounding left over
    // from the 161.
    EXPECT_EQ(km->text(), QStringLiteral("100"));
    EXPECT_EQ(changes.last(), QStringLiteral("100"));
    // Kilometres are stored as a choice of their own; the car's key is not removed.
    EXPECT_EQ(stored("mer.unit.v1"), QStringLiteral("km"));
}

TEST_F(MerFieldTest, AFieldWithoutACarReadsAndWritesTheGlobalUnitOnly) {
    h.storeText("mer.unit", "mi");
    startWithCar();
    // The app has a car, but this field is not tied to it, so the plain key decides the unit.
    show(std::nullopt);
    t.enterText(fieldIn("odo"), QStringLiteral("100"));
    t.pump();
    EXPECT_EQ(km->text(), QStringLiteral("161"));
    t.tap(find::byKey("mer-unit"));
    t.pumpAndSettle();
    EXPECT_EQ(stored("mer.unit"), QStringLiteral("km"));
    // The switch must not leave a unit on the car.
    EXPECT_EQ(stored("mer.unit.v1"), std::nullopt);
    EXPECT_FALSE(t.snackShown()) << "switching back to kilometres says nothing";
}

}  // namespace
}  // namespace forms_test
