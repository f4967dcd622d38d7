#pragma once
// A desk money or stock screen over a real controller (the scripted service
// on the tester's fake clock), with the app's texts and fake platform
// services; routes answer from tables the tests change.
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/theme.h"
#include "runtime/json.h"
#include "tests/support/app_harness.h"
#include "toolkit/navigator.h"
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

namespace moneytest {

inline tk::testing::TesterOptions options(const char* lang, double height) {
    tk::testing::TesterOptions o;
    o.locale = tk::Locale{QString::fromLatin1(lang)};
    o.delegates = mer::appDelegates();
    o.media.height = height;
    return o;
}

inline const mer::AppLocalizations& en() {
    static const auto table = mer::lookupAppLocalizations(QStringView(u"en"));
    return *table;
}

inline rt::Json js(const char* text) { return rt::parseJson(QString::fromUtf8(text)); }
inline rt::Json bodyOf(const rt::HttpRequest& r) { return r.body.isEmpty() ? rt::Json() : rt::Json::parse(r.body.toStdString()); }
inline QString queryOf(const rt::HttpRequest& r, const char* name) {
    return QUrlQuery(r.url).queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
}
inline bool hasQuery(const rt::HttpRequest& r, const char* name) { return QUrlQuery(r.url).hasQueryItem(QString::fromLatin1(name)); }

// The tester first, then the harness (it runs on the tester's clock).
struct Rig {
    explicit Rig(const char* lang = "en", double height = 4000) : t(options(lang, height)), h(t.clock()) { h.start(); }

    // Signs in a member of a verified workshop with the rights `may` (a JSON
    // list) and starts the controller again; call before open().
    void signInWorkshop(const char* may) {
        h.run(h.secrets->write(QStringLiteral("auth.token"), QStringLiteral("tok-u")));
        const QString user = QStringLiteral(R"({"id":"u1","isGuest":false,"shop":{"id":3,"name":"Garage","status":"verified","may":%1}})")
                                 .arg(QString::fromLatin1(may));
        h.storeText("auth.user", user.toUtf8().constData());
        h.start();
    }

    // A home page under the app frame, then `page` pushed over it.
    void open(tk::WidgetPtr page) {
        const auto& o = t.options();
        t.binding().setWindow(o.media);
        t.pumpBare(tk::PlatformScope({.services = fakes->services(),
                                      .child = h.wrap(tk::App({.home = tk::Scaffold({.body = tk::Text("home", {.key = "anchor"})}),
                                                               .theme = o.theme,
                                                               .themeMode = tk::ThemeMode::light,
                                                               .locale = o.locale,
                                                               .localizationsDelegates = o.delegates}))}));
        t.pump();
        pushed.emplace(tk::testing::track(tk::Navigator::push(t.first(tk::testing::find::byKey("anchor")), tk::pageRoute(std::move(page)))));
        t.pumpAndSettle();
    }

    // Answers `line` ("GET /shop/cash") through `answer` and keeps every request it took.
    void route(const char* line, std::function<mtest::FakeAnswer(const rt::HttpRequest&)> answer) {
        auto* seen = &taken[QString::fromLatin1(line)];
        h.service.routes[QString::fromLatin1(line)] = [seen, answer](const rt::HttpRequest& r) {
            seen->push_back(r);
            return answer(r);
        };
    }
    void route(const char* line, const rt::Json& json) {
        route(line, [json](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, json); });
    }
    const std::vector<rt::HttpRequest>& requests(const char* line) { return taken[QString::fromLatin1(line)]; }

    tk::testing::WidgetTester t;
    mtest::AppHarness h;
    std::shared_ptr<tk::testing::FakePlatform> fakes = tk::testing::FakePlatform::make();
    std::map<QString, std::vector<rt::HttpRequest>> taken;
    std::optional<tk::testing::Pending<std::optional<tk::NoResult>>> pushed;
};

}  // namespace moneytest
