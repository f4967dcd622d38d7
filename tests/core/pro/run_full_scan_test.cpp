/*
 * Runs the full scan against the simulated car and checks the record it builds. runFullScan takes
 * the chosen parts, reports each step through a callback and fills one FullScan; parts that were
 * not asked for leave their fields empty. Some steps depend on others: the freeze frame needs a
 * stored code, and the module step needs the VIN. Errors differ in weight: a timeout is passed
 * over, while a lost link or a moving car ends the run with an exception and no record.
 */
#include "lib/core/obd/pro/run_full_scan.h"
#include "tests/core/pro/pro_fixture.h"

using namespace mer::obd;
using namespace mer::sim;

namespace run_full_scan_test {

const std::set<ProPart> kEverything{ProPart::codes, ProPart::readiness, ProPart::tests, ProPart::info, ProPart::modules};

class FullScanRunTest : public pro_test::ProSimTest {
protected:
    // Three extra modules answer besides the engine and the gearbox, which gives the five counted
    // below.
    FullScanRunTest() : ProSimTest(proCar(3)) {}

    // Clears the steps but not the module lines, which add up when a test scans more than once.
    // The callback also checks that progress numbers come with a module name.
    FullScan scan(std::set<ProPart> parts, bool deep = false) {
        steps.clear();
        return run(runFullScan(
            link, at, std::nullopt,
            [this](ProStep s, const std::optional<QString>& module, int done, int of) {
                steps.push_back(s);
                if (module) modules.push_back(*module + QLatin1Char(' ') + QString::number(done) + QLatin1Char('/') +
                                              QString::number(of));
                else EXPECT_TRUE(done == 0 && of == 0);
            },
            std::move(parts), deep, clock));
    }
    // The steps reported, each run of the same step once.
    QStringList stepOrder() const {
        // Joins neighbouring repeats only, so a step that came back after another one would show
        // up twice and fail the comparison.
        QStringList out;
        for (ProStep s : steps)
            if (out.isEmpty() || out.back() != toString(s)) out << toString(s);
        return out;
    }

    rt::Instant at = rt::Instant::fromMillis(1740812405000);
    std::vector<ProStep> steps;
    QStringList modules;
};

class KLineFullScanTest : public pro_test::ProSimTest {
protected:
    KLineFullScanTest() : ProSimTest(SimCar::kLine()) {}
};

}  // namespace run_full_scan_test

using namespace run_full_scan_test;

TEST_F(FullScanRunTest, AWholeScanRunsItsStepsInOrderIntoOneRecord) {
    const FullScan s = scan(kEverything);
    EXPECT_EQ(stepOrder(), (QStringList{"ProStep.adapter", "ProStep.vehicle", "ProStep.codes", "ProStep.freeze",
                                        "ProStep.readiness", "ProStep.tests", "ProStep.info", "ProStep.modules"}));
    EXPECT_EQ(modules.front(), QStringLiteral("engine 0/20"));
    // The number counts the modules already done, so the last of 20 is reported as 19/20.
    EXPECT_EQ(modules.back(), QStringLiteral("parking_brake 19/20"));

    EXPECT_EQ(s.at, at);
    EXPECT_EQ(s.parts, (QStringList{"codes", "readiness", "tests", "info", "modules"}));
    EXPECT_TRUE(s.can);
    EXPECT_EQ(s.protocol, QStringLiteral("AUTO, ISO 15765-4 (CAN 11/500)"));
    EXPECT_FALSE(s.simulated);
    // One code here against three in the modules below: the two lists are kept apart.
    ASSERT_EQ(s.codes.size(), 1u);
    EXPECT_EQ(s.codes[0].toString(), QStringLiteral("P0133/stored@7E8"));
    EXPECT_TRUE(s.answered);
    EXPECT_EQ(s.lampOn, true);
    EXPECT_EQ(s.lampCodes, 1);
    EXPECT_EQ(s.voltage, 12.6);
    ASSERT_TRUE(s.freeze);
    EXPECT_EQ(s.freeze->code, QStringLiteral("P0133"));
    ASSERT_TRUE(s.readiness);
    EXPECT_EQ(s.readiness->km, 300);
    EXPECT_EQ(s.tests.size(), 3u);
    EXPECT_EQ(s.failedTests(), 1);
    ASSERT_EQ(s.ecus.size(), 1u);
    EXPECT_EQ(s.vin(), QStringLiteral("JTDKB20U093456789"));
    ASSERT_TRUE(s.modules);
    // No make was passed in, so it has to come from the VIN read in the info step.
    EXPECT_EQ(s.modules->make, QStringLiteral("toyota"));
    // Silent modules are recorded too: 20 were asked and 5 answered.
    EXPECT_EQ(s.modules->m.size(), 20u);
    EXPECT_EQ(s.modules->answered().size(), 5u);  // engine, gearbox and the three modules
    EXPECT_EQ(s.modules->codeCount(), 3);
    EXPECT_EQ(s.adapter.name, QStringLiteral("ELM327 v1.5"));
    EXPECT_EQ(s.adapter.address, true);
    EXPECT_EQ(s.adapter.whole, true);
    EXPECT_FALSE(s.cut);
    EXPECT_TRUE(s.cleared.empty());
    EXPECT_TRUE(s.basicScan);
    EXPECT_EQ(s.basicScan->codes, s.codes);

    // The log holds the engine's own exchanges, from the supported PIDs on.
    ASSERT_FALSE(s.log.empty());
    // Adapter settings are sent before this request but are not part of the log.
    EXPECT_EQ(s.log.front().ask, QStringLiteral("0100"));
    EXPECT_TRUE(std::any_of(s.log.begin(), s.log.end(),
                            [](const ProRaw& r) { return r.to == QLatin1String("7B0") && r.ask == QLatin1String("1902AF"); }));
    for (const ProRaw& r : s.log) EXPECT_TRUE(proRequestAllowed(r.ask)) << r.ask.toStdString();

    // The whole record survives the book's round trip.
    const auto back = FullScan::tryParse(s.toJson());
    ASSERT_TRUE(back);
    // The log and the basic scan are not written to JSON, so they are removed from the expected
    // value before comparing.
    FullScan expected = s;
    expected.log.clear();
    expected.basicScan.reset();
    EXPECT_EQ(*back, expected);
}

TEST_F(FullScanRunTest, ModulesAloneReadTheUnitsForTheVin) {
    const FullScan s = scan({ProPart::modules});
    // The info step runs although it was not chosen, because the module step needs the VIN. The
    // record's parts still name just what was asked for.
    EXPECT_EQ(stepOrder(), (QStringList{"ProStep.adapter", "ProStep.vehicle", "ProStep.info", "ProStep.modules"}));
    EXPECT_EQ(s.parts, QStringList{"modules"});
    EXPECT_FALSE(s.ecus.empty());
    ASSERT_TRUE(s.modules);
    EXPECT_EQ(s.modules->make, QStringLiteral("toyota"));
    EXPECT_TRUE(s.codes.empty());
    EXPECT_FALSE(s.answered);
    EXPECT_EQ(s.freeze, std::nullopt);
    // What was not read stays unset: nullopt means unknown, which is not the same as a lamp that
    // is off.
    EXPECT_EQ(s.lampOn, std::nullopt);
    EXPECT_EQ(s.lampCodes, std::nullopt);
    EXPECT_EQ(s.voltage, std::nullopt);
    EXPECT_FALSE(s.basicScan);
}

TEST_F(FullScanRunTest, ReadinessAndTestsGiveTheLampFromTheReadiness) {
    const FullScan s = scan({ProPart::readiness, ProPart::tests});
    EXPECT_EQ(stepOrder(), (QStringList{"ProStep.adapter", "ProStep.vehicle", "ProStep.readiness", "ProStep.tests"}));
    // The codes step was skipped, so lamp and count come from the readiness answer.
    EXPECT_EQ(s.lampOn, true);
    EXPECT_EQ(s.lampCodes, 1);
    EXPECT_TRUE(s.codes.empty());
    EXPECT_TRUE(s.ecus.empty());
    EXPECT_EQ(s.modules, std::nullopt);
    EXPECT_EQ(adapter.count(QStringLiteral("0902")), 0);
}

TEST_F(FullScanRunTest, OnlyAStoredCodeBringsTheFreezeFrame) {
    // Leaves the engine with no stored code and one pending code, P0420.
    engineUnit().codes(0x03, {}).codes(0x07, {0x0420});
    const FullScan s = scan({ProPart::codes});
    EXPECT_EQ(s.freeze, std::nullopt);
    EXPECT_FALSE(stepOrder().contains(QStringLiteral("ProStep.freeze")));
    // This request reads which code set freeze frame 00.
    EXPECT_EQ(adapter.count(QStringLiteral("020200")), 0);
}

TEST_F(FullScanRunTest, AMovingCarEndsTheRunAtTheModuleStep) {
    reportsSpeed(engineUnit(), 20);
    // An empty callback is allowed. The speed stops the run at the module step, so what was read
    // before is not returned.
    EXPECT_EQ(failure(runFullScan(link, at, std::nullopt, {}, kEverything, false, clock)).code(), QStringLiteral("moving"));
    EXPECT_GT(adapter.count(QStringLiteral("0101")), 0);  // the earlier steps ran
}

TEST_F(FullScanRunTest, ALostLinkEndsTheRunButATimeoutDoesNot) {
    // The request for pending codes gets no answer once. The stored code was read separately and
    // stays in the result.
    adapter.hangOn(QStringLiteral("07"), 1);
    const FullScan s = scan({ProPart::codes});
    EXPECT_EQ(s.codes.size(), 1u);

    adapter.dropOn(QStringLiteral("07"));
    EXPECT_EQ(failure(runFullScan(link, at, std::nullopt, {}, {ProPart::codes}, false, clock)).code(),
              QStringLiteral("link_lost"));
}

TEST_F(FullScanRunTest, TheSimulatorIsMarked) {
    // The mark comes from the adapter's own banner; the plain banner in the whole scan gives
    // false.
    adapter.setBanner(QStringLiteral("ELM327 v2.1 Mervane Simulator"));
    EXPECT_TRUE(scan({ProPart::readiness}).simulated);
}

TEST_F(FullScanRunTest, EveryReadFlowStaysOffTheClearRequest) {
    scan(kEverything, true);
    // A second engine on the same link has to wake the adapter and learn the bus again before it
    // can read.
    VadUze engine(link, clock);
    start(engine);
    run(engine.now(0x0C));
    run(engine.codes());
    EXPECT_EQ(adapter.count(QStringLiteral("04")), 0);
    for (const QString& c : adapter.log()) EXPECT_TRUE(pro_test::sentByTheProgram(c)) << c.toStdString();
}

TEST_F(KLineFullScanTest, AnOlderBusGetsAModuleResultMarkedOldBus) {
    // Passing a make and asking for a deep scan changes nothing on this bus: the module result is
    // present but marked, so a reader can tell it from a step that was not chosen.
    const FullScan s = run(runFullScan(link, rt::Instant{}, QStringLiteral("toyota"), {}, kEverything, true, clock));
    EXPECT_FALSE(s.can);
    ASSERT_TRUE(s.modules);
    EXPECT_TRUE(s.modules->oldBus);
    EXPECT_TRUE(s.tests.empty());
    EXPECT_TRUE(s.ecus.empty());
    // stepOrder compares these texts, prefix included.
    EXPECT_EQ(toString(ProStep::modules), QStringLiteral("ProStep.modules"));
}
