// The theme gallery over a real controller with a kept catalog of three
// themes and own themes given through the controller's hooks.
#include "lib/core/looks/own_themes.h"
#include "lib/ui/looks/theme_maker.h"
#include "lib/ui/settings/themes_screen.h"
#include "tests/ui/settings/settings_fixture.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace mtest {

const char* kLight = R"({"background": "#F3F0EB", "text": "#23273B", "action": "#8A3B12", "onAction": "#FFFFFF",
    "accentSurface": "#F1D7C4", "onAccentSurface": "#23273B", "divider": "#B9A99A"})";
const char* kDark = R"({"background": "#101318", "text": "#F3F0EB", "action": "#F0A36B", "onAction": "#101318",
    "accentSurface": "#3A2A20", "onAccentSurface": "#F3F0EB", "divider": "#5A5048"})";

rt::Json themeJson(const char* id, rt::Json extra = rt::Json::object()) {
    rt::Json t = {{"id", id}, {"light", rt::parseJson(kLight)}, {"dark", rt::parseJson(kDark)}};
    for (auto it = extra.begin(); it != extra.end(); ++it) t[it.key()] = it.value();
    return t;
}

// The catalog kept on the device: "th_sand" (the default), "th_night" (no
// name, high contrast, calm) and "th_dash" (car screen only).
void keepCatalog(AppHarness& h) {
    const rt::Json bundle = {
        {"revision", 7},
        {"themes", rt::Json::array({themeJson("th_sand", {{"isDefault", true}, {"names", {{"en", "Sand"}, {"ar", "رمل"}}}, {"pattern", "dunes"}}),
                                    themeJson("th_night", {{"highContrast", true}, {"motion", "calm"}, {"pattern", "stars"}}),
                                    themeJson("th_dash", {{"names", {{"en", "Dash"}}}, {"appliesTo", {"car_app"}}})})}};
    const rt::Json active = {{"bundle", bundle.dump()}, {"manifest", {{"revision", 7}}}, {"etag", nullptr}};
    h.run(h.kv.setString(QStringLiteral("catalog.active"), QString::fromStdString(active.dump())));
}

// The own themes kept on the device before the start, as the controller
// reads them; the car-screen choice is the controller's own.
struct OwnThemesFake {
    std::vector<rt::Json> list;
    void install(AppHarness& h) {
        rt::Json themes = rt::Json::object();
        for (const rt::Json& t : list) themes[t["id"].get<std::string>()] = t;
        h.run(h.kv.setJson(QString::fromLatin1(mer::OwnThemes::kStoreKey), rt::Json{{"themes", themes}}));
    }
};

rt::Json ownTheme(const char* id, const char* name) { return themeJson(id, {{"names", {{"en", name}, {"ar", name}}}}); }

}  // namespace mtest

namespace {

using mtest::ScreenRig;
using mtest::texts;

TEST(ThemeGallery, ListsCatalogThemesWithTheirMarksAndOwnThemesOnlyWhenThereAreAny) {
    for (const bool withOwn : {false, true}) {
        SCOPED_TRACE(withOwn);
        ScreenRig r;
        mtest::keepCatalog(r.h);
        mtest::OwnThemesFake own;
        if (withOwn) own.list = {mtest::ownTheme("my_r1", "Mine")};
        own.install(r.h);
        r.h.start();
        r.show(mer::ThemesScreen());

        // The default first, the phone's themes only, a nameless theme by its id.
        EXPECT_TRUE(r.t.exists(find::byKey("theme-th_sand")));
        EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("theme-th_sand"), find::text(texts().themeDefaultBadge()))));
        EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("theme-th_night"), find::text("th_night"))));
        EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("theme-th_night"), find::text(texts().themeHighContrast()))));
        EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("theme-th_night"), find::text(texts().themeMotionCalm()))));
        EXPECT_FALSE(r.t.exists(find::descendant(find::byKey("theme-th_sand"), find::text(texts().themeMotionCalm()))));
        EXPECT_FALSE(r.t.exists(find::byKey("theme-th_dash")));
        // The active theme carries the check mark.
        EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("theme-th_sand"), find::bySemanticsLabel(texts().themeSelected()))));
        // No car: no suggestions.
        EXPECT_FALSE(r.t.exists(find::text(texts().themeSugList())));
        EXPECT_EQ(r.t.exists(find::text(texts().themeMine())), withOwn);
        EXPECT_EQ(r.t.exists(find::byKey("theme-my_r1")), withOwn);
        // The theme has no tap sound.
        EXPECT_TRUE(r.t.exists(find::text(texts().soundsNone())));
        EXPECT_FALSE(r.t.exists(find::byKey("theme-sound-preview")));
    }
}

TEST(ThemeGallery, PerCarThemesLeaveTheGlobalChoiceAlone) {
    ScreenRig r;
    mtest::keepCatalog(r.h);
    r.h.start();
    r.carOnService();
    const mer::Vehicle car = *r.h.app->currentVehicle();
    r.show(mer::ThemesScreen());
    // With a car, the suggestions for it are offered.
    EXPECT_TRUE(r.t.exists(find::text(texts().themeSugList())));

    r.t.tap(find::byKey("theme-per-car"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.h.kv.getString(QStringLiteral("prefs.themePerCar")), QStringLiteral("1"));

    r.t.tap(find::byKey("theme-th_night"));
    r.t.pumpAndSettle();
    EXPECT_FALSE(r.h.kv.getString(QStringLiteral("prefs.themeId")).has_value());
    EXPECT_EQ(r.h.kv.getString(QStringLiteral("prefs.theme.") + car.id), QStringLiteral("th_night"));
    EXPECT_EQ(r.h.app->activeTheme().id, QStringLiteral("th_night"));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("theme-th_night"), find::bySemanticsLabel(texts().themeSelected()))));

    // Switching it off keeps the car's theme as the one for every car.
    r.t.tap(find::byKey("theme-per-car"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.h.kv.getString(QStringLiteral("prefs.themeId")), QStringLiteral("th_night"));

    // Restore default: the catalog default and the device's brightness.
    r.t.tap(find::byKey("theme-mode-2"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.h.app->themeMode(), QStringLiteral("dark"));
    r.t.tap(find::byKey("theme-restore"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.h.app->activeTheme().id, QStringLiteral("th_sand"));
    EXPECT_EQ(r.h.app->themeMode(), QStringLiteral("system"));
    EXPECT_EQ(r.t.selected(find::byKey("theme-mode-0")), true);
}

TEST(ThemeGallery, CarScreenSheetListsTheDefaultOnceAndKeepsTheChoice) {
    ScreenRig r;
    mtest::keepCatalog(r.h);
    mtest::OwnThemesFake own;
    own.list = {mtest::ownTheme("my_r1", "Mine")};
    own.install(r.h);
    r.h.start();
    r.show(mer::ThemesScreen());
    const auto tile = find::byKey("theme-car-screen");
    EXPECT_TRUE(r.t.text(find::byKey("theme-car-screen-name")) == texts().themeDefaultBadge());

    r.t.tap(tile);
    r.t.pumpAndSettle();
    // Default, then the own theme, then the car screen's catalog themes but the default.
    for (const char* k : {"car-theme-default", "car-theme-my_r1", "car-theme-th_night", "car-theme-th_dash"})
        EXPECT_TRUE(r.t.exists(find::byKey(k))) << k;
    EXPECT_FALSE(r.t.exists(find::byKey("car-theme-th_sand")));
    EXPECT_TRUE(r.t.exists(find::descendant(find::byKey("car-theme-default"), find::bySemanticsLabel(texts().themeSelected()))));

    r.t.tap(find::byKey("car-theme-th_dash"));
    r.t.pumpAndSettle();
    EXPECT_EQ(r.h.app->carThemeId(), QStringLiteral("th_dash"));
    EXPECT_FALSE(r.t.exists(find::byKey("car-theme-default")));  // the sheet closed
    EXPECT_TRUE(r.t.text(find::byKey("theme-car-screen-name")) == QStringLiteral("Dash"));

    // A choice that is no longer offered reads "Default" and checks nothing.
    r.h.run(r.h.app->ownThemes().chooseForCar(QStringLiteral("th_gone")));
    r.h.app->touch();
    r.t.pump();
    EXPECT_TRUE(r.t.text(find::byKey("theme-car-screen-name")) == texts().themeDefaultBadge());
    r.t.tap(tile);
    r.t.pumpAndSettle();
    EXPECT_FALSE(r.t.exists(find::descendant(find::byKey("car-theme-default"), find::bySemanticsLabel(texts().themeSelected()))));
    EXPECT_FALSE(r.t.exists(find::descendant(find::byKey("car-theme-th_dash"), find::bySemanticsLabel(texts().themeSelected()))));
}

TEST(ThemeGallery, EditingAnOwnThemeOpensTheMakerOnItsRecipeId) {
    ScreenRig r;
    mtest::keepCatalog(r.h);
    mtest::OwnThemesFake own;
    own.list = {mtest::ownTheme("my_r1", "Mine")};
    own.install(r.h);
    r.h.start();
    r.show(mer::ThemesScreen());
    r.t.tap(find::byKey("theme-edit-my_r1"));
    r.t.pumpAndSettle();
    const auto& maker = r.t.widget<mer::ThemeMakerScreen>(find::byType<mer::ThemeMakerScreen>());
    EXPECT_EQ(maker.args.editId, QStringLiteral("r1"));
    ASSERT_TRUE(maker.args.recipe.has_value());
    EXPECT_EQ(maker.args.recipe->name, QStringLiteral("Mine"));
}

}  // namespace
