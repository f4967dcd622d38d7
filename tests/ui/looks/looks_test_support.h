#pragma once
// What the maker's tests share: the app frame under the harness's controller
// (so pages pushed above the first one still reach it) and a first page to
// push from.
#include "lib/core/looks/own_themes.h"
#include "lib/ui/kit/format.h"
#include "tests/support/app_harness.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

namespace mer::looks_test {

class HomePage : public tk::StatelessWidget {
public:
    HomePage() : tk::StatelessWidget(QStringLiteral("home")) {}
    tk::WidgetPtr build(tk::BuildContext&) const override {
        return tk::Scaffold({.body = tk::Center(tk::Text(QStringLiteral("home")))});
    }
};

inline tk::testing::TesterOptions options(const char* lang = "en") {
    tk::testing::TesterOptions o;
    o.locale = tk::Locale{lang};
    o.delegates.push_back(appLocalizationsDelegate());
    o.media = {.width = 420, .height = 1600};
    return o;
}

// Mounts the app frame with `home` under the controller's scope.
inline void mount(tk::testing::WidgetTester& t, mtest::AppHarness& h, tk::WidgetPtr home = std::make_shared<HomePage>()) {
    t.binding().setWindow(t.options().media);
    t.pumpBare(h.wrap(tk::App({.home = std::move(home),
                               .theme = t.options().theme,
                               .locale = t.options().locale,
                               .localizationsDelegates = t.options().delegates})));
}


}  // namespace mer::looks_test
