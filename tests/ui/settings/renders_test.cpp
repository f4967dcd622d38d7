// The settings tab and the theme gallery drawn offscreen in English and
// Arabic to PNG files in this test's build folder (settings-*.png), to be
// looked at. Each render also checks that it is not blank and that the page
// shows its words from the text table in the render's language.
#include "lib/core/looks/own_themes.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/settings/settings_tab.h"
#include "lib/ui/settings/themes_screen.h"
#include "tests/support/app_harness.h"
#include "tests/support/offscreen_render.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/scaffold.h"
#include "toolkit/testing/motion.h"
#include "toolkit/tk.h"

#include <QCoreApplication>
#include <QImage>
#include <QSet>
#include <gtest/gtest.h>

namespace mtest {
void keepCatalog(AppHarness& h);  // themes_screen_test.cpp
}

namespace {

QString outDir() { return QCoreApplication::applicationDirPath(); }

tk::WidgetPtr appOf(mtest::AppHarness& h, const QString& lang, tk::WidgetPtr page, bool dark = false) {
    const mer::ThemeDef active = h.app->activeTheme();
    const mer::MerStyle style = mer::MerStyle::from(active);
    return tk::App({.home = h.wrap(std::move(page)),
                    .theme = mer::buildTheme(active.light, tk::Brightness::light, style, active.highContrast),
                    .darkTheme = mer::buildTheme(active.dark, tk::Brightness::dark, style, active.highContrast),
                    .themeMode = dark ? tk::ThemeMode::dark : tk::ThemeMode::light,
                    .locale = tk::Locale{lang},
                    .supportedLocales = mer::supportedLocales(),
                    .localizationsDelegates = mer::appDelegates()});
}

// Draws `root` at `size` to `path`: the picture must not be blank and the
// page must show each of `words`.
void check(tk::WidgetPtr root, QSize size, const QString& path, const QStringList& words) {
    rt::FakeClock clock;
    mtest::offscreen::Page window(std::move(root), size, clock);
    const QImage img = window.picture();
    mtest::offscreen::expectShows(window.host, words, path);
    ASSERT_FALSE(img.isNull()) << path.toStdString();
    ASSERT_TRUE(img.save(path)) << path.toStdString();
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); y += 5)
        for (int x = 0; x < img.width(); x += 5) colours.insert(img.pixel(x, y));
    EXPECT_GT(colours.size(), 20) << path.toStdString();
}

TEST(SettingsRenders, SettingsTabAndThemeGalleryInEnglishAndArabic) {
    const tk::testing::ReducedMotion still;  // every animation at its end
    for (const char* lang : {"en", "ar"}) {
        rt::FakeClock clock;
        mtest::AppHarness h(clock);
        mtest::keepCatalog(h);
        h.service.user = {{"id", "u-40213"}, {"isGuest", false}, {"email", "sara@example.iq"},
                          {"shop", {{"id", 3}, {"name", "Karrada Garage"}, {"status", "verified"}}}};
        // One own theme kept on the device.
        h.run(h.kv.setJson(QString::fromLatin1(mer::OwnThemes::kStoreKey), rt::parseJson(
            R"({"themes": {"my_r1": {"id": "my_r1", "names": {"en": "Sunset", "ar": "غروب"}, "shape": "leaf", "pattern": "waves",
                   "light": {"background": "#FFF6EE", "text": "#2B1B12", "action": "#C2410C", "onAction": "#FFFFFF",
                             "accentSurface": "#FED7AA", "onAccentSurface": "#2B1B12", "divider": "#E7C9B0"},
                   "dark": {"background": "#1A0F0A", "text": "#FFF6EE", "action": "#FB923C", "onAction": "#1A0F0A",
                            "accentSurface": "#4A2A1A", "onAccentSurface": "#FFF6EE", "divider": "#6B4A3A"}}}})")));
        h.service.vehicles = rt::Json{{"data", {{{"id", "v1"}, {"nickname", "Camry"}, {"usageCountry", "IQ"}}}}};
        h.start();
        h.run(h.app->syncAll());

        const QString l = QString::fromLatin1(lang);
        const auto texts = mer::lookupAppLocalizations(l);
        const QString tabPath = QStringLiteral("%1/settings-tab-%2.png").arg(outDir(), l);
        check(appOf(h, l, tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text("Mervane")}), .body = mer::SettingsTab()})), {420, 2600}, tabPath,
              {texts->languageTitle(), texts->themeTitle(), QStringLiteral("Karrada Garage")});
        // In the dark look the language radios are rings that show on the card.
        const QString darkPath = QStringLiteral("%1/settings-tab-dark-%2.png").arg(outDir(), l);
        check(appOf(h, l, tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text("Mervane")}), .body = mer::SettingsTab()}), true), {420, 1400},
              darkPath, {texts->languageTitle()});
        const QString galleryPath = QStringLiteral("%1/settings-themes-%2.png").arg(outDir(), l);
        check(appOf(h, l, mer::ThemesScreen()), {420, 2000}, galleryPath,
              {texts->themeTitle(), texts->themeMine(), lang == std::string_view("ar") ? QStringLiteral("غروب") : QStringLiteral("Sunset")});
    }
}

}  // namespace
