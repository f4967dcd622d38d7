// Offscreen renders of the vehicle picker (make step and details step) and of
// the drawn cars (sedan and SUV), in English and Arabic, written as PNG files
// beside this test program (vehicle-*.png) to be looked at. Each render also
// checks that something was drawn and that Arabic runs right to left.
#include "lib/core/catalog/catalog.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/car_art.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/vehicle/make_grid.h"
#include "lib/ui/vehicle/vehicle_picker.h"
#include "tests/support/offscreen_render.h"
#include "tests/ui/vehicle/vehicle_test_support.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/motion.h"

#include <QCoreApplication>
#include <QSet>
#include <gtest/gtest.h>

namespace vehicle_test {
namespace {

QString outPath(const QString& name) { return QCoreApplication::applicationDirPath() + QStringLiteral("/vehicle-") + name + QStringLiteral(".png"); }

tk::ThemeData appTheme() {
    const mer::ThemeDef& def = mer::CatalogBundle::empty().defaultTheme();
    return mer::buildTheme(def.light, tk::Brightness::light, mer::MerStyle::from(def));
}

tk::WidgetPtr appFrame(tk::WidgetPtr home, const char* lang) {
    return tk::App({.home = std::move(home),
                    .theme = appTheme(),
                    .themeMode = tk::ThemeMode::light,
                    .locale = tk::Locale{lang},
                    .localizationsDelegates = mer::appDelegates(),
                    .assets = std::make_shared<tk::MemoryAssetBundle>()});
}

std::vector<tk::Element*> elements(tk::Element* root, const std::function<bool(const tk::Element&)>& pred) {
    std::vector<tk::Element*> out;
    std::function<void(tk::Element*)> go = [&](tk::Element* e) {
        if (pred(*e)) out.push_back(e);
        e->visitChildren(go);
    };
    if (root) go(root);
    return out;
}

// Taps the control at or inside the element keyed `key`, as a finger would.
bool tapKey(tk::qt::Host& host, const QString& key) {
    auto found = elements(host.binding().rootElement(), [&](const tk::Element& e) { return e.widget().key().value() == key; });
    if (found.empty()) return false;
    for (tk::Element* e : elements(found.front(), [](const tk::Element& x) { return bool(x.widget().tapTarget().onTap); })) {
        e->widget().tapTarget().onTap();
        return true;
    }
    return false;
}

// Frames a step of the picker needs to settle.
constexpr int kFrames = 4;

// Saves the picture; true when it holds more than a few colours.
bool save(const QImage& img, const QString& name) {
    EXPECT_TRUE(img.save(outPath(name))) << name.toStdString();
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4) colours.insert(img.pixel(x, y));
    return colours.size() > 12;
}

TEST(VehicleRenders, PickerMakeStepAndDetailsStep) {
    const tk::testing::ReducedMotion still;  // every animation at its end
    for (const char* lang : {"en", "ar"}) {
        rt::FakeClock clock;
        mtest::AppHarness h(clock);
        keepCatalog(h, smallCatalog(), {{QStringLiteral("corolla-photo"), photo(QColor(70, 120, 170), {320, 160})}});
        h.start();
        h.service.offline = true;
        mer::MakeLogos::forget();
        const bool ar = std::string_view(lang) == "ar";
        const QString toyota = ar ? QStringLiteral("تويوتا") : QStringLiteral("Toyota");
        const QString corolla = ar ? QStringLiteral("كورولا") : QStringLiteral("Corolla");
        mtest::offscreen::Page window(h.wrap(appFrame(mer::VehiclePickerScreen{}, lang)), {420, 860}, clock, kFrames);
        // Each step draws its picture and lists what the catalogue holds for the step before.
        const auto step = [&](const QString& name, const QStringList& words) {
            EXPECT_TRUE(save(window.grabbed(), name.arg(lang)));
            mtest::offscreen::expectShows(window.host, words, name.arg(lang));
        };
        step(QStringLiteral("picker-make-%1"), {toyota});
        ASSERT_TRUE(tapKey(window.host, "make-toyota")) << lang;
        window.settle(kFrames);
        step(QStringLiteral("picker-model-%1"), {corolla});
        ASSERT_TRUE(tapKey(window.host, "model-corolla")) << lang;
        window.settle(kFrames);
        step(QStringLiteral("picker-year-%1"), {QStringLiteral("2018")});
        ASSERT_TRUE(tapKey(window.host, "year-2018")) << lang;
        window.settle(kFrames);
        step(QStringLiteral("picker-variant-%1"), {QStringLiteral("E170")});
        ASSERT_TRUE(tapKey(window.host, "variant-cor-e170")) << lang;
        window.settle(kFrames);
        step(QStringLiteral("picker-details-%1"), {corolla});
        mer::MakeLogos::forget();
    }
}

TEST(VehicleRenders, CarArtSedanAndSuv) {
    for (const char* lang : {"en", "ar"}) {
        for (const char* body : {"sedan", "suv"}) {
            rt::FakeClock clock;
            auto art = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = {
                                       tk::SizedBox({.height = 160, .child = mer::CarArt({.bodyStyle = QString::fromLatin1(body), .color = 0xFFB03A2E})}),
                                       tk::SizedBox({.height = 100, .child = mer::CarArt({.bodyStyle = QString::fromLatin1(body), .color = 0xFF1F2A44})}),
                                       tk::SizedBox({.height = 60, .child = mer::CarArt({.bodyStyle = QString::fromLatin1(body), .color = 0xFF000000})}),
                                   }});
            mtest::offscreen::Page window(appFrame(tk::Scaffold({.body = art}), lang), {420, 340}, clock, kFrames);
            const QImage img = window.grabbed();
            EXPECT_TRUE(save(img, QStringLiteral("carart-%1-%2").arg(body, lang)));
            // The car faces the same way in both languages: its red tail lamp sits at the left.
            int tailX = -1;
            for (int y = 0; y < 160 && tailX < 0; ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor c(img.pixel(x, y));
                    if (c.red() > 240 && c.green() < 90 && c.blue() < 90) {
                        tailX = x;
                        break;
                    }
                }
            EXPECT_GE(tailX, 0) << body << lang;
            EXPECT_LT(tailX, img.width() / 2) << body << lang;
        }
    }
}

}  // namespace
}  // namespace vehicle_test
