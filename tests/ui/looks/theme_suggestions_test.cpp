/*
 * Shows the theme suggestion card in a bare list and checks when it appears and what its three
 * answers leave behind. A car has to be in the store before the harness starts, since the card is
 * offered for the current car. Using a suggestion or declining it writes a mark under the car's id
 * that ends the offer, while opening the maker and going back writes none.
 */
#include "lib/controller/app_controller.h"
#include "lib/core/looks/own_themes.h"
#include "lib/core/records/garage.h"
#include "lib/ui/looks/theme_suggestions.h"
#include "runtime/json.h"
#include "tests/ui/looks/looks_test_support.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace mer {
namespace {

using looks_test::mount;
using looks_test::options;

// Puts the card alone in a list as the first page, so the maker can still be pushed above it.
class CardPage : public tk::StatelessWidget {
public:
    CardPage() : tk::StatelessWidget(QStringLiteral("home")) {}
    tk::WidgetPtr build(tk::BuildContext&) const override {
        return tk::Scaffold({.body = tk::ListView({.children = {ThemeSuggestionCard()}})});
    }
};

// Shows the name the first suggestion gets.
class NamePage : public tk::StatelessWidget {
public:
    NamePage() : tk::StatelessWidget(tk::Key{}) {}
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        // The name is worked out from the id and the context, so it has to be asked for inside
        // build(), below the controller's scope.
        const QString model = suggestionName(ctx, ThemeSuggestion{.id = QStringLiteral("model")});
        const QString suv = suggestionName(ctx, ThemeSuggestion{.id = QStringLiteral("body_suv")});
        return tk::Column({.children = {tk::Text(model, {.key = QStringLiteral("model")}), tk::Text(suv, {.key = QStringLiteral("suv")})}});
    }
};

class Suggestions : public ::testing::Test {
protected:
    // Call before show() or h.start(), so that the controller finds the car when it starts.
    void withCar() {
        Vehicle v;
        v.id = QStringLiteral("car-1");
        v.unknownVariant = UnknownVariant{.makeText = QStringLiteral("Lada"), .modelText = QStringLiteral("Niva"), .year = 2019};
        rt::Json list = rt::Json::array();
        list.push_back(v.toLocalJson());
        h.run(h.kv.setJson(QStringLiteral("garage.vehicles"), list));
    }
    void show() {
        h.start();
        mount(t, h, std::make_shared<CardPage>());
        t.pumpAndSettle();
    }
    WidgetTester t{options()};
    mtest::AppHarness h{t.clock()};
};

TEST_F(Suggestions, TheModelNameNeedsACar) {
    // No car is stored here, so "model" has no car to be named after and gets the general name.
    // The "body_suv" name does not need one.
    h.start();
    mount(t, h, std::make_shared<NamePage>());
    EXPECT_EQ(t.text(find::byKey("model")), QStringLiteral("Quiet cruise"));
    EXPECT_EQ(t.text(find::byKey("suv")), QStringLiteral("Desert road"));
}

TEST_F(Suggestions, TheCardOffersTheFirstSuggestionAndNoThanksEndsItForTheCar) {
    withCar();
    show();
    ASSERT_TRUE(t.exists(find::byKey("theme-suggestion")));
    EXPECT_EQ(t.text(find::byKey("theme-suggestion-name")), QStringLiteral("Quiet cruise"));  // the body recipe of an unknown body
    t.tap(find::byKey("theme-suggestion-no"));
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byKey("theme-suggestion")));
    // The mark carries the car's id, so the answer counts for this car and not for another.
    EXPECT_EQ(h.kv.getString(QStringLiteral("themes.suggested.car-1")), QStringLiteral("1"));
    EXPECT_TRUE(h.app->ownThemes().themes().empty());
}

TEST_F(Suggestions, ChangeItOpensTheMakerAndTheCardStays) {
    withCar();
    show();
    t.tap(find::byKey("theme-suggestion-edit"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Design your theme"))));
    EXPECT_EQ(t.controller(find::byKey("maker-name"))->text(), QStringLiteral("Quiet cruise"));
    t.back();
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::byKey("theme-suggestion")));
    // No mark yet: looking at the suggestion in the maker and going back is not an answer, so the
    // card may stay.
    EXPECT_EQ(h.kv.getString(QStringLiteral("themes.suggested.car-1")), std::nullopt);
}

TEST_F(Suggestions, UseItSavesEvenWithTwelveThemesAndTheCardIsGone) {
    withCar();
    h.start();
    // The themes go in through the running controller, which is why this test starts the harness
    // itself instead of calling show().
    for (int i = 0; i < 12; ++i) h.run(h.app->ownThemes().put(QStringLiteral("id%1").arg(i), ThemeRecipe{}));
    mount(t, h, std::make_shared<CardPage>());
    t.pumpAndSettle();
    t.tap(find::byKey("theme-suggestion-use"));
    t.pumpAndSettle();
    // 12 + 1 = 13: the limit that blocks a new theme in the maker does not hold for the card.
    EXPECT_EQ(h.app->ownThemes().themes().size(), 13u);
    EXPECT_EQ(h.app->activeTheme().names.of(u"en"), QStringLiteral("Quiet cruise"));
    EXPECT_EQ(h.kv.getString(QStringLiteral("themes.suggested.car-1")), QStringLiteral("1"));
    EXPECT_FALSE(t.exists(find::byKey("theme-suggestion")));
}

TEST_F(Suggestions, NoCardWithoutACarOrWhileAThemeIsChosenForTheApp) {
    show();
    EXPECT_FALSE(t.exists(find::byKey("theme-suggestion")));

    // The fixture's harness has already started without a car, so the second case gets its own
    // pair, with the car and the choice stored before the start.
    WidgetTester t2{options()};
    mtest::AppHarness h2{t2.clock()};
    Vehicle v;
    v.id = QStringLiteral("car-2");
    rt::Json list = rt::Json::array();
    list.push_back(v.toLocalJson());
    h2.run(h2.kv.setJson(QStringLiteral("garage.vehicles"), list));
    // Even the default theme counts as a choice once it is stored, and then nothing is suggested.
    h2.storeText("prefs.themeId", "default");
    h2.start();
    mount(t2, h2, std::make_shared<CardPage>());
    t2.pumpAndSettle();
    EXPECT_FALSE(t2.exists(find::byKey("theme-suggestion")));
}

}  // namespace
}  // namespace mer
