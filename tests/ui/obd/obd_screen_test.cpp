// The OBD screen: the adapter fields and what they store, the buttons'
// enabled rule, the drive monitor's hold and hand-back, mode watch, the
// hand-over of mode catalyst, and the reading run against the simulated
// adapter on loopback.
#include "lib/core/buyer/catalyst_verdict.h"
#include "lib/core/diagnosis/scan_history.h"
#include "lib/core/drive/monitor_config.h"
#include "lib/ui/obd/catalyst_check_screen.h"
#include "lib/ui/obd/obd_failure_text.h"
#include "tests/ui/obd/obd_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace tk::testing;
using namespace std::chrono_literals;

namespace obd_test {
namespace {

const QStringList kScanButtons{"obd-read", "obd-live", "obd-battery", "obd-full", "obd-tests", "obd-computers", "obd-record"};

int requests(const ObdRig& rig, const QString& line) {
    return int(std::count(rig.h.trace.begin(), rig.h.trace.end(), line));
}

TEST(ObdScreen, FieldsStartFromTheDefaultsAndButtonsFollowTheAddress) {
    ObdRig rig;
    rig.start();
    rig.show();
    auto closed = rig.open({.mode = mer::ObdMode::scan});
    auto& t = rig.t;
    EXPECT_TRUE(t.exists(find::descendant(find::byType<tk::AppBar>(), find::text(QStringLiteral("OBD reader")))));
    EXPECT_EQ(t.controller(find::byKey("obd-host"))->text(), QStringLiteral("192.168.0.10"));
    EXPECT_EQ(t.controller(find::byKey("obd-port"))->text(), QStringLiteral("35000"));
    for (const QString& key : kScanButtons) EXPECT_TRUE(t.enabled(find::byKey(key))) << key.toStdString();
    EXPECT_FALSE(rig.shows("obd-go"));

    // An address of blanks only: every button is off, and pressing does nothing.
    t.enterText(find::byKey("obd-host"), QStringLiteral("   "));
    t.pump();
    for (const QString& key : kScanButtons) EXPECT_FALSE(t.enabled(find::byKey(key))) << key.toStdString();
    t.tap(find::byKey("obd-read"));
    rig.runFor(1s);
    EXPECT_FALSE(rig.h.kv.getString(QStringLiteral("obd.host")));
    EXPECT_EQ(t.routes().size(), 2);
    t.enterText(find::byKey("obd-host"), QStringLiteral("127.0.0.1"));
    t.pump();
    for (const QString& key : kScanButtons) EXPECT_TRUE(t.enabled(find::byKey(key))) << key.toStdString();
}

TEST(ObdScreen, StoredChoiceFillsTheFieldsAndOtherModesShowTheirTitleAndConnect) {
    const struct {
        mer::ObdMode mode;
        const char* title;
    } cases[] = {{mer::ObdMode::inspect, "OBD reader"},     {mer::ObdMode::live, "Live readings"},
                 {mer::ObdMode::battery, "Battery test"},   {mer::ObdMode::catalyst, "Converter check"},
                 {mer::ObdMode::run, "Ten minutes: engine and A/C"},
                 {mer::ObdMode::watch, "Choose the adapter to watch with"},
                 {mer::ObdMode::odometer, "Odometer check"}, {mer::ObdMode::full, "Full check"},
                 {mer::ObdMode::record, "Live and record"},  {mer::ObdMode::tests, "Tests and readiness"},
                 {mer::ObdMode::computers, "The car’s computers"}};
    ObdRig rig;
    rig.h.storeText("obd.host", "10.0.0.7");
    rig.h.storeText("obd.port", "23");
    rig.start();
    rig.show();
    auto& t = rig.t;
    for (const auto& c : cases) {
        auto closed = rig.open({.mode = c.mode});
        SCOPED_TRACE(mer::toString(c.mode).toStdString());
        EXPECT_TRUE(t.exists(find::descendant(find::byType<tk::AppBar>(), find::text(QString::fromUtf8(c.title)))));
        EXPECT_EQ(t.controller(find::byKey("obd-host"))->text(), QStringLiteral("10.0.0.7"));
        EXPECT_EQ(t.controller(find::byKey("obd-port"))->text(), QStringLiteral("23"));
        EXPECT_EQ(rig.shows("obd-read"), c.mode == mer::ObdMode::inspect);
        EXPECT_EQ(rig.shows("obd-go"), c.mode != mer::ObdMode::inspect);
        if (rig.shows("obd-go")) EXPECT_EQ(t.text(find::byKey("obd-go")), QStringLiteral("Connect"));
        EXPECT_FALSE(rig.shows("obd-live"));
        EXPECT_TRUE(t.text(find::byKey("obd-intro")).startsWith(QStringLiteral("Plug an OBD adapter")));
        t.back();
        t.pump();
        t.pump();
    }
    // A workshop job: the workshop intro.
    mer::PlaceJob job;
    auto closed = rig.open({.mode = mer::ObdMode::full, .job = job});
    EXPECT_TRUE(t.text(find::byKey("obd-intro")).startsWith(QStringLiteral("Plug the adapter into the customer")));
}

TEST(ObdScreen, PortAndAddressAreCleanedBeforeTheyAreUsedAndStored) {
    ObdRig rig;
    rig.start();
    rig.show();
    auto& t = rig.t;
    // Arabic-Indic digits connect to the same port and are stored in ASCII;
    // blanks around the address are dropped.
    QString arabicPort;
    for (QChar c : QString::number(rig.sim.port())) arabicPort += QChar(0x0660 + c.digitValue());
    auto closed = rig.open({.mode = mer::ObdMode::scan});
    t.enterText(find::byKey("obd-host"), QStringLiteral("  127.0.0.1 "));
    t.enterText(find::byKey("obd-port"), arabicPort);
    t.pump();
    t.tap(find::byKey("obd-read"));
    ASSERT_TRUE(rig.until([&] { return rig.shows("obd-code-P0133"); }));
    EXPECT_EQ(rig.sim.accepted(), 1);
    EXPECT_EQ(rig.h.kv.getString(QStringLiteral("obd.host")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(rig.h.kv.getString(QStringLiteral("obd.port")), QString::number(rig.sim.port()));

    // Letters: the default port is used (nothing listens there on loopback)
    // and stored.
    t.enterText(find::byKey("obd-port"), QStringLiteral("abc"));
    t.pump();
    t.tap(find::byKey("obd-read"));
    ASSERT_TRUE(rig.until([&] { return rig.shows("obd-error") && t.enabled(find::byKey("obd-read")); }));
    EXPECT_EQ(rig.h.kv.getString(QStringLiteral("obd.port")), QStringLiteral("35000"));
    EXPECT_EQ(t.text(find::byKey("obd-error")), texts().obdErrConnect());
    EXPECT_EQ(rig.sim.accepted(), 1);
}

TEST(ObdScreen, NoLinkIsMadeBeforeTheMonitorLetsGoAndClosingHandsTheAdapterBack) {
    ObdRig rig;
    rig.withCar();
    rig.start();
    rig.show();
    // The monitor's link takes 4 s to close, so the hold completes late.
    rig.monitorRunning(4s);
    mer::DriveMonitor& monitor = rig.f->monitor();
    ASSERT_EQ(monitor.phase(), mer::MonitorPhase::live);
    auto& t = rig.t;
    auto closed = rig.open({.mode = mer::ObdMode::scan});
    EXPECT_TRUE(monitor.holding());
    rig.pointAtSimulator();
    t.tap(find::byKey("obd-read"));
    rig.runFor(3s);
    EXPECT_EQ(rig.sim.accepted(), 0);  // still waiting for the monitor
    EXPECT_FALSE(rig.shows("obd-step"));
    ASSERT_TRUE(rig.until([&] { return rig.sim.accepted() == 1; }));
    EXPECT_EQ(monitor.phase(), mer::MonitorPhase::held);
    ASSERT_TRUE(rig.until([&] { return rig.shows("obd-code-P0133"); }));
    const int monitorLinks = rig.monitorLinks;

    // Closing the screen hands the adapter back: the monitor connects again.
    t.back();
    t.pump();
    t.pump();
    EXPECT_TRUE(closed.done());
    EXPECT_FALSE(monitor.holding());
    rig.runFor(5s);
    EXPECT_GT(rig.monitorLinks, monitorLinks);
    EXPECT_NE(monitor.phase(), mer::MonitorPhase::held);
}

TEST(ObdScreen, ClosedBeforeTheHoldEndsOpensNothing) {
    ObdRig rig;
    rig.withCar();
    rig.start();
    rig.show();
    rig.monitorRunning(4s);
    auto& t = rig.t;
    auto closed = rig.open({.mode = mer::ObdMode::live});
    rig.pointAtSimulator();
    t.tap(find::byKey("obd-go"));
    rig.runFor(1s);
    t.back();
    t.pump();
    rig.runFor(8s);
    EXPECT_EQ(rig.sim.accepted(), 0);
    EXPECT_EQ(t.routes().size(), 1);
    EXPECT_FALSE(rig.f->monitor().holding());
}

TEST(ObdScreen, WatchStoresTheAdapterForTheMonitorAndNeverHoldsIt) {
    ObdRig rig;
    rig.withCar();
    rig.start();
    rig.show();
    rig.monitorRunning(0s);
    mer::DriveMonitor& monitor = rig.f->monitor();
    auto& t = rig.t;
    auto closed = rig.open<bool>({.mode = mer::ObdMode::watch});
    EXPECT_FALSE(monitor.holding());
    t.enterText(find::byKey("obd-host"), QStringLiteral(" 127.0.0.1 "));
    t.enterText(find::byKey("obd-port"), QStringLiteral("٣٥٠١٠"));
    t.pump();
    t.tap(find::byKey("obd-go"));
    ASSERT_TRUE(rig.until([&] { return closed.done(); }));
    EXPECT_EQ(closed.value(), std::optional<bool>(true));
    EXPECT_EQ(rig.h.kv.getString(QStringLiteral("obd.host")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(rig.h.kv.getString(QStringLiteral("obd.port")), QStringLiteral("35010"));
    const mer::MonitorConfig config = monitor.config();
    EXPECT_EQ(config.via, QStringLiteral("wifi"));
    EXPECT_EQ(config.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(config.port, 35010);
    EXPECT_FALSE(monitor.holding());
    EXPECT_EQ(rig.sim.accepted(), 0);
}

TEST(ObdScreen, CatalystVerdictClosesTheScreenAndLeavingWithoutOneKeepsIt) {
    ObdRig rig;
    rig.start();
    rig.show();
    auto& t = rig.t;
    auto closed = rig.open<mer::CatalystVerdict>({.mode = mer::ObdMode::catalyst});
    rig.pointAtSimulator();
    t.tap(find::byKey("obd-go"));
    ASSERT_TRUE(rig.until([&] { return t.exists(find::byType<mer::CatalystCheckScreen>()); }));
    // The converter check gets a link factory to the chosen adapter.
    const auto& check = t.widget<mer::CatalystCheckScreen>(find::byType<mer::CatalystCheckScreen>());
    ASSERT_TRUE(bool(check.args.links));
    EXPECT_EQ(check.args.longest, rt::seconds(45));
    {
        auto link = check.args.links();
        mer::sim::runLive(link->open());
        EXPECT_TRUE(rig.until([&] { return rig.sim.accepted() == 1; }));
        mer::sim::runLive(link->close());
    }

    // Back without a verdict: the OBD screen stays.
    t.back();
    rig.runFor(100ms);
    EXPECT_FALSE(closed.done());
    EXPECT_TRUE(rig.shows("obd-go"));

    // A verdict closes it and reaches the opener.
    t.tap(find::byKey("obd-go"));
    ASSERT_TRUE(rig.until([&] { return t.exists(find::byType<mer::CatalystCheckScreen>()); }));
    mer::CatalystVerdict verdict;
    verdict.kind = QStringLiteral("calm");
    tk::Navigator::pop<mer::CatalystVerdict>(t.first(find::byType<mer::CatalystCheckScreen>()), verdict);
    ASSERT_TRUE(rig.until([&] { return closed.done(); }));
    ASSERT_TRUE(closed.value().has_value());
    EXPECT_EQ(closed.value()->kind, QStringLiteral("calm"));
    EXPECT_EQ(t.routes().size(), 1);
}

TEST(ObdScreen, ReadingShowsItsStepsThenTheCodesAndRecordsTheScanOfTheCurrentCar) {
    for (mer::ObdMode mode : {mer::ObdMode::scan, mer::ObdMode::inspect}) {
        SCOPED_TRACE(mer::toString(mode).toStdString());
        ObdRig rig;
        rig.sim.adapter().setDelay(50ms);
        rig.withCar();
        rig.start();
        rig.show();
        auto& t = rig.t;
        auto closed = rig.open({.mode = mode});
        rig.pointAtSimulator();
        t.tap(find::byKey("obd-read"));
        ASSERT_TRUE(rig.until([&] { return rig.shows("obd-step"); }));
        EXPECT_EQ(t.text(find::byKey("obd-read")), texts().obdReading());
        EXPECT_FALSE(t.enabled(find::byKey("obd-read")));
        if (mode == mer::ObdMode::scan) EXPECT_FALSE(t.enabled(find::byKey("obd-live")));
        QStringList steps;
        ASSERT_TRUE(rig.until([&] {
            if (rig.shows("obd-step")) {
                const QString now = t.text(find::byKey("obd-step"));
                if (steps.isEmpty() || steps.last() != now) steps << now;
            }
            return rig.shows("obd-code-P0133");
        }));
        const auto& l = texts();
        EXPECT_EQ(steps.first(), l.obdStepAdapter());
        EXPECT_TRUE(steps.contains(l.obdStepStored()));
        EXPECT_TRUE(steps.contains(l.obdStepPending()));
        EXPECT_TRUE(rig.shows("obd-code-P0420"));
        EXPECT_TRUE(rig.shows("obd-code-P0171"));
        EXPECT_FALSE(rig.shows("obd-step"));
        EXPECT_FALSE(rig.shows("obd-error"));
        EXPECT_EQ(t.text(find::byKey("obd-read")), l.obdRead());
        // One explanation asked per code, at once.
        EXPECT_EQ(requests(rig, QStringLiteral("POST /codes/explain")), 3);
        // Only mode scan keeps the scan, for the current car.
        const auto saved = rig.h.app->scans().scans(QStringLiteral("v1"));
        EXPECT_EQ(saved.size(), mode == mer::ObdMode::scan ? 1u : 0u);
        EXPECT_TRUE(rig.until([&] { return rig.sim.clients() == 0; }));  // the link is closed
    }
}

TEST(ObdScreen, WithoutACarNothingIsRecorded) {
    ObdRig rig;
    rig.start();
    rig.show();
    auto closed = rig.open({.mode = mer::ObdMode::scan});
    rig.pointAtSimulator();
    rig.t.tap(find::byKey("obd-read"));
    ASSERT_TRUE(rig.until([&] { return rig.shows("obd-code-P0171"); }));
    EXPECT_FALSE(rig.h.app->currentVehicle());
    EXPECT_TRUE(rig.h.app->scans().scans(QStringLiteral("v1")).empty());
}

TEST(ObdScreen, AnAdapterThatDoesNotAnswerGivesTheFailureCardAndReadingAgainClearsIt) {
    ObdRig rig;
    rig.withCar();
    rig.start();
    rig.show();
    auto& t = rig.t;
    rig.sim.adapter().hangOn(QStringLiteral("ATZ"));
    auto closed = rig.open({.mode = mer::ObdMode::scan});
    rig.pointAtSimulator();
    t.tap(find::byKey("obd-read"));
    ASSERT_TRUE(rig.until([&] { return rig.shows("obd-error"); }));
    EXPECT_EQ(t.text(find::byKey("obd-error")), texts().obdErrTimeout());
    EXPECT_TRUE(rig.until([&] { return t.enabled(find::byKey("obd-read")); }));
    EXPECT_TRUE(rig.until([&] { return rig.sim.clients() == 0; }));  // the link is closed
    EXPECT_TRUE(rig.h.app->scans().scans(QStringLiteral("v1")).empty());
    EXPECT_FALSE(rig.shows("obd-code-P0133"));

    // Reading again clears the card at once, and this time it works.
    rig.sim.adapter().clearScripts();
    t.tap(find::byKey("obd-read"));
    t.pump();
    t.pump();
    EXPECT_FALSE(rig.shows("obd-error"));
    EXPECT_TRUE(rig.shows("obd-step"));
    ASSERT_TRUE(rig.until([&] { return rig.shows("obd-code-P0133"); }));
    EXPECT_FALSE(rig.shows("obd-error"));
}

TEST(ObdScreen, ACarThatDoesNotAnswerIsWordedAsSuch) {
    mer::sim::SimCar off = carWithCodes();
    off.ignitionOn = false;
    ObdRig rig("en", off);
    rig.start();
    rig.show();
    auto closed = rig.open({.mode = mer::ObdMode::scan});
    rig.pointAtSimulator();
    rig.t.tap(find::byKey("obd-read"));
    ASSERT_TRUE(rig.until([&] { return rig.shows("obd-error") && rig.t.enabled(find::byKey("obd-read")); }));
    EXPECT_EQ(rig.t.text(find::byKey("obd-error")), texts().obdErrNoVehicle());
    EXPECT_TRUE(rig.until([&] { return rig.sim.clients() == 0; }));
}

TEST(ObdScreen, ClosingDuringAReadingStillRecordsTheScanAndClosesTheLink) {
    ObdRig rig;
    rig.sim.adapter().setDelay(100ms);
    rig.withCar();
    rig.start();
    rig.show();
    auto& t = rig.t;
    auto closed = rig.open({.mode = mer::ObdMode::scan});
    rig.pointAtSimulator();
    t.tap(find::byKey("obd-read"));
    ASSERT_TRUE(rig.until([&] { return rig.shows("obd-step"); }));
    t.back();
    t.pump();
    t.pump();
    EXPECT_TRUE(closed.done());
    EXPECT_EQ(t.routes().size(), 1);
    ASSERT_TRUE(rig.until([&] { return !rig.h.app->scans().scans(QStringLiteral("v1")).empty(); }));
    EXPECT_TRUE(rig.until([&] { return rig.sim.clients() == 0; }));
    rig.runFor(2s);
    EXPECT_EQ(rig.h.app->scans().scans(QStringLiteral("v1")).size(), 1u);
    EXPECT_EQ(requests(rig, QStringLiteral("POST /codes/explain")), 3);
}

}  // namespace
}  // namespace obd_test
