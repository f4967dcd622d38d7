// The tank profile sheet: the tank sizes it accepts, what it keeps of the
// stored profile, and its currency chips.
#include "lib/core/carlog/book_kinds.h"
#include "lib/core/carlog/car_book.h"
#include "lib/ui/owner/forms/profile_sheet.h"
#include "tests/ui/owner/forms/forms_fixture.h"

using namespace tk::testing;

namespace forms_test {
namespace {

class ProfileSheetTest : public FormsTest {
public:
    // A plain page supplies the context the sheet opens from. The task is started but not awaited,
    // since the sheet has to stay open for the test to work in it.
    void open() {
        mount(tk::Scaffold({.body = tk::Center(tk::Text("tank"))}));
        t.pump();
        tk::testing::Pending<void>(mer::showProfileSheet(t.first(find::text(QStringLiteral("tank"))).ref()));
        t.pumpAndSettle();
    }
    // Reads the controller's book, not the sheet's fields, so the tests see what was really saved.
    mer::CarProfile profile() { return h.app->book().profile(QStringLiteral("v1")); }
    // Call this before open() when the sheet should start from stored values.
    void keepProfile(const rt::Json& data) {
        h.run(h.app->saveEntry(QStringLiteral("v1"), QStringLiteral("profile"), data));
    }
};

TEST_F(ProfileSheetTest, TankSizesFromFiveToThreeHundredLitresAreAccepted) {
    startWithCar();
    h.service.offline = true;
    struct Case {
        const char* tank;
        const char* error;  // none: saved
    };
    // Both limits are accepted, so 5 and 300 save while 4.9 and 300.5 do not. The order matters:
    // the empty case follows 300, which shows that an empty field removes a stored size and does
    // not just leave it alone.
    const Case cases[] = {
        {"4.9", "Between 5 and 300 litres"}, {"300.5", "Between 5 and 300 litres"},
        {"5.5.5", "Enter a number, like 55.5, or leave it empty."},
        {"5", nullptr}, {"300", nullptr}, {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tank);
        open();
        t.enterText(fieldIn("profile-tank"), QString::fromLatin1(c.tank));
        t.tap(find::byKey("profile-save"));
        t.pumpAndSettle();
        if (c.error) {
            EXPECT_TRUE(t.exists(find::text(QString::fromUtf8(c.error))));
            EXPECT_EQ(t.routes().last(), QStringLiteral("ProfileSheet")) << "the sheet stays open";
            // Leaving with what was typed asks first.
            t.back();
            t.pumpAndSettle();
            t.tap(find::byKey("confirm-yes"));
            t.pumpAndSettle();
            continue;
        }
        // Only the page underneath is left, so the sheet closed on saving.
        EXPECT_EQ(t.routes().size(), 1);
        const auto tank = profile().tankLiters;
        // An empty text begins with its terminator and takes the else branch. A missing size
        // becomes a default number, so the comparison fails instead of reading an empty optional.
        if (*c.tank) EXPECT_DOUBLE_EQ(tank.value_or(mer::Num()).toDouble(), QString::fromLatin1(c.tank).toDouble());
        else EXPECT_FALSE(tank);
    }
}

TEST_F(ProfileSheetTest, SavingKeepsThePurchaseDayAndTheGasKitAndOffersTheProfilesCurrency) {
    startWithCar();
    h.service.offline = true;
    // EUR is neither of the two other chips checked below, so its chip must come from the profile.
    // The purchase day and the three gas values are not touched in this test, so saving has to
    // carry them over.
    keepProfile({{"tankLiters", 55}, {"currency", "EUR"}, {"boughtOn", "2022-04-01"}, {"gasOn", "2023-01-10"}, {"gasKm", 90000}, {"gasCost", 800}});
    open();
    EXPECT_EQ(t.controller(fieldIn("profile-tank"))->text(), QStringLiteral("55"));
    EXPECT_TRUE(t.exists(find::byKey("profile-currency-IQD")));
    EXPECT_TRUE(t.exists(find::byKey("profile-currency-USD")));
    // A chip that reports no selected state counts as not selected.
    EXPECT_TRUE(t.selected(find::byKey("profile-currency-EUR")).value_or(false));
    t.enterText(fieldIn("profile-price"), QStringLiteral("15000"));
    t.tap(find::byKey("profile-currency-USD"));
    t.pump();
    t.tap(find::byKey("profile-save"));
    t.pumpAndSettle();
    const mer::CarProfile p = profile();
    // The chosen chip replaces the stored EUR.
    EXPECT_EQ(p.currency, QStringLiteral("USD"));
    EXPECT_DOUBLE_EQ(p.boughtPrice.value_or(mer::Num()).toDouble(), 15000);
    EXPECT_EQ(p.boughtOn, QStringLiteral("2022-04-01"));
    EXPECT_EQ(p.gasOn, QStringLiteral("2023-01-10"));
    EXPECT_EQ(p.gasKm, 90000);
    EXPECT_DOUBLE_EQ(p.gasCost.value_or(mer::Num()).toDouble(), 800);
}

}  // namespace
}  // namespace forms_test
