#pragma once
// The app frame under a real controller for the kit's screen tests: the
// scope sits above the navigator, so pushed pages reach the controller too,
// and the platform services are the recording fakes.
#include "lib/core/records/garage.h"
#include "lib/ui/kit/format.h"
#include "runtime/json.h"
#include "tests/support/app_harness.h"
#include "tests/support/png_bytes.h"
#include "toolkit/testing/fake_services.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <QImage>

namespace mer::kit_test {

inline tk::testing::TesterOptions appOptions(const char* lang = "en") {
    tk::testing::TesterOptions o;
    o.locale = tk::Locale{lang};
    o.delegates.push_back(appLocalizationsDelegate());
    return o;
}

inline void mountApp(tk::testing::WidgetTester& t, mtest::AppHarness& h, tk::WidgetPtr home,
                     const tk::PlatformServices& services = tk::PlatformServices::none()) {
    t.binding().setWindow(t.options().media);
    t.pumpBare(h.wrap(tk::PlatformScope({.services = services,
                                         .child = tk::App({.home = std::move(home),
                                                           .theme = t.options().theme,
                                                           .locale = t.options().locale,
                                                           .localizationsDelegates = t.options().delegates})})));
}

// One car in the stored garage (before the controller starts).
inline void storeOneCar(mtest::AppHarness& h, const char* id = "car-1") {
    Vehicle v;
    v.id = QString::fromLatin1(id);
    v.unknownVariant = UnknownVariant{.makeText = QStringLiteral("Make"), .modelText = QStringLiteral("Model"), .year = 2020};
    rt::Json list = rt::Json::array();
    list.push_back(v.toLocalJson());
    h.run(h.kv.setJson(QStringLiteral("garage.vehicles"), list));
}

// A small PNG of one colour.
inline QByteArray pngOf(QRgb colour, int w = 24, int h = 24) { return mtest::pngBytes({w, h}, QColor::fromRgb(colour)); }

}  // namespace mer::kit_test
