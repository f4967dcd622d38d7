#pragma once
// What the adapter-tool screen tests share: a tester with the app's texts, a
// real controller, and a simulated adapter behind an in-memory link on the
// tester's fake clock. Every link the factory makes is remembered so a test
// can see whether it was closed.
#include "lib/ui/obd/obd_modes.h"
#include "tests/support/app_harness.h"
#include "tests/support/elm_sim_adapter.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/kit/kit_test_support.h"
#include "toolkit/testing/tester.h"

#include <gtest/gtest.h>

#include <QString>
#include <deque>
#include <optional>
#include <vector>

namespace obdtools_test {

// A simulated adapter link whose voltage answers follow a script: each ATRV
// takes the next entry (none: the adapter gives no figure); when the script
// is empty the simulated car's own voltage answers.
class ScriptedVoltLink : public mer::sim::ElmSimLink {
public:
    using ElmSimLink::ElmSimLink;
    rt::Task<QString> send(QString command, rt::Micros timeout) override {
        if (command.trimmed().compare(QStringLiteral("ATRV"), Qt::CaseInsensitive) == 0 && script && !script->empty()) {
            const std::optional<double> v = script->front();
            script->pop_front();
            ++*reads;
            if (v) co_return QString::number(*v, 'f', 1) + QStringLiteral("V\r\r");
            co_return QStringLiteral("?\r\r");
        }
        if (command.trimmed().compare(QStringLiteral("ATRV"), Qt::CaseInsensitive) == 0) ++*reads;
        auto t = ElmSimLink::send(std::move(command), timeout);
        co_return co_await std::move(t);
    }
    rt::Task<void> close() override {
        ++*closes;
        auto t = ElmSimLink::close();
        co_await std::move(t);
    }
    std::shared_ptr<std::deque<std::optional<double>>> script;
    std::shared_ptr<int> reads;
    std::shared_ptr<int> closes;
};

class ToolsTest : public ::testing::Test {
protected:
    // The controller, optionally with a current car and an open workshop of
    // a signed-in user in workshop mode.
    void start(bool withCar = true, bool atShop = false) {
        if (withCar) {
            const rt::Json cars = rt::Json::array(
                {{{"id", "v1"}, {"usageCountry", "IQ"}, {"odometerKm", 123456}, {"unknownVariant", {{"makeText", "Toyota"}, {"modelText", "Camry"}}}}});
            h.storeText("garage.vehicles", cars.dump().c_str());
            h.storeText("garage.current", "v1");
        }
        if (atShop) {
            h.run(h.secrets->write(QStringLiteral("auth.token"), QStringLiteral("tok-u")));
            const rt::Json u = {{"id", "u1"}, {"isGuest", false}, {"email", "owner@example.com"},
                                {"shop", {{"id", 7}, {"name", "Hadi Garage"}, {"status", "verified"}}}};
            h.storeText("auth.user", u.dump().c_str());
            h.storeText("prefs.shopMode", "1");
        }
        h.start();
    }

    // A factory of new, unopened links to the simulated adapter.
    mer::LinkFactory links() {
        return [this]() -> std::unique_ptr<mer::obd::StreamObdLink> {
            auto link = std::make_unique<ScriptedVoltLink>(t.clock(), adapter);
            link->script = volts;
            link->reads = voltReads;
            link->closes = closes;
            ++*linksMade;
            return link;
        };
    }

    // Pumps the fake clock in small steps.
    void pumpFor(rt::Micros total, rt::Micros step = rt::milliseconds(10)) {
        for (rt::Micros done{0}; done < total; done += step) t.pump(step);
    }

    // Leaves the page and lets every pending wait run out, so nothing is left
    // suspended on the clock when the test ends.
    void leave() {
        t.pumpWidget(tk::SizedBox::shrink());
        pumpFor(rt::seconds(10), rt::milliseconds(50));
    }

    mer::sim::SimUnit& engine() { return adapter.car().unit(QStringLiteral("engine")); }

    tk::testing::WidgetTester t{mer::kit_test::withTexts()};
    mtest::AppHarness h{t.clock()};
    mer::sim::ElmSimAdapter adapter{mer::sim::SimCar::can11()};
    std::shared_ptr<std::deque<std::optional<double>>> volts = std::make_shared<std::deque<std::optional<double>>>();
    std::shared_ptr<int> voltReads = std::make_shared<int>(0);
    std::shared_ptr<int> linksMade = std::make_shared<int>(0);
    std::shared_ptr<int> closes = std::make_shared<int>(0);  // close() calls over all links
};

}  // namespace obdtools_test
