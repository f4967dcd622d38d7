// Adapters that answer after the time-out, acknowledge settings they then
// ignore, or put stray bytes into their lines: over a loopback TCP link to
// the simulated adapter, on the real clock.
#include "lib/core/obd/link/obd_exception.h"
#include "lib/core/obd/link/obd_link.h"
#include "lib/core/obd/protocol/elm327.h"
#include "lib/core/obd/pro/run_full_scan.h"
#include "tests/support/elm_sim_link.h"
#include "tests/support/elm_sim_pro.h"
#include "tests/support/elm_simulator.h"
#include "tests/support/qt_printers.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace mer::obd;
using namespace mer::sim;

namespace late_answers_test {

// A CAN car with the lamp on and four stored codes.
SimCar fourCodeCar() {
    SimCar car = SimCar::can11();
    SimUnit& engine = car.unit(QStringLiteral("engine"));
    engine.pid(0x01, {0x84, 0x07, 0x65, 0x00});
    engine.codes(3, {0x0133, 0x0171, 0x0300, 0x0420});
    return car;
}

class OverTcp : public ::testing::Test {
protected:
    explicit OverTcp(SimCar car = fourCodeCar()) : sim(rt::Clock::system(), std::move(car)) {}

    void SetUp() override {
        ASSERT_TRUE(sim.listen());
        link = tcpObdLink(ElmSimulator::host(), sim.port());
        runLive(link->open());
        elm = std::make_unique<Elm327>(*link);
    }
    void TearDown() override {
        runLive(link->close());
        EXPECT_TRUE(sim.adapter().notReadOnly().isEmpty()) << sim.adapter().notReadOnly().join(' ').toStdString();
    }

    static QStringList codesOf(const ObdScan& s) {
        QStringList out;
        for (const auto& c : s.codes) out << c.toString();
        return out;
    }
    ObdException failureOf(rt::Task<ObdScan> task) {
        try {
            runLive(std::move(task));
        } catch (const ObdException& e) {
            return e;
        }
        ADD_FAILURE() << "no ObdException";
        return ObdException(QStringLiteral("none"));
    }

    ElmSimAdapter& adapter() { return sim.adapter(); }

    ElmSimulator sim;
    std::unique_ptr<StreamObdLink> link;
    std::unique_ptr<Elm327> elm;
};

const QStringList kFourCodes{"P0133/stored@7E8", "P0171/stored@7E8", "P0300/stored@7E8", "P0420/stored@7E8"};

// What a basic scan of the four-code car reads when nothing is lost.
void expectWholeScan(const ObdScan& s) {
    EXPECT_EQ(s.voltage, 12.6);
    EXPECT_EQ(s.protocol, QStringLiteral("AUTO, ISO 15765-4 (CAN 11/500)"));
    EXPECT_EQ(s.lampOn, true);
    EXPECT_EQ(s.lampCodes, 4);
    EXPECT_TRUE(s.answered);
    QStringList codes;
    for (const auto& c : s.codes) codes << c.toString();
    EXPECT_EQ(codes, kFourCodes);
    ASSERT_TRUE(s.freeze);
    EXPECT_EQ(s.freeze->code, QStringLiteral("P0133"));
    EXPECT_EQ(s.freeze->rpm, 1726);
    EXPECT_EQ(s.distances, (CarDistances{12346, 300, 0}));
}

}  // namespace late_answers_test
using late_answers_test::OverTcp;

TEST_F(OverTcp, ALateVoltageAnswerShiftsNothing) {
    // ATRV is answered 0.3 s after its 4-second limit, before the next command is read.
    adapter().answerLate(QStringLiteral("ATRV"), rt::milliseconds(4300));
    const ObdScan s = runLive(elm->scan());
    EXPECT_FALSE(s.voltage);  // its own answer came too late
    EXPECT_EQ(s.protocol, QStringLiteral("AUTO, ISO 15765-4 (CAN 11/500)"));
    EXPECT_EQ(s.lampOn, true);
    EXPECT_EQ(s.lampCodes, 4);
    EXPECT_TRUE(s.answered);
    EXPECT_EQ(codesOf(s), late_answers_test::kFourCodes);
    EXPECT_TRUE(s.freeze);
    // Nothing was sent twice: the late answer was waited for, not provoked.
    EXPECT_EQ(adapter().count(QStringLiteral("0100")), 1);
    EXPECT_EQ(adapter().count(QStringLiteral("ATRV")), 1);
}

TEST_F(OverTcp, AnAnswerLaterThanTheGraceIsStoppedAndTheLinkResynchronises) {
    // Two seconds past the limit: the link stops the adapter with a harmless command.
    adapter().answerLate(QStringLiteral("ATRV"), rt::seconds(6));
    const ObdScan s = runLive(elm->scan());
    EXPECT_FALSE(s.voltage);
    EXPECT_EQ(s.protocol, QStringLiteral("AUTO, ISO 15765-4 (CAN 11/500)"));
    EXPECT_EQ(codesOf(s), late_answers_test::kFourCodes);
    EXPECT_EQ(s.distances, (CarDistances{12346, 300, 0}));
}

TEST_F(OverTcp, ALateRpmAnswerCostsThatReadingOnly) {
    const ObdSession session = runLive(elm->start());
    const struct {
        const char* what;
        SimBusyInput busy;
        int answerMs;
    } cases[] = {
        {"within the grace", SimBusyInput::stop, 4300},
        // The adapter reads the resync only once it has answered 010C, 1.5 s
        // past the limit: the late answer and the identity may come in one read.
        {"before the resync's answer", SimBusyInput::queue, 5500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        adapter().setBusyInput(c.busy);
        adapter().answerLate(QStringLiteral("010C"), rt::milliseconds(c.answerMs));
        const ObdLive first = runLive(elm->live(session));
        EXPECT_FALSE(first.rpm);
        EXPECT_EQ(first.speed, 0);
        EXPECT_EQ(first.coolant, 50);
        EXPECT_TRUE(first.load && first.throttle && first.intake && first.shortTrim && first.longTrim);
        EXPECT_EQ(first.voltage, 12.6);
        EXPECT_TRUE(elm->silentPids().empty());

        const ObdLive second = runLive(elm->live(session));
        EXPECT_EQ(second.rpm, 800);
        EXPECT_EQ(second.coolant, 50);
    }
}

TEST_F(OverTcp, AClearRequestIsSentOnceWhateverBecomesOfItsAnswer) {
    const ObdSession session = runLive(elm->start());
    const struct {
        const char* what;
        std::function<void(ElmSimAdapter&)> script;
    } cases[] = {
        {"never answered", [](ElmSimAdapter& a) { a.hangOn(QStringLiteral("04"), 1); }},
        {"answered past the grace", [](ElmSimAdapter& a) { a.answerLate(QStringLiteral("04"), rt::milliseconds(1800)); }},
        {"answered within the grace", [](ElmSimAdapter& a) { a.answerLate(QStringLiteral("04"), rt::milliseconds(600)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        adapter().clearLog();
        c.script(adapter());
        auto clear = link->send(QStringLiteral("04"), rt::milliseconds(300));
        EXPECT_THROW(runLive(std::move(clear)), ObdException);
        // The reads after it, as after clearing codes for a job.
        EXPECT_EQ(runLive(elm->rpm(session)), 800);
        EXPECT_EQ(runLive(elm->codesOnly(session)).size(), 4u);
        EXPECT_EQ(adapter().count(QStringLiteral("04")), 1) << adapter().log().join(' ').toStdString();
        EXPECT_EQ(adapter().count(QStringLiteral("010C")), 1);
    }
    adapter().clearLog();  // the clear requests were this test's own
}

TEST_F(OverTcp, AdaptersThatIgnoreHeadersOrSpacesEndTheScanWithAnAdapterError) {
    adapter().ignoreHeadersOn();
    ObdException e = failureOf(elm->scan());
    EXPECT_EQ(e.code(), QStringLiteral("adapter_error"));
    EXPECT_TRUE(e.detail() && e.detail()->contains(QStringLiteral("ATH1"))) << e.toString().toStdString();

    adapter().ignoreHeadersOn(false);
    adapter().ignoreSpacesOn();
    e = failureOf(elm->scan());
    EXPECT_EQ(e.code(), QStringLiteral("adapter_error"));
    EXPECT_TRUE(e.detail() && e.detail()->contains(QStringLiteral("ATS1"))) << e.toString().toStdString();

    // An adapter that keeps its word scans cleanly on the same link.
    adapter().ignoreSpacesOn(false);
    EXPECT_EQ(codesOf(runLive(elm->scan())), late_answers_test::kFourCodes);
}

TEST_F(OverTcp, NulBytesInLinesLoseNothing) {
    adapter().setStrayNul();
    const ObdScan s = runLive(elm->scan());
    EXPECT_EQ(s.banner, QStringLiteral("ELM327 v1.5"));
    EXPECT_EQ(s.voltage, 12.6);
    EXPECT_EQ(s.lampCodes, 4);
    EXPECT_EQ(codesOf(s), late_answers_test::kFourCodes);
    ASSERT_TRUE(s.freeze);
    EXPECT_EQ(s.freeze->rpm, 1726);
    EXPECT_EQ(s.distances, (CarDistances{12346, 300, 0}));
}

// ---- the link's own catching up, on a fake clock --------------------------------

namespace late_answers_test {

QStringList codesOf(const ObdScan& s) {
    QStringList out;
    for (const auto& c : s.codes) out << c.toString();
    return out;
}

class InProcess : public ::testing::Test {
protected:
    void SetUp() override { runFaked(clock, link.open()); }
    rt::FakeClock clock;
    ElmSimAdapter adapter{fourCodeCar()};
    ElmSimLink link{clock, adapter};
    Elm327 elm{link};
};

}  // namespace late_answers_test
using late_answers_test::InProcess;

TEST_F(InProcess, AfterATimeOutTheNextRequestWaitsForTheLatePromptFirst) {
    const ObdSession session = runFaked(clock, elm.start());
    adapter.answerLate(QStringLiteral("010D"), rt::milliseconds(4500));
    const rt::Instant before = clock.now();
    const ObdLive v = runFaked(clock, elm.some(session, {0x0D, 0x05}, false));
    EXPECT_FALSE(v.speed);
    EXPECT_EQ(v.coolant, 50);
    // 4 s limit, then the half second until the late prompt; no resynchronising CR.
    EXPECT_EQ(clock.now() - before, rt::milliseconds(4500));
    EXPECT_FALSE(link.outOfStep());
    EXPECT_FALSE(link.written().endsWith("\r\r0105\r"));
    EXPECT_TRUE(elm.silentPids().empty());
}

namespace late_answers_test {

// A request with a 4-second limit answered past the grace, however the
// adapter takes the resync that goes out then.
struct PastTheGrace {
    const char* what;
    SimBusyInput busy;
    int answerMs;
};
const PastTheGrace kPastTheGrace[] = {
    {"the chip stopped by the resync", SimBusyInput::stop, 6000},
    {"the resync swallowed", SimBusyInput::swallow, 6000},
    {"after the first resync, the adapter queueing", SimBusyInput::queue, 7500},
};

// The names of the values a live pass could not read.
QStringList missing(const ObdLive& v) {
    QStringList out;
    const std::pair<const char*, bool> fields[] = {
        {"rpm", v.rpm.has_value()},       {"speed", v.speed.has_value()},         {"coolant", v.coolant.has_value()},
        {"load", v.load.has_value()},     {"throttle", v.throttle.has_value()},   {"intake", v.intake.has_value()},
        {"st", v.shortTrim.has_value()},  {"lt", v.longTrim.has_value()},         {"voltage", v.voltage.has_value()},
    };
    for (const auto& [name, read] : fields)
        if (!read) out << QString::fromLatin1(name);
    return out;
}

}  // namespace late_answers_test

// A late engine-speed answer costs that value only, wherever it meets the
// link's resynchronising: within the grace, while the adapter still works on
// it (the chip stops it), on its way when the resync goes out, or from an
// adapter that reads the resync only once it has answered. No PID turns
// silent and the next pass reads everything.
TEST_F(InProcess, ALateAnswerCostsItsOwnValueWhereverItMeetsTheResync) {
    using late_answers_test::missing;
    const ObdSession session = runFaked(clock, elm.start());
    const struct {
        const char* what;
        SimBusyInput busy;
        int transitMs;
        int answerMs;  // when the adapter answers 010C, its limit being 4 s
        QStringList lost;
    } cases[] = {
        {"within the grace", SimBusyInput::stop, 0, 4500, {"rpm"}},
        // The chip stops at the resync's first character and answers the
        // rest of it ("TI") with "?".
        {"still worked on when the resync goes out", SimBusyInput::stop, 0, 6000, {"rpm"}},
        {"a 10-second stall, stopped", SimBusyInput::stop, 0, 14000, {"rpm"}},
        {"on its way when the resync goes out", SimBusyInput::stop, 500, 4800, {"rpm"}},
        // An adapter that drops the whole line that stopped it.
        {"still worked on, the resync swallowed", SimBusyInput::swallow, 0, 6000, {"rpm"}},
        {"a 10-second stall, the resync swallowed", SimBusyInput::swallow, 0, 14000, {"rpm"}},
        {"1.5 s past the limit, the adapter queueing", SimBusyInput::queue, 0, 5500, {"rpm"}},
        {"5.6 s past the limit, the adapter queueing", SimBusyInput::queue, 0, 9600, {"rpm"}},
        // The adapter takes nothing for 14 s: the link resyncs again until
        // the late answer and the resyncs' own come.
        {"a 10-second stall, the adapter queueing", SimBusyInput::queue, 0, 14000, {"rpm"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        adapter.setBusyInput(c.busy);
        link.setTransit(rt::milliseconds(c.transitMs));
        adapter.answerLate(QStringLiteral("010C"), rt::milliseconds(c.answerMs));
        const ObdLive first = runFaked(clock, elm.live(session));
        EXPECT_EQ(missing(first), c.lost) << adapter.log().join(' ').toStdString();
        EXPECT_EQ(first.coolant, 50);
        EXPECT_EQ(first.voltage, 12.6);
        EXPECT_TRUE(elm.silentPids().empty());
        const ObdLive second = runFaked(clock, elm.live(session));
        EXPECT_EQ(missing(second), QStringList{});
        EXPECT_EQ(second.rpm, 800);
        EXPECT_EQ(second.speed, 0);
        EXPECT_TRUE(elm.silentPids().empty());
        adapter.clearLog();
    }
}

// Words an adapter that answers everything in turn says late, after the
// first resync went unanswered: they are the late request's, never the
// next one's, and no PID turns silent because of them.
TEST_F(InProcess, AWordThatComesAfterTheResyncGaveUpIsTheLateRequestsOwn) {
    using late_answers_test::missing;
    const ObdSession session = runFaked(clock, elm.start());
    adapter.setBusyInput(SimBusyInput::queue);
    const struct {
        const char* what;
        const char* text;
        int answerMs;  // the limit of 010C being 4 s, the first resync waits until 7 s
    } cases[] = {
        {"NO DATA", "NO DATA", 7500},
        {"a bus error", "CAN ERROR", 7500},
        {"a refusal", "?", 7500},
        {"an answer cut by the prompt, 10 s after the request", "7E8 04 41 0C", 10000},
        {"an answer cut by the prompt, 10 s after the limit", "7E8 10 14 49", 14000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        adapter.answerLateWith(QStringLiteral("010C"), QString::fromLatin1(c.text), rt::milliseconds(c.answerMs));
        const ObdLive first = runFaked(clock, elm.live(session));
        EXPECT_EQ(missing(first), QStringList{"rpm"}) << adapter.log().join(' ').toStdString();
        EXPECT_EQ(first.speed, 0);
        EXPECT_EQ(first.coolant, 50);
        EXPECT_EQ(first.voltage, 12.6);
        EXPECT_TRUE(elm.silentPids().empty());
        for (int pass = 0; pass < 3; ++pass) {
            const ObdLive next = runFaked(clock, elm.live(session));
            EXPECT_EQ(missing(next), QStringList{});
            EXPECT_EQ(next.rpm, 800);
        }
        EXPECT_EQ(adapter.count(QStringLiteral("010D")), 4);  // the speed is read on every pass
        adapter.clearLog();
    }
}

// The last PID of a live pass answered late: the battery voltage asked after
// it gets its own answer.
TEST_F(InProcess, ALateLastPidCostsItsValueNotTheVoltage) {
    using late_answers_test::missing;
    const ObdSession session = runFaked(clock, elm.start());
    for (const auto& c : late_answers_test::kPastTheGrace) {
        SCOPED_TRACE(c.what);
        adapter.setBusyInput(c.busy);
        adapter.answerLate(QStringLiteral("0107"), rt::milliseconds(c.answerMs));
        const ObdLive first = runFaked(clock, elm.live(session));
        EXPECT_EQ(missing(first), QStringList{"lt"}) << adapter.log().join(' ').toStdString();
        EXPECT_EQ(first.voltage, 12.6);
        const ObdLive second = runFaked(clock, elm.live(session));
        EXPECT_EQ(missing(second), QStringList{});
        EXPECT_TRUE(elm.silentPids().empty());
        adapter.clearLog();
    }
}

// The voltage answered 10 s late at the start of a basic scan: the scan
// reads the car as it is, without the voltage.
TEST_F(InProcess, AVoltageTenSecondsLateCostsTheBasicScanTheVoltageOnly) {
    for (SimBusyInput busy : {SimBusyInput::stop, SimBusyInput::swallow, SimBusyInput::queue}) {
        SCOPED_TRACE(static_cast<int>(busy));
        adapter.setBusyInput(busy);
        adapter.answerLate(QStringLiteral("ATRV"), rt::seconds(10));
        const ObdScan s = runFaked(clock, elm.scan());
        EXPECT_FALSE(s.voltage);
        EXPECT_EQ(s.protocol, QStringLiteral("AUTO, ISO 15765-4 (CAN 11/500)"));
        EXPECT_EQ(s.lampOn, true);
        EXPECT_EQ(s.lampCodes, 4);
        EXPECT_TRUE(s.answered);
        EXPECT_EQ(late_answers_test::codesOf(s), late_answers_test::kFourCodes) << adapter.log().join(' ').toStdString();
        ASSERT_TRUE(s.freeze);
        EXPECT_EQ(s.freeze->rpm, 1726);
        EXPECT_EQ(s.distances, (CarDistances{12346, 300, 0}));
        EXPECT_EQ(adapter.count(QStringLiteral("03")), 1);
        adapter.clearLog();
    }
}

TEST_F(InProcess, AnAnswerThatNeverComesIsFollowedByAHarmlessCommandNotAnEmptyLine) {
    const ObdSession session = runFaked(clock, elm.start());
    adapter.hangOn(QStringLiteral("010D"), 1);
    const ObdLive v = runFaked(clock, elm.some(session, {0x0D, 0x05}, false));
    EXPECT_FALSE(v.speed);
    EXPECT_EQ(v.coolant, 50);
    EXPECT_TRUE(link.written().endsWith("010D\rATI\r0105\r")) << link.written().toStdString();
    EXPECT_EQ(adapter.count(QStringLiteral("010D")), 1);
    EXPECT_TRUE(elm.silentPids().empty());
}

// An answer in time that names another PID or service is not the request's
// own: no value and no silent PID come of it. The request waits for its own
// answer until its limit, as for a late one; the link then resyncs, and the
// PID is asked again on the next pass.
TEST_F(InProcess, AnInTimeAnswerForAnotherPidIsNoValueAndSilencesNothing) {
    const ObdSession session = runFaked(clock, elm.start());
    rt::Instant before = clock.now();
    adapter.answerWith(QStringLiteral("010C"), QStringLiteral("7E8 03 41 0D 20 00 00 00 00"), 1);
    EXPECT_FALSE(runFaked(clock, elm.rpm(session)));
    EXPECT_TRUE(elm.silentPids().empty());
    EXPECT_EQ(clock.now() - before, rt::seconds(4));
    EXPECT_EQ(runFaked(clock, elm.rpm(session)), 800);
    EXPECT_EQ(adapter.count(QStringLiteral("010C")), 2);
    EXPECT_EQ(adapter.count(QStringLiteral("ATI")), 2);  // the wake's, and one resync

    // The odometer answered as if asked another service: no distance, and
    // it stays asked. The stored codes answered with another mode's answer:
    // the stored-codes request times out, which ends the scan.
    adapter.answerWith(QStringLiteral("01A6"), QStringLiteral("7E8 05 61 A6 01 E2 40"), 1);
    EXPECT_EQ(runFaked(clock, elm.distances(true)), (CarDistances{std::nullopt, 300, 0}));
    EXPECT_TRUE(elm.silentPids().empty());
    EXPECT_EQ(runFaked(clock, elm.distances(true)), (CarDistances{12346, 300, 0}));
    adapter.answerWith(QStringLiteral("03"), QStringLiteral("7E8 06 41 01 84 07 65 00"), 1);
    before = clock.now();
    try {
        runFaked(clock, elm.scan());
        ADD_FAILURE() << "the scan went through";
    } catch (const ObdException& e) {
        EXPECT_EQ(e.toString(), QStringLiteral("ObdException(timeout: 03)"));
    }
    EXPECT_EQ(clock.now() - before, rt::seconds(10));
    const ObdScan s = runFaked(clock, elm.scan());
    EXPECT_TRUE(s.answered);
    EXPECT_EQ(late_answers_test::codesOf(s), late_answers_test::kFourCodes);
}

TEST_F(InProcess, AnswersThatCannotBeReadCostNoWaiting) {
    const ObdSession session = runFaked(clock, elm.start());
    // An answer cut short, unreadable text and a refusal: the requests' own
    // answers, and no late one follows.
    adapter.answerWith(QStringLiteral("010C"), QStringLiteral("7E8 04 41 0C"));
    adapter.answerWith(QStringLiteral("010D"), QStringLiteral("#?@!"));
    adapter.answerWith(QStringLiteral("0105"), QStringLiteral("?"));
    adapter.clearLog();
    const rt::Instant before = clock.now();
    const ObdLive first = runFaked(clock, elm.live(session));
    EXPECT_EQ(clock.now(), before);
    EXPECT_FALSE(first.rpm || first.speed || first.coolant);
    EXPECT_EQ(first.load, 20);
    EXPECT_EQ(elm.silentPids(), (std::set<int>{0x0C, 0x0D, 0x05}));
    EXPECT_EQ(adapter.count(QStringLiteral("ATI")), 0);  // nothing to resynchronise
    adapter.clearLog();
    runFaked(clock, elm.live(session));
    EXPECT_EQ(adapter.exchanges(), 6);  // the silent PIDs are not asked again
    EXPECT_EQ(clock.now(), before);
}

// A request the adapter says it stopped got no answer of the car's: its PID
// is not silenced, and the next request waits only for what may still come
// of the input that stopped it.
TEST_F(InProcess, AStoppedRequestIsNotSilenced) {
    using late_answers_test::missing;
    const ObdSession session = runFaked(clock, elm.start());
    adapter.answerWith(QStringLiteral("010C"), QStringLiteral("STOPPED"), 1);
    adapter.clearLog();
    const rt::Instant before = clock.now();
    const ObdLive first = runFaked(clock, elm.live(session));
    EXPECT_EQ(missing(first), QStringList{"rpm"});
    EXPECT_TRUE(elm.silentPids().empty());
    EXPECT_EQ(clock.now() - before, StreamObdLink::kLateGrace);
    EXPECT_EQ(adapter.count(QStringLiteral("ATI")), 0);
    EXPECT_EQ(runFaked(clock, elm.live(session)).rpm, 800);
}

namespace late_answers_test {
class KLineInProcess : public InProcess {
protected:
    KLineInProcess() { adapter.car() = SimCar::kLine(); }
};
}  // namespace late_answers_test
using late_answers_test::KLineInProcess;

TEST_F(KLineInProcess, AnswersInAShapeThatCannotBeReadCostABasicScanNoWaiting) {
    adapter.car().unit(QStringLiteral("engine")).codes(0x03, {0x0133});
    // Distance PIDs answered without the K-line header bytes, as some adapters do.
    adapter.answerWith(QStringLiteral("0131"), QStringLiteral("41 31 01 2C"));
    adapter.answerWith(QStringLiteral("0121"), QStringLiteral("41 21 00 00"));
    adapter.answerWith(QStringLiteral("01A6"), QStringLiteral("41 A6 00 01 E2 40"));
    const rt::Instant before = clock.now();
    const ObdScan s = runFaked(clock, elm.scan());
    EXPECT_EQ(late_answers_test::codesOf(s), QStringList{"P0133/stored@10"});
    EXPECT_EQ(clock.now() - before, rt::Micros{0}) << adapter.log().join(' ').toStdString();
    EXPECT_EQ(adapter.count(QStringLiteral("ATI")), 1);  // the wake's only
    EXPECT_EQ(elm.silentPids(), (std::set<int>{0x21, 0x31, 0xA6}));
}

TEST_F(InProcess, TheAdapterRefusingOrStoppingARequestIsSaidAsSuch) {
    const struct {
        const char* command;
        const char* answer;
        const char* code;
    } cases[] = {
        {"ATDPN", "?", "refused"},
        {"03", "?", "refused"},
        // Last: the link then waits for what may come of the input that
        // stopped the adapter before its next command.
        {"03", "STOPPED", "stopped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        adapter.clearScripts();
        adapter.answerWith(QString::fromLatin1(c.command), QString::fromLatin1(c.answer), 1);
        const rt::Instant before = clock.now();
        try {
            runFaked(clock, elm.scan());
            ADD_FAILURE() << "the scan went through";
        } catch (const ObdException& e) {
            EXPECT_EQ(e.code(), QString::fromLatin1(c.code));
            EXPECT_EQ(e.detail(), QString::fromLatin1(c.command));
        }
        EXPECT_EQ(clock.now(), before);
    }
}

// ---- a full check after a late answer ---------------------------------------

namespace late_answers_test {

class FullCheckInProcess : public ::testing::Test {
protected:
    void SetUp() override { runFaked(clock, link.open()); }
    FullScan check() {
        const std::set<ProPart> everything{ProPart::codes, ProPart::readiness, ProPart::tests, ProPart::info,
                                           ProPart::modules};
        return runFaked(clock, runFullScan(link, clock.now(), std::nullopt, {}, everything, false, clock));
    }
    rt::FakeClock clock;
    ElmSimAdapter adapter{proCar(3)};
    ElmSimLink link{clock, adapter};
};

}  // namespace late_answers_test
using late_answers_test::FullCheckInProcess;

// The odometer, the basic scan's last request, answered late: the pro engine's
// adapter settings and requests that follow get their own answers, and the
// full check reads what the car holds.
TEST_F(FullCheckInProcess, ALateOdometerCostsTheFullCheckTheOdometerOnly) {
    const FullScan clean = check();
    ASSERT_TRUE(clean.can);
    ASSERT_TRUE(clean.vin());
    ASSERT_TRUE(clean.modules);
    ASSERT_EQ(clean.modules->answered().size(), 5u);
    const int cleanExchanges = adapter.exchanges();
    for (const auto& c : late_answers_test::kPastTheGrace) {
        SCOPED_TRACE(c.what);
        adapter.clearLog();
        adapter.setBusyInput(c.busy);
        adapter.answerLate(QStringLiteral("01A6"), rt::milliseconds(c.answerMs));
        const FullScan late = check();
        EXPECT_TRUE(late.can);
        EXPECT_EQ(late.vin(), clean.vin());
        EXPECT_EQ(late.codes, clean.codes);
        EXPECT_EQ(late.freeze, clean.freeze);
        EXPECT_EQ(late.readiness, clean.readiness);
        EXPECT_EQ(late.tests, clean.tests);
        EXPECT_EQ(late.ecus, clean.ecus);
        EXPECT_EQ(late.modules, clean.modules);
        ASSERT_TRUE(late.basicScan);
        EXPECT_EQ(late.basicScan->distances, (CarDistances{std::nullopt, 300, 0}));
        // The clean run's exchanges and the resync's, no more.
        EXPECT_LE(adapter.exchanges(), cleanExchanges + 2) << adapter.log().join(' ').toStdString();
    }
}

// ---- stray prompts and adapters that reset themselves ---------------------------

// A second prompt that some adapters send after an answer, in a read of its
// own, while the next request is already under way: it answers nothing, and
// every request after it still gets its own answer.
TEST_F(OverTcp, AStrayPromptShiftsNoAnswerOfALivePass) {
    using late_answers_test::missing;
    adapter().setDelay(rt::milliseconds(30));  // the next request is under way when it comes
    const ObdSession session = runLive(elm->start());
    for (const char* after : {"010C", "ATRV"}) {
        for (int strayMs : {30, 300}) {
            SCOPED_TRACE(std::string(after) + " + " + std::to_string(strayMs) + " ms");
            adapter().clearLog();
            adapter().strayPromptAfter(QString::fromLatin1(after), rt::milliseconds(strayMs));
            for (int pass = 0; pass < 3; ++pass) {
                const ObdLive v = runLive(elm->live(session));
                EXPECT_EQ(missing(v), QStringList{}) << pass;
                EXPECT_EQ(v.rpm, 800);
                EXPECT_EQ(v.speed, 0);
                EXPECT_EQ(v.coolant, 50);
                EXPECT_EQ(v.voltage, 12.6);
            }
            EXPECT_TRUE(elm->silentPids().empty());
            EXPECT_EQ(adapter().count(QStringLiteral("ATI")), 0);  // nothing to resynchronise
            EXPECT_EQ(adapter().count(QStringLiteral("010D")), 3);
        }
    }
}

// The basic scan of a car with four stored codes, and the drive monitor's
// codes-only check, with a stray prompt after any of their requests.
TEST_F(OverTcp, AStrayPromptShiftsNoAnswerOfAScan) {
    adapter().setDelay(rt::milliseconds(10));
    for (const char* after : {"ATRV", "0100", "0101", "03"}) {
        SCOPED_TRACE(after);
        adapter().strayPromptAfter(QString::fromLatin1(after), rt::milliseconds(3));
        late_answers_test::expectWholeScan(runLive(elm->scan()));
    }
    const ObdSession session = runLive(elm->start());
    adapter().strayPromptAfter(QStringLiteral("0105"), rt::milliseconds(3));
    const ObdLive v = runLive(elm->some(session, {0x0C, 0x0D, 0x05}, false));
    EXPECT_EQ(v.coolant, 50);
    EXPECT_EQ(runLive(elm->codesOnly(session)).size(), 4u);
}

namespace late_answers_test {
class FullCheckOverTcp : public OverTcp {
protected:
    FullCheckOverTcp() : OverTcp(proCar(3)) {}
    FullScan check() {
        const std::set<ProPart> everything{ProPart::codes, ProPart::readiness, ProPart::tests, ProPart::info,
                                           ProPart::modules};
        return runLive(runFullScan(*link, rt::Clock::system().now(), std::nullopt, {}, everything, false));
    }
};
}  // namespace late_answers_test
using late_answers_test::FullCheckOverTcp;

// The full check with a stray prompt after the basic scan's last request:
// the pro engine's protocol number (ATDPN) and every read after it are their
// own, and the report is the one of a clean run.
TEST_F(FullCheckOverTcp, AStrayPromptAfterTheBasicScanChangesNothingOfTheReport) {
    adapter().setDelay(rt::milliseconds(5));
    const FullScan clean = check();
    ASSERT_TRUE(clean.can);
    ASSERT_FALSE(clean.codes.empty());
    ASSERT_TRUE(clean.modules);
    const int cleanExchanges = adapter().exchanges();
    adapter().clearLog();
    adapter().strayPromptAfter(QStringLiteral("01A6"), rt::milliseconds(2));
    const FullScan stray = check();
    EXPECT_TRUE(stray.can);
    EXPECT_EQ(stray.adapter, clean.adapter);
    EXPECT_EQ(stray.codes, clean.codes);
    EXPECT_EQ(stray.answered, clean.answered);
    EXPECT_EQ(stray.freeze, clean.freeze);
    EXPECT_EQ(stray.readiness, clean.readiness);
    EXPECT_EQ(stray.tests, clean.tests);
    EXPECT_EQ(stray.ecus, clean.ecus);
    EXPECT_EQ(stray.modules, clean.modules);
    EXPECT_EQ(adapter().exchanges(), cleanExchanges) << adapter().log().join(' ').toStdString();
    adapter().clearLog();  // the pro engine's reads, which its own rules check
}

// An adapter that resets itself in the middle of a live pass (a power dip
// while the engine cranks) and says its banner: the command it lost is asked
// again once the adapter is set up again, and no value is lost or silenced.
TEST_F(OverTcp, AnAdapterThatResetsItselfMidPassIsSetUpAgain) {
    using late_answers_test::missing;
    const ObdSession session = runLive(elm->start());
    adapter().resetOn(QStringLiteral("0105"), rt::milliseconds(20));
    for (int pass = 0; pass < 2; ++pass) {
        const ObdLive v = runLive(elm->live(session));
        EXPECT_EQ(missing(v), QStringList{}) << pass;
        EXPECT_EQ(v.coolant, 50);
    }
    EXPECT_TRUE(elm->silentPids().empty());
    EXPECT_EQ(link->resets(), 1u);
    EXPECT_FALSE(adapter().settings().echo);
    EXPECT_TRUE(adapter().settings().headers);
    EXPECT_EQ(adapter().count(QStringLiteral("ATE0")), 2);
    EXPECT_EQ(adapter().count(QStringLiteral("0105")), 3);  // the lost one, again, and the second pass
}

// Resets seen in other ways: the adapter goes quiet with no banner (the lost
// request times out, and the resync's echoed answer shows the reset), or its
// banner comes between two passes. Only the request under way when it went
// quiet loses its value, and no PID is silenced.
TEST_F(InProcess, AnAdapterThatResetsItselfIsSetUpAgainHoweverItShows) {
    using late_answers_test::missing;
    const ObdSession session = runFaked(clock, elm.start());
    const struct {
        const char* what;
        std::function<void()> reset;
        QStringList lost;
    } cases[] = {
        {"mid-request, with its banner", [&] { adapter.resetOn(QStringLiteral("0105"), rt::milliseconds(20)); }, {}},
        {"mid-request, silently", [&] { adapter.resetOn(QStringLiteral("0105"), rt::Micros{0}, false); }, {"coolant"}},
        {"between passes", [&] { link.inject(adapter.resetItself()); }, {}},
        {"in the last request of a pass", [&] { adapter.resetOn(QStringLiteral("ATRV"), rt::milliseconds(20)); }, {}},
    };
    std::uint64_t resets = link.resets();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        adapter.clearLog();
        c.reset();
        const ObdLive first = runFaked(clock, elm.live(session));
        EXPECT_EQ(missing(first), c.lost) << adapter.log().join(' ').toStdString();
        EXPECT_EQ(link.resets(), ++resets);
        EXPECT_TRUE(elm.silentPids().empty());
        EXPECT_FALSE(adapter.settings().echo);
        EXPECT_TRUE(adapter.settings().headers);
        EXPECT_EQ(adapter.count(QStringLiteral("ATE0")), 1);
        const ObdLive second = runFaked(clock, elm.live(session));
        EXPECT_EQ(missing(second), QStringList{});
    }
}

// A reset in the middle of the basic scan: the scan reads the car as it is.
TEST_F(InProcess, AnAdapterThatResetsItselfMidScanLosesNoCode) {
    for (const char* command : {"0101", "03", "07", "020C00"}) {
        SCOPED_TRACE(command);
        adapter.resetOn(QString::fromLatin1(command), rt::milliseconds(20));
        late_answers_test::expectWholeScan(runFaked(clock, elm.scan()));
        EXPECT_TRUE(elm.silentPids().empty());
    }
}
