#pragma once
// A real controller over the scripted service with the shell's services
// above the app frame, so pages, sheets and dialogs the shell opens read the
// same controller; helpers to sign in and fill the garage before start.
#include "lib/core/notices/notice_scheduler.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/shell/shell_services.h"
#include "tests/support/app_harness.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <gtest/gtest.h>
#include <memory>

namespace shell_test {

// A scheduler whose permission the test sets; counts what it is asked.
class TestScheduler : public mer::NoticeScheduler {
public:
    bool allow = false;       // the system lets notices through
    bool grant = true;        // a permission request is granted
    int permissionRequests = 0;
    int settingsOpened = 0;
    rt::Task<bool> allowed() override { co_return allow; }
    rt::Task<bool> askPermission() override {
        ++permissionRequests;
        if (grant) allow = true;
        co_return grant;
    }
    rt::Task<void> showNow(mer::ScheduledNotice) override { co_return; }
    rt::Task<int> replaceAll(std::vector<mer::ScheduledNotice> n) override { co_return int(n.size()); }
    rt::Task<void> openSystemSettings() override {
        ++settingsOpened;
        co_return;
    }
    rt::Task<std::optional<QString>> launchPayload() override { co_return std::nullopt; }
};

class ShellTest : public ::testing::Test {
public:
    explicit ShellTest(tk::testing::TesterOptions o = {}) : t(std::move(o)), h(t.clock()) {
        scheduler = std::make_shared<TestScheduler>();
        services.scheduler = scheduler;
        services.control = [this](mer::GarageFacade&) { return control; };
    }

    // A signed-in account (not a guest), optionally running an open workshop.
    void signIn(bool runsWorkshop = false) {
        h.run(h.secrets->write(QStringLiteral("auth.token"), QStringLiteral("tok-u")));
        rt::Json u = {{"id", "u1"}, {"isGuest", false}, {"email", "owner@example.com"}};
        if (runsWorkshop) u["shop"] = {{"id", 7}, {"name", "Hadi Garage"}, {"status", "verified"}};
        h.storeText("auth.user", u.dump().c_str());
    }
    // Cars kept on the device, the first one current, and the same cars on
    // the service, which forgets a car when it is deleted.
    void storeCars(const rt::Json& cars) {
        h.storeText("garage.vehicles", cars.dump().c_str());
        if (!cars.empty()) h.storeText("garage.current", cars[0]["id"].get<std::string>().c_str());
        serverCars = std::make_shared<rt::Json>(cars);
        auto list = serverCars;
        h.service.routes[QStringLiteral("GET /vehicles")] = [list](const rt::HttpRequest&) {
            return mtest::FakeAnswer::json(200, {{"data", *list}});
        };
        for (const rt::Json& c : cars) {
            const std::string id = c["id"].get<std::string>();
            h.service.routes[QStringLiteral("DELETE /vehicles/") + QString::fromStdString(id)] = [list, id](const rt::HttpRequest&) {
                rt::Json kept = rt::Json::array();
                for (const rt::Json& v : *list)
                    if (v["id"] != id) kept.push_back(v);
                *list = kept;
                return mtest::FakeAnswer::status(204);
            };
        }
    }
    std::shared_ptr<rt::Json> serverCars;
    // The tour offer was made on an earlier start.
    void offerMade() { h.storeText("training.offered", "1"); }
    void remindersOn() { h.storeText("prefs.phoneReminders", "1"); }

    void start() { h.start(); }

    // Shows `home` as the first page under the controller and the services.
    void mount(tk::WidgetPtr home, const char* lang = "en") {
        t.binding().setWindow(t.options().media);
        auto shared = std::make_shared<const mer::ShellServices>(services);
        t.pumpBare(h.wrap(mer::ShellScope({.data = shared,
                                           .child = tk::App({.home = std::move(home),
                                                             .theme = t.options().theme,
                                                             .themeMode = tk::ThemeMode::light,
                                                             .locale = tk::Locale{QString::fromLatin1(lang)},
                                                             .localizationsDelegates = {mer::appLocalizationsDelegate()}})})));
    }

    std::optional<QString> stored(const char* key) { return h.kv.getString(QString::fromLatin1(key)); }

    tk::testing::WidgetTester t;
    mtest::AppHarness h;
    std::shared_ptr<TestScheduler> scheduler;
    mer::AppControl control;
    mer::ShellServices services;
};

inline rt::Json car(const char* id, const char* make, const char* model, const char* nickname = nullptr, bool shared = false) {
    rt::Json v = {{"id", id}, {"usageCountry", "IQ"}, {"unknownVariant", {{"makeText", make}, {"modelText", model}}}};
    if (nickname) v["nickname"] = nickname;
    if (shared) v["shared"] = true;
    return v;
}

// For a harness of its own (one per case of a table): a signed-in owner
// whose one car, v1, is kept on the device and on the service.
inline void ownerWithOneCar(mtest::AppHarness& hh) {
    hh.run(hh.secrets->write(QStringLiteral("auth.token"), QStringLiteral("tok-u")));
    hh.storeText("auth.user", R"({"id":"u1","isGuest":false})");
    const rt::Json cars = rt::Json::array({car("v1", "Toyota", "Camry")});
    hh.storeText("garage.vehicles", cars.dump().c_str());
    hh.storeText("garage.current", "v1");
    hh.service.routes[QStringLiteral("GET /vehicles")] = [cars](const rt::HttpRequest&) { return mtest::FakeAnswer::json(200, {{"data", cars}}); };
}

}  // namespace shell_test
