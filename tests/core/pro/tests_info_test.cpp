/*
 * Checks the reading of monitor tests and vehicle information at two levels. The plain tests hand
 * raw answer bytes to the decoders, which split them into records or update one field of a unit's
 * information. The simulator tests then run tests() and info() on a started engine and compare the
 * exact requests sent. The engine first asks which items the car supports and then requests those,
 * and on an older bus it asks nothing at all.
 */
#include "lib/core/obd/tables/pro_tests_info.h"
#include "tests/core/pro/pro_fixture.h"

using namespace mer::obd;
using namespace mer::sim;

namespace tests_info_test {

class TestsInfoTest : public pro_test::ProSimTest {};

class KLineTestsInfoTest : public pro_test::ProSimTest {
protected:
    KLineTestsInfoTest() : ProSimTest(SimCar::kLine()) {}
};

// The size is the total length including the head. Shorter text is filled up with zeros, longer
// text is not cut.
ObdBytes withAscii(ObdBytes head, const char* text, std::size_t size) {
    for (const char* c = text; *c; ++c) head.push_back(static_cast<std::uint8_t>(*c));
    while (head.size() < size) head.push_back(0x00);
    return head;
}

}  // namespace tests_info_test

using namespace tests_info_test;

TEST(MonitorTests, RecordsOfAnAnswer) {
    // After 46 comes a nine-byte record: three id bytes, then value 0x0B54, minimum 0x0A00 and
    // maximum 0x0FFF. The 0x99 at the end is no full record and is dropped.
    const auto one = monitorTestsOf(QStringLiteral("7E8"), {0x46, 0x01, 0x01, 0x0A, 0x0B, 0x54, 0x0A, 0x00, 0x0F, 0xFF, 0x99});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], (MonitorTest{"7E8", 0x01, 0x01, 0x0A, 0x0B54, 0x0A00, 0x0FFF}));
    EXPECT_TRUE(monitorTestsOf(QStringLiteral("7E8"), {0x47, 0x01, 0x01, 0x0A, 0x0B, 0x54, 0x0A, 0x00, 0x0F, 0xFF}).empty());
    EXPECT_TRUE(monitorTestsOf(QStringLiteral("7E8"), {}).empty());
}

TEST(MonitorTests, NamesOfTestsAndMonitors) {
    EXPECT_EQ(testName(1), QStringLiteral("rich_lean_volts"));
    EXPECT_EQ(testName(12), QStringLiteral("misfire_now"));
    EXPECT_EQ(testName(0), std::nullopt);
    EXPECT_EQ(testName(13), std::nullopt);
    // Oxygen sensor ids run four to a bank: 0x06 is the sixth, so bank 2, sensor 2. The heaters
    // count the same way from 0x41, and 0xA4 is cylinder 3 because 0xA2 is cylinder 1.
    const struct {
        int mid;
        const char* key;
        std::vector<int> numbers;
    } cases[] = {{0x01, "o2", {1, 1}},         {0x06, "o2", {2, 2}},          {0x10, "o2", {4, 4}},
                 {0x21, "catalyst", {1}},      {0x36, "vvt", {2}},            {0x3A, "evap_090", {}},
                 {0x41, "o2_heater", {1, 1}},  {0x46, "o2_heater", {2, 2}},   {0x86, "boost", {2}},
                 {0x90, "nox_adsorber", {1}},  {0x99, "nox_catalyst", {2}},   {0xA1, "misfire", {}},
                 {0xA4, "misfire_cyl", {3}},   {0xB1, "pm_filter", {2}}};
    for (const auto& c : cases) {
        const auto name = monitorName(c.mid);
        ASSERT_TRUE(name) << c.mid;
        EXPECT_EQ(name->first, QString::fromLatin1(c.key)) << c.mid;
        EXPECT_EQ(name->second, c.numbers) << c.mid;
    }
    // Ids in the gaps between the groups, and those that ask for the supported map such as 0x00
    // and 0x20, have no name.
    for (int mid : {0x00, 0x11, 0x20, 0x3E, 0x51, 0xAE, 0xB2}) EXPECT_EQ(monitorName(mid), std::nullopt) << mid;
}

TEST(VehicleInfo, EachTypeUpdatesItsField) {
    EcuInfo info{"7E8", {}, {}, {}, {}, {}};
    // 20 data bytes: one whole calibration id, the rest dropped; a piece of zeros gives nothing.
    ObdBytes cal = withAscii({0x49, 0x04, 0x01}, "CAL0001234567890", 3 + 16);
    cal.insert(cal.end(), {'A', 'B', 'C', 'D'});
    info = ecuInfoWith(info, cal);
    EXPECT_EQ(info.cal, QStringList{"CAL0001234567890"});
    ObdBytes zeros{0x49, 0x04, 0x01};
    zeros.resize(3 + 16, 0x00);
    // Unlike an empty name further down, an empty calibration answer clears the list. The result
    // is not assigned, so info keeps its id.
    EXPECT_TRUE(ecuInfoWith(info, zeros).cal.isEmpty());

    // After the count byte come groups of four bytes. Leading zeros are kept, so 1 reads 00000001,
    // and the lone FF is dropped.
    info = ecuInfoWith(info, {0x49, 0x06, 0x02, 0x12, 0x34, 0xAB, 0xCD, 0x00, 0x00, 0x00, 0x01, 0xFF});
    EXPECT_EQ(info.cvn, (QStringList{"1234ABCD", "00000001"}));
    info = ecuInfoWith(info, withAscii({0x49, 0x0A, 0x01}, "ECM-EngineControl", 23));
    EXPECT_EQ(info.name, QStringLiteral("ECM-EngineControl"));
    info = ecuInfoWith(info, {0x49, 0x0A, 0x01, 0x00, 0x00});
    EXPECT_EQ(info.name, QStringLiteral("ECM-EngineControl"));  // an empty name keeps the earlier one
    // Counters are two bytes each and named by position: 0x0010 is 16 and 0x0020 is 32. The odd
    // last byte is ignored.
    info = ecuInfoWith(info, {0x49, 0x0B, 0x01, 0x00, 0x10, 0x00, 0x20, 0x00});
    EXPECT_EQ(info.ipt, (std::vector<std::pair<QString, int>>{{"OBDCOND", 16}, {"IGNCNTR", 32}}));
    info = ecuInfoWith(info, withAscii({0x49, 0x02, 0x01}, "JTDKB20U093456789", 20));
    EXPECT_EQ(info.vin, QStringLiteral("JTDKB20U093456789"));
    // A VIN answer with no usable text keeps the earlier VIN, and a negative response changes
    // nothing.
    EXPECT_EQ(ecuInfoWith(info, {0x49, 0x02, 0x01, 0x01}).vin, info.vin);
    EXPECT_EQ(ecuInfoWith(info, {0x7F, 0x09, 0x12}), info);
}

TEST_F(TestsInfoTest, ReadsTheSupportedTestsInOrder) {
    VadUze engine(link, clock);
    start(engine);
    // Forgets what start sent, so the list below holds the requests of tests() alone.
    adapter.clearLog();
    const auto tests = run(engine.tests());
    // Both support maps are read before the first test. Two test requests give three results, so
    // one answer carried two records.
    EXPECT_EQ(adapter.requests(), (QStringList{"0600", "0620", "0601", "0621"}));
    ASSERT_EQ(tests.size(), 3u);
    EXPECT_EQ(tests[0].m, 0x01);
    EXPECT_EQ(tests[1].t, 0x05);
    EXPECT_EQ(tests[2].m, 0x21);
    EXPECT_FALSE(tests[2].passed());
    EXPECT_EQ(tests[0].e, QStringLiteral("7E8"));
}

TEST_F(TestsInfoTest, ReadsTheVehicleInformationOfEachUnit) {
    car().unit(QStringLiteral("gearbox")).vin(QStringLiteral("JTDKB20U093456780"));
    // This unit answers the VIN request with zeros, which must not produce an entry. It is added
    // before the engine starts and learns the bus.
    SimUnit junk{QStringLiteral("junk"), QStringLiteral("7EA"), QStringLiteral("7E2")};
    junk.on(QStringLiteral("0902"), {0x49, 0x02, 0x01, 0x00, 0x00});
    car().add(junk);
    VadUze engine(link, clock);
    start(engine);
    adapter.clearLog();
    const auto units = run(engine.info());
    // The counters in 0908 are asked for last, after the name in 090A.
    EXPECT_EQ(adapter.requests(), (QStringList{"0900", "0902", "0904", "0906", "090A", "0908"}));
    ASSERT_EQ(units.size(), 2u);  // the unit with only unusable bytes is left out
    EXPECT_EQ(units[0].e, QStringLiteral("7E8"));
    EXPECT_EQ(units[0].vin, QStringLiteral("JTDKB20U093456789"));
    EXPECT_EQ(units[0].cal, QStringList{"CAL0001234567890"});
    EXPECT_EQ(units[0].cvn, QStringList{"1234ABCD"});
    EXPECT_EQ(units[0].name, QStringLiteral("ECM-EngineControl"));
    EXPECT_EQ(units[0].ipt.size(), 2u);
    EXPECT_EQ(units[1].e, QStringLiteral("7E9"));
    EXPECT_EQ(units[1].vin, QStringLiteral("JTDKB20U093456780"));
}

TEST_F(TestsInfoTest, WithoutASupportedMapOnlyTheVinIsAsked) {
    // Without the map the engine cannot tell what is supported, so it tries the VIN and skips the
    // other items.
    adapter.answerWith(QStringLiteral("0900"), QStringLiteral("NO DATA"));
    VadUze engine(link, clock);
    start(engine);
    adapter.clearLog();
    const auto units = run(engine.info());
    EXPECT_EQ(adapter.requests(), (QStringList{"0900", "0902"}));
    ASSERT_EQ(units.size(), 1u);
}

TEST_F(TestsInfoTest, AnIncompleteAnswerIsUsedAndMarksTheRun) {
    // Just the first frame arrives, 6 of the 20 announced bytes. info() does not throw; the loss
    // is noted in cut().
    adapter.answerWith(QStringLiteral("0902"), QStringLiteral("7E8 10 14 49 02 01 4A 54 44"));
    VadUze engine(link, clock);
    start(engine);
    run(engine.info());
    EXPECT_TRUE(engine.cut());
}

TEST_F(KLineTestsInfoTest, OlderBusesAreNotAsked) {
    VadUze engine(link, clock);
    start(engine);
    // Counted after start, which has exchanges of its own. An equal count afterwards proves that
    // the empty results came without a request.
    const int before = adapter.exchanges();
    EXPECT_TRUE(run(engine.tests()).empty());
    EXPECT_TRUE(run(engine.info()).empty());
    EXPECT_EQ(adapter.exchanges(), before);
}
