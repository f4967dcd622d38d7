/*
 * Runs the odometer survey against a simulated car and checks both the result and the exact
 * commands the adapter received. The fixtures put units in the car, start a session and then clear
 * the adapter log, so a first survey's log begins at its own first command, 010D. Tests change a
 * unit's answers and call read(), which runs the survey on the already open session and collects
 * its progress steps. The log keeps growing over several reads unless a test clears it. Separate
 * fixtures cover 29-bit CAN and K-line, and the last test checks VIN extraction and JSON without a
 * car.
 */
#include "obd_sim_fixture.h"

using namespace mer::obd;
using namespace mer::sim;

namespace module_odometers_test {

// A made-up table for the simulated cars below.
const char* kTable = R"({"groups":[
  {"makes":["volkswagen","audi"],"asks":[
    {"m":"engine","c":"221111","tx":"7E0","rx":"7E8","at":0,"n":3},
    {"m":"cluster","c":"221234","tx":"714","rx":"77E","at":0,"n":3},
    {"m":"cluster","c":"221234","tx":"715","rx":"77F","at":0,"n":3},
    {"m":"brakes","c":"22A1B2","tx":"7B0","rx":"7B8","at":0,"n":3},
    {"m":"brakes","c":"22A1B2","tx":"7B0","rx":"7B8","at":4,"n":3,"kind":"event"},
    {"m":"brakes","c":"22A1B3","tx":"7B0","rx":"7B8","at":0,"n":3,"sure":false},
    {"m":"body","c":"220101","tx":"740","rx":"748","at":0,"n":3},
    {"m":"cluster","c":"221234","tx":"18DA60F1","rx":"18DAF160","at":0,"n":3}]},
  {"makes":["lexus"],"asks":[{"m":"cluster","c":"2101","tx":"7C0","rx":"7C8","at":1,"n":3}]},
  {"makes":["toyota"],"asks":[{"m":"cluster","c":"2102","tx":"7C0","rx":"7C8","at":1,"n":3}]},
  {"makes":["seat"],"asks":[{"m":"cluster","c":"221234","tx":"18DA60F1","rx":"18DAF160","at":0,"n":3}]}
]})";

// The cluster reports this same VIN in SetUp, which is why the plain run finds no foreign module.
const QString kVin = QStringLiteral("WVWZZZ1KZAW000001");

// The reply address comes before the request address here, the reverse of the tx, rx order in the
// table.
SimUnit moduleUnit(const char* name, const char* rx, const char* tx) {
    SimUnit u(QString::fromLatin1(name), QString::fromLatin1(rx), QString::fromLatin1(tx));
    u.functional = false;  // answers only when addressed on its own
    return u;
}

// An 11-bit car with one module for each outcome: units that answer, a mute one at 715, and no
// unit at all at 740, where the table expects the body module.
class ModuleOdometers : public obd_test::SimCarTest {
protected:
    void SetUp() override {
        SimCarTest::SetUp();
        // The three bytes that echo the request (62 11 11) are cut before "at" and "n" apply, so
        // the distance is 0x01E241 = 123457. It is one more than the cluster's 0x01E240 = 123456,
        // so the two can be told apart in the result.
        engine().on(QStringLiteral("221111"), {0x62, 0x11, 0x11, 0x01, 0xE2, 0x41});
        car().add(moduleUnit("cluster", "77E", "714")).on(QStringLiteral("221234"), {0x62, 0x12, 0x34, 0x01, 0xE2, 0x40}).vin(kVin);
        // Shares the module name cluster with the unit at 714, to show that one speaking unit is
        // enough for a module to count as having spoken.
        car().add(moduleUnit("cluster2", "77F", "715")).mute = true;
        // One 22A1B2 answer holds two values. After the echo, offset 0 gives 01 E2 40 = 123456,
        // and offset 4 gives 00 30 39 = 12345, which the table marks as an event. 22A1B3 carries
        // the first distance again.
        car().add(moduleUnit("brakes", "7B8", "7B0"))
            .on(QStringLiteral("22A1B2"), {0x62, 0xA1, 0xB2, 0x01, 0xE2, 0x40, 0x00, 0x00, 0x30, 0x39})
            .on(QStringLiteral("22A1B3"), {0x62, 0xA1, 0xB3, 0x01, 0xE2, 0x40});
        session = run(elm.start());
        // Drops the commands of the session start, so that tests can compare the log from its
        // first entry.
        adapter.clearLog();
    }
    // Steps are cleared on each call, but the adapter log is not. The make is only a fallback: the
    // VIN is tried first, so the default matters only when the VIN gives no usable group.
    MerModules read(std::optional<QString> make = QStringLiteral("mk_volkswagen")) {
        steps.clear();
        return run(elm.odometers(session, MerMap::parse(kTable), std::move(make),
                                 [this](const QString& m, int i, int n) {
                                     // Written as "module index/total". The index counts from 0,
                                     // so a complete run ends at 4/5 and not at 5/5.
                                     steps << QStringLiteral("%1 %2/%3").arg(m).arg(i).arg(n);
                                 }));
    }
    // Compact form for comparisons: a trailing e marks an event reading and a trailing ? one that
    // is not sure, in the order the survey returned them.
    static QString readingsText(const MerModules& m) {
        QStringList out;
        for (const auto& r : m.readings)
            out << r.module + QLatin1Char('=') + QString::number(r.km) + (r.event ? "e" : "") + (r.sure ? "" : "?");
        return out.join(QLatin1Char(' '));
    }
    ObdSession session;
    QStringList steps;
};

}  // namespace module_odometers_test
using module_odometers_test::ModuleOdometers;

// The full successful run: which readings survive, how modules are sorted into spoke and silent,
// and the command order from the standing check to the restored adapter.
TEST_F(ModuleOdometers, ReadsEveryUnitOfTheMake) {
    const MerModules m = read();
    // 22A1B3 repeats the brakes' 123456 km: kept once although that entry is not sure.
    EXPECT_EQ(readingsText(m), QStringLiteral("engine=123457 cluster=123456 brakes=123456 brakes=12345e"));
    EXPECT_EQ(m.spoke, (std::vector<QString>{"engine", "cluster", "brakes"}));
    EXPECT_EQ(m.silent, std::vector<QString>{"body"});  // cluster's silent second unit is not listed
    EXPECT_TRUE(m.foreign.empty());
    EXPECT_FALSE(m.hours);
    EXPECT_FALSE(m.noMap || m.oldBus || m.limited);
    // The total counts units, not requests: the three brakes entries share one address and make
    // one step, while both cluster addresses get their own. The 29-bit cluster entry is left out
    // on this 11-bit bus.
    EXPECT_EQ(steps, (QStringList{"engine 0/5", "cluster 1/5", "cluster 2/5", "brakes 3/5", "body 4/5"}));

    const QStringList log = adapter.log();
    // Speed, engine hours, VIN and bus type are settled before the first setting is changed with
    // ATST64, so an early end has nothing to undo.
    EXPECT_EQ(log.mid(0, 6), (QStringList{"010D", "017F", "0902", "ATDPN", "ATST64", "ATSH7E0"}));
    // Addressing one unit, then asking it; the shared request text is sent once.
    const auto brakes = log.indexOf(QStringLiteral("ATSH7B0"));
    // The flow control header and data must be set before ATFCSM1 switches the adapter to using
    // them. 22F190 comes last and fetches the unit's own VIN for the foreign check.
    EXPECT_EQ(log.mid(brakes, 8), (QStringList{"ATSH7B0", "ATCRA7B8", "ATFCSH7B0", "ATFCSD300000", "ATFCSM1", "22A1B2",
                                               "22A1B3", "22F190"}));
    EXPECT_EQ(adapter.count(QStringLiteral("22A1B2")), 1);
    EXPECT_EQ(adapter.count(QStringLiteral("22F190")), 2);  // cluster and brakes, never the engine
    // Flow control goes back to automatic, the receive filter is lifted and the header returns to
    // the broadcast address 7DF. Without this, later ordinary requests would still go to a single
    // module.
    EXPECT_EQ(log.mid(log.size() - 3), (QStringList{"ATFCSM0", "ATAR", "ATSH7DF"}));
    EXPECT_EQ(adapter.settings().flowMode, 0);
    EXPECT_TRUE(adapter.settings().receiveFilter.isEmpty());
    EXPECT_EQ(adapter.settings().header, QStringLiteral("7DF"));

    // The adapter is back to ordinary requests.
    EXPECT_EQ(run(elm.rpm(session)), 800);
}

TEST_F(ModuleOdometers, SilentUnitsAndRepeatedReadings) {
    // The brakes unit refuses its first request: its second one is not tried.
    car().unit(QStringLiteral("brakes")).answers.erase(QStringLiteral("22A1B2"));
    // The same distance from another request of the same module is kept once.
    engine().on(QStringLiteral("221111"), {0x62, 0x11, 0x11, 0x01, 0xE2, 0x40});
    car().unit(QStringLiteral("cluster")).on(QStringLiteral("221234"), {0x62, 0x12, 0x34, 0x01, 0xE2, 0x40});
    const MerModules m = read();
    // Equal distances are merged only within one module: engine and cluster both report 0x01E240 =
    // 123456 and both stay.
    EXPECT_EQ(readingsText(m), QStringLiteral("engine=123456 cluster=123456"));
    // The unit still has an answer for 22A1B3, so a count of zero shows that the survey left the
    // unit after the first refusal.
    EXPECT_EQ(adapter.count(QStringLiteral("22A1B3")), 0);
    EXPECT_EQ(m.silent, (std::vector<QString>{"brakes", "body"}));

    // A unit that does not answer at all is silent the same way.
    car().unit(QStringLiteral("brakes")).mute = true;
    adapter.clearLog();
    EXPECT_EQ(read().silent, (std::vector<QString>{"brakes", "body"}));
    EXPECT_EQ(adapter.count(QStringLiteral("22A1B3")), 0);
}

TEST_F(ModuleOdometers, ForeignModuleVin) {
    car().unit(QStringLiteral("cluster")).vin(QStringLiteral("WVWZZZ1KZBW999999"));
    car().unit(QStringLiteral("brakes")).on(QStringLiteral("22F190"), {0x62, 0xF1, 0x90, 0x00});  // too short: ignored
    const MerModules m = read();
    // The brakes answered 22F190 with a single byte after the echo. That is no VIN, so the module
    // is treated as unknown and not as foreign.
    EXPECT_EQ(m.foreign, std::vector<QString>{"cluster"});
    EXPECT_NE(readingsText(m).indexOf(QStringLiteral("cluster=123456")), -1);  // its reading stays

    // Without a chassis VIN there is no foreign check (and the make comes from the argument).
    engine().answers.erase(QStringLiteral("0902"));
    adapter.clearLog();
    EXPECT_TRUE(read().foreign.empty());
    // With no VIN to compare against, the modules are not asked for theirs either.
    EXPECT_EQ(adapter.count(QStringLiteral("22F190")), 0);
}

TEST_F(ModuleOdometers, StandingCheckAndEngineHours) {
    // One km/h is enough to refuse the survey, and the log shows that nothing follows the speed
    // request.
    engine().pid(0x0D, {0x01});
    EXPECT_EQ(failure(elm.odometers(session, MerMap::parse(module_odometers_test::kTable), QStringLiteral("vw"))).toString(),
              QStringLiteral("ObdException(moving)"));
    EXPECT_EQ(adapter.log(), QStringList{"010D"});

    engine().answers.erase(QStringLiteral("010D"));  // no speed at all: standing
    // The first byte holds the support flag and the next four are seconds: 0x00015180 = 86400,
    // which is 24 hours. With the flag at 0, as further down, the same seconds give no hours.
    engine().pid(0x7F, {0x01, 0x00, 0x01, 0x51, 0x80});
    elm.askAgain();
    EXPECT_EQ(read().hours, 24);
    engine().pid(0x7F, {0x00, 0x00, 0x01, 0x51, 0x80});
    EXPECT_FALSE(read().hours);
}

TEST_F(ModuleOdometers, MakeFromVinFirst) {
    // A Lexus VIN picks the Lexus group although the car is filed as a Toyota.
    engine().vin(QStringLiteral("JTHBK1GG0E2000001"));
    // One unit answers both groups' requests with different values, so the reading reveals which
    // group was used. The two echo bytes are cut and "at" 1 skips one more: 00 10 00 = 4096 for
    // 2101, 00 20 00 = 8192 for 2102.
    car().add(module_odometers_test::moduleUnit("cluster7", "7C8", "7C0"))
        .on(QStringLiteral("2101"), {0x61, 0x01, 0x00, 0x00, 0x10, 0x00})
        .on(QStringLiteral("2102"), {0x61, 0x02, 0x00, 0x00, 0x20, 0x00});
    EXPECT_EQ(readingsText(read(QStringLiteral("Toyota"))), QStringLiteral("cluster=4096"));

    // An unreadable VIN falls back to the make given.
    engine().answers.erase(QStringLiteral("0902"));
    EXPECT_EQ(readingsText(read(QStringLiteral("Toyota"))), QStringLiteral("cluster=8192"));

    // A VIN whose make has no group falls back too; no group at all: noMap.
    engine().vin(QStringLiteral("1FTFW1ET0DF000001"));
    // Together with the capitalised spelling above, this shows that letter case in the given make
    // does not matter.
    EXPECT_EQ(readingsText(read(QStringLiteral("toyota"))), QStringLiteral("cluster=8192"));
    adapter.clearLog();
    const MerModules none = read(QStringLiteral("Ford"));
    EXPECT_TRUE(none.noMap);
    EXPECT_TRUE(none.readings.empty());
    // Without a group the survey ends before it changes any adapter setting.
    EXPECT_FALSE(adapter.log().contains(QStringLiteral("ATST64")));
}

TEST_F(ModuleOdometers, BusWidthDecidesTheRequests) {
    // Only 29-bit requests for this make on an 11-bit bus (no VIN, so the make decides).
    engine().answers.erase(QStringLiteral("0902"));
    adapter.clearLog();
    const MerModules m = read(QStringLiteral("SEAT"));
    EXPECT_TRUE(m.noMap);
    // The bus type has to be read before the requests can be filtered by width. As none is left,
    // the log ends at ATDPN, with no setup and no restore.
    EXPECT_EQ(adapter.log(), (QStringList{"010D", "017F", "0902", "ATDPN"}));
    // The four lists are written even when empty, while flags that are false and missing hours are
    // left out.
    EXPECT_EQ(m.toJson().dump(), R"({"r":[],"spoke":[],"silent":[],"foreign":[],"noMap":true})");
}

TEST_F(ModuleOdometers, RefusedSetupCommand) {
    adapter.refuse(QStringLiteral("ATFCSM1"));
    const MerModules m = read();
    EXPECT_TRUE(m.limited);
    EXPECT_TRUE(m.readings.empty());
    EXPECT_TRUE(m.spoke.empty());
    EXPECT_EQ(m.silent, (std::vector<QString>{"engine", "cluster", "brakes", "body"}));
    // A module is never asked without the complete setup, so every unit ends up silent and the
    // limited flag tells why.
    EXPECT_TRUE(adapter.requests().filter(QStringLiteral("22")).isEmpty());
    // The restore runs although the setup was refused, because the commands before ATFCSM1 had
    // already taken effect.
    EXPECT_EQ(adapter.log().mid(adapter.log().size() - 3), (QStringList{"ATFCSM0", "ATAR", "ATSH7DF"}));
}

TEST_F(ModuleOdometers, FailuresRestoreTheAdapterFirst) {
    adapter.hangOn(QStringLiteral("ATCRA77E"), 1);
    EXPECT_EQ(failure(elm.odometers(session, MerMap::parse(module_odometers_test::kTable), QStringLiteral("vw"))).toString(),
              QStringLiteral("ObdException(timeout: ATCRA77E)"));
    // The link catches up with a harmless command, never by repeating the one that timed out.
    EXPECT_EQ(adapter.log().mid(adapter.log().size() - 5), (QStringList{"ATCRA77E", "ATI", "ATFCSM0", "ATAR", "ATSH7DF"}));

    // A request that times out is only silence.
    adapter.hangOn(QStringLiteral("221234"), 1);
    const MerModules m = read();
    // The cluster is listed once although both of its units stayed silent. The survey went on to
    // the brakes, so a timeout on a request does not end the run as one on a setup command does.
    EXPECT_EQ(m.silent, (std::vector<QString>{"cluster", "body"}));

    // A lost link passes on; the restore stops at its first failure.
    adapter.clearLog();
    adapter.dropOn(QStringLiteral("22A1B2"), 1);
    EXPECT_EQ(failure(elm.odometers(session, MerMap::parse(module_odometers_test::kTable), QStringLiteral("vw"))).code(),
              QStringLiteral("link_lost"));
    EXPECT_EQ(adapter.log().last(), QStringLiteral("22A1B2"));
}

namespace module_odometers_test {
// Replaces the 11-bit car with a 29-bit one. SetUp calls the base fixture directly and skips the
// parent's, so the 11-bit modules are not added.
class ModuleOdometersWide : public ModuleOdometers {
protected:
    void SetUp() override {
        car() = SimCar::can29();
        obd_test::SimCarTest::SetUp();
        // The same request as on the 11-bit bus, with another value: 00 27 10 = 10000.
        car().add(module_odometers_test::moduleUnit("cluster", "18DAF160", "18DA60F1"))
            .on(QStringLiteral("221234"), {0x62, 0x12, 0x34, 0x00, 0x27, 0x10})
            .vin(kVin);
        session = run(elm.start());
        adapter.clearLog();
    }
};
// A car on K-line with no extra modules, since the survey is expected to stop before addressing
// one.
class ModuleOdometersKLine : public ModuleOdometers {
protected:
    void SetUp() override {
        car() = SimCar::kLine();
        obd_test::SimCarTest::SetUp();
        session = run(elm.start());
        adapter.clearLog();
    }
};
}  // namespace module_odometers_test
using module_odometers_test::ModuleOdometersKLine;
using module_odometers_test::ModuleOdometersWide;

TEST_F(ModuleOdometersWide, TwentyNineBitAddressing) {
    const MerModules m = read();
    EXPECT_EQ(readingsText(m), QStringLiteral("cluster=10000"));
    EXPECT_EQ(steps, QStringList{"cluster 0/1"});
    const QStringList log = adapter.log();
    const auto at = log.indexOf(QStringLiteral("ATST64"));
    // A 29-bit address is set in two parts: ATCP takes the top byte 18 and ATSH the other three,
    // DA60F1. The filter and the flow control header take all four bytes at once. The restore
    // therefore needs both commands to get back to the broadcast address 18DB33F1.
    EXPECT_EQ(log.mid(at), (QStringList{"ATST64", "ATCP18", "ATSHDA60F1", "ATCRA18DAF160", "ATFCSH18DA60F1",
                                        "ATFCSD300000", "ATFCSM1", "221234", "22F190", "ATFCSM0", "ATAR", "ATCP18",
                                        "ATSHDB33F1"}));
}

TEST_F(ModuleOdometersKLine, OlderBusAsksNoModule) {
    const MerModules m = read();
    EXPECT_TRUE(m.oldBus);
    EXPECT_FALSE(m.noMap);
    // Neither 0902 nor ATDPN is sent, so the older bus is recognised before the make or the table
    // plays any part.
    EXPECT_EQ(adapter.log(), (QStringList{"010D", "017F"}));
    EXPECT_EQ(m.toJson().dump(), R"({"r":[],"spoke":[],"silent":[],"foreign":[],"oldBus":true})");
}

TEST(ModuleRecords, VinBytesAndJson) {
    auto bytes = [](const QString& s) {
        ObdBytes b;
        for (QChar c : s) b.push_back(static_cast<std::uint8_t>(c.toLatin1()));
        return b;
    };
    ObdBytes filled = bytes(QStringLiteral("WVWZZZ1KZAW000001"));
    filled.insert(filled.end(), {0x00, 0x00, 0x00});
    EXPECT_EQ(vinOf(filled), QStringLiteral("WVWZZZ1KZAW000001"));
    // Bytes that are not VIN text are dropped at both ends: 00 01 FF in front and the three zeros
    // behind.
    ObdBytes padded{0x00, 0x01, 0xFF};
    padded.insert(padded.end(), filled.begin(), filled.end());
    EXPECT_EQ(vinOf(padded), QStringLiteral("WVWZZZ1KZAW000001"));
    EXPECT_FALSE(vinOf(bytes(QStringLiteral("WVWZZZ1KZOW000001"))));  // no O in a VIN
    EXPECT_FALSE(vinOf(bytes(QStringLiteral("WVWZZZ1KZAW00000"))));   // 16 characters
    EXPECT_FALSE(vinOf(bytes(QStringLiteral("wvwzzz1kzaw000001"))));  // lower case is not VIN text

    MerModules m;
    // The first reading has its optional number and the second does not, so both forms of "or" are
    // covered. In the JSON, "e" appears only for an event and "u" only when the reading is not
    // sure.
    m.readings = {MerReading{QStringLiteral("cluster"), 1000, 1609, false, true},
                  MerReading{QStringLiteral("abs"), 990, std::nullopt, true, false}};
    m.spoke = {QStringLiteral("cluster"), QStringLiteral("abs")};
    m.silent = {QStringLiteral("body")};
    m.foreign = {QStringLiteral("abs")};
    m.hours = 24;
    m.limited = true;
    const rt::Json j = m.toJson();
    EXPECT_EQ(j.dump(), R"({"r":[{"m":"cluster","km":1000,"or":1609},{"m":"abs","km":990,"e":true,"u":true}],)"
                        R"("spoke":["cluster","abs"],"silent":["body"],"foreign":["abs"],"h":24,"limited":true})");
    EXPECT_EQ(MerModules::tryParse(j), m);
    // Damaged fields are dropped one by one instead of failing the whole record: "r" and "silent"
    // are not lists, 1 is not a string, the second "a" is a repeat, 2.5 is not a whole number and
    // "noMap":1 is not a boolean. Only a top level that is not an object, like the array below,
    // gives nothing.
    const auto lenient = MerModules::tryParse(
        rt::Json::parse(R"({"r":{"m":"x"},"spoke":["a",1,"a"],"silent":"b","h":2.5,"noMap":1,"oldBus":true})"));
    ASSERT_TRUE(lenient);
    EXPECT_TRUE(lenient->readings.empty());
    EXPECT_EQ(lenient->spoke, std::vector<QString>{"a"});
    EXPECT_TRUE(lenient->silent.empty());
    EXPECT_FALSE(lenient->hours);
    EXPECT_FALSE(lenient->noMap);
    EXPECT_TRUE(lenient->oldBus);
    EXPECT_FALSE(MerModules::tryParse(rt::Json::array()));
}
