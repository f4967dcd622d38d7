// The setup checklist: what counts as done, the three steps offered, hiding
// it per car for a signed-in owner only, and never for a shared car.
#include "lib/core/carlog/expenses.h"
#include "lib/ui/owner/setup_card.h"
#include "tests/ui/shell/shell_fixture.h"

using namespace tk::testing;

namespace shell_test {
namespace {

class SetupCardTest : public ShellTest {
public:
    void show() {
        mount(tk::Scaffold({.body = tk::SingleChildScrollView({.child = mer::SetupCard()})}));
        t.pumpAndSettle();
    }
    // Asks for the seven steps by key and returns those on screen. The result follows the order of
    // this list, not the place of the steps in the card.
    QStringList offered() {
        QStringList ids;
        for (const char* id : {"account", "odometer", "photo", "first", "papers", "screen", "theme"})
            if (t.exists(find::byKey(QStringLiteral("setup-") + QString::fromLatin1(id)))) ids << QString::fromLatin1(id);
        return ids;
    }
    // Adds to the entries stored so far and writes the whole list again, so an earlier entry is
    // kept. An app already running has to be started again to read it.
    void storeExpense(const char* id, bool simulated) {
        mer::Expense e;
        e.id = QString::fromLatin1(id);
        e.vehicleId = QStringLiteral("v1");
        e.spentOn = QStringLiteral("2026-03-01");
        e.category = QStringLiteral("fuel");
        e.currency = QStringLiteral("IQD");
        e.amount = mer::Num(qint64(20000));
        e.simulated = simulated;
        expenses.push_back(e.toLocalJson());
        h.storeText("expenses.v1", rt::Json{{"entries", expenses}}.dump().c_str());
    }
    rt::Json expenses = rt::Json::array();
};

TEST_F(SetupCardTest, AGuestsBareCarShowsNoneDoneAndTheFirstThreeStepsWithoutHide) {
    h.withFeatures = true;
    storeCars(rt::Json::array({car("v1", "Toyota", "Camry")}));
    // Without a signed-in owner a stored hide flag is ignored.
    h.storeText("setup.hidden.v1", "1");
    start();
    show();
    // A guest has no account step done, and this car has neither an odometer reading nor any
    // entry.
    EXPECT_EQ(t.text(find::byKey("setup-count")), QStringLiteral("0 of 7"));
    EXPECT_EQ(offered(), QStringList({"account", "odometer", "photo"}));
    EXPECT_FALSE(t.exists(find::byKey("setup-hide")));
}

TEST_F(SetupCardTest, OnlyARealEntryClosesTheFirstStepAndTheOdometerMovesTheOffer) {
    h.withFeatures = true;
    signIn();
    rt::Json c = car("v1", "Toyota", "Camry");
    c["odometerKm"] = 1200;
    storeCars(rt::Json::array({c}));
    storeExpense("sim", true);
    start();
    show();
    // The account and the odometer are done. The simulated expense does not count, so "first" is
    // still offered, between the photo and the papers.
    EXPECT_EQ(t.text(find::byKey("setup-count")), QStringLiteral("2 of 7"));
    EXPECT_EQ(offered(), QStringList({"photo", "first", "papers"}));
    storeExpense("real", false);
    // Starts the app again so that it reads the real expense just stored. The count goes from 2 to
    // 3, and "screen" moves up into the place that "first" leaves.
    h.start();
    show();
    EXPECT_EQ(t.text(find::byKey("setup-count")), QStringLiteral("3 of 7"));
    EXPECT_EQ(offered(), QStringList({"photo", "papers", "screen"}));
}

TEST_F(SetupCardTest, HideLastsForThatCarOfASignedInOwnerOnly) {
    h.withFeatures = true;
    signIn();
    storeCars(rt::Json::array({car("v1", "Toyota", "Camry"), car("v2", "Kia", "Rio")}));
    start();
    show();
    t.tap(find::byKey("setup-hide"));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("setup-card")));
    // The flag's key ends in the car's id, which is why hiding the card for v1 leaves v2 alone.
    EXPECT_EQ(stored("setup.hidden.v1"), std::optional<QString>(QStringLiteral("1")));
    // The owner's other car still shows it.
    h.storeText("garage.current", "v2");
    h.start();
    show();
    EXPECT_TRUE(t.exists(find::byKey("setup-card")));
}

TEST_F(SetupCardTest, ASharedCarNeverShowsTheCard) {
    h.withFeatures = true;
    // None of the steps is done for this car, so it is the sharing that keeps the card away, not a
    // finished list.
    storeCars(rt::Json::array({car("v1", "Toyota", "Camry", nullptr, /*shared=*/true)}));
    start();
    show();
    EXPECT_FALSE(t.exists(find::byKey("setup-card")));
}

}  // namespace
}  // namespace shell_test
