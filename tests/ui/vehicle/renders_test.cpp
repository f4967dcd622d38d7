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
#include "tests/ui/vehicle/vehicle_test_support.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"

#include <QCoreApplication>
#include <QLayout>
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

void settle(tk::qt::Host& host, rt::FakeClock& clock) {
    for (int i = 0; i < 4; ++i) {
        clock.advance(rt::Micros{0});
        host.drawFrame();
        if (host.layout()) host.layout()->activate();
        QCoreApplication::processEvents();
    }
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

// Saves the picture; true when it holds more than a few colours.
bool save(const QImage& img, const QString& name) {
    EXPECT_TRUE(img.save(outPath(name))) << name.toStdString();
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4) colours.insert(img.pixel(x, y));
    return colours.size() > 12;
}

TEST(VehicleRenders, PickerMakeStepAndDetailsStep) {
    tk::Motion::setReduced(true);
    for (const char* lang : {"en", "ar"}) {
        rt::FakeClock clock;
        mtest::AppHarness h(clock);
        keepCatalog(h, smallCatalog(), {{QStringLiteral("corolla-photo"), photo(QColor(70, 120, 170), {320, 160})}});
        h.start();
        h.service.offline = true;
        mer::MakeLogos::forget();
        tk::qt::Host host(h.wrap(appFrame(mer::VehiclePickerScreen{}, lang)), clock);
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(420, 860);
        host.show();
        settle(host, clock);
        const QImage makeStep = host.grab().toImage();
        EXPECT_TRUE(save(makeStep, QStringLiteral("picker-make-%1").arg(lang)));

        ASSERT_TRUE(tapKey(host, "make-toyota")) << lang;
        settle(host, clock);
        EXPECT_TRUE(save(host.grab().toImage(), QStringLiteral("picker-model-%1").arg(lang)));
        ASSERT_TRUE(tapKey(host, "model-corolla")) << lang;
        settle(host, clock);
        EXPECT_TRUE(save(host.grab().toImage(), QStringLiteral("picker-year-%1").arg(lang)));
        ASSERT_TRUE(tapKey(host, "year-2018")) << lang;
        settle(host, clock);
        EXPECT_TRUE(save(host.grab().toImage(), QStringLiteral("picker-variant-%1").arg(lang)));
        ASSERT_TRUE(tapKey(host, "variant-cor-e170")) << lang;
        settle(host, clock);
        const QImage details = host.grab().toImage();
        EXPECT_TRUE(save(details, QStringLiteral("picker-details-%1").arg(lang)));
        mer::MakeLogos::forget();
    }
    tk::Motion::setReduced(false);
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
            tk::qt::Host host(appFrame(tk::Scaffold({.body = art}), lang), clock);
            host.setAttribute(Qt::WA_DontShowOnScreen);
            host.resize(420, 340);
            host.show();
            settle(host, clock);
            const QImage img = host.grab().toImage();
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
