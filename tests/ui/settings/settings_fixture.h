#pragma once
// A screen of this area over a real controller (the scripted service on the
// tester's fake clock), with the app's texts and fake platform services.
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/theme.h"
#include "tests/support/app_harness.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/testing/fake_services.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <memory>

namespace mtest {

inline tk::testing::TesterOptions screenOptions(const char* lang) {
    tk::testing::TesterOptions o;
    o.locale = tk::Locale{QString::fromLatin1(lang)};
    o.delegates = mer::appDelegates();
    o.media.height = 4000;  // long lists are built whole
    return o;
}

inline const mer::AppLocalizations& texts(const char* lang = "en") {
    static const auto en = mer::lookupAppLocalizations(QStringView(u"en"));
    static const auto ar = mer::lookupAppLocalizations(QStringView(u"ar"));
    return QByteArrayView(lang) == "ar" ? *ar : *en;
}

// The tester first, then the harness (it runs on the tester's clock).
struct ScreenRig {
    explicit ScreenRig(const char* lang = "en") : t(screenOptions(lang)), h(t.clock()) {}

    // `page` is a whole page (with its own scaffold) or, with `inScaffold`, a
    // body. As in the program, the controller's scope stands above the app
    // frame, so pages, sheets and dialogs opened later read it too.
    void show(tk::WidgetPtr page, bool inScaffold = false) {
        if (inScaffold) page = tk::Scaffold({.body = std::move(page)});
        const auto& o = t.options();
        t.binding().setWindow(o.media);
        t.pumpBare(tk::PlatformScope({.services = fakes->services(),
                                      .child = h.wrap(tk::App({.home = std::move(page),
                                                               .theme = o.theme,
                                                               .themeMode = tk::ThemeMode::light,
                                                               .locale = o.locale,
                                                               .localizationsDelegates = o.delegates}))}));
    }

    // Signs the device in with the service (as the scripted user).
    void signIn() { h.run(h.app->session().ensureAuth()); }

    // A car on the service, synced into the garage.
    void carOnService(rt::Json car = {{"id", "v1"}, {"usageCountry", "IQ"}}) {
        h.service.vehicles = rt::Json{{"data", rt::Json::array({std::move(car)})}};
        h.run(h.app->syncAll());
    }

    tk::testing::WidgetTester t;
    AppHarness h;
    std::shared_ptr<tk::testing::FakePlatform> fakes = tk::testing::FakePlatform::make();
};

}  // namespace mtest
