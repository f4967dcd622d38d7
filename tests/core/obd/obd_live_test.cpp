/*
 * Runs the quick reads (voltage, live passes, chosen PIDs, distances, oxygen sensor, catalyst
 * readiness) against a simulated car. Each test begins with a started session and an empty adapter
 * log, then scripts answers or changes the units' PIDs and checks the values and often the exact
 * commands sent. The set of silent PIDs stays with the adapter object between reads, so the order
 * of the reads within a test matters.
 */
#include "obd_sim_fixture.h"

using namespace mer::obd;
using namespace mer::sim;

namespace obd_live_test {

class QuickReads : public obd_test::SimCarTest {
protected:
    void SetUp() override {
        SimCarTest::SetUp();
        // The start has to come before clearLog, or its set-up commands would appear in the
        // command lists compared below.
        session = run(elm.start());
        adapter.clearLog();
    }
    SimUnit& gearbox() { return car().unit(QStringLiteral("gearbox")); }
    ObdSession session;
};

}  // namespace obd_live_test
using obd_live_test::QuickReads;

TEST_F(QuickReads, Voltage) {
    const std::vector<std::pair<QString, std::optional<double>>> cases = {
        {"12.6V", 12.6}, {"9.8 V", 9.8}, {"13.1v", 13.1}, {"?", std::nullopt}, {"12V", std::nullopt}};
    for (const auto& [answer, volts] : cases) {
        // The scripted answer serves a single request, so each case meets its own. The number
        // needs a decimal point: "9.8 V" and "13.1v" are read, "12V" gives nothing.
        adapter.answerWith(QStringLiteral("ATRV"), answer, 1);
        EXPECT_EQ(run(elm.voltage()), volts) << answer.toStdString();
    }
    // An answer that echoes its command once echo was off: the adapter reset
    // itself. It is set up again and asked once more.
    adapter.clearLog();
    adapter.answerWith(QStringLiteral("ATRV"), QStringLiteral("ATRV\n11.9V"), 1);
    EXPECT_EQ(run(elm.voltage()), 12.6);
    EXPECT_EQ(adapter.log(), (QStringList{"ATRV", "ATE0", "ATL0", "ATS1", "ATH1", "ATSP0", "ATRV"}));
    adapter.hangOn(QStringLiteral("ATRV"), 1);
    EXPECT_FALSE(run(elm.voltage()));
    adapter.dropOn(QStringLiteral("ATRV"), 1);
    EXPECT_EQ(failure(elm.voltage()).code(), QStringLiteral("link_lost"));
}

TEST_F(QuickReads, LivePassAndSilentPids) {
    engine().answers.erase(QStringLiteral("0111"));  // the throttle is not supported
    const ObdLive first = run(elm.live(session));
    ObdLive expected;
    expected.rpm = 800;
    expected.speed = 0;
    expected.coolant = 50;
    expected.intake = 25;
    expected.load = 20;
    expected.shortTrim = 0.0;
    expected.longTrim = 3.125;
    expected.voltage = 12.6;
    EXPECT_EQ(first, expected);
    // Eight PIDs and then the voltage, in a fixed order. The unanswered 0111 still costs an
    // exchange here, which is why the next pass takes 8.
    EXPECT_EQ(adapter.log(), (QStringList{"010C", "010D", "0105", "0104", "0111", "010F", "0106", "0107", "ATRV"}));
    EXPECT_EQ(elm.silentPids(), std::set<int>{0x11});

    adapter.clearLog();
    EXPECT_EQ(run(elm.live(session)), first);
    EXPECT_EQ(adapter.count(QStringLiteral("0111")), 0);  // silent: not asked again
    EXPECT_EQ(adapter.exchanges(), 8);

    // A fresh start keeps the silent set; askAgain empties it.
    run(elm.start());
    adapter.clearLog();
    run(elm.live(session));
    EXPECT_EQ(adapter.count(QStringLiteral("0111")), 0);
    elm.askAgain();
    // 0x26 is 38, and 38 * 100 / 255 = 14.9, rounded to 15.
    engine().pid(0x11, {0x26});
    EXPECT_EQ(run(elm.live(session)).throttle, 15);
    EXPECT_EQ(adapter.count(QStringLiteral("0111")), 1);
}

TEST_F(QuickReads, TimeoutsAndBusErrorsDiffer) {
    adapter.hangOn(QStringLiteral("010F"), 1);
    // The bus error puts 0106 in the silent set, the time-out leaves 010F out of it: the next pass
    // asks 010F again and skips 0106.
    adapter.answerWith(QStringLiteral("0106"), QStringLiteral("BUS BUSY"), 1);
    const rt::Instant before = clock.now();
    const ObdLive first = run(elm.live(session));
    // One PID waited its whole limit; the next waited the grace for its late answer.
    EXPECT_EQ(clock.now() - before, rt::seconds(4) + mer::obd::StreamObdLink::kLateGrace);
    EXPECT_FALSE(first.intake);
    EXPECT_FALSE(first.shortTrim);
    EXPECT_EQ(elm.silentPids(), std::set<int>{0x06});  // a time-out does not silence

    adapter.clearLog();
    EXPECT_EQ(run(elm.live(session)).intake, 25);
    EXPECT_EQ(adapter.count(QStringLiteral("010F")), 1);
    EXPECT_EQ(adapter.count(QStringLiteral("0106")), 0);

    adapter.dropOn(QStringLiteral("0105"), 1);
    EXPECT_EQ(failure(elm.live(session)).code(), QStringLiteral("link_lost"));
}

TEST_F(QuickReads, SingleValues) {
    // Two units answer the speed: the first line wins.
    gearbox().pid(0x0D, {0x21});
    // With the gearbox first its 0x21 (33) is taken; swapped back, the engine's 0 is. Position
    // decides, not the larger value.
    std::swap(car().units[0], car().units[1]);
    EXPECT_EQ(run(elm.some(session, {0x0D}, false)).speed, 0x21);
    std::swap(car().units[0], car().units[1]);
    EXPECT_EQ(run(elm.some(session, {0x0D}, false)).speed, 0);

    // (0x1A * 256 + 0xF8) / 4 = 6904 / 4 = 1726. With one byte only, the result is empty.
    engine().pid(0x0C, {0x1A, 0xF8});
    EXPECT_EQ(run(elm.rpm(session)), 1726);
    engine().pid(0x0C, {0x1A});
    EXPECT_FALSE(run(elm.rpm(session)));

    EXPECT_EQ(run(elm.distances(true)), (CarDistances{12346, 300, 0}));
    // The odometer takes four bytes, so these three leave it empty. The unanswered 0121 empties
    // the last field without touching the 300.
    engine().pid(0xA6, {0x00, 0x01, 0xE2});
    engine().answers.erase(QStringLiteral("0121"));
    elm.askAgain();
    EXPECT_EQ(run(elm.distances(true)), (CarDistances{std::nullopt, 300, std::nullopt}));

    EXPECT_EQ(run(elm.oxygen(session)), (O2Sample{0.45, 0.7, std::nullopt, 50}));
}

TEST_F(QuickReads, ChosenPids) {
    adapter.clearLog();
    const ObdLive three = run(elm.some(session, {0x0C, 0x0D, 0x05}, false));
    EXPECT_EQ(three.rpm, 800);
    EXPECT_EQ(three.speed, 0);
    EXPECT_EQ(three.coolant, 50);
    EXPECT_FALSE(three.load || three.oil || three.fuel || three.airFlow || three.fuelRate || three.voltage);
    EXPECT_EQ(adapter.log(), (QStringList{"010C", "010D", "0105"}));

    // Oil: 0x69 - 40 = 65. Fuel level: 0x80 * 100 / 255 = 50.2, given as 50. Air flow: 0x012C /
    // 100 = 3.0. Fuel rate: 0x0064 / 20 = 5.0.
    engine().pid(0x5C, {0x69}).pid(0x2F, {0x80}).pid(0x10, {0x01, 0x2C}).pid(0x5E, {0x00, 0x64}).pid(0x33, {0x65});
    const ObdLive more = run(elm.some(session, {0x04, 0x5C, 0x2F, 0x10, 0x5E, 0x33}, true));
    EXPECT_EQ(more.load, 20);
    EXPECT_EQ(more.oil, 65);
    EXPECT_EQ(more.fuel, 50);
    EXPECT_EQ(more.airFlow, 3.0);
    EXPECT_EQ(more.fuelRate, 5.0);
    EXPECT_EQ(more.voltage, 12.6);
    EXPECT_FALSE(more.rpm);
    EXPECT_EQ(adapter.count(QStringLiteral("0133")), 1);  // asked, not used
}

TEST_F(QuickReads, CatalystReadiness) {
    EXPECT_EQ(run(elm.catalystTested(session)), false);  // 81 07 65 01: catalyst not complete
    // Bit 0 of the third byte lists the catalyst monitor, bit 0 of the fourth marks it as not
    // complete: 65 with 01 gives false, 65 with 00 gives true.
    engine().pid(0x01, {0x00, 0x07, 0x65, 0x00});
    EXPECT_EQ(run(elm.catalystTested(session)), true);
    engine().pid(0x01, {0x00, 0x0F, 0x01, 0x00});  // compression ignition: no "catalyst" key
    EXPECT_FALSE(run(elm.catalystTested(session)));
    engine().answers.erase(QStringLiteral("0101"));
    gearbox().answers.erase(QStringLiteral("0101"));
    EXPECT_FALSE(run(elm.catalystTested(session)));
    EXPECT_TRUE(elm.silentPids().count(0x01));
}
