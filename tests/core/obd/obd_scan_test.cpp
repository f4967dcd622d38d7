/*
 * Runs the full trouble code scan, and the shorter read of codes only, against a simulated CAN car
 * and a K-line car. The scan reports each step through a callback, which the fixture collects as
 * text, so tests can check how far it went as well as what it returned. Much of the file separates
 * failures that end a scan from those it passes over. A scan starts its own session, while
 * codesOnly needs one from an earlier start.
 */
#include "obd_sim_fixture.h"

#include <QRegularExpression>

using namespace mer::obd;
using namespace mer::sim;

namespace obd_scan_test {

class BasicScan : public obd_test::SimCarTest {
protected:
    ObdScan scanned() {
        steps.clear();
        return run(elm.scan([this](ObdStep s) { steps << toString(s); }));
    }
    static QString codesText(const std::vector<ObdCode>& codes) {
        QStringList out;
        for (const auto& c : codes) out << c.toString();
        return out.join(QLatin1Char(' '));
    }
    SimUnit& gearbox() { return car().unit(QStringLiteral("gearbox")); }
    QStringList steps;
};

class BasicScanKLine : public BasicScan {
protected:
    // The constructor runs before gtest calls SetUp, so the K-line car is already in place by
    // then.
    BasicScanKLine() { car() = SimCar::kLine(); }
};

}  // namespace obd_scan_test
using obd_scan_test::BasicScan;
using obd_scan_test::BasicScanKLine;

TEST_F(BasicScan, CanCarWithOneStoredCode) {
    const ObdScan s = scanned();
    EXPECT_EQ(steps, (QStringList{"ObdStep.adapter", "ObdStep.vehicle", "ObdStep.lamp", "ObdStep.stored",
                                  "ObdStep.pending", "ObdStep.permanent", "ObdStep.freeze"}));
    EXPECT_EQ(s.banner, QStringLiteral("ELM327 v1.5"));
    EXPECT_EQ(s.protocol, QStringLiteral("AUTO, ISO 15765-4 (CAN 11/500)"));
    EXPECT_EQ(s.voltage, 12.6);
    EXPECT_EQ(s.lampOn, true);
    EXPECT_EQ(s.lampCodes, 1);
    ASSERT_TRUE(s.monitors);
    EXPECT_EQ(s.monitors->size(), 7u);  // the engine's list, longer than the gearbox's
    EXPECT_TRUE(s.answered);
    EXPECT_EQ(codesText(s.codes), QStringLiteral("P0133/stored@7E8"));
    ASSERT_TRUE(s.freeze);
    EXPECT_EQ(*s.freeze, (ObdFreezeFrame{QStringLiteral("P0133"), 1726, 50, 60, 40, 3.125, -3.125}));
    EXPECT_EQ(s.distances, (CarDistances{12346, 300, 0}));
    EXPECT_FALSE(s.simulated);
    EXPECT_FALSE(s.modules);
    // The list holds the OBD requests without the AT commands, so the voltage read does not show.
    // 020200 asks which code stored the freeze frame, the next six fetch its values and the last
    // three give the distances.
    EXPECT_EQ(adapter.requests(), (QStringList{"0100", "0101", "03", "07", "0A", "020200", "020400", "020500", "020600",
                                               "020700", "020C00", "020D00", "0131", "0121", "01A6"}));
}

TEST_F(BasicScanKLine, NonCanCarWithoutCodes) {
    const ObdScan s = scanned();
    // Two steps fewer than on CAN: permanent codes are not requested here, and without a stored
    // code there is no freeze frame to fetch.
    EXPECT_EQ(steps, (QStringList{"ObdStep.adapter", "ObdStep.vehicle", "ObdStep.lamp", "ObdStep.stored",
                                  "ObdStep.pending"}));
    EXPECT_EQ(s.protocol, QStringLiteral("AUTO, ISO 9141-2"));
    EXPECT_TRUE(s.answered);  // 43 00 00 ... is an answer without codes
    EXPECT_TRUE(s.codes.empty());
    EXPECT_FALSE(s.freeze);
    EXPECT_EQ(s.lampOn, true);
    EXPECT_EQ(s.distances.odometer, 12346);
    EXPECT_EQ(adapter.count(QStringLiteral("0A")), 0);
}

TEST_F(BasicScanKLine, CodesInSeveralFrames) {
    // A K-line message carries three codes, so the fourth arrives in a second one. The top two
    // bits of a code choose its letter: 0x0133 has 00 and reads P0133, 0xC100 has 11 and reads
    // U0100.
    car().unit(QStringLiteral("engine")).codes(0x03, {0x0133, 0x0420, 0xC100, 0x0301});
    const ObdScan s = scanned();
    EXPECT_EQ(codesText(s.codes),
              QStringLiteral("P0133/stored@10 P0420/stored@10 U0100/stored@10 P0301/stored@10"));
    EXPECT_EQ(s.freeze->code, QStringLiteral("P0133"));
    EXPECT_EQ(steps.size(), 6);  // freeze, still no permanent codes off CAN
}

TEST_F(BasicScan, LampAndMonitorsOverSeveralUnits) {
    // The first byte holds the lamp in its top bit and the code count in the rest: 0x82 is lamp on
    // with 2 codes. One lit lamp is enough, and the counts add up, 2 + 1 = 3.
    engine().pid(0x01, {0x82, 0x01, 0x00, 0x00});   // lamp on, 2 codes, misfire
    gearbox().pid(0x01, {0x01, 0x04, 0x00, 0x00});  // 1 code, components
    ObdScan s = scanned();
    EXPECT_EQ(s.lampOn, true);
    EXPECT_EQ(s.lampCodes, 3);
    ASSERT_TRUE(s.monitors);
    ASSERT_EQ(s.monitors->size(), 1u);
    EXPECT_EQ(s.monitors->front().key, QStringLiteral("misfire"));  // a tie keeps the first unit's list

    gearbox().pid(0x01, {0x01, 0x07, 0x00, 0x00});  // three monitors beat one
    s = scanned();
    EXPECT_EQ(s.monitors->size(), 3u);

    // No readable PID 01 anywhere: no lamp, no monitors, and the scan goes on.
    engine().answers.erase(QStringLiteral("0101"));
    // The engine is silent and the gearbox sends the header without data bytes; both count as
    // having no readable status.
    gearbox().on(QStringLiteral("0101"), {0x41, 0x01});
    s = scanned();
    EXPECT_FALSE(s.lampOn);
    EXPECT_FALSE(s.lampCodes);
    EXPECT_FALSE(s.monitors);
    EXPECT_EQ(codesText(s.codes), QStringLiteral("P0133/stored@7E8"));
}

TEST_F(BasicScan, StoredCodesAnsweredNoData) {
    engine().troubleCodes.erase(0x03);
    gearbox().troubleCodes.erase(0x03);
    // The pending code is still collected, yet it neither sets answered nor leads to the freeze
    // step.
    engine().codes(0x07, {0x0420});
    const ObdScan s = scanned();
    EXPECT_FALSE(s.answered);
    EXPECT_EQ(codesText(s.codes), QStringLiteral("P0420/pending@7E8"));
    EXPECT_EQ(steps.last(), QStringLiteral("ObdStep.permanent"));  // no freeze step
    EXPECT_FALSE(s.freeze);
}

TEST_F(BasicScan, SameCodeFromTwoUnitsAndAllStatuses) {
    // Equal codes are not merged across units or statuses. The result follows the requests 03, 07,
    // 0A, and within one request the units.
    gearbox().codes(0x03, {0x0133});
    engine().codes(0x07, {0x0171}).codes(0x0A, {0x0133});
    const ObdScan s = scanned();
    EXPECT_EQ(codesText(s.codes), QStringLiteral("P0133/stored@7E8 P0133/stored@7E9 P0171/pending@7E8 "
                                                 "P0133/permanent@7E8"));
}

TEST_F(BasicScan, LaterCodeRequestsAreBestEffort) {
    adapter.hangOn(QStringLiteral("07"));
    adapter.answerWith(QStringLiteral("0A"), QStringLiteral("CAN ERROR"));
    const rt::Instant before = clock.now();
    const ObdScan s = scanned();
    EXPECT_GE(clock.now() - before, rt::seconds(10));  // the pending request ran out its 10 seconds
    EXPECT_EQ(codesText(s.codes), QStringLiteral("P0133/stored@7E8"));
    // The two failed requests still reported their steps, and the scan went on to the freeze
    // frame.
    EXPECT_EQ(steps.size(), 7);
    EXPECT_TRUE(s.freeze);
}

TEST_F(BasicScan, StoredCodeFailuresEndTheScan) {
    // Each fault is armed for one request, so the next scan gets past it and meets the next fault.
    adapter.answerWith(QStringLiteral("03"), QStringLiteral("BUS BUSY"), 1);
    EXPECT_EQ(failure(elm.scan()).toString(), QStringLiteral("ObdException(adapter_error: BUS BUSY)"));
    adapter.hangOn(QStringLiteral("03"), 1);
    EXPECT_EQ(failure(elm.scan()).toString(), QStringLiteral("ObdException(timeout: 03)"));
    adapter.hangOn(QStringLiteral("0101"), 1);
    EXPECT_EQ(failure(elm.scan()).toString(), QStringLiteral("ObdException(timeout: 0101)"));
    // A lost link ends it anywhere, also in the best-effort part.
    adapter.dropOn(QStringLiteral("07"), 1);
    EXPECT_EQ(failure(elm.scan()).code(), QStringLiteral("link_lost"));
}

TEST_F(BasicScan, FreezeFrameReads) {
    // The frame's code PID says 00 00: no frame and no further mode 02 request.
    engine().freeze(0x02, {0x00, 0x00});
    ObdScan s = scanned();
    EXPECT_FALSE(s.freeze);
    EXPECT_EQ(adapter.requests().filter(QRegularExpression(QStringLiteral("^02"))), QStringList{"020200"});

    // A single byte for the engine speed: no rpm, the rest filled; a silent PID leaves its field empty.
    engine().freeze(0x02, {0x01, 0x33}).freeze(0x0C, {0x1A});
    engine().answers.erase(QStringLiteral("020D00"));
    // Without this the 020200 of the scan above would be counted too. The 7 are the code and six
    // values, the unanswered speed included.
    adapter.clearLog();
    s = scanned();
    ASSERT_TRUE(s.freeze);
    EXPECT_FALSE(s.freeze->rpm);
    EXPECT_FALSE(s.freeze->speedKmh);
    EXPECT_EQ(s.freeze->coolantC, 60);
    EXPECT_EQ(s.freeze->loadPercent, 40);
    EXPECT_EQ(adapter.requests().filter(QRegularExpression(QStringLiteral("^02"))).size(), 7);
}

TEST_F(BasicScan, CodesOnly) {
    const ObdSession session = run(elm.start());
    engine().codes(0x07, {0x0420});
    adapter.clearLog();
    EXPECT_EQ(codesText(run(elm.codesOnly(session))), QStringLiteral("P0133/stored@7E8 P0420/pending@7E8"));
    EXPECT_EQ(adapter.log(), (QStringList{"03", "07"}));

    adapter.answerWith(QStringLiteral("07"), QStringLiteral("CAN ERROR"), 1);
    EXPECT_EQ(codesText(run(elm.codesOnly(session))), QStringLiteral("P0133/stored@7E8"));
    // Lower-case "no data" counts as an answer without codes, so the pending request still
    // follows.
    adapter.answerWith(QStringLiteral("03"), QStringLiteral("no data"), 1);
    EXPECT_EQ(codesText(run(elm.codesOnly(session))), QStringLiteral("P0420/pending@7E8"));

    adapter.hangOn(QStringLiteral("07"), 1);
    const rt::Instant before = clock.now();
    // A hanging 07 is thrown here after 8 seconds, whereas the full scan waits 10 and carries on.
    EXPECT_EQ(failure(elm.codesOnly(session)).code(), QStringLiteral("timeout"));
    EXPECT_EQ(clock.now() - before, rt::seconds(8));
}
