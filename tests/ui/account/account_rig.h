#pragma once
// What the account tests share: a real controller over the scripted service,
// an app frame with the app's texts and recording platform fakes, a first
// page to open the account pages from, and the service's answers.
#include "lib/ui/app/theme.h"
#include "tests/support/app_harness.h"
#include "tests/support/request_checks.h"
#include "toolkit/testing/fake_services.h"
#include "toolkit/testing/tester.h"

#include <QUrlQuery>

namespace mtest {

// The first page: the account pages are pushed over it.
class AccountFirstPage : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext&) const override { return tk::Text(QStringLiteral("first"), {.key = "first-page"}); }
};

inline rt::Json member(std::optional<QString> email = QStringLiteral("sara@example.com"), std::optional<QString> phone = {},
                       bool openShop = false) {
    rt::Json u = {{"id", "u1"}, {"isGuest", false}};
    if (email) u["email"] = email->toStdString();
    if (phone) u["phone"] = phone->toStdString();
    if (openShop) u["shop"] = {{"id", 7}, {"name", "Karim Motors"}, {"status", "verified"}, {"role", "owner"}};
    return u;
}

inline FakeAnswer refusal(int status, const char* code) {
    return FakeAnswer::json(status, {{"error", {{"code", code}, {"message", "refused"}}}});
}

struct AccountRig {
    explicit AccountRig(QString lang = QStringLiteral("en")) : lang(std::move(lang)) {}

    // Starts the controller and shows the first page; with `user`, signed in
    // as that user first (the sign-in's requests are not kept).
    void start(std::optional<rt::Json> user = std::nullopt) {
        h.start();
        if (user) {
            const auto routes = h.service.routes;
            acceptSignIn(*user);
            h.run(h.app->login(QStringLiteral("sara@example.com"), QStringLiteral("secret-123")));
            h.service.routes = routes;
            sent.clear();
        }
        auto services = platform->services();
        t.pumpBare(h.wrap(tk::App({.home = AccountFirstPage(),
                                   .locale = tk::Locale{lang},
                                   .supportedLocales = mer::supportedLocales(),
                                   .localizationsDelegates = mer::appDelegates(),
                                   .builder = [services](tk::BuildContext&, const tk::WidgetPtr& pages) -> tk::WidgetPtr {
                                       return tk::PlatformScope({.services = services, .child = pages});
                                   },
                                   .mediaQuery = tk::MediaQueryData{.width = 480, .height = 1400}})));
        t.pumpAndSettle();
    }
    // The device registers and holds a guest session.
    void becomeGuest() {
        h.run(h.app->syncAll());
        t.pumpAndSettle();
    }
    tk::BuildContext& first() { return t.first(tk::testing::find::byKey("first-page")); }

    // Answers every request line in `routes` and keeps the requests.
    void answer(const QString& line, std::function<FakeAnswer(const rt::HttpRequest&)> fn) {
        h.service.routes[line] = [this, line, fn](const rt::HttpRequest& r) {
            sent[line].push_back(r);
            return fn(r);
        };
    }
    // Signing in and registering answer with `user`.
    void acceptSignIn(const rt::Json& user) {
        for (const char* line : {"POST /auth/login", "POST /auth/register", "POST /auth/reset"})
            answer(QString::fromLatin1(line),
                   [user](const rt::HttpRequest&) { return FakeAnswer::json(200, {{"token", "tok-member"}, {"user", user}}); });
        h.service.routes["GET /me"] = [user](const rt::HttpRequest&) { return FakeAnswer::json(200, {{"user", user}}); };
    }

    void tapAndSettle(const char* key) {
        t.tap(tk::testing::find::byKey(QString::fromLatin1(key)));
        t.pumpAndSettle();
    }
    void type(const char* key, const QString& text) { t.enterText(tk::testing::find::byKey(QString::fromLatin1(key)), text); }

    QString lang;
    tk::testing::WidgetTester t;
    AppHarness h{t.clock()};
    std::shared_ptr<tk::testing::FakePlatform> platform = tk::testing::FakePlatform::make();
    std::map<QString, std::vector<rt::HttpRequest>> sent;
};

}  // namespace mtest
