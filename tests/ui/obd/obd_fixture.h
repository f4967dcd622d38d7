#pragma once
// The OBD screen over a real controller with its features wired (the drive
// monitor among them), the app's texts, the tester's fake clock and the
// simulated Wi-Fi adapter listening on 127.0.0.1.
#include "lib/core/catalog/catalog_sync.h"
#include "lib/controller/app_controller.h"
#include "lib/controller/feature_wiring.h"
#include "lib/core/drive/drive_monitor.h"
#include "lib/core/obd/link/obd_link.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/obd/obd_screen.h"
#include "tests/support/app_harness.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/elm_simulator.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"
#include "toolkit/testing/fake_services.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <QCoreApplication>
#include <functional>
#include <memory>
#include <stdexcept>

namespace obd_test {

inline const mer::AppLocalizations& texts(const char* lang = "en") {
    static const auto en = mer::lookupAppLocalizations(QStringView(u"en"));
    static const auto ar = mer::lookupAppLocalizations(QStringView(u"ar"));
    return QByteArrayView(lang) == "ar" ? *ar : *en;
}

// The harness's controller with its features wired before its init, as
// start-up does; the features.
inline mer::AppFeatures* startWired(mtest::AppHarness& h) {
    h.withFeatures = true;
    h.start();
    return h.features;
}

// One car kept on the device, current.
inline void keepCar(mtest::AppHarness& h) {
    const rt::Json cars = rt::Json::array(
        {{{"id", "v1"}, {"usageCountry", "IQ"}, {"unknownVariant", {{"makeText", "Toyota"}, {"modelText", "Corolla"}}}}});
    h.storeText("garage.vehicles", cars.dump().c_str());
    h.storeText("garage.current", "v1");
}

// A car with two stored codes (P0133, P0420) and one pending (P0171).
inline mer::sim::SimCar carWithCodes() {
    mer::sim::SimCar car = mer::sim::SimCar::can11();
    car.unit(QStringLiteral("engine")).codes(0x03, {0x0133, 0x0420}).codes(0x07, {0x0171}).codes(0x0A, {});
    return car;
}

// The page under the OBD screen: the opener.
class Opener : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext&) const override {
        return tk::Scaffold({.body = tk::Text(QStringLiteral("home"), {.key = "home"})});
    }
};

// A link to an in-memory adapter whose close takes `closing` on the clock:
// the drive monitor's link, so that lending the adapter takes that long.
class SlowCloseLink : public mer::sim::ElmSimLink {
public:
    SlowCloseLink(rt::Clock& clock, mer::sim::ElmSimAdapter& adapter, rt::Micros closing)
        : ElmSimLink(clock, adapter), clock_(&clock), closing_(closing) {}
    rt::Task<void> close() override {
        auto wait = clock_->delay(closing_);
        co_await std::move(wait);
        auto done = ElmSimLink::close();
        co_await std::move(done);
    }

private:
    rt::Clock* clock_;
    rt::Micros closing_;
};

class ObdRig {
public:
    explicit ObdRig(const char* lang = "en", mer::sim::SimCar car = carWithCodes())
        : t(options(lang)), h(t.clock()), sim(t.clock(), std::move(car)) {
        if (!sim.listen()) throw std::runtime_error("the simulated adapter could not listen");
    }

    ~ObdRig() {
        // The screens go first (they hand the adapter back), then the
        // monitor's loops end on the clock, then the controller.
        t.pumpBare(tk::SizedBox::shrink());
        t.pump();
        if (f) {
            mer::sim::runFaked(t.clock(), f->monitor().stop());
            for (int i = 0; i < 200; ++i) {
                QCoreApplication::processEvents();
                t.pump(rt::seconds(1));
            }
        }
    }

    static tk::testing::TesterOptions options(const char* lang) {
        tk::testing::TesterOptions o;
        o.locale = tk::Locale{QString::fromLatin1(lang)};
        o.delegates = mer::appDelegates();
        o.media.height = 2400;
        return o;
    }

    // One car kept on the device, current.
    void withCar() { keepCar(h); }

    void start() { f = startWired(h); }

    // The opener in the app frame.
    void show() {
        const auto& o = t.options();
        t.binding().setWindow(o.media);
        t.pumpBare(tk::PlatformScope({.services = fakes->services(),
                                      .child = h.wrap(tk::App({.home = std::make_shared<Opener>(),
                                                               .theme = o.theme,
                                                               .themeMode = tk::ThemeMode::light,
                                                               .locale = o.locale,
                                                               .localizationsDelegates = o.delegates}))}));
        t.pump();
    }

    // Opens the OBD screen over the opener; its result as the screen closes.
    template <typename T = tk::NoResult>
    tk::testing::Pending<std::optional<T>> open(mer::ObdScreen::Args args) {
        auto pushed = tk::Navigator::push<T>(t.first(tk::testing::find::byKey("home")),
                                             tk::pageRoute<T>(std::make_shared<mer::ObdScreen>(std::move(args))));
        auto pending = tk::testing::track(std::move(pushed));
        t.pump();
        t.pump();
        return pending;
    }

    // The address and port of the simulated adapter in the fields.
    void pointAtSimulator() {
        t.enterText(tk::testing::find::byKey("obd-host"), mer::sim::ElmSimulator::host());
        t.enterText(tk::testing::find::byKey("obd-port"), QString::number(sim.port()));
        t.pump();
    }

    bool shows(const char* key) { return t.exists(tk::testing::find::byKey(QString::fromLatin1(key))); }

    // Lets the loopback sockets and the fake clock run until `done` holds
    // (false when `limit` of clock time passed first).
    bool until(const std::function<bool()>& done, rt::Micros limit = rt::seconds(90)) {
        const rt::Instant end = t.clock().now() + limit;
        while (!done()) {
            if (t.clock().now() > end) return false;
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
            t.pump(rt::milliseconds(2));
        }
        return true;
    }
    // Runs the sockets and the clock for `d`.
    void runFor(rt::Micros d) {
        const rt::Instant end = t.clock().now() + d;
        until([&] { return t.clock().now() >= end; }, d + rt::seconds(1));
    }

    // Starts the drive monitor on the car with an in-memory adapter whose
    // link takes `closing` to close.
    void monitorRunning(rt::Micros closing) {
        monitorAdapter.car().unit(QStringLiteral("engine")).pid(0x0C, {0x0E, 0x10});  // 900 rpm
        mer::DriveMonitor& m = f->monitor();
        auto started = m.start(QStringLiteral("v1"), [this, closing]() -> std::unique_ptr<mer::obd::ObdLink> {
            ++monitorLinks;
            return std::make_unique<SlowCloseLink>(t.clock(), monitorAdapter, closing);
        });
        mer::sim::runFaked(t.clock(), std::move(started));
        runFor(rt::seconds(5));
    }

    tk::testing::WidgetTester t;
    mer::sim::ElmSimAdapter monitorAdapter{mer::sim::SimCar::can11()};
    mtest::AppHarness h;
    mer::sim::ElmSimulator sim;
    std::shared_ptr<tk::testing::FakePlatform> fakes = tk::testing::FakePlatform::make();
    mer::AppFeatures* f = nullptr;
    int monitorLinks = 0;
};

}  // namespace obd_test
