#pragma once
// What the pro screen tests share: a real controller over the scripted
// service, a kept catalog, a signed-in workshop, the platform fakes above the
// app frame, and link factories over a simulated adapter that count the links
// made and closed.
#include "lib/core/catalog/catalog_sync.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/obd/obd_modes.h"
#include "runtime/json.h"
#include "tests/support/app_harness.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/elm_sim_pro.h"
#include "toolkit/testing/fake_services.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <gtest/gtest.h>
#include <memory>

namespace proscreens_test {

using rt::Json;

// Links over one simulated adapter on the tester's clock; each call makes a
// new unopened link, and the fixture keeps count of what was opened and closed.
struct SimLinks {
    explicit SimLinks(rt::Clock& clock, mer::sim::SimCar car) : clock(&clock), adapter(std::move(car)) {}
    mer::LinkFactory factory() {
        return [this]() -> std::unique_ptr<mer::obd::StreamObdLink> {
            ++made;
            auto link = std::make_unique<CountingLink>(*clock, adapter, this);
            return link;
        };
    }
    class CountingLink : public mer::sim::ElmSimLink {
    public:
        CountingLink(rt::Clock& clock, mer::sim::ElmSimAdapter& adapter, SimLinks* owner)
            : ElmSimLink(clock, adapter), owner_(owner) {}
        rt::Task<void> close() override {
            ++owner_->closed;
            auto closing = ElmSimLink::close();
            co_await std::move(closing);
        }

    private:
        SimLinks* owner_;
    };
    rt::Clock* clock;
    mer::sim::ElmSimAdapter adapter;
    int made = 0;
    int closed = 0;
};

class ProScreensTest : public ::testing::Test {
public:
    ProScreensTest() : h(t.clock()) {}

    // The catalog kept on the device (restored by start()).
    void keepCatalog(const Json& bundle) {
        const Json manifest = {{"revision", 7}, {"schemaVersion", 1}, {"minClientContract", 1}, {"bundleUrl", "/files/bundle.json"},
                               {"bundleSha256", std::string(64, '0')}, {"assets", Json::array()}};
        const Json active = {{"bundle", bundle.dump()}, {"manifest", manifest}, {"etag", "\"v7\""}};
        h.run(h.kv.setString(QString::fromLatin1(mer::CatalogSync::kActiveKey), QString::fromStdString(active.dump())));
    }
    // One car kept on the device and current.
    void storeCar(Json car) {
        h.storeText("garage.vehicles", Json::array({car}).dump().c_str());
        h.storeText("garage.current", car["id"].get<std::string>().c_str());
    }
    // A signed-in account running the open workshop "Hadi Garage", with workshop mode on or off.
    void signInWorkshop(bool shopMode = true) {
        h.run(h.secrets->write(QStringLiteral("auth.token"), QStringLiteral("tok-u")));
        const Json u = {{"id", "u1"}, {"isGuest", false}, {"shop", {{"id", 7}, {"name", "Hadi Garage"}, {"status", "verified"}}}};
        h.storeText("auth.user", u.dump().c_str());
        h.storeText("prefs.shopMode", shopMode ? "1" : "0");
    }

    // Shows `home` under the controller, the platform fakes and an app frame.
    void mount(tk::WidgetPtr home, const char* lang = "en") {
        t.binding().setWindow(t.options().media);
        t.pumpBare(h.wrap(tk::PlatformScope({.services = platform->services(),
                                             .child = tk::App({.home = std::move(home),
                                                               .theme = t.options().theme,
                                                               .themeMode = tk::ThemeMode::light,
                                                               .locale = tk::Locale{QString::fromLatin1(lang)},
                                                               .localizationsDelegates = {mer::appLocalizationsDelegate()}})})));
        t.pump();
    }
    // Lets the adapter and the service answer: `frames` frames 50 ms apart.
    void settle(int frames = 200) {
        for (int i = 0; i < frames; ++i) t.pump(rt::milliseconds(50));
    }
    // Leaves the page: the app frame goes, what waits on it ends.
    void unmount() {
        t.pumpBare(tk::SizedBox::shrink());
        for (int i = 0; i < 5; ++i) t.pump(rt::milliseconds(50));
    }
    std::optional<QString> stored(const QString& key) { return h.kv.getString(key); }

    tk::testing::WidgetTester t;
    mtest::AppHarness h;
    std::shared_ptr<tk::testing::FakePlatform> platform = tk::testing::FakePlatform::make();
};

inline Json names(const char* en) { return {{"en", en}}; }

}  // namespace proscreens_test
