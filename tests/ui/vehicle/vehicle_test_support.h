#pragma once
// What the vehicle screen tests share: a small catalog kept where the
// controller restores it from, a screen mounted over a real controller, and
// a page that opens another one and keeps its result.
#include "lib/core/catalog/catalog_sync.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/format.h"
#include "runtime/json.h"
#include "runtime/time.h"
#include "tests/support/app_harness.h"
#include "tests/support/png_bytes.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QString>

namespace vehicle_test {

using rt::Json;

inline Json names(const char* en, const char* ar = nullptr) {
    Json n = {{"en", en}};
    if (ar) n["ar"] = ar;
    return n;
}

// Toyota with Corolla (three variants, a photo) and Land Cruiser;
// Kia with Sportage; Opel without models; "Many" with 13 models and
// "Twelve" with 12.
inline Json smallCatalog() {
    Json makes = Json::array({
        {{"id", "toyota"}, {"names", names("Toyota", "تويوتا")}, {"aliases", {"Toyota Motor"}}},
        {{"id", "kia"}, {"names", names("Kia", "كيا")}},
        {{"id", "opel"}, {"names", names("Opel", "أوبل")}},
        {{"id", "many"}, {"names", names("Many")}},
        {{"id", "twelve"}, {"names", names("Twelve")}},
    });
    Json models = Json::array({
        {{"id", "corolla"}, {"makeId", "toyota"}, {"names", names("Corolla", "كورولا")}, {"aliases", {"Altis"}},
         {"bodyStyle", "sedan"}, {"imageAssetId", "corolla-photo"}},
        {{"id", "landcruiser"}, {"makeId", "toyota"}, {"names", names("Land Cruiser", "لاندكروزر")}, {"bodyStyle", "suv"}},
        {{"id", "sportage"}, {"makeId", "kia"}, {"names", names("Sportage", "سبورتاج")}, {"bodyStyle", "suv"}},
    });
    for (int i = 1; i <= 13; ++i)
        models.push_back({{"id", "many-" + std::to_string(i)}, {"makeId", "many"}, {"names", {{"en", "M" + std::to_string(i)}}}});
    for (int i = 1; i <= 12; ++i)
        models.push_back({{"id", "twelve-" + std::to_string(i)}, {"makeId", "twelve"}, {"names", {{"en", "T" + std::to_string(i)}}}});
    Json variants = Json::array({
        {{"id", "cor-e170"}, {"modelId", "corolla"}, {"yearFrom", 2015}, {"yearTo", 2019},
         {"trim", names("E170 · 1.6", "E170 · ١٫٦")}, {"powertrain", "ice"}, {"market", "gcc"},
         {"infotainment", {{"system", "Entune"}, {"version", "2.0"}}}},
        {{"id", "cor-e210"}, {"modelId", "corolla"}, {"yearFrom", 2018}, {"yearTo", 2030},
         {"trim", names("E210 · Hybrid")}, {"powertrain", "hev"}, {"market", "us"}},
        {{"id", "cor-fleet"}, {"modelId", "corolla"}, {"trim", names("Fleet")}, {"powertrain", "ice"}, {"market", "xx"}},
        {{"id", "lc-old"}, {"modelId", "landcruiser"}, {"yearTo", 2012}, {"powertrain", "ice"}, {"market", "gcc"}},
        {{"id", "sp-1"}, {"modelId", "sportage"}, {"yearFrom", 1900}, {"yearTo", 2025}, {"powertrain", "ice"}},
    });
    Json markets = Json::array({{{"code", "gcc"}, {"names", names("Gulf", "الخليج")}}, {{"code", "us"}, {"names", names("USA")}}});
    return {{"revision", 7}, {"schemaVersion", 1}, {"markets", markets}, {"makes", makes}, {"models", models}, {"variants", variants}};
}

// Keeps `bundle` as the controller's active catalog (restored by start()),
// with the given assets in the manifest and the blob store.
inline void keepCatalog(mtest::AppHarness& h, const Json& bundle, const std::vector<std::pair<QString, QByteArray>>& assets = {}) {
    Json list = Json::array();
    for (const auto& [id, bytes] : assets) {
        const QString sha = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        list.push_back({{"id", id.toStdString()}, {"url", "/files/" + id.toStdString()}, {"sha256", sha.toStdString()}});
        h.run(h.blobs.write(sha, bytes));
    }
    const Json manifest = {{"revision", 7}, {"schemaVersion", 1}, {"minClientContract", 1}, {"bundleUrl", "/files/bundle.json"},
                           {"bundleSha256", std::string(64, '0')}, {"assets", list}};
    const Json active = {{"bundle", bundle.dump()}, {"manifest", manifest}, {"etag", "\"v7\""}};
    h.run(h.kv.setString(QString::fromLatin1(mer::CatalogSync::kActiveKey), QString::fromStdString(active.dump())));
}

// An empty first page: the picker is pushed over it.
class Blank : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext&) const override { return tk::Scaffold({.body = tk::SizedBox::shrink()}); }
};

// Mounts `home` in an app frame under the controller's scope (so pushed pages see it too).
inline void mount(tk::testing::WidgetTester& t, mtest::AppHarness& h, tk::WidgetPtr home, const char* lang = "en") {
    t.binding().setWindow(t.options().media);
    t.pumpBare(h.wrap(tk::App({.home = std::move(home),
                               .themeMode = tk::ThemeMode::light,
                               .locale = tk::Locale{lang},
                               .localizationsDelegates = {mer::appLocalizationsDelegate()},
                               .assets = t.options().assets})));
}

// A small PNG picture.
inline QByteArray photo(QColor colour = QColor(40, 90, 160), QSize size = {64, 40}) { return mtest::pngBytes(size, colour, QImage::Format_ARGB32); }

inline int thisYear(rt::Clock& clock) { return rt::localParts(clock.now()).year; }

}  // namespace vehicle_test
