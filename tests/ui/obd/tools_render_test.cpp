// The live values page, the battery test and the technician report drawn
// offscreen in English and Arabic to PNG files in this test's build folder
// (live-*.png, battery-*.png, tech-*.png), to be looked at.
#include "lib/core/look/look.h"
#include "lib/core/wiring/wiring_book.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/diagnosis/tech_report_screen.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/obd/battery_test_screen.h"
#include "lib/ui/obd/live_screen.h"
#include "tests/support/app_harness.h"
#include "tests/support/offscreen_render.h"
#include "tests/ui/kit/light_app.h"
#include "tests/ui/obd/obdtools_fixture.h"
#include "toolkit/animation/controller.h"
#include "toolkit/controls.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/motion.h"

#include <QCoreApplication>
#include <QImage>
#include <QLayout>
#include <QSet>
#include <functional>

namespace obdtools_test {
namespace {

// Finds the element keyed `key` below `e`.
tk::Element* keyed(tk::Element* e, const QString& key) {
    if (!e) return nullptr;
    if (e->widget().key().value() == key) return e;
    tk::Element* found = nullptr;
    e->visitChildren([&](tk::Element* c) {
        if (!found) found = keyed(c, key);
    });
    return found;
}

// The words a render must show, in the language drawn.
using Words = std::function<QStringList(const mer::AppLocalizations&)>;

class Render : public ::testing::Test {
protected:
    tk::testing::ReducedMotion still_;  // every animation at its end

    // Draws the page after `drive` has run it on the clock; `drive` may
    // press buttons through `press`. The page must show each of `words`.
    void render(const char* name, const char* lang, const Words& words, std::function<tk::WidgetPtr()> page, std::function<void()> drive = {},
                QSize size = {420, 900}) {
        window = std::make_unique<mtest::offscreen::Page>(h.wrap(mer::kit_test::lightApp(page(), lang)), size, clock, 10);
        if (drive) drive();
        settle(20);
        const QString path = QStringLiteral("%1/%2-%3.png").arg(QCoreApplication::applicationDirPath(), QString::fromLatin1(name), QString::fromLatin1(lang));
        mtest::offscreen::saveShowing(window->host, window->picture(), path, words(*mer::lookupAppLocalizations(QString::fromLatin1(lang))), 10);
        // Leaving the page ends what still runs on it.
        window->host.setRoot(tk::SizedBox::shrink());
        window->host.drawFrame();
        for (int i = 0; i < 200; ++i) {
            clock.advance(rt::milliseconds(50));
            QCoreApplication::processEvents();
        }
        window.reset();
    }

    void settle(int frames) { window->settle(frames); }
    void press(const char* key) {
        tk::Element* e = keyed(window->host.binding().rootElement(), QString::fromLatin1(key));
        ASSERT_TRUE(e) << key;
        const auto* button = dynamic_cast<const tk::ButtonBase*>(&e->widget());
        ASSERT_TRUE(button && button->args.onPressed) << key;
        button->args.onPressed();
    }

    mer::LinkFactory links() {
        return [this]() -> std::unique_ptr<mer::obd::StreamObdLink> {
            auto link = std::make_unique<ScriptedVoltLink>(clock, adapter);
            link->script = volts;
            link->reads = std::make_shared<int>(0);
            link->closes = std::make_shared<int>(0);
            return link;
        };
    }

    rt::FakeClock clock;
    mtest::AppHarness h{clock};
    mer::sim::ElmSimAdapter adapter{mer::sim::SimCar::can11()};
    std::shared_ptr<std::deque<std::optional<double>>> volts = std::make_shared<std::deque<std::optional<double>>>();
    std::unique_ptr<mtest::offscreen::Page> window;
};

TEST_F(Render, LiveValues) {
    h.start();
    adapter.car().unit(QStringLiteral("engine")).pid(0x05, {152}).pid(0x06, {124});  // 112 °C, -3.1 %
    for (const char* lang : {"en", "ar"})
        render("live", lang, [](const mer::AppLocalizations& l) { return QStringList{l.hubLive()}; },
               [this] { return mer::LiveScreen({.links = links()}); });
    // Two values the car does not give, named under the tiles.
    adapter.car().unit(QStringLiteral("engine")).answers.erase(QStringLiteral("0111"));
    adapter.car().unit(QStringLiteral("engine")).answers.erase(QStringLiteral("010F"));
    for (const char* lang : {"en", "ar"})
        render("live-left-out", lang,
               [lang](const mer::AppLocalizations& l) {
                   return QStringList{l.liveLeftOut(l.liveThrottle() + mer::listSeparator(QString::fromLatin1(lang)) + l.liveIntake())};
               },
               [this] { return mer::LiveScreen({.links = links()}); });
    adapter.setBanner(QStringLiteral("ELM327 v1.5 Mervane simulator"));
    adapter.car().ignitionOn = false;
    for (const char* lang : {"en", "ar"})
        render("live-failed", lang, [](const mer::AppLocalizations& l) { return QStringList{l.hubLive()}; },
               [this] { return mer::LiveScreen({.links = links()}); }, [this] { settle(400); });
}

TEST_F(Render, BatteryTest) {
    h.start();
    for (const char* lang : {"en", "ar"}) {
        volts->clear();
        volts->insert(volts->end(), {12.3, 12.3, 12.3, 10.8, 9.2, 13.9, 14.1, 14.1, 14.1, 14.1});
        render("battery", lang, [](const mer::AppLocalizations& l) { return QStringList{l.hubBattery()}; }, [this] { return mer::BatteryTestScreen({.links = links()}); }, [this] {
            press("batt-start");
            settle(200);
        });
        volts->clear();
        volts->insert(volts->end(), {12.6, 12.6, 12.6, 12.5});
        adapter.car().volts = 12.5;
        render("battery-waiting", lang, [](const mer::AppLocalizations& l) { return QStringList{l.hubBattery()}; }, [this] { return mer::BatteryTestScreen({.links = links()}); }, [this] {
            press("batt-start");
            settle(30);
        });
    }
}

TEST_F(Render, TechnicianReport) {
    // The report takes the car's wiring map only from a book that is already
    // open; drawn as a program that opened none draws it, whatever ran before.
    mer::wiring::WiringBook::dropKeptForTests();
    const rt::Json cars = rt::Json::array(
        {{{"id", "v1"}, {"usageCountry", "IQ"}, {"odometerKm", 123456}, {"unknownVariant", {{"makeText", "Toyota"}, {"modelText", "Camry"}}}}});
    h.storeText("garage.vehicles", cars.dump().c_str());
    h.storeText("garage.current", "v1");
    h.start();
    mer::SavedScan scan;
    scan.at = rt::utcTime(2026, 3, 1, 12);
    scan.stored = {QStringLiteral("P0301")};
    scan.pending = {QStringLiteral("P0171")};
    scan.voltage = 12.4;
    h.run(h.app->scans().add(QStringLiteral("v1"), scan));
    for (const char* lang : {"en", "ar"})
        render("tech", lang, [](const mer::AppLocalizations& l) { return QStringList{l.techTitle(), QStringLiteral("P0301"), QStringLiteral("P0171")}; },
               [] { return mer::TechReportScreen(); }, {}, {420, 1000});
}

}  // namespace
}  // namespace obdtools_test
