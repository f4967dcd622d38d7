#pragma once
// What the buyer-check screen tests share: the adapter-tool fixture (a real
// controller, a simulated adapter on the tester's fake clock), a blank first
// page to push screens over, and scripted engine values.
#include "tests/ui/obd/obdtools_fixture.h"
#include "tests/ui/vehicle/vehicle_test_support.h"
#include "toolkit/platform/services.h"
#include "toolkit/testing/fake_services.h"

#include "lib/core/buyer/buyer_check.h"
#include "lib/core/buyer/catalyst_verdict.h"

#include <cmath>
#include <deque>
#include <memory>

namespace buyer_test {

namespace find = tk::testing::find;

// Engine values the simulated car answers in turn, one per request; when a
// script runs out the car's usual answer comes again.
struct EngineScript {
    std::deque<int> coolant;  // °C
    std::deque<int> rpm;
    std::deque<double> front, rear;  // V
};

class BuyerScreens : public obdtools_test::ToolsTest {
protected:
    // Answers the engine's coolant, speed and oxygen-sensor requests from `script`.
    void scriptEngine() {
        engine().responder = [s = script](const QString& request) -> std::optional<mer::sim::Bytes> {
            const auto take = [](auto& q) {
                auto v = q.front();
                q.pop_front();
                return v;
            };
            if (request == u"0105" && !s->coolant.empty()) return mer::sim::Bytes{0x41, 0x05, std::uint8_t(take(s->coolant) + 40)};
            if (request == u"010C" && !s->rpm.empty()) {
                const int quarter = take(s->rpm) * 4;
                return mer::sim::Bytes{0x41, 0x0C, std::uint8_t(quarter >> 8), std::uint8_t(quarter & 0xFF)};
            }
            if (request == u"0114" && !s->front.empty()) return mer::sim::Bytes{0x41, 0x14, std::uint8_t(std::lround(take(s->front) * 200)), 0xFF};
            if (request == u"0115" && !s->rear.empty()) return mer::sim::Bytes{0x41, 0x15, std::uint8_t(std::lround(take(s->rear) * 200)), 0xFF};
            return std::nullopt;
        };
    }

    // Shows `home` as the first page of an app frame in the language, under
    // the controller's scope and the fake platform (pushed pages see both).
    void mount(tk::WidgetPtr home, const char* lang = "en") {
        t.binding().setWindow(t.options().media);
        t.pumpBare(tk::PlatformScope({.services = fakes->services(),
                                      .child = h.wrap(tk::App({.home = std::move(home),
                                                               .themeMode = tk::ThemeMode::light,
                                                               .locale = tk::Locale{lang},
                                                               .localizationsDelegates = {mer::appLocalizationsDelegate()},
                                                               .assets = t.options().assets}))}));
    }

    // Mounts a blank first page and pushes `screen` over it; what it closes
    // with arrives in the returned result.
    template <typename T>
    tk::testing::Pending<std::optional<T>> push(tk::WidgetPtr screen, const char* lang = "en") {
        mount(std::make_shared<vehicle_test::Blank>(), lang);
        auto shown = tk::testing::track(
            tk::Navigator::push<T>(t.first(find::byType<vehicle_test::Blank>()), tk::pageRoute<T>(std::move(screen))));
        t.pump();
        return shown;
    }

    bool shows(const QString& key) { return t.exists(find::byKey(key)); }
    QString text(const QString& key) { return t.text(find::byKey(key)); }
    void tapKey(const QString& key) {
        t.tap(find::byKey(key));
        t.pump();
    }

    std::shared_ptr<EngineScript> script = std::make_shared<EngineScript>();
    std::shared_ptr<tk::testing::FakePlatform> fakes = tk::testing::FakePlatform::make();

};

}  // namespace buyer_test
