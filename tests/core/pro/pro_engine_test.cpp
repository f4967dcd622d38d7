/*
 * Checks the requests VadUze sends to a simulated car and how it turns the replies into readiness,
 * codes, freeze frames and facts about the adapter. Most tests start an engine first, then script
 * single replies on the adapter and compare the result with what was sent and logged. A reply
 * without usable data becomes an empty result, while a forbidden request or a lost link ends the
 * call with an error. Some findings, such as a cut answer, stay with the engine for its whole
 * life, so tests that need a clean state create a new one.
 */
#include "tests/core/pro/pro_fixture.h"

using namespace mer::obd;
using namespace mer::sim;

namespace pro_engine_test {

class ProEngineTest : public pro_test::ProSimTest {};

class ProEngineKLineTest : public pro_test::ProSimTest {
protected:
    ProEngineKLineTest() : ProSimTest(SimCar::kLine()) {}
};

}  // namespace pro_engine_test

using namespace pro_engine_test;

TEST_F(ProEngineTest, LearnsTheBusFromTheProtocolNumber) {
    // A leading A marks a protocol the adapter chose by itself, so A7 is protocol 7. 6 to 9 are
    // CAN, of which 7 and 9 use 29-bit addresses; 3 and 5 are older buses. An unreadable reply or
    // an unlisted number such as B is taken as 11-bit CAN.
    const struct {
        const char* answer;
        bool can;
        bool bits29;
    } cases[] = {{"A7", true, true}, {"A3", false, false}, {"?", true, false}, {"6", true, false},
                 {"A9", true, true}, {"8", true, false},   {"5", false, false}, {"AB", true, false}};
    for (const auto& c : cases) {
        adapter.answerWith(QStringLiteral("ATDPN"), QString::fromLatin1(c.answer));
        VadUze engine(link, clock);
        run(engine.attach());
        EXPECT_EQ(engine.can(), c.can) << c.answer;
        EXPECT_EQ(engine.bits29(), c.bits29) << c.answer;
    }
}

TEST_F(ProEngineTest, RefusesAnythingOutsideTheWhitelistsBeforeSending) {
    VadUze engine(link, clock);
    const int before = adapter.exchanges();
    // 04 and 14FFFFFF would erase trouble codes, 2EF190 would write to a unit, ATZ would reset the
    // adapter and ATSP0 would change its protocol. None of them is a read or a permitted setting.
    EXPECT_THROW(run(engine.carRequest(QStringLiteral("04"))), ProRuleError);
    EXPECT_THROW(run(engine.carRequest(QStringLiteral("14FFFFFF"))), ProRuleError);
    EXPECT_THROW(run(engine.adapterCommand(QStringLiteral("ATZ"))), ProRuleError);
    EXPECT_THROW(run(engine.adapterSet(QStringLiteral("ATSP0"))), ProRuleError);
    try {
        run(engine.carRequest(QStringLiteral("2EF190")));
    } catch (const ProRuleError& e) {
        EXPECT_STREQ(e.what(), "not a read: 2EF190");
    }
    // The engine was never started, so an unchanged count and an empty log show that the refusal
    // comes before the link is touched.
    EXPECT_EQ(adapter.exchanges(), before);
    EXPECT_TRUE(engine.log().empty());
}

TEST_F(ProEngineTest, CarRequestsFilterOnlyTheAdaptersOwnTexts) {
    VadUze engine(link, clock);
    start(engine);
    // A negative response is an answer like any other.
    adapter.answerWith(QStringLiteral("0101"), QStringLiteral("7E8 03 7F 01 31"));
    EXPECT_EQ(run(engine.carRequest(QStringLiteral("0101"))), QStringLiteral("7E8 03 7F 01 31"));
    EXPECT_FALSE(engine.cut());

    // The line before BUFFER FULL looks like a good answer, but the rest is lost, so the whole
    // reply is thrown away and the engine notes the cut.
    adapter.answerWith(QStringLiteral("0105"), QStringLiteral("7E8 03 41 05\nBUFFER FULL"));
    EXPECT_EQ(run(engine.carRequest(QStringLiteral("0105"))), std::nullopt);
    EXPECT_TRUE(engine.cut());
    EXPECT_EQ(run(engine.carRequest(QStringLiteral("0100"))).has_value(), true);
    EXPECT_TRUE(engine.cut());  // stays for the rest of the run

    for (const char* failure : {"NO DATA", "CAN ERROR", "STOPPED", "RX ERROR", "?"}) {
        adapter.answerWith(QStringLiteral("0111"), QString::fromLatin1(failure));
        EXPECT_EQ(run(engine.carRequest(QStringLiteral("0111"))), std::nullopt) << failure;
        // The caller gets nothing, but the log keeps the adapter's own words, so the reason can
        // still be looked up.
        EXPECT_EQ(engine.log().back().ans, QString::fromLatin1(failure));
    }
}

TEST_F(ProEngineTest, ATimeoutIsNoAnswerButALostLinkEndsTheRun) {
    VadUze engine(link, clock);
    start(engine);
    // Hangs for a single request. A timeout is logged under a text of its own and the engine stays
    // usable, unlike after the lost link below.
    adapter.hangOn(QStringLiteral("010C"), 1);
    EXPECT_EQ(run(engine.carRequest(QStringLiteral("010C"))), std::nullopt);
    EXPECT_EQ(engine.log().back().ask, QStringLiteral("010C"));
    EXPECT_EQ(engine.log().back().ans, QStringLiteral("(timeout)"));
    EXPECT_EQ(engine.lastAnswer(), QStringLiteral("(timeout)"));

    adapter.dropOn(QStringLiteral("010D"));
    EXPECT_EQ(failure(engine.carRequest(QStringLiteral("010D"))).code(), QStringLiteral("link_lost"));
}

TEST_F(ProEngineTest, SettingsAreNotLoggedAndAnswerOnlyWhenAccepted) {
    VadUze engine(link, clock);
    start(engine);
    EXPECT_TRUE(run(engine.adapterSet(QStringLiteral("ATSH7E0"))));
    adapter.refuse(QStringLiteral("ATCRA7E8"));
    EXPECT_FALSE(run(engine.adapterSet(QStringLiteral("ATCRA7E8"))));
    // An empty reply counts as no answer, so the caller gets nullopt and not an empty string.
    adapter.answerWith(QStringLiteral("ATAR"), QString());
    EXPECT_EQ(run(engine.adapterCommand(QStringLiteral("ATAR"))), std::nullopt);
    EXPECT_TRUE(engine.log().empty());
}

TEST_F(ProEngineTest, SupportedStopsAtTheFirstRangeNotAnnounced) {
    VadUze engine(link, clock);
    start(engine);
    adapter.clearLog();
    // The four data bytes are a bit map of PIDs 01 to 20, highest bit first. A8 covers 11 to 18
    // and sets 11, 13 and 15; 12 covers 19 to 20 and sets 1C and 1F. The last bit, for 20, is
    // clear, so 0120 must not be asked.
    adapter.answerWith(QStringLiteral("0100"), QStringLiteral("7E8 06 41 00 BE 3F A8 12"));
    const auto ids = run(engine.supported(1));
    EXPECT_EQ(adapter.requests(), QStringList{QStringLiteral("0100")});
    EXPECT_TRUE(ids.count(0x01));
    EXPECT_TRUE(ids.count(0x1F));
    EXPECT_FALSE(ids.count(0x20));
    EXPECT_TRUE(ids.count(0x13));  // 0x12 has bit 0x13
    EXPECT_FALSE(engine.o2Layout1D());

    // The engine announces 0x20 and beyond: the next ranges are asked and merged.
    adapter.clearScripts();
    // Drops the scripted 0100 so that the simulated engine answers for itself again. The last bit
    // of each map decides whether the next range is asked, and the chain ends with 01A0.
    adapter.clearLog();
    const auto all = run(engine.supported(1));
    EXPECT_TRUE(all.count(0xA6));
    EXPECT_EQ(adapter.requests(), (QStringList{"0100", "0120", "0140", "0160", "0180", "01A0"}));
}

TEST_F(ProEngineTest, ReadinessAddsCodeCountsAndKeepsTheRicherMonitorList) {
    engineUnit().pid(0x41, {0x00, 0x07, 0x65, 0x00}).pid(0x30, {0x03}).pid(0x4E, {0x00, 0x5A});
    // 0x82 is the lamp bit plus 2 codes, and the engine's one code makes the total of 3. 07 names
    // three continuous monitors and FF eight more, which gives the 11 below; the 00 after them
    // says that none is still incomplete.
    car().unit(QStringLiteral("gearbox")).pid(0x01, {0x82, 0x07, 0xFF, 0x00});
    VadUze engine(link, clock);
    start(engine);
    const ProReadiness r = run(engine.readiness());
    EXPECT_EQ(r.lamp, true);
    EXPECT_EQ(r.n, 3);
    ASSERT_EQ(r.m.size(), 11u);  // the gearbox names every spark monitor
    EXPECT_EQ(r.warm, 3);
    EXPECT_EQ(r.km, 300);
    EXPECT_EQ(r.min, 90);
    EXPECT_EQ(r.kmLamp, 0);
    EXPECT_EQ(r.minLamp, std::nullopt);
    QStringList states;
    for (const auto& s : r.m) states << s.toString();
    EXPECT_TRUE(states.contains(QStringLiteral("catalyst:ready/done")));
    // The part after the slash is the state in this drive. Byte 65 of PID 41 sets bits 0, 2, 5 and
    // 6: the catalyst is bit 0, while the heated catalyst is bit 1 and so has no state there.
    EXPECT_TRUE(states.contains(QStringLiteral("heated_catalyst:ready/-")));  // not in the engine's PID 41
}

TEST_F(ProEngineKLineTest, CodesOnAnOlderBusAskNoPermanentCodes) {
    engineUnit().codes(0x07, {0x0301});
    adapter.answerWith(QStringLiteral("03"), QStringLiteral("NO DATA"));
    VadUze engine(link, clock);
    start(engine);
    adapter.clearLog();
    const ProCodes codes = run(engine.codes());
    EXPECT_EQ(adapter.requests(), (QStringList{"03", "07"}));
    // Reflects the stored codes alone: 03 got no data, so it is false even though 07 delivered a
    // pending code.
    EXPECT_FALSE(codes.answered);
    ASSERT_EQ(codes.codes.size(), 1u);
    EXPECT_EQ(codes.codes[0].toString(), QStringLiteral("P0301/pending@10"));
}

TEST_F(ProEngineTest, CodesInRequestOrder) {
    engineUnit().codes(0x07, {0x0420}).codes(0x0A, {0x0133});
    VadUze engine(link, clock);
    start(engine);
    const ProCodes codes = run(engine.codes());
    EXPECT_TRUE(codes.answered);
    QStringList texts;
    for (const auto& c : codes.codes) texts << c.toString();
    // P0133 appears twice because stored and permanent are separate findings; the same code is not
    // merged across requests.
    EXPECT_EQ(texts, (QStringList{"P0133/stored@7E8", "P0420/pending@7E8", "P0133/permanent@7E8"}));
}

TEST_F(ProEngineTest, FreezeFrameFallsBackToTheCommonPids) {
    VadUze engine(link, clock);
    start(engine);
    adapter.clearLog();
    const auto frame = run(engine.freeze());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->code, QStringLiteral("P0133"));
    // 020200 asks for the code that triggered the frame and 020000 for the list of its PIDs. The
    // list brings nothing usable here, so a fixed set of common PIDs is asked one by one.
    EXPECT_EQ(adapter.requests(),
              (QStringList{"020200", "020000", "020400", "020500", "020600", "020700", "020C00", "020D00"}));
    QStringList ids;
    for (const auto& v : frame->v) ids << v.id;
    EXPECT_EQ(ids, (QStringList{"04", "05", "06", "07", "0C", "0D"}));

    // A triggering code of 00 00 means that no frame is stored.
    engineUnit().freeze(0x02, {0x00, 0x00});
    EXPECT_EQ(run(engine.freeze()), std::nullopt);
}

TEST_F(ProEngineTest, TheLogStopsAt600Exchanges) {
    VadUze engine(link, clock);
    start(engine);
    // One request more than the log holds. Requests still go out once it is full; they are just no
    // longer recorded.
    for (int i = 0; i < 601; ++i) run(engine.carRequest(QStringLiteral("010D")));
    EXPECT_EQ(engine.log().size(), 600u);
    EXPECT_EQ(adapter.count(QStringLiteral("010D")), 601);
}

TEST_F(ProEngineTest, AdapterFactsAndWhatTheRunLearned) {
    VadUze engine(link, clock);
    start(engine);
    adapter.answerWith(QStringLiteral("STI"), QStringLiteral("stn1110 v4.2.0"));
    AdapterInfo info = run(engine.adapterInfo(QStringLiteral("ELM327 v1.5")));
    EXPECT_EQ(info.name, QStringLiteral("ELM327 v1.5"));
    EXPECT_EQ(info.device, QStringLiteral("OBDII to RS232 Interpreter"));
    EXPECT_EQ(info.stn, QStringLiteral("stn1110 v4.2.0"));
    EXPECT_EQ(info.whole, std::nullopt);
    // learned() adds what the run has shown to the facts handed in. Until a module has been
    // addressed nothing is known about long answers, so the value stays empty and is not false.
    EXPECT_EQ(engine.learned(info).whole, std::nullopt);  // no header was tried

    run(engine.module(ModuleAddr{"engine", "7E0", "7E8", "std"}, std::nullopt));
    AdapterInfo learned = engine.learned(info);
    EXPECT_EQ(learned.address, true);
    EXPECT_EQ(learned.filter, true);
    EXPECT_EQ(learned.flow, true);
    EXPECT_EQ(learned.whole, true);

    adapter.clearScripts();
    adapter.answerWith(QStringLiteral("0100"), QStringLiteral("BUFFER FULL"));
    run(engine.carRequest(QStringLiteral("0100")));
    // One overflow outweighs the earlier good reading and turns the value from true to false.
    EXPECT_EQ(engine.learned(info).whole, false);
}
