/*
 * Pins down the stored form of a full scan and the values worked out from it. A record goes out
 * through toJson and comes back through tryParse, which drops damaged entries one by one but gives
 * up on the whole record when its time or adapter name is unusable. A filled record serves both
 * the round trip and the derived values, so changing it affects both. The remaining checks cover
 * module code states, signs of a recent clearing, adapter banners and the scaling of monitor test
 * results.
 */
#include "lib/core/obd/records/full_scan.h"
#include "lib/core/obd/records/module_records.h"
#include "runtime/time.h"
#include "tests/core/pro/pro_fixture.h"

#include <cmath>

using namespace mer::obd;

namespace full_scan_record_test {

rt::Json parse(const char* text) { return rt::parseJson(std::string_view(text)); }

// A record with every field filled, as a run could make it.
FullScan fullRecord() {
    FullScan s;
    s.at = *rt::parseIso(std::string_view("2025-03-01T07:00:05Z"));
    // The braces here and below fill members by position, so adding or reordering a member in one
    // of these structs changes what the values mean, often without a compile error.
    s.adapter = AdapterInfo{"ELM327 v2.1", "OBDII to RS232 Interpreter", "STN1110 v4.2.0", true, false, true, true};
    s.protocol = QStringLiteral("ISO 15765-4 (CAN 11/500)");
    s.simulated = true;
    s.can = true;
    s.parts = {"codes", "readiness", "tests", "info", "modules"};
    s.codes = {{"P0133", ObdCodeStatus::stored, "7E8"}, {"P0420", ObdCodeStatus::pending, "7E8"},
               {"P0133", ObdCodeStatus::permanent, "7E9"}};
    s.answered = true;
    s.lampOn = true;
    s.lampCodes = 1;
    s.voltage = 12.6;
    s.freeze = ProFreeze{"P0133", decodePid(0x0C, {0x1A, 0xF8})};
    // decodePid returns a list, since one request can carry several values, so its items are
    // appended to the freeze frame one at a time.
    for (const auto& v : decodePid(0x14, {0x5A, 0x80})) s.freeze->v.push_back(v);
    s.readiness = ProReadiness{{{"misfire", true, true}, {"catalyst", false, std::nullopt}}, true, 1, 300, 90, 3, 0,
                               std::nullopt};
    s.tests = {MonitorTest{"7E8", 0x01, 0x01, 0x0A, 0x0B54, 0x0A00, 0x0FFF}};
    // The second unit has neither a VIN nor a name, which makes the round trip cover unset
    // optionals inside a list as well.
    s.ecus = {EcuInfo{"7E8", "WVWZZZ1KZAW000001", "ECM-EngineControl", {"CAL0001"}, {"1234ABCD"}, {{"OBDCOND", 16}}},
              EcuInfo{"7E9", std::nullopt, std::nullopt, {}, {"00000000"}, {}}};
    ModulesScan m;
    ModuleResult brakes;
    brakes.addr = ModuleAddr{"brakes", "713", "77D", "obdb"};
    brakes.state = QStringLiteral("answered");
    brakes.p = QStringLiteral("uds");
    brakes.codes = {ModuleDtc{"C0123", "1A", 0x09, false, {0x41, 0x23, 0x1A, 0x09}}};
    brakes.part = QStringLiteral("5Q0907379");
    brakes.serial = QStringLiteral("BR0001");
    brakes.sw = QStringLiteral("0410");
    brakes.own = true;
    brakes.raw = {{"1902AF", "77D 07 59 02 FF 41 23 1A 09"}, {"22F190", "(compared, not kept)"}};
    ModuleResult camera;
    camera.addr = ModuleAddr{"unknown", "7A5", "7AD", "found"};
    camera.state = QStringLiteral("refused");
    camera.why = 0x22;
    camera.codes = {};
    ModuleResult kwp;
    kwp.addr = ModuleAddr{"camera", "74F", "7B9", "opendbc"};
    kwp.state = QStringLiteral("answered");
    kwp.p = QStringLiteral("kwp");
    kwp.codes = {ModuleDtc{"P0301", std::nullopt, 0x60, true, {0x03, 0x01, 0x60}}};
    m.m = {brakes, camera, kwp};
    m.make = QStringLiteral("volkswagen");
    m.searched = true;
    m.stopped = true;
    m.cut = true;
    s.modules = m;
    s.cut = true;
    s.cleared = {ClearedLine{*rt::parseIso(std::string_view("2025-03-01T08:00:00Z")), "Garage One", 7, "J-7",
                             "Golf", {"P0133/stored"}, {}, true, true}};
    s.log = {ProRaw{"7E0", "1902AF", "7E8 03 7F 19 11"}};
    s.basicScan = std::make_shared<const ObdScan>();
    return s;
}

}  // namespace full_scan_record_test

using namespace full_scan_record_test;

// The record passes through text, not just a JSON object, so number types and escaping are
// exercised too. The log and the basic scan are not written by default, so both are removed from
// the expected record before comparing.
TEST(FullScanRecord, WritingAndReadingBackGivesTheSameRecord) {
    const FullScan original = fullRecord();
    const rt::Json json = original.toJson();
    EXPECT_FALSE(json.contains("log"));
    const auto back = FullScan::tryParse(rt::parseJson(rt::dumpJson(json)));
    ASSERT_TRUE(back);
    FullScan expected = original;
    expected.log.clear();
    expected.basicScan.reset();
    EXPECT_EQ(*back, expected);
    // Written again, the text is the same.
    EXPECT_EQ(rt::dumpJson(back->toJson()), rt::dumpJson(json));

    // The raw option keeps the log in a form the reader takes.
    const auto withLog = FullScan::tryParse(original.toJson(true));
    ASSERT_TRUE(withLog);
    EXPECT_EQ(withLog->log, original.log);
}

// The exact text fixes the key order and shows which fields are written even when empty or false,
// such as answered, codes and cleared. Unset fields such as voltage, and flags such as simulated
// and cut while they are false, leave no key at all.
TEST(FullScanRecord, WritesOptionalFieldsOnlyWhenSet) {
    FullScan s;
    s.at = rt::Instant::fromMillis(1000);
    s.adapter.name = QStringLiteral("OBDII");
    const rt::Json j = s.toJson();
    EXPECT_EQ(rt::dumpJson(j), R"({"v":1,"at":"1970-01-01T00:00:01Z","adapter":{"name":"OBDII"},"can":true,)"
                               R"("parts":[],"codes":[],"answered":false,"tests":[],"ecus":[],"cleared":[]})");
}

TEST(FullScanRecord, ReadersAreTolerant) {
    // The object is left open on purpose: read() appends the extra fields and the closing brace.
    // It also has no "v" field, so a record without a version must still load.
    const char* base = R"({"at":"2025-03-01T07:00:00Z","adapter":{"name":"ELM"})";
    auto read = [&](const std::string& more) {
        return FullScan::tryParse(rt::parseJson(std::string(base) + more + "}"));
    };
    // Only a literal false turns can off. A missing field or a 0 leaves it true.
    EXPECT_TRUE(read("")->can);
    EXPECT_FALSE(read(R"(,"can":false)")->can);
    EXPECT_TRUE(read(R"(,"can":0)")->can);

    const auto codes = read(R"(,"codes":[{"code":"P0301","status":"nonsense"},{"code":7},"x",{"code":"P0420","status":"pending","ecu":16}])");
    // An unknown status falls back to stored, so the code itself is not lost. Entries without a
    // text code are dropped, and a numeric ecu is turned into text.
    ASSERT_EQ(codes->codes.size(), 2u);
    EXPECT_EQ(codes->codes[0], (ObdCode{"P0301", ObdCodeStatus::stored, ""}));
    EXPECT_EQ(codes->codes[1], (ObdCode{"P0420", ObdCodeStatus::pending, "16"}));

    // The number is skipped and the repeated name is kept once.
    EXPECT_EQ(read(R"(,"parts":[1,"codes","codes"])")->parts, QStringList{"codes"});
    EXPECT_EQ(read(R"(,"voltage":12)")->voltage, 12.0);
    EXPECT_EQ(read(R"(,"voltage":"12.6")")->voltage, std::nullopt);

    const auto modules = read(R"(,"modules":{"m":[{"k":"brakes","tx":"713","rx":"77D","state":"answered","codes":[]},)"
                              R"({"k":"cluster","tx":"714","rx":"77E"}],"stopped":1})");
    // The second module has no state, so it is dropped. The first has no source and gets "std",
    // and a stopped value of 1 is not taken as true.
    ASSERT_EQ(modules->modules->m.size(), 1u);
    EXPECT_EQ(modules->modules->m[0].addr.src, QStringLiteral("std"));
    EXPECT_FALSE(modules->modules->stopped);

    const auto cleared = read(R"(,"cleared":[{"at":"2025-03-01T08:00:00Z","place":"G","job":"7"},)"
                              R"({"at":"2025-03-01T08:00:00Z","place":"G","job":7,"no":12}])");
    // A job given as text drops the whole cleared line, while a numeric "no" is turned into text.
    // A missing "ok" reads as true.
    ASSERT_EQ(cleared->cleared.size(), 1u);
    EXPECT_TRUE(cleared->cleared[0].ok);
    EXPECT_EQ(cleared->cleared[0].no, QStringLiteral("12"));
    // A job number past the 64-bit range is no job number, not a wrapped one.
    EXPECT_TRUE(read(R"(,"cleared":[{"at":"2025-03-01T08:00:00Z","place":"G","job":18446744073709551615}])")->cleared.empty());

    // These three return nothing at all: an adapter without a name, a time that cannot be parsed
    // and a top level that is not an object.
    EXPECT_EQ(FullScan::tryParse(parse(R"({"at":"2025-03-01T07:00:00Z","adapter":{"device":"x"}})")), std::nullopt);
    EXPECT_EQ(FullScan::tryParse(parse(R"({"at":"yesterday","adapter":{"name":"ELM"}})")), std::nullopt);
    EXPECT_EQ(FullScan::tryParse(parse("[]")), std::nullopt);
}

// The rows kept by position (a module's raw asks and answers, a code's
// bytes, an ECU's counters) keep the well-formed rows and drop the rest.
TEST(FullScanRecord, RowsByPositionKeepOnlyWellFormedRows) {
    const auto scan = FullScan::tryParse(parse(
        R"({"at":"2025-03-01T07:00:00Z","adapter":{"name":"ELM"},)"
        R"("ecus":[{"e":"7E8","ipt":[["OBDCOND",4],["IGNCNTR","5"],[3,6],["X"],"ab",["CATCOMP1",7.5],["A",1,2]]}],)"
        R"("modules":{"m":[{"k":"brakes","tx":"713","rx":"77D","state":"answered",)"
        R"("raw":[["1902","5902"],[19,null],["a"],"x",["b","c","d"]],)"
        R"("codes":[{"c":"C1234","s":9,"raw":[1,2.0,"3",4,null,3000000000]},{"c":"C1","s":"9"},{"c":"C2","s":9.0}]}]}})"));
    ASSERT_TRUE(scan);
    ASSERT_EQ(scan->ecus.size(), 1u);
    // Only a text name with a whole number, in a row of exactly two, is kept. A count given as
    // text or as 7.5 drops its row, and so does a numeric name.
    EXPECT_EQ(scan->ecus[0].ipt, (std::vector<std::pair<QString, int>>{{"OBDCOND", 4}}));
    ASSERT_EQ(scan->modules->m.size(), 1u);
    const ModuleResult& brakes = scan->modules->m[0];
    // Raw rows are looser than the counters: the number 19 becomes text and null becomes an empty
    // answer. The length must still be two.
    EXPECT_EQ(brakes.raw, (std::vector<std::pair<QString, QString>>{{"1902", "5902"}, {"19", ""}}));
    // C1 and C2 are dropped because their status is text or a floating-point 9.0, not an integer.
    ASSERT_EQ(brakes.codes.size(), 1u);
    // The byte list is filtered item by item instead of being dropped whole. 2.0 is a
    // floating-point value and 3000000000 does not fit an int, so only 1 and 4 remain.
    EXPECT_EQ(brakes.codes[0].raw, (std::vector<int>{1, 4}));
}

// The kwp flag decides how the status byte is read. Without it, 0x08 means confirmed, 0x01 failing
// now and 0x04 pending; so 0x0C is confirmed but not failing now, and confirmed wins over pending.
// With it, 0x20 and 0x40 are read together: both give confirmed+now, 0x20 alone gives history and
// 0x40 alone gives pending. 0x80 adds the lamp in both forms, and a byte of zero leaves nothing
// after the slash.
TEST(FullScanRecord, ModuleCodeStatusWords) {
    const struct {
        int s;
        bool kwp;
        const char* text;
    } cases[] = {
        {0x09, false, "P0301/confirmed+now"},  {0x60, true, "P0301/confirmed+now"},
        {0x20, true, "P0301/confirmed+history"}, {0x40, true, "P0301/pending"},
        {0x00, false, "P0301/"},                {0x89, false, "P0301/confirmed+now+lamp"},
        {0x04, false, "P0301/pending"},         {0x0C, false, "P0301/confirmed+history"},
        {0xA0, true, "P0301/confirmed+history+lamp"},
    };
    for (const auto& c : cases) {
        const ModuleDtc d{"P0301", std::nullopt, c.s, c.kwp, {}};
        EXPECT_EQ(d.toString(), QString::fromLatin1(c.text)) << c.s << c.kwp;
    }
    EXPECT_EQ((ModuleDtc{"P0301", "1A", 0x09, false, {}}).shown(), QStringLiteral("P0301-1A"));
    EXPECT_TRUE((ModuleDtc{"P0301", {}, 0x08, false, {}}).confirmed());
    EXPECT_FALSE((ModuleDtc{"P0301", {}, 0x40, true, {}}).confirmed());
}

TEST(FullScanRecord, DerivedValues) {
    // Any one sign is enough: under 100 km, under 120 minutes or under 5 warm-ups since clearing.
    // In the last row 500 km and 500 minutes say no, but 4 warm-ups decide. The distance with the
    // lamp on is not a sign of clearing.
    const struct {
        std::optional<int> km, min, warm, kmLamp;
        bool lately;
    } cases[] = {
        {99, {}, {}, {}, true},  {100, {}, {}, {}, false}, {{}, 119, {}, {}, true},
        {{}, 120, {}, {}, false}, {{}, {}, 4, {}, true},   {{}, {}, 5, {}, false},
        {{}, {}, {}, 3, false},   {500, 500, 4, {}, true},
    };
    for (const auto& c : cases) {
        ProReadiness r;
        r.km = c.km;
        r.min = c.min;
        r.warm = c.warm;
        r.kmLamp = c.kmLamp;
        EXPECT_EQ(r.clearedLately(), c.lately) << c.km.value_or(-1) << " " << c.min.value_or(-1) << " " << c.warm.value_or(-1);
    }
    ProReadiness silent;
    silent.kmLamp = 3;
    // The lamp distance alone does not count as the car having said anything.
    EXPECT_FALSE(silent.said());

    // The version has to match as a whole, so 2.15 is not taken for 2.1. An adapter that also
    // reports an STN chip is not judged a copy, even with the v1.5 banner.
    const struct {
        const char* banner;
        bool stn;
        bool copy;
    } adapters[] = {{"ELM327 v1.5", false, true},  {"OBDII V 2.1", false, true}, {"ELM327 v1.4b", false, false},
                    {"ELM327 v1.5", true, false},  {"ELM327 v2.15", false, false}};
    for (const auto& a : adapters) {
        AdapterInfo info;
        info.name = QString::fromLatin1(a.banner);
        if (a.stn) info.stn = QStringLiteral("STN2120");
        EXPECT_EQ(info.looksLikeCopy(), a.copy) << a.banner;
    }

    const FullScan s = fullRecord();
    EXPECT_EQ(s.vin(), QStringLiteral("WVWZZZ1KZAW000001"));
    // The one test has the value 0x0B54 = 2900, which lies between 0x0A00 = 2560 and 0x0FFF =
    // 4095.
    EXPECT_EQ(s.failedTests(), 0);
    EXPECT_EQ(s.of(ObdCodeStatus::stored).size(), 1u);
    EXPECT_TRUE(s.has(ProPart::tests));
    // The module that refused counts as answered too, since a refusal is also a reply. The two
    // codes counted next come from the other two modules.
    EXPECT_EQ(s.modules->answered().size(), 3u);
    EXPECT_EQ(s.modules->codeCount(), 2);
    EXPECT_TRUE(s.modules->adapterIsTheLimit());
    EXPECT_EQ(toString(ProPart::modules), QStringLiteral("ProPart.modules"));

    // withCleared returns a new record and leaves the source as it was. The line passed in equals
    // the one already there, yet both are kept, so repeated lines are not merged. The unsaved log
    // and basic scan are carried over.
    const FullScan more = s.withCleared(s.cleared[0]);
    EXPECT_EQ(more.cleared.size(), 2u);
    EXPECT_EQ(more.log, s.log);
    EXPECT_TRUE(more.basicScan);

    // Line breaks inside an answer become " | ", so the entry stays on one line. An empty address
    // drops the brackets too.
    EXPECT_EQ((ProRaw{"7E0", "1902AF", "7E8 03 7F 19 11\r\n7E9 03 7F 19 11"}).toString(),
              QStringLiteral(u"[7E0] 1902AF \u2192 7E8 03 7F 19 11 | 7E9 03 7F 19 11"));
    EXPECT_EQ((ProRaw{"", "0100", "NO DATA"}).toString(), QStringLiteral(u"0100 \u2192 NO DATA"));
    EXPECT_EQ((MonitorState{"evap", false, false}).toString(), QStringLiteral("evap:waiting/running"));
    EXPECT_EQ((MonitorState{"evap", true, std::nullopt}).toString(), QStringLiteral("evap:ready/-"));
    EXPECT_EQ(s.adapter.learned(std::nullopt, true, std::nullopt, false).filter, true);
    EXPECT_EQ(s.adapter.learned(std::nullopt, true, std::nullopt, false).address, true);
}

TEST(MonitorTestRecord, PassScaleAndStoredForm) {
    const MonitorTest volts{"7E8", 0x01, 0x01, 0x0A, 0x0B54, 0x0A00, 0x0FFF};
    EXPECT_TRUE(volts.passed());
    EXPECT_DOUBLE_EQ(*volts.scaled(volts.v), 2900 * 0.122);
    EXPECT_EQ(volts.scaling()->unit, QStringLiteral("mV"));

    // The scaling id decides the sign. Under 0x81, 0xFFFE is -2 and the limits are -16 and 16, so
    // the test passes. Under 0x01 the same bits are 65534 against an upper limit of 16, so it
    // fails.
    const MonitorTest signedOne{"7E8", 0x01, 0x01, 0x81, 0xFFFE, 0xFFF0, 0x0010};
    EXPECT_TRUE(signedOne.passed());
    EXPECT_DOUBLE_EQ(*signedOne.scaled(signedOne.lo), -16.0);
    const MonitorTest unsignedOne{"7E8", 0x01, 0x01, 0x01, 0xFFFE, 0xFFF0, 0x0010};
    EXPECT_FALSE(unsignedOne.passed());

    // An id without a scaling rule gives no scaled value, but the raw numbers are still compared:
    // 5 is above the limit of 4.
    const MonitorTest unknown{"7E8", 0x01, 0x01, 0x42, 5, 1, 4};
    EXPECT_EQ(unknown.scaled(5), std::nullopt);
    EXPECT_FALSE(unknown.passed());

    EXPECT_DOUBLE_EQ(uasScale(0x16)->bias, -40.0);
    EXPECT_EQ(uasScale(0x16)->unit, QStringLiteral(u"\u00B0C"));
    // The bias is added after scaling: 650 * 0.1 - 40 = 25.
    EXPECT_DOUBLE_EQ(*MonitorTest({"", 1, 1, 0x16, 650, 0, 0}).scaled(650), 25.0);
    for (int id : {0x00, 0x42, 0x80, 0x88, 0x89, 0x8F, 0x91, 0x95}) EXPECT_FALSE(uasScale(id)) << id;
    int rows = 0;
    for (int id = 0; id < 256; ++id)
        if (uasScale(id)) ++rows;
    // The total catches a row that is lost or added by mistake among ids not checked one by one.
    EXPECT_EQ(rows, 92);

    EXPECT_EQ(MonitorTest::tryParse(volts.toJson()), volts);
    // A missing sender is read as empty text, but a value given as text rejects the whole test,
    // because a result without its number is of no use.
    const auto noSender = MonitorTest::tryParse(parse(R"({"m":1,"t":1,"u":10,"v":2900,"lo":2560,"hi":4095})"));
    ASSERT_TRUE(noSender);
    EXPECT_EQ(noSender->e, QString());
    EXPECT_EQ(MonitorTest::tryParse(parse(R"({"m":1,"t":1,"u":10,"v":"2900","lo":2560,"hi":4095})")), std::nullopt);
}
