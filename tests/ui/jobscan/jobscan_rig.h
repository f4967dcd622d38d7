#pragma once
// A screen of this area over a real controller (the scripted service on the
// tester's fake clock), with the app's texts and fake platform services.
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/theme.h"
#include "runtime/json.h"
#include "tests/support/app_harness.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/testing/fake_services.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <QByteArray>
#include <map>
#include <memory>
#include <vector>

namespace jstest {

inline tk::testing::TesterOptions options(const char* lang) {
    tk::testing::TesterOptions o;
    o.locale = tk::Locale{QString::fromLatin1(lang)};
    o.delegates = mer::appDelegates();
    o.media.height = 4000;  // long lists are built whole
    return o;
}

inline const mer::AppLocalizations& en() {
    static const auto table = mer::lookupAppLocalizations(QStringView(u"en"));
    return *table;
}

inline rt::Json js(const char* text) { return rt::parseJson(text); }

// The body of a request as JSON (null when it is none).
inline rt::Json bodyOf(const rt::HttpRequest& r) { return r.body.isEmpty() ? rt::Json() : rt::Json::parse(r.body.toStdString()); }

// The tester first, then the harness (it runs on the tester's clock).
struct Rig {
    explicit Rig(const char* lang = "en") : t(options(lang)), h(t.clock()) {}

    void start() { h.start(); }

    // A whole page (with its own scaffold); the controller's scope stands
    // above the app frame, so pages and dialogs opened later read it too.
    void show(tk::WidgetPtr page) {
        const auto& o = t.options();
        t.binding().setWindow(o.media);
        t.pumpBare(tk::PlatformScope({.services = fakes->services(),
                                      .child = h.wrap(tk::App({.home = std::move(page),
                                                               .theme = o.theme,
                                                               .themeMode = tk::ThemeMode::light,
                                                               .locale = o.locale,
                                                               .localizationsDelegates = o.delegates}))}));
        t.pump();
    }

    // Answers `line` with `answer` and keeps every request it took.
    void route(const char* line, mtest::FakeAnswer answer) {
        auto* seen = &taken[QString::fromLatin1(line)];
        h.service.routes[QString::fromLatin1(line)] = [seen, answer](const rt::HttpRequest& r) {
            seen->push_back(r);
            return answer;
        };
    }
    const std::vector<rt::HttpRequest>& requests(const char* line) { return taken[QString::fromLatin1(line)]; }

    tk::testing::WidgetTester t;
    mtest::AppHarness h;
    std::shared_ptr<tk::testing::FakePlatform> fakes = tk::testing::FakePlatform::make();
    std::map<QString, std::vector<rt::HttpRequest>> taken;
};

}  // namespace jstest
