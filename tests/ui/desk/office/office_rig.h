#pragma once
// An office screen over a real controller signed in to the workshop "Hadi
// Garage" (the scripted service on the tester's fake clock), with the app's
// texts and fake platform services. `desk` holds the few desk answers the
// office screens read and write; a test changes them or adds routes.
#include "lib/core/desk/offline/offline.h"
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

#include <QUrlQuery>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace officetest {

using tk::testing::find::byKey;

inline const mer::AppLocalizations& en() {
    static const auto table = mer::lookupAppLocalizations(QStringView(u"en"));
    return *table;
}

inline rt::Json js(const char* text) { return rt::parseJson(text); }
inline rt::Json bodyOf(const rt::HttpRequest& r) { return r.body.isEmpty() ? rt::Json() : rt::Json::parse(r.body.toStdString()); }

inline tk::testing::TesterOptions options(const char* lang) {
    tk::testing::TesterOptions o;
    o.locale = tk::Locale{QString::fromLatin1(lang)};
    o.delegates = mer::appDelegates();
    o.media.height = 4000;  // long lists are built whole
    return o;
}

struct Rig {
    explicit Rig(const char* lang = "en") : t(options(lang)), h(t.clock()) {
        h.run(h.secrets->write(QStringLiteral("auth.token"), QStringLiteral("tok-u")));
        const rt::Json u = {{"id", "u1"}, {"isGuest", false},
                            {"shop", {{"id", 7}, {"name", "Hadi Garage"}, {"status", "verified"}, {"may", {"sell", "setup", "money"}}}}};
        h.storeText("auth.user", u.dump().c_str());
        h.storeText("prefs.shopMode", "1");
        route("GET /shop", [](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, {{"name", "Hadi Garage"}}); });
        route("GET /shop/sell", [](const rt::HttpRequest&) {
            return mtest::FakeAnswer::json(200, js(R"({"accounts":["cash","card"],"currencies":["IQD","USD"],"rate":1480})"));
        });
        route("POST /shop/sell", [this](const rt::HttpRequest& r) {
            const rt::Json b = bodyOf(r);
            if (sellAnswer) return sellAnswer(b);
            return mtest::FakeAnswer::json(200, {{"id", 500 + int(requests("POST /shop/sell").size())},
                                                 {"no", "S-" + std::to_string(requests("POST /shop/sell").size())},
                                                 {"kind", "sale"}, {"currency", b.value("currency", "IQD")}});
        });
    }

    void start() { h.start(); }
    // Runs one pass of the desk's queue to its end.
    void flush() { h.run(flushed(&desk())); }
    static rt::Task<void> flushed(mer::DeskSync* d) {
        auto f = d->flush();
        co_await f;
    }
    mer::DeskSync& desk() { return h.app->desk(); }

    // A whole page; the controller's scope stands above the app frame.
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
    // Opens `page` above a first page keyed "home", as the workshop app does.
    void open(tk::WidgetPtr page) {
        show(tk::Text(QStringLiteral("home"), {.key = QStringLiteral("home")}));
        opened.emplace(tk::Navigator::push(t.first(byKey(QStringLiteral("home"))), tk::pageRoute(std::move(page))));
        settle(10);
    }
    void settle(int frames = 40) {
        for (int i = 0; i < frames; ++i) t.pump(rt::milliseconds(50));
    }

    // Answers `line` and keeps every request it took.
    void route(const char* line, std::function<mtest::FakeAnswer(const rt::HttpRequest&)> answer) {
        auto* seen = &taken[QString::fromLatin1(line)];
        h.service.routes[QString::fromLatin1(line)] = [seen, answer](const rt::HttpRequest& r) {
            seen->push_back(r);
            return answer(r);
        };
    }
    const std::vector<rt::HttpRequest>& requests(const char* line) { return taken[QString::fromLatin1(line)]; }

    tk::testing::WidgetTester t;
    mtest::AppHarness h;
    std::shared_ptr<tk::testing::FakePlatform> fakes = tk::testing::FakePlatform::make();
    std::map<QString, std::vector<rt::HttpRequest>> taken;
    std::optional<tk::testing::Pending<std::optional<tk::NoResult>>> opened;
    // Answers POST /shop/sell from its body when set.
    std::function<mtest::FakeAnswer(const rt::Json&)> sellAnswer;
};

// A refusal as the service words it.
inline mtest::FakeAnswer refusal(int status, const char* code, const char* message = nullptr, const char* reason = nullptr) {
    rt::Json e = {{"code", code}};
    if (message) e["message"] = message;
    if (reason) e["reason"] = reason;
    return mtest::FakeAnswer::json(status, {{"error", e}});
}

}  // namespace officetest
