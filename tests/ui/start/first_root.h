#pragma once
// A root for screen tests of the first start: the app frame follows the
// controller's language and theme, and the first page is the start screen
// until onboarding is complete, then the home shell (or the workshop shell).
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/first_screens.h"
#include "lib/ui/app/root_rules.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/style.h"
#include "toolkit/tk.h"

namespace mtest {

class FirstPage : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        mer::AppController& app = mer::AppScope::of(ctx);
        if (!app.onboarded()) return mer::startScreenPage();
        return app.atShop() ? mer::workshopShellPage() : mer::homeShellPage();
    }
};

class FirstRoot : public tk::StatelessWidget {
public:
    explicit FirstRoot(tk::MediaQueryData media = {.width = 1000, .height = 760}) : media(media) {}
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        mer::AppController& app = mer::AppScope::of(ctx);
        const mer::ThemeDef def = app.activeTheme();
        const mer::MerStyle style = mer::MerStyle::from(def);
        return tk::App({.home = FirstPage(),
                        .theme = mer::buildTheme(def.light, tk::Brightness::light, style),
                        .darkTheme = mer::buildTheme(def.dark, tk::Brightness::dark, style),
                        .themeMode = tk::ThemeMode::light,
                        .locale = tk::Locale{app.localeCode()},
                        .supportedLocales = mer::supportedLocales(),
                        .localizationsDelegates = mer::appDelegates(),
                        .mediaQuery = media});
    }
    tk::MediaQueryData media;
};

}  // namespace mtest
