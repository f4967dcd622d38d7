#pragma once
// A real controller over the scripted service for the outlook screens: a
// small catalog, a car in the garage, its kept outlook, and a screen mounted
// in an app frame under the controller (so pushed pages and sheets read it).
#include "lib/controller/app_controller.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/diagnosis/outlook_repo.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/format.h"
#include "runtime/json.h"
#include "runtime/time.h"
#include "tests/support/app_harness.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace outlook_test {

using rt::Json;

inline Json names(const char* en, const char* ar = nullptr) {
    Json n = {{"en", en}};
    if (ar) n["ar"] = ar;
    return n;
}

// Toyota with Corolla (2015-2018 and 2017-2020) and Yaris (no years); Kia
// with Rio (2019).
inline Json catalogJson() {
    Json makes = Json::array({{{"id", "toyota"}, {"names", names("Toyota", "تويوتا")}},
                              {{"id", "kia"}, {"names", names("Kia", "كيا")}}});
    Json models = Json::array({
        {{"id", "corolla"}, {"makeId", "toyota"}, {"names", names("Corolla", "كورولا")}},
        {{"id", "yaris"}, {"makeId", "toyota"}, {"names", names("Yaris", "ياريس")}},
        {{"id", "rio"}, {"makeId", "kia"}, {"names", names("Rio", "ريو")}},
    });
    Json variants = Json::array({
        {{"id", "cor-a"}, {"modelId", "corolla"}, {"yearFrom", 2015}, {"yearTo", 2018}, {"powertrain", "ice"}},
        {{"id", "cor-b"}, {"modelId", "corolla"}, {"yearFrom", 2017}, {"yearTo", 2020}, {"powertrain", "ice"}},
        {{"id", "yar-a"}, {"modelId", "yaris"}, {"powertrain", "ice"}},
        {{"id", "rio-a"}, {"modelId", "rio"}, {"yearFrom", 2019}, {"powertrain", "ice"}},
    });
    return {{"revision", 3}, {"schemaVersion", 1}, {"makes", makes}, {"models", models}, {"variants", variants}};
}

// One expected fault; `extra` members are merged in.
inline Json fault(const char* id, const char* name, Json extra = Json::object()) {
    Json f = {{"id", id}, {"name", name}};
    for (auto it = extra.begin(); it != extra.end(); ++it) f[it.key()] = it.value();
    return f;
}

inline Json outlookOf(Json items, Json coverage = {{"level", "model"}, {"reports", 120}, {"bulletins", 14}, {"inspections", 900}}) {
    return {{"coverage", std::move(coverage)}, {"items", std::move(items)}};
}

// Keeps the small catalog above as the active one of the harness's store.
template <typename Harness>
void keepTestCatalog(Harness& h) {
    const Json manifest = {{"revision", 3}, {"schemaVersion", 1}, {"minClientContract", 1}, {"bundleUrl", "/files/bundle.json"},
                           {"bundleSha256", std::string(64, '0')}, {"assets", Json::array()}};
    const Json active = {{"bundle", catalogJson().dump()}, {"manifest", manifest}, {"etag", "\"v3\""}};
    h.run(h.kv.setString(QString::fromLatin1(mer::CatalogSync::kActiveKey), QString::fromStdString(active.dump())));
}

class OutlookTest : public ::testing::Test {
public:
    explicit OutlookTest(tk::testing::TesterOptions o = {}) : t(std::move(o)), h(t.clock()) {}

    void keepCatalog() { keepTestCatalog(h); }

    // A car kept on the device and on the service, current.
    void keepCar(Json car = {{"id", "v1"}, {"usageCountry", "IQ"}, {"variantId", "cor-a"}, {"odometerKm", 84000}}) {
        const Json cars = Json::array({car});
        h.storeText("garage.vehicles", cars.dump().c_str());
        h.storeText("garage.current", car["id"].get<std::string>().c_str());
        h.service.routes[QStringLiteral("GET /vehicles")] = [cars](const rt::HttpRequest&) {
            return mtest::FakeAnswer::json(200, {{"data", cars}});
        };
    }

    // The outlook kept for the car, fetched just now.
    void keepOutlook(const Json& outlook, const char* vehicleId = "v1") {
        const Json entry = {{"at", rt::isoUtcFull(t.clock().now()).toStdString()}, {"km", 84000}, {"lang", "en"},
                            {"variant", "cor-a"}, {"outlook", outlook}};
        h.run(h.kv.setJson(mer::FaultOutlookRepo::key(QString::fromLatin1(vehicleId)), entry));
    }

    void start() { h.start(); }

    void mount(tk::WidgetPtr home, const char* lang = "en") {
        t.binding().setWindow(t.options().media);
        t.pumpBare(h.wrap(tk::App({.home = std::move(home),
                                   .theme = t.options().theme,
                                   .themeMode = tk::ThemeMode::light,
                                   .locale = tk::Locale{QString::fromLatin1(lang)},
                                   .localizationsDelegates = {mer::appLocalizationsDelegate()},
                                   .assets = t.options().assets})));
    }

    // Leaves the screen: what waits on its pages ends.
    void TearDown() override {
        if (t.root()) {
            t.pumpBare(tk::SizedBox::shrink());
            t.pump(rt::milliseconds(100));
        }
    }

    tk::testing::WidgetTester t;
    mtest::AppHarness h;
};

}  // namespace outlook_test
