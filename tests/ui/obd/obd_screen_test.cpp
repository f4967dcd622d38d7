// The OBD screen: the adapter fields and what they store, the buttons'
// enabled rule, the drive monitor's hold and hand-back, mode watch, the
// hand-over of mode catalyst, and the reading run against the simulated
// adapter on loopback.
#include "lib/core/buyer/catalyst_verdict.h"
#include "lib/core/diagnosis/scan_history.h"
#include "lib/core/drive/monitor_config.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/ui/obd/battery_test_screen.h"
#include "lib/ui/obd/catalyst_check_screen.h"
#include "lib/ui/obd/engine_run_screen.h"
#include "lib/ui/obd/live_screen.h"
#include "lib/ui/obd/obd_failure_text.h"
#include "lib/ui/obd/odometer_read_screen.h"
#include "lib/ui/pro/pro_live_screen.h"
#include "lib/ui/pro/pro_scan_screen.h"
#include "tests/ui/obd/obd_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace tk::testing;
using namespace std::chrono_literals;

namespace obd_test {
namespace {

// The buttons of mode scan that need an adapter address. They are checked as a group, since one
// that missed the rule would start a run without an address.
const QStringList kScanButtons{"obd-read", "obd-live", "obd-battery", "obd-full", "obd-tests", "obd-computers", "obd-record"};

// Counts the harness's trace lines that equal `line` exactly, such as "POST /codes/explain"; a
// line with anything added to it is not counted.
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
    // The single connect button belongs to the other modes; scan has a button for each tool
    // instead.
    EXPECT_FALSE(rig.shows("obd-go"));

    // An address of blanks only: every button is off, and pressing does nothing.
    t.enterText(find::byKey("obd-host"), QStringLiteral("   "));
    t.pump();
    for (const QString& key : kScanButtons) EXPECT_FALSE(t.enabled(find::byKey(key))) << key.toStdString();
    // The tap goes to a disabled button. The second of clock time after it gives a run that
    // started by mistake time to store the address or push a screen.
    t.tap(find::byKey("obd-read"));
    rig.runFor(1s);
    EXPECT_FALSE(rig.h.kv.getString(QStringLiteral("obd.host")));
    // Two routes are the opener and the OBD screen; a third would mean that a tool screen had
    // opened.
    EXPECT_EQ(t.routes().size(), 2);
    t.enterText(find::byKey("obd-host"), QStringLiteral("127.0.0.1"));
    t.pump();
    for (const QString& key : kScanButtons) EXPECT_TRUE(t.enabled(find::byKey(key))) << key.toStdString();
}

// Typing rebuilds the screen on every key; the screen is still one opening.
TEST(ObdScreen, TypingInTheHostFieldCountsTheScreenOnce) {
    ObdRig rig;
    rig.start();
    rig.show();
    // With counting switched off the sum below would be 0 whatever the screen does, so the test
    // stops here in that case.
    ASSERT_TRUE(rig.h.app->usage().on());
    auto closed = rig.open({.mode = mer::ObdMode::scan});
    auto& t = rig.t;
    // Four different texts give four rebuilds, so a count made on each build would come out above
    // 1.
    for (const char* host : {"1", "12", "127.0", "127.0.0.1"}) {
        t.enterText(find::byKey("obd-host"), QString::fromLatin1(host));
        t.pump();
    }
    rig.runFor(1s);
    // Counts are kept by day and then by section. Adding up all days keeps the result independent
    // of the date on the clock.
    qint64 counted = 0;
    for (const auto& [day, sections] : rig.h.app->usage().days())
        if (const auto it = sections.find(QStringLiteral("owner.obd")); it != sections.end()) counted += it->second;
    EXPECT_EQ(counted, 1);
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
    // The choice is stored before start(), so the controller finds it there from its init on.
    rig.h.storeText("obd.host", "127.0.0.7");
    rig.h.storeText("obd.port", "23");
    rig.start();
    rig.show();
    auto& t = rig.t;
    for (const auto& c : cases) {
        auto closed = rig.open({.mode = c.mode});
        SCOPED_TRACE(mer::toString(c.mode).toStdString());
        EXPECT_TRUE(t.exists(find::descendant(find::byType<tk::AppBar>(), find::text(QString::fromUtf8(c.title)))));
        EXPECT_EQ(t.controller(find::byKey("obd-host"))->text(), QStringLiteral("127.0.0.7"));
        EXPECT_EQ(t.controller(find::byKey("obd-port"))->text(), QStringLiteral("23"));
        // Only inspect reads in place; the other modes in the table go on to something else and
        // show the connect button instead. Exactly one of the two is there in each case.
        EXPECT_EQ(rig.shows("obd-read"), c.mode == mer::ObdMode::inspect);
        EXPECT_EQ(rig.shows("obd-go"), c.mode != mer::ObdMode::inspect);
        if (rig.shows("obd-go")) EXPECT_EQ(t.text(find::byKey("obd-go")), QStringLiteral("Connect"));
        EXPECT_FALSE(rig.shows("obd-live"));
        EXPECT_TRUE(t.text(find::byKey("obd-intro")).startsWith(QStringLiteral("Plug an OBD adapter")));
        // The screen is closed before the next mode opens, otherwise the fields of two OBD screens
        // could match the same key.
        t.back();
        t.pump();
        t.pump();
    }
    // A workshop job: the workshop intro.
    mer::PlaceJob job;
    // An empty job is enough: its presence chooses the workshop text, not what it contains.
    auto closed = rig.open({.mode = mer::ObdMode::full, .job = job});
    EXPECT_TRUE(t.text(find::byKey("obd-intro")).startsWith(QStringLiteral("Plug the adapter into the customer")));
}

// Each mode's button opens its screen with a link factory and what the mode
// hands on; the owner's tool buttons of mode scan do the same.
TEST(ObdScreen, EachModeHandsItsScreenALinkFactoryAndItsSettings) {
    ObdRig rig;
    rig.start();
    rig.show();
    auto& t = rig.t;
    mer::PlaceJob job;
    job.id = 7;
    const std::optional<QString> make = QStringLiteral("Toyota");

    // Presses `button` in a screen of `mode`, checks the screen opened and
    // that its factory reaches the adapter, then goes back.
    auto check = [&](mer::ObdMode mode, const char* button, auto opened) {
        // `opened` waits for the pushed screen and returns its factory. Make and job are passed in
        // every case, so the checks below can also tell where they must not be handed on.
        SCOPED_TRACE(mer::toString(mode).toStdString() + " " + button);
        auto closed = rig.open({.mode = mode, .make = make, .job = job});
        rig.pointAtSimulator();
        // Taken before the tap, because some screens connect as soon as they are shown and that
        // connection has to count.
        const int accepted = rig.sim.accepted();
        t.tap(find::byKey(QString::fromLatin1(button)));
        const mer::LinkFactory links = opened();
        // An empty factory means the screen did not open. The assertion leaves only this lambda,
        // so the remaining cases still run.
        ASSERT_TRUE(bool(links));
        // A screen that connects by itself reaches the adapter through the
        // factory; for the others the test makes a link with it.
        if (!rig.until([&] { return rig.sim.accepted() > accepted; }, rt::seconds(2))) {
            // Nothing connected within two seconds of clock time, so the factory is tried by hand.
            // The link is opened, seen by the simulator as one more connection, and closed again
            // so that it does not stay open into the next case.
            auto link = links();
            auto opening = link->open();
            mer::sim::runLive(std::move(opening));
            EXPECT_TRUE(rig.until([&] { return rig.sim.accepted() == accepted + 1; }));
            mer::sim::runLive(link->close());
        }
        // The first back leaves the tool screen and the second the OBD screen. One remaining
        // route, the opener, shows that neither stayed behind.
        t.back();
        t.pump();
        t.pump();
        t.back();
        t.pump();
        t.pump();
        EXPECT_EQ(t.routes().size(), 1);
    };
    // The screen of type W once it is shown, checked by `ok`; its factory.
    auto shown = [&]<typename W>(std::function<void(const W&)> ok) {
        // W cannot be deduced from a lambda passed as std::function, which is why the callers
        // write shown.operator()<W>(...). `ok` is captured by copy because the returned lambda
        // runs after this call has ended.
        return [&rig, ok]() -> mer::LinkFactory {
            if (!rig.until([&] { return rig.t.exists(find::byType<W>()); })) {
                // ASSERT macros cannot be used in a function that returns a value. The failure is
                // added by hand and the empty factory makes the caller stop.
                ADD_FAILURE() << "not opened";
                return {};
            }
            const W& w = rig.t.template widget<W>(find::byType<W>());
            ok(w);
            return w.args.links;
        };
    };
    check(mer::ObdMode::live, "obd-go", shown.operator()<mer::LiveScreen>([](const auto&) {}));
    check(mer::ObdMode::scan, "obd-live", shown.operator()<mer::LiveScreen>([](const auto&) {}));
    // Both ways to the battery test, its own mode and the button in scan, must give the same time
    // window.
    for (const auto& [mode, button] : {std::pair{mer::ObdMode::battery, "obd-go"}, std::pair{mer::ObdMode::scan, "obd-battery"}})
        check(mode, button, shown.operator()<mer::BatteryTestScreen>([](const mer::BatteryTestScreen& w) {
            EXPECT_EQ(w.args.startWindow, rt::seconds(45));
        }));
    check(mer::ObdMode::run, "obd-go",
          shown.operator()<mer::EngineRunScreen>([](const mer::EngineRunScreen& w) { EXPECT_EQ(w.args.longest, rt::seconds(600)); }));
    check(mer::ObdMode::odometer, "obd-go",
          shown.operator()<mer::OdometerReadScreen>([&](const mer::OdometerReadScreen& w) { EXPECT_EQ(w.args.make, make); }));
    // The pro scans: the job goes with the full check of mode full only.
    const struct {
        mer::ObdMode mode;
        const char* button;
        mer::ProKind kind;
        // Whether the job must arrive. check() hands one to each OBD screen, so false means that
        // the screen has to drop it: "obd-full" in scan opens the same kind of check as mode full,
        // yet without the job.
        bool withJob;
    } pro[] = {{mer::ObdMode::full, "obd-go", mer::ProKind::full, true},
               {mer::ObdMode::tests, "obd-go", mer::ProKind::tests, false},
               {mer::ObdMode::computers, "obd-go", mer::ProKind::computers, false},
               {mer::ObdMode::scan, "obd-full", mer::ProKind::full, false},
               {mer::ObdMode::scan, "obd-tests", mer::ProKind::tests, false},
               {mer::ObdMode::scan, "obd-computers", mer::ProKind::computers, false}};
    for (const auto& c : pro)
        check(c.mode, c.button, shown.operator()<mer::ProScanScreen>([&](const mer::ProScanScreen& w) {
            EXPECT_EQ(w.args.kind, c.kind);
            EXPECT_EQ(w.args.job.has_value(), c.withJob);
            if (w.args.job) EXPECT_EQ(w.args.job->id, 7);
            EXPECT_EQ(w.args.make, make);
            EXPECT_EQ(w.args.timeLimit, rt::seconds(45));
        }));
    for (const auto& [mode, button] : {std::pair{mer::ObdMode::record, "obd-go"}, std::pair{mer::ObdMode::scan, "obd-record"}})
        check(mode, button, shown.operator()<mer::ProLiveScreen>([](const mer::ProLiveScreen& w) {
            EXPECT_EQ(w.args.interval, rt::milliseconds(150));
        }));

    // Mode record with its own recording screen: that one opens instead.
    mer::LinkFactory handed;
    // The builder receives the factory that would otherwise go to the standard recording screen.
    // Keeping it in `handed` shows that a usable one was passed.
    auto closed = rig.open({.mode = mer::ObdMode::record, .recordScreen = [&handed](mer::LinkFactory links) -> tk::WidgetPtr {
                                handed = links;
                                return tk::Scaffold({.body = tk::Text(QStringLiteral("own"), {.key = "own-record"})});
                            }});
    rig.pointAtSimulator();
    t.tap(find::byKey("obd-go"));
    ASSERT_TRUE(rig.until([&] { return rig.shows("own-record"); }));
    EXPECT_TRUE(bool(handed));
    EXPECT_FALSE(t.exists(find::byType<mer::ProLiveScreen>()));
}

TEST(ObdScreen, PortAndAddressAreCleanedBeforeTheyAreUsedAndStored) {
    ObdRig rig;
    rig.start();
    rig.show();
    auto& t = rig.t;
    // Arabic-Indic digits connect to the same port and are stored in ASCII;
    // blanks around the address are dropped.
    QString arabicPort;
    // Maps each ASCII digit to the Arabic-Indic digit of the same value, counted from U+0660: the
    // 3 of a port becomes U+0663.
    for (QChar c : QString::number(rig.sim.port())) arabicPort += QChar(0x0660 + c.digitValue());
    auto closed = rig.open({.mode = mer::ObdMode::scan});
    t.enterText(find::byKey("obd-host"), QStringLiteral("  127.0.0.1 "));
    t.enterText(find::byKey("obd-port"), arabicPort);
    t.pump();
    t.tap(find::byKey("obd-read"));
    ASSERT_TRUE(rig.until([&] { return rig.shows("obd-code-P0133-stored"); }));
    // The simulator saw a connection, so the Arabic-Indic digits were read as its real port
    // number.
    EXPECT_EQ(rig.sim.accepted(), 1);
    EXPECT_EQ(rig.h.kv.getString(QStringLiteral("obd.host")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(rig.h.kv.getString(QStringLiteral("obd.port")), QString::number(rig.sim.port()));

    // Letters, nothing, or a number that is no TCP port (it would wrap round
    // to another port): refused at the field; nothing is stored or connected.
    // Letters stay as typed and are said under the field as they are typed,
    // and so is a number that is no port; an empty port is said at the press.
    t.enterText(find::byKey("obd-port"), QStringLiteral("abc"));
    t.pump();
    EXPECT_EQ(t.controller(find::byKey("obd-port"))->text(), QStringLiteral("abc"));
    EXPECT_TRUE(t.exists(find::text(texts().fieldDigitsOnly())));
    // A TCP port has 16 bits, so 70000 would wrap round to 70000 - 65536 = 4464. 0 is a number but
    // no port to connect to, and the empty text is the case without any number.
    for (const char* typed : {"70000", "0", ""}) {
        SCOPED_TRACE(typed);
        // A known value is put in the store before each try. If the press wrote anything, the
        // check for "1" below would fail.
        rig.h.run(rig.h.kv.setString(QStringLiteral("obd.port"), QStringLiteral("1")));
        t.enterText(find::byKey("obd-port"), QString::fromLatin1(typed));
        t.pump();
        // *typed is the string's first character, which is 0 only for the empty text. So the
        // message is expected while typing for "70000" and "0", and not yet for "".
        EXPECT_EQ(t.exists(find::text(texts().obdPortBad())), *typed != 0);
        t.tap(find::byKey("obd-read"));
        t.pumpAndSettle();
        EXPECT_TRUE(t.exists(find::text(texts().obdPortBad())));
        EXPECT_FALSE(rig.shows("obd-error"));
        // A refusal must not leave the button off, or the user could not try again after
        // correcting the port.
        EXPECT_TRUE(t.enabled(find::byKey("obd-read")));
        EXPECT_EQ(rig.h.kv.getString(QStringLiteral("obd.port")), QStringLiteral("1"));
        EXPECT_EQ(t.controller(find::byKey("obd-port"))->text(), QString::fromLatin1(typed));
    }
    // Typing again takes the refusal away.
    t.enterText(find::byKey("obd-port"), QString::number(rig.sim.port()));
    t.pump();
    EXPECT_FALSE(t.exists(find::text(texts().obdPortBad())));
    // Still the one connection of the first reading: none of the refused presses reached the
    // adapter.
    EXPECT_EQ(rig.sim.accepted(), 1);
}

// The adapter takes one user at a time here: the screen asks the monitor for it on opening, waits
// until the monitor's link is closed, and gives it back on closing. The monitor has an in-memory
// adapter of its own, so each connection that the simulator counts comes from the screen.
TEST(ObdScreen, NoLinkIsMadeBeforeTheMonitorLetsGoAndClosingHandsTheAdapterBack) {
    ObdRig rig;
    rig.withCar();
    rig.start();
    rig.show();
    // The monitor's link takes 4 s to close, so the hold completes late.
    rig.monitorRunning(4s);
    mer::DriveMonitor& monitor = rig.f->monitor();
    // The monitor must be connected first. Without an open link there would be nothing slow to
    // close, and the wait would not be tested.
    ASSERT_EQ(monitor.phase(), mer::MonitorPhase::live);
    auto& t = rig.t;
    auto closed = rig.open({.mode = mer::ObdMode::scan});
    // holding() is true as soon as the hold is asked for; the phase turns to held only once the
    // slow close is over, which is checked further down.
    EXPECT_TRUE(monitor.holding());
    rig.pointAtSimulator();
    t.tap(find::byKey("obd-read"));
    // Three seconds are less than the four that the close takes, so the press has to be still
    // waiting here.
    rig.runFor(3s);
    EXPECT_EQ(rig.sim.accepted(), 0);  // still waiting for the monitor
    EXPECT_FALSE(rig.shows("obd-step"));
    ASSERT_TRUE(rig.until([&] { return rig.sim.accepted() == 1; }));
    EXPECT_EQ(monitor.phase(), mer::MonitorPhase::held);
    ASSERT_TRUE(rig.until([&] { return rig.shows("obd-code-P0133-stored"); }));
    // Read while the monitor is held. The rig raises this number for each link the monitor makes,
    // so a higher one later means that it connected again.
    const int monitorLinks = rig.monitorLinks;

    // Closing the screen hands the adapter back: the monitor connects again.
    t.back();
    t.pump();
    t.pump();
    EXPECT_TRUE(closed.done());
    EXPECT_FALSE(monitor.holding());
    // Gives the monitor's loop clock time to notice the hand-back and make a new link.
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
    // One second into a close of four: the press is waiting for the hold when the screen goes
    // away.
    rig.runFor(1s);
    t.back();
    t.pump();
    // Eight seconds go well past the end of the close. A run that carried on after the hold,
    // without looking whether its screen still exists, would connect or push a route in this time.
    rig.runFor(8s);
    EXPECT_EQ(rig.sim.accepted(), 0);
    EXPECT_EQ(t.routes().size(), 1);
    // The hold must also be released when it completes only after the screen has closed, or the
    // monitor would stay off the adapter.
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
    // This mode sets up the monitor's own adapter, so it has no reason to take the adapter away
    // from it.
    EXPECT_FALSE(monitor.holding());
    t.enterText(find::byKey("obd-host"), QStringLiteral(" 127.0.0.1 "));
    // A port out of range is refused, not handed to the monitor.
    const rt::Json kept = monitor.config().toJson();
    t.enterText(find::byKey("obd-port"), QStringLiteral("70000"));
    t.pump();
    t.tap(find::byKey("obd-go"));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::text(texts().obdPortBad())));
    EXPECT_FALSE(closed.done());
    // The whole configuration is compared as JSON, so a change to any field in it is noticed, not
    // only to the port.
    EXPECT_EQ(monitor.config().toJson(), kept);
    // 35010 in Arabic-Indic digits; the store and the configuration below must both hold it as
    // plain digits and as a number. Nothing has to listen on that port, because this mode only
    // stores the choice.
    t.enterText(find::byKey("obd-port"), QStringLiteral("٣٥٠١٠"));
    t.pump();
    t.tap(find::byKey("obd-go"));
    ASSERT_TRUE(rig.until([&] { return closed.done(); }));
    // The result true tells the opener that an adapter was chosen.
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
        // The link is opened and closed inside this block, so no connection of the test's own is
        // left when the screens are closed.
        mer::sim::runLive(link->open());
        EXPECT_TRUE(rig.until([&] { return rig.sim.accepted() == 1; }));
        mer::sim::runLive(link->close());
    }

    // Back without a verdict: the OBD screen stays.
    t.back();
    // Time for the OBD screen to take up the empty result of the check; closing because of it
    // would show in the next line.
    rig.runFor(100ms);
    EXPECT_FALSE(closed.done());
    EXPECT_TRUE(rig.shows("obd-go"));

    // A verdict closes it and reaches the opener.
    t.tap(find::byKey("obd-go"));
    ASSERT_TRUE(rig.until([&] { return t.exists(find::byType<mer::CatalystCheckScreen>()); }));
    mer::CatalystVerdict verdict;
    verdict.kind = QStringLiteral("calm");
    // The test stands in for the finished check by popping its route with a verdict, so no
    // measurement has to run. The OBD screen must pass the value on through its own result.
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
        // Without a delay the steps could pass between two looks of until(), which moves the clock
        // by 2 ms a turn. At 50 ms an answer, each exchange spans about 25 turns.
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
        // Only scan has this button. It must be off too, since a second tool would compete for the
        // same adapter during the reading.
        if (mode == mer::ObdMode::scan) EXPECT_FALSE(t.enabled(find::byKey("obd-live")));
        // Collects the step texts in the order shown, adding one only when it differs from the
        // last. The same text seen over many turns therefore counts once.
        QStringList steps;
        ASSERT_TRUE(rig.until([&] {
            if (rig.shows("obd-step")) {
                const QString now = t.text(find::byKey("obd-step"));
                if (steps.isEmpty() || steps.last() != now) steps << now;
            }
            return rig.shows("obd-code-P0133-stored");
        }));
        const auto& l = texts();
        EXPECT_EQ(steps.first(), l.obdStepAdapter());
        EXPECT_TRUE(steps.contains(l.obdStepStored()));
        EXPECT_TRUE(steps.contains(l.obdStepPending()));
        EXPECT_TRUE(rig.shows("obd-code-P0420-stored"));
        EXPECT_TRUE(rig.shows("obd-code-P0171-pending"));
        // The step line goes away with the end of the reading, which is why the loop above looks
        // for it before asking for its text.
        EXPECT_FALSE(rig.shows("obd-step"));
        EXPECT_FALSE(rig.shows("obd-error"));
        EXPECT_EQ(t.text(find::byKey("obd-read")), l.obdRead());
        // One explanation asked per code, at once.
        EXPECT_EQ(requests(rig, QStringLiteral("POST /codes/explain")), 3);
        // Only mode scan keeps the scan, for the current car.
        const auto saved = rig.h.app->scans().scans(QStringLiteral("v1"));
        // Inspect leaves the history at 0 entries although a car is current: its scan goes to the
        // opener instead.
        EXPECT_EQ(saved.size(), mode == mer::ObdMode::scan ? 1u : 0u);
        EXPECT_TRUE(rig.until([&] { return rig.sim.clients() == 0; }));  // the link is closed
    }
}

// A scan whose car did not answer the stored-codes request is kept as such:
// its result says nothing of codes gone, and the next scan is compared with
// the one before it, so it calls no code new.
TEST(ObdScreen, AScanTheCarDidNotAnswerSaysNothingOfCodesGoneOrNew) {
    ObdRig rig;
    rig.withCar();
    rig.start();
    rig.show();
    auto& t = rig.t;
    auto closed = rig.open({.mode = mer::ObdMode::scan});
    rig.pointAtSimulator();
    // Reads once and waits for the end. The pump comes first because until() tests its condition
    // before it moves anything, and the idle screen of the moment before the reading would already
    // meet it.
    const auto read = [&] {
        t.tap(find::byKey("obd-read"));
        t.pump();
        EXPECT_TRUE(rig.until([&] { return !rig.shows("obd-step") && t.enabled(find::byKey("obd-read")); }));
    };
    read();
    ASSERT_TRUE(rig.shows("obd-code-P0133-stored"));
    // Only one request gets this answer; the third reading finds the stored codes again.
    rig.sim.adapter().answerWith(QStringLiteral("03"), QStringLiteral("NO DATA"), 1);
    read();
    EXPECT_TRUE(rig.shows("obd-silent"));
    // No answer is not the same as no codes. Comparing the empty list with the first scan would
    // report both P0133 and P0420 as gone.
    EXPECT_FALSE(rig.shows("insight-gone:P0133"));
    EXPECT_FALSE(rig.shows("insight-gone:P0420"));
    read();
    ASSERT_TRUE(rig.shows("obd-code-P0133-stored"));
    // The third scan has the codes of the first. Compared with the unanswered second one, they
    // would all look new.
    EXPECT_FALSE(rig.shows("insight-new_code:P0133"));
    EXPECT_FALSE(rig.shows("insight-new_code:P0420"));
    const auto saved = rig.h.app->scans().scans(QStringLiteral("v1"));
    // The unanswered scan is kept in its place, oldest first, and marked, so that later
    // comparisons can step over it.
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_FALSE(saved[1].answered);
    EXPECT_TRUE(saved[2].answered);
}

TEST(ObdScreen, InspectHandsTheScanToItsOpener) {
    ObdRig rig;
    rig.withCar();
    rig.start();
    rig.show();
    auto& t = rig.t;
    auto closed = rig.open<mer::obd::ObdScan>({.mode = mer::ObdMode::inspect});
    rig.pointAtSimulator();
    t.tap(find::byKey("obd-read"));
    ASSERT_TRUE(rig.until([&] { return rig.shows("obd-use") && t.enabled(find::byKey("obd-read")); }));
    t.tap(find::byKey("obd-use"));
    ASSERT_TRUE(rig.until([&] { return closed.done(); }));
    ASSERT_TRUE(closed.value().has_value());
    QStringList codes;
    for (const auto& c : closed.value()->codes) codes << c.code;
    // Not sorted on purpose: the stored codes come first and the pending one last, and the opener
    // gets them in that order.
    EXPECT_EQ(codes, (QStringList{"P0133", "P0420", "P0171"}));
    EXPECT_TRUE(rig.h.app->scans().scans(QStringLiteral("v1")).empty());
}

TEST(ObdScreen, AScanFromTheSimulatorIsExplainedAsSimulatedAndRecorded) {
    ObdRig rig;
    rig.sim.adapter().setBanner(QStringLiteral("ELM327 v1.5 Mervane Simulator"));
    QList<rt::Json> bodies;
    rig.h.service.routes[QStringLiteral("POST /codes/explain")] = [&bodies](const rt::HttpRequest& r) {
        // The service knows none of the codes. The codes must still be shown and the scan
        // recorded, as neither depends on an explanation.
        bodies << rt::parseJson(r.body);
        return mtest::FakeAnswer::status(404);
    };
    rig.withCar();
    rig.start();
    rig.show();
    auto closed = rig.open({.mode = mer::ObdMode::scan});
    rig.pointAtSimulator();
    rig.t.tap(find::byKey("obd-read"));
    // The codes can be on the page before all the requests have arrived, so both are waited for.
    ASSERT_TRUE(rig.until([&] { return rig.shows("obd-code-P0171-pending") && bodies.size() == 3; }));
    QStringList codes;
    for (const rt::Json& b : bodies) {
        // A missing field reads as an empty text here, and as false below, so the comparison fails
        // and prints the body.
        codes << QString::fromStdString(b.value("code", std::string()));
        EXPECT_EQ(b.value("simulated", false), true) << b.dump();
    }
    // The requests may arrive in any order; sorting leaves only the set of codes to compare.
    codes.sort();
    EXPECT_EQ(codes, (QStringList{"P0133", "P0171", "P0420"}));
    const auto saved = rig.h.app->scans().scans(QStringLiteral("v1"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved[0].simulated);
    EXPECT_EQ(saved[0].stored, (QStringList{"P0133", "P0420"}));
    EXPECT_EQ(saved[0].pending, (QStringList{"P0171"}));
}

TEST(ObdScreen, WithoutACarNothingIsRecorded) {
    ObdRig rig;
    rig.start();
    rig.show();
    auto closed = rig.open({.mode = mer::ObdMode::scan});
    rig.pointAtSimulator();
    rig.t.tap(find::byKey("obd-read"));
    ASSERT_TRUE(rig.until([&] { return rig.shows("obd-code-P0171-pending"); }));
    // No car was put on the device, so the scan has no owner. The list is asked for with the id
    // that the other tests use.
    EXPECT_FALSE(rig.h.app->currentVehicle());
    EXPECT_TRUE(rig.h.app->scans().scans(QStringLiteral("v1")).empty());
}

TEST(ObdScreen, AnAdapterThatDoesNotAnswerGivesTheFailureCardAndANewAttemptClearsIt) {
    ObdRig rig;
    rig.withCar();
    rig.start();
    rig.show();
    auto& t = rig.t;
    // The adapter accepts the connection but does not answer this command, so the failure is a
    // time-out and not a failed connect.
    rig.sim.adapter().hangOn(QStringLiteral("ATZ"));
    auto closed = rig.open({.mode = mer::ObdMode::scan});
    rig.pointAtSimulator();
    t.tap(find::byKey("obd-read"));
    ASSERT_TRUE(rig.until([&] { return rig.shows("obd-error"); }));
    EXPECT_EQ(t.text(find::byKey("obd-error")), texts().obdErrTimeout());
    EXPECT_TRUE(rig.until([&] { return t.enabled(find::byKey("obd-read")); }));
    EXPECT_TRUE(rig.until([&] { return rig.sim.clients() == 0; }));  // the link is closed
    // A failed reading is not a scan without codes: recording it would make the next comparison
    // wrong.
    EXPECT_TRUE(rig.h.app->scans().scans(QStringLiteral("v1")).empty());
    EXPECT_FALSE(rig.shows("obd-code-P0133-stored"));

    // A new attempt clears the card at once, also one that stops at a port
    // that is no port (said as it is typed).
    t.enterText(find::byKey("obd-port"), QStringLiteral("70000"));
    t.pump();
    EXPECT_TRUE(t.exists(find::text(texts().obdPortBad())));
    // Typing a bad port does not remove the old failure; that happens at the press.
    EXPECT_TRUE(rig.shows("obd-error"));
    t.tap(find::byKey("obd-read"));
    t.pumpAndSettle();
    EXPECT_FALSE(rig.shows("obd-error"));
    // The one connection is that of the failed first attempt; the refused press added none.
    EXPECT_EQ(rig.sim.accepted(), 1);

    // Reading again with the adapter's port works.
    rig.pointAtSimulator();
    // The silence on ATZ was set without a limit, so it has to be taken away or this attempt would
    // time out as well.
    rig.sim.adapter().clearScripts();
    t.tap(find::byKey("obd-read"));
    t.pump();
    t.pump();
    EXPECT_FALSE(rig.shows("obd-error"));
    // The new reading is under way and the card has not come back with it.
    EXPECT_TRUE(rig.shows("obd-step"));
    ASSERT_TRUE(rig.until([&] { return rig.shows("obd-code-P0133-stored"); }));
    EXPECT_FALSE(rig.shows("obd-error"));
}

TEST(ObdScreen, ACarThatDoesNotAnswerIsWordedAsSuch) {
    mer::sim::SimCar off = carWithCodes();
    // Set before the rig is built, because the rig moves the car into its simulator.
    off.ignitionOn = false;
    ObdRig rig("en", off);
    rig.start();
    rig.show();
    auto closed = rig.open({.mode = mer::ObdMode::scan});
    rig.pointAtSimulator();
    rig.t.tap(find::byKey("obd-read"));
    ASSERT_TRUE(rig.until([&] { return rig.shows("obd-error") && rig.t.enabled(find::byKey("obd-read")); }));
    // The adapter itself answers here, so the text must speak of the car and its ignition, not of
    // a time-out of the adapter.
    EXPECT_EQ(rig.t.text(find::byKey("obd-error")), texts().obdErrNoVehicle());
    EXPECT_TRUE(rig.until([&] { return rig.sim.clients() == 0; }));
}

TEST(ObdScreen, ClosingDuringAReadingStillRecordsTheScanAndClosesTheLink) {
    ObdRig rig;
    // Slow answers keep the reading unfinished while the screen is closed.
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
    // The reading goes on without its screen. What it does at the end must therefore not depend on
    // a widget that is still there.
    ASSERT_TRUE(rig.until([&] { return !rig.h.app->scans().scans(QStringLiteral("v1")).empty(); }));
    EXPECT_TRUE(rig.until([&] { return rig.sim.clients() == 0; }));
    // Two more seconds would bring out a second record of the same scan; the count must stay at
    // one.
    rig.runFor(2s);
    EXPECT_EQ(rig.h.app->scans().scans(QStringLiteral("v1")).size(), 1u);
    // One request for each of P0133, P0420 and P0171, although no page is left to show the
    // answers.
    EXPECT_EQ(requests(rig, QStringLiteral("POST /codes/explain")), 3);
}

}  // namespace
}  // namespace obd_test
