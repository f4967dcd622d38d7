/*
 * Drives the module reading of VadUze against a simulated car and adapter, so that both the
 * results and the exact commands can be checked. A fixture builds the car, the test starts an
 * engine on the fixture's link and clock, and run() or failure() carries the call to its end. A
 * scan reads the table addresses first, then probes for others, then reads what the probing found.
 * Refusals, delays and extra units have to be in place before the call they should affect. The
 * last two tests need no car and check the table lookup and the code parsing alone.
 */
#include "lib/core/obd/pro/module_search.h"
#include "tests/core/pro/pro_fixture.h"

#include <QRegularExpression>

using namespace mer::obd;
using namespace mer::sim;

namespace module_search_test {

// Serves both as the car's VIN and as the one stored in the brake module, so comparing the two
// comes out equal.
const QString kVw = QStringLiteral("WVWZZZ1KZAW000001");

// A car whose make has a table, with modules of every kind of behaviour and
// one module (and an echo and a second header of it) only the search finds.
SimCar vwCar() {
    SimCar car = proCar(0, kVw);
    SimUnit brakes = simModule(QStringLiteral("brakes"), QStringLiteral("713"), QStringLiteral("77D"));
    // A UDS record is a two-byte code, a failure type and a status byte. The top two bits of the
    // code choose the letter: 0x4123 starts with 01 and reads C0123, 0xC100 starts with 11 and
    // reads U0100. Status 0x09 sets bits 0 and 3, failing now and confirmed; 0x28 sets bits 3 and
    // 5, confirmed but failed earlier.
    udsCodes(brakes, {{0x4123, 0x1A, 0x09}, {0xC100, 0x00, 0x28}});
    identity(brakes, QStringLiteral("5Q0907379"), QStringLiteral("BR0001"), QStringLiteral("0410"), kVw);
    car.add(brakes);
    SimUnit cluster = simModule(QStringLiteral("cluster"), QStringLiteral("714"), QStringLiteral("77E"));
    udsCodes(cluster, {});
    // This stored VIN differs from the car's, as in a module taken from another car, so own has to
    // come out false and not empty.
    identity(cluster, QStringLiteral("5G1920740"), QStringLiteral("CL0002"), QStringLiteral("0203"),
             QStringLiteral("WVWZZZ1KZBW999999"));
    car.add(cluster);
    SimUnit steering = simModule(QStringLiteral("steering"), QStringLiteral("712"), QStringLiteral("77C"));
    // Turns down the code request with 0x22, conditions not correct, yet still answers identity
    // requests. The scan has to keep both facts.
    refuses(steering, QStringLiteral("1902AF"), 0x22);
    identity(steering, QStringLiteral("5Q0909144"), QStringLiteral("ST0003"), QStringLiteral("3050"));
    car.add(steering);
    SimUnit camera = simModule(QStringLiteral("camera"), QStringLiteral("74F"), QStringLiteral("7B9"));
    // KWP2000 records carry no failure type, just two code bytes and a status byte.
    kwpCodes(camera, {{0x0301, 0x60}});
    car.add(camera);
    // Answers 8 above its request address, 7A5 + 8 = 7AD. The make's table does not list it, so a
    // result for it shows that the search ran.
    SimUnit hidden = simModule(QStringLiteral("hidden"), QStringLiteral("7A5"), QStringLiteral("7AD"));
    udsCodes(hidden, {{0x9234, 0x00, 0x01}});
    car.add(hidden);
    // Answers from 7AD like the unit before it, so it is the same module under a second request
    // address and must add no result.
    SimUnit again = simModule(QStringLiteral("again"), QStringLiteral("7A6"), QStringLiteral("7AD"));
    testerPresent(again);
    car.add(again);
    // Answers on the very address it was asked on, which cannot be told from the request coming
    // back, so the search has to drop it.
    SimUnit echo = simModule(QStringLiteral("echo"), QStringLiteral("7B5"), QStringLiteral("7B5"));
    testerPresent(echo);
    car.add(echo);
    return car;
}

class VwModulesTest : public pro_test::ProSimTest {
protected:
    VwModulesTest() : ProSimTest(vwCar()) {}
};

// A car of a make without a module table.
class ModulesTest : public pro_test::ProSimTest {
protected:
    ModulesTest() : ProSimTest(proCar(0, QStringLiteral("ZFA31200000123456"))) {}
};

class KLineModulesTest : public pro_test::ProSimTest {
protected:
    KLineModulesTest() : ProSimTest(SimCar::kLine()) {}
};

class HondaWideTest : public pro_test::ProSimTest {
protected:
    HondaWideTest() : ProSimTest(hondaWide()) {}
    static SimCar hondaWide() {
        SimCar car = SimCar::can29();
        car.unit(QStringLiteral("engine")).vin(QStringLiteral("JHMCM56557C404453"));
        // A reported speed of 0 lets the reading pass its check for a moving car.
        reportsSpeed(car.unit(QStringLiteral("engine")), 0);
        // On 29-bit CAN the address names the target and then the sender, so the answer swaps the
        // last two bytes: 18DA28F1 is answered by 18DAF128.
        SimUnit brakes = simModule(QStringLiteral("brakes"), QStringLiteral("18DA28F1"), QStringLiteral("18DAF128"));
        udsCodes(brakes, {{0x5101, 0x00, 0x08}});
        car.add(brakes);
        return car;
    }
};

// Finds a result by its request address. The pointer leads into the scan, so the scan must outlive
// it and its list must not change meanwhile. An address without a result gives null, so tests that
// dereference at once rely on the address being in the table.
const ModuleResult* byTx(const ModulesScan& s, const QString& tx) {
    for (const auto& r : s.m)
        if (r.addr.tx == tx) return &r;
    return nullptr;
}

// One call of the progress callback. The count belongs to the current stage and not to the whole
// scan: 8 for the table, 223 for the search, 1 for the single module found.
struct Progress {
    QString label;
    int index;
    int count;
};

}  // namespace module_search_test

using namespace module_search_test;

TEST_F(VwModulesTest, ReadsTheMakeTableAndWhatOnlyTheSearchFinds) {
    VadUze engine(link, clock);
    start(engine);
    std::vector<Progress> progress;
    // The third argument asks for the search although this make has a usable table. The last one
    // hands the VIN over, where other tests let the engine read it from the car.
    const ModulesScan s = run(engine.modules(
        std::nullopt, [&](const QString& l, int i, int n) { progress.push_back({l, i, n}); }, true, kVw));

    EXPECT_EQ(s.make, QStringLiteral("volkswagen"));
    EXPECT_TRUE(s.searched);
    EXPECT_FALSE(s.noTable || s.stopped || s.noAddress || s.noSearch || s.oldBus);
    ASSERT_EQ(s.m.size(), 9u);  // 8 table addresses, then the found one

    const ModuleResult* brakes = byTx(s, QStringLiteral("713"));
    ASSERT_TRUE(brakes);
    EXPECT_EQ(brakes->state, QStringLiteral("answered"));
    EXPECT_EQ(brakes->p, QStringLiteral("uds"));
    ASSERT_EQ(brakes->codes.size(), 2u);
    EXPECT_EQ(brakes->codes[0].toString(), QStringLiteral("C0123-1A/confirmed+now"));
    EXPECT_EQ(brakes->codes[1].toString(), QStringLiteral("U0100-00/confirmed+history"));
    EXPECT_EQ(brakes->part, QStringLiteral("5Q0907379"));
    EXPECT_EQ(brakes->serial, QStringLiteral("BR0001"));
    EXPECT_EQ(brakes->sw, QStringLiteral("0410"));
    EXPECT_EQ(brakes->own, true);
    // The module's VIN is compared, never kept.
    bool vinLogged = false;
    for (const auto& [ask, ans] : brakes->raw)
        if (ask == QLatin1String("22F190")) {
            vinLogged = true;
            EXPECT_EQ(ans, QStringLiteral("(compared, not kept)"));
        }
    EXPECT_TRUE(vinLogged);

    EXPECT_EQ(byTx(s, QStringLiteral("714"))->own, false);
    const ModuleResult* steering = byTx(s, QStringLiteral("712"));
    EXPECT_EQ(steering->state, QStringLiteral("refused"));
    EXPECT_EQ(steering->why, 0x22);
    EXPECT_EQ(steering->part, QStringLiteral("5Q0909144"));  // identity is read from refusing modules too
    const ModuleResult* camera = byTx(s, QStringLiteral("74F"));
    EXPECT_EQ(camera->p, QStringLiteral("kwp"));
    ASSERT_EQ(camera->codes.size(), 1u);
    EXPECT_TRUE(camera->codes[0].kwp);
    // No unit is simulated at 715, but a table address that stays quiet is still reported.
    EXPECT_EQ(byTx(s, QStringLiteral("715"))->state, QStringLiteral("silent"));
    // The standard engine unit is not asked for its VIN.
    for (const auto& [ask, ans] : byTx(s, QStringLiteral("7E0"))->raw) EXPECT_NE(ask, QStringLiteral("22F190"));

    const ModuleResult& found = s.m.back();
    EXPECT_EQ(found.addr, (ModuleAddr{"unknown", "7A5", "7AD", "found"}));
    EXPECT_EQ(found.state, QStringLiteral("answered"));
    ASSERT_EQ(found.codes.size(), 1u);

    // The table addresses are not probed again; the search covers the rest.
    EXPECT_EQ(adapter.count(QStringLiteral("3E00")), 223 - 6);
    // One header command serves the code and identity requests alike, and the search does not
    // address the module again.
    EXPECT_EQ(adapter.count(QStringLiteral("ATSH713")), 1);

    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress[0].label, QStringLiteral("engine"));
    EXPECT_EQ(progress[0].count, 8);
    int searchReports = 0;
    for (const auto& p : progress)
        if (p.label == QLatin1String("search")) {
            EXPECT_EQ(p.index % 16, 0);
            EXPECT_EQ(p.count, 223);
            ++searchReports;
        }
    // The positions 0, 16 and so on up to 208 allow 14 reports within 223 addresses, so a bound of
    // 13 leaves room for one to be missing.
    EXPECT_GE(searchReports, 13);
    // Found modules are read after the search as a stage of their own, so the last report counts 1
    // and not 9.
    EXPECT_EQ(progress.back().label, QStringLiteral("unknown"));
    EXPECT_EQ(progress.back().count, 1);

    // The adapter is back on its ordinary settings.
    const SimSettings& set = adapter.settings();
    EXPECT_TRUE(set.header.right(3) == QLatin1String("7DF"));
    // A filter or mask left behind would hide the answers of other units from later requests.
    EXPECT_TRUE(set.receiveFilter.isEmpty());
    EXPECT_TRUE(set.canMask.isEmpty());
    EXPECT_EQ(set.flowMode, 0);
    // ATST counts in steps of 4 ms, so 0x32 is 50 steps or 200 ms.
    EXPECT_EQ(set.answerTime, 0x32);
    EXPECT_TRUE(engine.header().isEmpty());
}

TEST_F(VwModulesTest, WithoutDeepAUsableTableIsNotSearched) {
    VadUze engine(link, clock);
    start(engine);
    const ModulesScan s = run(engine.modules(std::nullopt, {}, false, std::nullopt));  // VIN read from 0902
    EXPECT_EQ(s.make, QStringLiteral("volkswagen"));
    EXPECT_FALSE(s.searched);
    EXPECT_EQ(s.m.size(), 8u);
    // No probe went out, so the eight results come from the table alone.
    EXPECT_EQ(adapter.count(QStringLiteral("3E00")), 0);
    EXPECT_EQ(byTx(s, QStringLiteral("713"))->own, true);
}

// The units stand for the ways a reading of 1902AF can go: one retry with a longer time-out on
// 0x78, the narrower 190208 on 0x31, and the KWP2000 request 1800FF00 where UDS gives no codes.
// Each reference is finished with before the next unit is added, so the setup holds even if adding
// moves the earlier units.
TEST_F(ModulesTest, TheNegativeResponseLadder) {
    SimUnit& busyOnce = car().add(simModule(QStringLiteral("a"), QStringLiteral("750"), QStringLiteral("758")));
    udsCodes(busyOnce, {{0x0301, 0x00, 0x09}});
    busyFirst(busyOnce, QStringLiteral("1902AF"), 1);
    SimUnit& busyTwice = car().add(simModule(QStringLiteral("b"), QStringLiteral("751"), QStringLiteral("759")));
    udsCodes(busyTwice, {{0x0301, 0x00, 0x09}});
    busyFirst(busyTwice, QStringLiteral("1902AF"), 2);
    SimUnit& outOfRange = car().add(simModule(QStringLiteral("c"), QStringLiteral("752"), QStringLiteral("75A")));
    udsCodes(outOfRange, {{0x0420, 0x00, 0x08}});
    refuses(outOfRange, QStringLiteral("1902AF"), 0x31);
    SimUnit& kwp = car().add(simModule(QStringLiteral("d"), QStringLiteral("753"), QStringLiteral("75B")));
    kwpCodes(kwp, {{0x0171, 0x20}, {0x0000, 0x20}});
    identity(kwp, QStringLiteral("P1"), QStringLiteral("S1"), QStringLiteral("W1"));
    SimUnit& notInSession = car().add(simModule(QStringLiteral("e"), QStringLiteral("754"), QStringLiteral("75C")));
    refuses(notInSession, QStringLiteral("1902AF"), 0x7F);  // and 18 is refused with 0x11
    SimUnit& empty = car().add(simModule(QStringLiteral("f"), QStringLiteral("755"), QStringLiteral("75D")));
    udsCodes(empty, {{0x0000, 0x11, 0x08}});
    SimUnit& none = car().add(simModule(QStringLiteral("g"), QStringLiteral("756"), QStringLiteral("75E")));
    udsCodes(none, {});

    VadUze engine(link, clock);
    start(engine);
    auto read = [&](const char* tx, const char* rx) {
        // Clearing the log first makes the counts below belong to this one module. Otherwise the
        // ATSTFF sent for the first two units would still be counted when the patient one is
        // checked.
        adapter.clearLog();
        auto r = run(engine.module(ModuleAddr{"unknown", tx, rx, "found"}, std::nullopt));
        EXPECT_TRUE(r.has_value());
        // If no result came back, the expectation above has already failed, and an empty result
        // lets the remaining checks run on.
        return r.value_or(ModuleResult{});
    };

    const ModuleResult a = read("750", "758");
    EXPECT_EQ(a.state, QStringLiteral("answered"));
    EXPECT_EQ(a.codes.size(), 1u);
    const QStringList retried = adapter.log().filter(QRegularExpression(QStringLiteral("^(ATST|1902)")));
    // The busy answer raises the time-out to 0xFF, 255 x 4 = 1020 ms, for one more try. Then 0x64,
    // which is 400 ms, comes back so that later requests do not wait that long.
    EXPECT_EQ(retried, (QStringList{"1902AF", "ATSTFF", "1902AF", "ATST64"}));

    const ModuleResult b = read("751", "759");
    EXPECT_EQ(b.state, QStringLiteral("refused"));
    // There is one retry and no more: the second 0x78 becomes the reason for the refusal, and no
    // protocol is recorded.
    EXPECT_EQ(b.why, 0x78);
    EXPECT_EQ(b.p, std::nullopt);

    const ModuleResult c = read("752", "75A");
    EXPECT_EQ(c.state, QStringLiteral("answered"));
    // 0x31, request out of range, is taken as a refusal of the status mask AF, so the request is
    // repeated with mask 08, which asks for confirmed codes.
    EXPECT_EQ(adapter.count(QStringLiteral("190208")), 1);
    EXPECT_EQ(c.codes.at(0).c, QStringLiteral("P0420"));

    const ModuleResult d = read("753", "75B");
    EXPECT_EQ(d.p, QStringLiteral("kwp"));
    ASSERT_EQ(d.codes.size(), 1u);  // 00 00 is no code
    EXPECT_EQ(d.codes[0].toString(), QStringLiteral("P0171/confirmed+history"));
    EXPECT_EQ(d.codes[0].raw, (std::vector<int>{0x01, 0x71, 0x20}));
    EXPECT_EQ(d.part, std::nullopt);  // no identity from KWP2000 modules
    EXPECT_EQ(adapter.requests().filter(QRegularExpression(QStringLiteral("^22"))).size(), 0);

    const ModuleResult e = read("754", "75C");
    EXPECT_EQ(adapter.count(QStringLiteral("1800FF00")), 1);
    EXPECT_EQ(e.state, QStringLiteral("refused"));
    EXPECT_EQ(e.why, 0x7F);  // the KWP2000 refusal does not replace the first answer

    const ModuleResult f = read("755", "75D");
    ASSERT_EQ(f.codes.size(), 1u);
    // Zero code bytes count as a code here because the failure type 0x11 is not zero.
    EXPECT_EQ(f.codes[0].c, QStringLiteral("P0000"));
    EXPECT_EQ(f.codes[0].k, QStringLiteral("11"));

    const ModuleResult g = read("756", "75E");
    EXPECT_EQ(g.state, QStringLiteral("answered"));
    EXPECT_TRUE(g.codes.empty());

    const ModuleResult silent = read("757", "75F");
    EXPECT_EQ(silent.state, QStringLiteral("silent"));
    // One request without an answer settles that the module is silent, so neither KWP2000 nor the
    // identity is tried and no further time-outs are spent on it.
    ASSERT_EQ(silent.raw.size(), 1u);
    EXPECT_EQ(silent.raw[0].second, QStringLiteral("NO DATA"));
    EXPECT_EQ(silent.part, std::nullopt);

    // Busy frames followed by the answer within one exchange need no second request.
    SimUnit& patient = car().add(simModule(QStringLiteral("h"), QStringLiteral("760"), QStringLiteral("768")));
    udsCodes(patient, {{0x0301, 0x00, 0x09}});
    patient.pendingFirst[QStringLiteral("1902AF")] = 2;
    const ModuleResult h = read("760", "768");
    EXPECT_EQ(h.state, QStringLiteral("answered"));
    EXPECT_EQ(adapter.count(QStringLiteral("ATSTFF")), 0);

    // A multi-frame answer whose continuation never comes is "cut".
    adapter.answerWith(QStringLiteral("1902AF"), QStringLiteral("758 10 0B 59 02 FF 01 33 00"));
    const ModuleResult cut = read("750", "758");
    EXPECT_EQ(cut.state, QStringLiteral("cut"));
    EXPECT_TRUE(engine.cut());
}

TEST_F(ModulesTest, AMovingCarIsNotAddressed) {
    // A speed of 1 km/h is enough to refuse the reading, and the refusal has to come before any
    // module header is set.
    reportsSpeed(engineUnit(), 1);
    VadUze engine(link, clock);
    start(engine);
    EXPECT_EQ(failure(engine.modules(std::nullopt, {}, false, std::nullopt)).code(), QStringLiteral("moving"));
    EXPECT_EQ(adapter.log().filter(QRegularExpression(QStringLiteral("^ATSH"))).size(), 0);

    // A car that does not report its speed is read.
    engineUnit().answers.erase(QStringLiteral("010D"));
    const ModulesScan s = run(engine.modules(std::nullopt, {}, false, std::nullopt));
    EXPECT_FALSE(s.m.empty());
}

TEST_F(KLineModulesTest, AnOlderBusSendsNothing) {
    VadUze engine(link, clock);
    start(engine);
    // Taken after the start, so the traffic of attaching does not count. On this bus even the
    // speed is not asked.
    const int before = adapter.exchanges();
    const ModulesScan s = run(engine.modules(QStringLiteral("Toyota"), {}, true, std::nullopt));
    EXPECT_TRUE(s.oldBus);
    EXPECT_TRUE(s.m.empty());
    EXPECT_FALSE(s.searched || s.noTable || s.noAddress || s.noSearch);
    EXPECT_EQ(adapter.exchanges(), before);
}

TEST_F(HondaWideTest, ReadsItsTwentyNineBitTableAndPutsTheFunctionalHeaderBack) {
    VadUze engine(link, clock);
    start(engine);
    const ModulesScan s = run(engine.modules(std::nullopt, {}, false, std::nullopt));
    EXPECT_EQ(s.make, QStringLiteral("honda"));
    ASSERT_EQ(s.m.size(), 14u);
    EXPECT_EQ(s.m[0].addr.tx, QStringLiteral("18DA10F1"));
    EXPECT_EQ(s.m[0].addr.rx, QStringLiteral("18DAF110"));
    EXPECT_EQ(s.m[0].state, QStringLiteral("refused"));
    const ModuleResult* brakes = byTx(s, QStringLiteral("18DA28F1"));
    ASSERT_TRUE(brakes);
    EXPECT_EQ(brakes->state, QStringLiteral("answered"));
    // ATSH takes the last six digits of a 29-bit address; the leading 18 is set apart from them
    // with ATCP.
    EXPECT_EQ(adapter.count(QStringLiteral("ATSHDA28F1")), 1);
    EXPECT_FALSE(adapter.log().contains(QStringLiteral("ATSH7E0")));
    // The order matters at the end: the leading 18 is set before the header DB33F1, and together
    // they form 18DB33F1, the address that all units listen to. With a module's header left in
    // place, later requests would reach that module alone.
    const QStringList tail = adapter.log().mid(adapter.log().size() - 6);
    EXPECT_EQ(tail, (QStringList{"ATFCSM0", "ATCRA", "ATAR", "ATST32", "ATCP18", "ATSHDB33F1"}));
}

TEST_F(ModulesTest, AMakeWithoutATableOnThisBusIsSearched) {
    engineUnit().vin(QStringLiteral("JHMCM56557C404453"));  // honda: 29-bit addresses only
    VadUze engine(link, clock);
    start(engine);
    const ModulesScan s = run(engine.modules(std::nullopt, {}, false, std::nullopt));
    EXPECT_TRUE(s.noTable);
    EXPECT_EQ(s.make, std::nullopt);
    // The search runs although it was not asked for, because the table has no usable addresses for
    // this bus.
    EXPECT_TRUE(s.searched);
    // For honda the 11-bit list is empty and does not even hold the standard engine address, and
    // no unit answered a probe.
    EXPECT_TRUE(s.m.empty());
    EXPECT_EQ(adapter.count(QStringLiteral("3E00")), 223);
    EXPECT_EQ(adapter.count(QStringLiteral("ATSH7DE")), 1);
    EXPECT_EQ(adapter.count(QStringLiteral("ATSH7DF")), 1);  // only when putting the adapter back
}

TEST_F(ModulesTest, AnAdapterWithoutHeadersStopsAtTheFirstModule) {
    adapter.refuse(QStringLiteral("ATSH7E0"));
    VadUze engine(link, clock);
    start(engine);
    const ModulesScan s = run(engine.modules(QStringLiteral("mazda"), {}, true, QStringLiteral("JM1BK32F781234567")));
    // The refused header belongs to the first address in the list. Without headers no module can
    // be spoken to singly, so the reading gives up before 7E1 and before the search.
    EXPECT_TRUE(s.noAddress);
    EXPECT_TRUE(s.m.empty());
    EXPECT_FALSE(s.searched);
    EXPECT_EQ(adapter.count(QStringLiteral("3E00")), 0);
    EXPECT_EQ(adapter.count(QStringLiteral("ATSH7E1")), 0);
    EXPECT_TRUE(s.adapterIsTheLimit());
}

TEST_F(ModulesTest, AnAdapterWithoutSearchFiltersKeepsTheTableResults) {
    adapter.refuse(QStringLiteral("ATCM700"));
    VadUze engine(link, clock);
    start(engine);
    const ModulesScan s = run(engine.modules(std::nullopt, {}, true, std::nullopt));
    EXPECT_TRUE(s.noSearch);
    // searched is true even though no probe went out, so it has to be read together with noSearch.
    // The two results are the standard addresses, read before the search was tried.
    EXPECT_TRUE(s.searched);
    EXPECT_EQ(s.m.size(), 2u);
    EXPECT_EQ(adapter.count(QStringLiteral("3E00")), 0);
}

TEST_F(ModulesTest, ARefusedReceiveFilterIsNotTriedAgain) {
    adapter.refuse(QStringLiteral("ATCRA7E8"));
    VadUze engine(link, clock);
    start(engine);
    run(engine.modules(std::nullopt, {}, false, std::nullopt));
    // One refusal settles it for the run: later modules are read without a filter, and ATAR
    // returns the adapter to automatic reception straight away.
    EXPECT_EQ(engine.filter(), false);
    EXPECT_EQ(adapter.count(QStringLiteral("ATCRA7E9")), 0);
    const QStringList log = adapter.log();
    const int refusedAt = static_cast<int>(log.indexOf(QStringLiteral("ATCRA7E8")));
    EXPECT_EQ(log.value(refusedAt + 1), QStringLiteral("ATAR"));
}

TEST_F(ModulesTest, TheSearchStopsAfterItsTimeBudgetAndReadsWhatItFound) {
    car().add(simModule(QStringLiteral("early"), QStringLiteral("705"), QStringLiteral("70D")));
    // Makes each exchange slow enough that the search runs out of time before its last address.
    adapter.setDelay(rt::milliseconds(125));
    VadUze engine(link, clock);
    start(engine);
    const ModulesScan s = run(engine.modules(std::nullopt, {}, true, std::nullopt));
    EXPECT_TRUE(s.stopped);
    EXPECT_TRUE(s.searched);
    const int probes = adapter.count(QStringLiteral("3E00"));
    EXPECT_GE(probes, 170);
    // Even the upper bound lies well below the full 223 probes, so a count in this range shows
    // that the search ended early.
    EXPECT_LE(probes, 185);
    ASSERT_EQ(s.m.size(), 3u);
    // Places 0 and 1 hold the standard addresses. 705 lies near the start of the search and is
    // found long before the time is up.
    EXPECT_EQ(s.m[2].addr.tx, QStringLiteral("705"));
}

TEST_F(ModulesTest, AfterTheBudgetRanOutTheFoundModulesHaveTheirLongTimeOutAgain) {
    // A module that takes 150 ms over its codes: too slow for the 100 ms probe
    // time-out, in time for the 400 ms module time-out.
    SimUnit slow = simModule(QStringLiteral("slow"), QStringLiteral("705"), QStringLiteral("70D"));
    udsCodes(slow, {});
    slow.slowAnswers[QStringLiteral("1902AF")] = rt::milliseconds(150);
    car().add(slow);
    adapter.setDelay(rt::milliseconds(125));
    VadUze engine(link, clock);
    start(engine);
    const ModulesScan s = run(engine.modules(std::nullopt, {}, true, std::nullopt));
    ASSERT_TRUE(s.stopped);
    ASSERT_EQ(s.m.size(), 3u);
    EXPECT_EQ(s.m[2].addr.tx, QStringLiteral("705"));
    EXPECT_EQ(s.m[2].state, QStringLiteral("answered"));
    // The probe time-out went back to the module one before the first found module was addressed.
    const QStringList log = adapter.log();
    // 705 is addressed once as a probe and once more to be read, so the last header command marks
    // the reading. From there both time-outs are looked up backwards: 0x64 is 100 x 4 = 400 ms and
    // 0x19 is 25 x 4 = 100 ms.
    const auto found = log.lastIndexOf(QStringLiteral("ATSH705"));
    const auto restored = log.lastIndexOf(QStringLiteral("ATST64"), found);
    const auto probing = log.lastIndexOf(QStringLiteral("ATST19"), found);
    EXPECT_GT(restored, probing);
}

TEST_F(ModulesTest, TheAdapterIsPutBackWhenTheReadingFails) {
    VadUze engine(link, clock);
    start(engine);
    int calls = 0;
    EXPECT_THROW(run(engine.modules(
                     std::nullopt,
                     [&](const QString&, int, int) {
                         // By the second call the first module has been addressed, so there are
                         // changed settings to undo while the exception passes through.
                         if (++calls == 2) throw std::runtime_error("screen closed");
                     },
                     false, std::nullopt)),
                 std::runtime_error);
    const SimSettings& set = adapter.settings();
    EXPECT_TRUE(set.header.isEmpty() || set.header == QLatin1String("7DF"));
    EXPECT_TRUE(set.receiveFilter.isEmpty());
    EXPECT_EQ(set.flowMode, 0);
    EXPECT_EQ(set.answerTime, 0x32);

    // A lost link ends the reading with "link_lost".
    adapter.dropOn(QStringLiteral("1902AF"));
    EXPECT_EQ(failure(engine.modules(std::nullopt, {}, false, std::nullopt)).code(), QStringLiteral("link_lost"));
}

TEST(ModuleTable, PerMakeAndBusWidth) {
    // Keys match in upper or lower case. An unusable table is not always an empty one: chevrolet
    // on 11-bit CAN still gets 2 addresses, while honda gets none there.
    const struct {
        std::optional<QString> key;
        bool wide;
        bool usable;
        std::size_t count;
    } cases[] = {
        {QStringLiteral("toyota"), false, true, 20},    {QStringLiteral("Toyota"), false, true, 20},
        {QStringLiteral("honda"), true, true, 14},      {QStringLiteral("honda"), false, false, 0},
        {QStringLiteral("chevrolet"), false, false, 2}, {QStringLiteral("chevrolet"), true, false, 1},
        {QStringLiteral("mitsubishi"), false, true, 3}, {QStringLiteral("ram"), true, true, 6},
        {QStringLiteral("lada"), false, false, 2},      {std::nullopt, false, false, 2},
        {QStringLiteral("nissan"), false, true, 6},
    };
    for (const auto& c : cases) {
        const auto [usable, list] = moduleTable(c.key, c.wide);
        EXPECT_EQ(usable, c.usable) << c.key.value_or(QStringLiteral("-")).toStdString() << c.wide;
        EXPECT_EQ(list.size(), c.count) << c.key.value_or(QStringLiteral("-")).toStdString() << c.wide;
    }
    const auto nissan = moduleTable(QStringLiteral("nissan"), false).second;
    // The answer address has to come from the table, since the distance varies: 740 is answered
    // from 760, which is 0x20 higher and not 8.
    EXPECT_EQ(nissan[2], (ModuleAddr{"brakes", "740", "760", "opendbc"}));
    const auto mitsubishi = moduleTable(QStringLiteral("mitsubishi"), false).second;
    EXPECT_EQ(mitsubishi[2].rx, QStringLiteral("514"));
}

TEST(ModuleDtcs, UdsAndKwpRecords) {
    EXPECT_TRUE(moduleDtcsOf({0x59, 0x02, 0xFF}).empty());
    // Three leading bytes are followed by records of four. 00 00 11 08 is kept for its failure
    // type. 01 33 00 00 has an empty status and 00 00 00 08 names no code, so both are dropped. C1
    // 00 00 89 is kept, with bit 7 of the status adding the lamp. The single 12 at the end is too
    // short for a record.
    const auto uds = moduleDtcsOf({0x59, 0x02, 0xFF, 0x00, 0x00, 0x11, 0x08, 0x01, 0x33, 0x00, 0x00, 0x00, 0x00,
                                   0x00, 0x08, 0xC1, 0x00, 0x00, 0x89, 0x12});
    ASSERT_EQ(uds.size(), 2u);
    EXPECT_EQ(uds[0].c, QStringLiteral("P0000"));
    EXPECT_EQ(uds[0].k, QStringLiteral("11"));
    EXPECT_EQ(uds[0].raw, (std::vector<int>{0x00, 0x00, 0x11, 0x08}));
    EXPECT_EQ(uds[1].toString(), QStringLiteral("U0100-00/confirmed+now+lamp"));
    // Two leading bytes are followed by records of three: 01 71 60 is kept, 00 00 20 names no
    // code, and 05 is an incomplete rest.
    const auto kwp = moduleDtcsOf({0x58, 0x02, 0x01, 0x71, 0x60, 0x00, 0x00, 0x20, 0x05});
    ASSERT_EQ(kwp.size(), 1u);
    EXPECT_EQ(kwp[0].k, std::nullopt);
    // A negative response holds no records, so its bytes must not be read as codes.
    EXPECT_TRUE(moduleDtcsOf({0x7F, 0x19, 0x11}).empty());
}
