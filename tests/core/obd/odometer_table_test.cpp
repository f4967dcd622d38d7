/*
 * Checks the odometer request table from the bottom up. Make names and VINs first become lookup
 * keys, then JSON entries become MerAsk requests, which turn raw answer bytes into MerReading
 * values. MerMap groups the requests by make, from a text or from an asset read by a coroutine.
 * The asset tests run on a fake clock, and the last one holds the shipped table against its own
 * raw JSON.
 */
#include "lib/core/obd/tables/odometer_table.h"
#include "tests/support/elm_sim_link.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mer::obd;

namespace odometer_table_test {

// A failed parse is recorded without stopping the test. The default MerAsk then stands in, so no
// empty optional is dereferenced and the later checks still run.
MerAsk ask(const char* json) {
    auto a = MerAsk::tryParse(rt::Json::parse(json));
    EXPECT_TRUE(a) << json;
    return a.value_or(MerAsk{});
}

// Hands out a fixed text and counts the reads.
class TextAssets : public AssetReader {
public:
    explicit TextAssets(QByteArray text) : text_(std::move(text)) {}
    // The name is taken by value, so the coroutine frame owns its copy and does not depend on the
    // caller's string living across a suspension.
    rt::Task<QByteArray> read(QString name) override {
        ++reads;
        names << name;
        co_return QByteArray(text_);  // a copy: co_return of a member would move it away
    }
    int reads = 0;
    QStringList names;

private:
    QByteArray text_;
};

}  // namespace odometer_table_test
using namespace odometer_table_test;

TEST(OdometerTable, MakeKeys) {
    // Keys keep lower-case a to z and nothing else: "Mazda3" loses its digit, "Land Rover" its
    // space and "Citroën" its ë, which gives "citron". A leading mk_ is cut once in either case,
    // while the later one in "MK_KIA mk_" only loses its underscore, hence "kiamk". A name with no
    // letters left gives no key, not an empty one.
    const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> makes = {
        {"mk_toyota", "toyota"}, {"Mercedes-Benz", "mercedes"}, {"VW", "volkswagen"}, {"Chevy", "chevrolet"},
        {"Mazda3", "mazda"},     {"Land Rover", "landrover"},   {"Citroën", "citron"}, {"1234", std::nullopt},
        {"", std::nullopt},      {std::nullopt, std::nullopt},  {"MK_KIA mk_", "kiamk"}};
    for (const auto& [name, key] : makes) EXPECT_EQ(merMake(name), key) << name.value_or("null").toStdString();

    // The first three characters decide where makers share two: JTH is lexus but JTD toyota, KNM
    // nissan but KNA kia, 1C4 jeep but 1C3 chrysler. Case does not matter and no full VIN is
    // needed, as "jth" shows, but "JT" is too short to tell.
    const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> vins = {
        {"JTHBK1GG0E2000001", "lexus"}, {"jth", "lexus"},      {"JTDKN3DU0A0000001", "toyota"},
        {"KNMAT2MV0JP000001", "nissan"}, {"KNAGM4A70D5000001", "kia"}, {"JNKCV51E03M000001", "infiniti"},
        {"JN1AZ4EH0DM000001", "nissan"}, {"KMTG34LA0KU000001", "genesis"}, {"1C4RJFAG0FC000001", "jeep"},
        {"1C3CCBBB0DN000001", "chrysler"}, {"1FTFW1ET0DF000001", "ford"}, {"WVWZZZ1KZAW000001", "volkswagen"},
        {"ZZZ00000000000000", std::nullopt}, {"JT", std::nullopt}, {std::nullopt, std::nullopt}};
    for (const auto& [vin, key] : vins) EXPECT_EQ(merMakeOfVin(vin), key) << vin.value_or("null").toStdString();
}

TEST(OdometerTable, RequestValidation) {
    // Leaves out the optional fields to pin their defaults: scale 1, kilometres, no event, and
    // sure.
    const MerAsk a = ask(R"({"m":"cluster","c":"221234","tx":"714","rx":"77E","at":0,"n":3})");
    EXPECT_EQ(a.module, QStringLiteral("cluster"));
    EXPECT_EQ(a.scale, 1.0);
    EXPECT_EQ(a.unit, QStringLiteral("km"));
    EXPECT_FALSE(a.event);
    EXPECT_TRUE(a.sure);
    // The 29-bit form: the answer header is the request header with its last two address bytes
    // swapped, 40F1 against F140. The two factors fold into one scale, 5 / 0.5 = 10.
    const MerAsk b = ask(R"({"m":"body","c":"2101","tx":"18DA40F1","rx":"18DAF140","at":2,"n":4,"mul":5,"div":0.5,)"
                         R"("unit":"either","kind":"event","sure":false})");
    EXPECT_EQ(b.scale, 10.0);
    EXPECT_EQ(b.unit, QStringLiteral("either"));
    EXPECT_TRUE(b.event);
    EXPECT_FALSE(b.sure);
    // Optional fields of the wrong type do not reject the request. The text "2" is not read as a
    // number, so the scale stays 1.
    EXPECT_EQ(ask(R"({"m":"x","c":"221234","tx":"714","rx":"77E","at":0,"n":3,"mul":"2","unit":1,"sure":0})").scale, 1.0);

    // Required fields are strict, and the JSON type counts as well as the value: 0.0 is refused
    // where 0 passes. 2E is the service that writes data by identifier, so accepting it would let
    // a table entry change the car. 814 lies above 7FF, the largest 11-bit id, and a functional
    // address would have several modules answer one question.
    for (const char* bad : {
             R"({"m":"x","c":"221234","tx":"714","rx":"77E","at":0})",            // no size
             R"({"m":"x","c":"221234","tx":"714","rx":"77E","at":0.0,"n":3})",    // real position
             R"({"m":1,"c":"221234","tx":"714","rx":"77E","at":0,"n":3})",        // module not text
             R"({"m":"x","c":"22123a","tx":"714","rx":"77E","at":0,"n":3})",      // lower-case hex
             R"({"m":"x","c":"2312","tx":"714","rx":"77E","at":0,"n":3})",        // not a read request
             R"({"m":"x","c":"2E1234","tx":"714","rx":"77E","at":0,"n":3})",      // a write request
             R"({"m":"x","c":"221234","tx":"814","rx":"77E","at":0,"n":3})",      // beyond 11 bits
             R"({"m":"x","c":"221234","tx":"18DB33F1","rx":"77E","at":0,"n":3})", // functional address
             R"({"m":"x","c":"221234","tx":"714","rx":"18DA40F1","at":0,"n":3})", // answer header turned round
             R"(["m"])"})
        EXPECT_FALSE(MerAsk::tryParse(rt::Json::parse(bad))) << bad;
}

TEST(OdometerTable, ReadingAnswers) {
    const MerAsk base = ask(R"({"m":"cluster","c":"221234","tx":"714","rx":"77E","at":0,"n":3})");
    // Lays extra fields over the base request. The result is dereferenced unchecked, so the
    // overlay has to parse: a negative position, an empty field and a zero divisor pass here and
    // are refused later, when an answer is read.
    auto with = [&](const char* extra) {
        rt::Json j = rt::Json::parse(R"({"m":"cluster","c":"221234","tx":"714","rx":"77E","at":0,"n":3})");
        j.update(rt::Json::parse(extra));
        return *MerAsk::tryParse(j);
    };
    // The first three bytes echo the request, its service raised by 0x40 (22 becomes 62). Position
    // 0 is the byte after the echo, so three bytes from there are 0x01E240 = 123456.
    const ObdBytes good{0x62, 0x12, 0x34, 0x01, 0xE2, 0x40};
    struct Case {
        const char* what;
        MerAsk ask;
        ObdBytes answer;
        std::optional<std::int64_t> km;
        // Set for the unit "either" alone, where the figure is given both as kilometres and as
        // miles converted to kilometres.
        std::optional<std::int64_t> orKm = std::nullopt;
    };
    // Scaling comes before rounding: 123456 * 0.1 = 12345.6 gives 12346. Miles are multiplied by
    // 1.609344, so 123456 becomes 198683. With "byte0" the first byte after the echo names the
    // unit, 1 for km and 2 for miles, and position 1 steps over it: 0x002710 = 10000 miles is
    // 16093 km. A result of 0 or above 2000000 is no reading; 4 * 0.1 = 0.4 rounds to 0 and is
    // dropped too. A 21 request has a one-byte identifier, so its echo is two bytes long.
    const std::vector<Case> cases = {
        {"plain kilometres", base, good, 123456},
        {"another identifier", base, {0x62, 0x12, 0x35, 0x01, 0xE2, 0x40}, std::nullopt},
        {"negative answer", base, {0x7F, 0x22, 0x31}, std::nullopt},
        {"too short for the field", base, {0x62, 0x12, 0x34, 0x01, 0xE2}, std::nullopt},
        {"scaled, rounded", with(R"({"mul":0.1})"), good, 12346},
        {"divided", with(R"({"div":10})"), good, 12346},
        {"miles", with(R"({"unit":"mi"})"), good, 198683},
        {"either", with(R"({"unit":"either"})"), good, 123456, 198683},
        {"unit byte: miles", with(R"({"unit":"byte0","at":1})"), {0x62, 0x12, 0x34, 0x02, 0x00, 0x27, 0x10}, 16093},
        {"unit byte: kilometres", with(R"({"unit":"byte0","at":1})"), {0x62, 0x12, 0x34, 0x01, 0x00, 0x27, 0x10}, 10000},
        {"unit byte: unknown", with(R"({"unit":"byte0","at":1})"), {0x62, 0x12, 0x34, 0x03, 0x00, 0x27, 0x10}, std::nullopt},
        {"all zero", base, {0x62, 0x12, 0x34, 0x00, 0x00, 0x00}, std::nullopt},
        {"all FF", base, {0x62, 0x12, 0x34, 0xFF, 0xFF, 0xFF}, std::nullopt},
        {"rounds to zero", with(R"({"mul":0.1})"), {0x62, 0x12, 0x34, 0x00, 0x00, 0x04}, std::nullopt},
        {"exactly two million", with(R"({"n":4})"), {0x62, 0x12, 0x34, 0x00, 0x1E, 0x84, 0x80}, 2000000},
        {"beyond two million", with(R"({"n":4})"), {0x62, 0x12, 0x34, 0x00, 0x1E, 0x84, 0x81}, std::nullopt},
        {"division by zero", with(R"({"div":0})"), good, std::nullopt},
        {"negative position", with(R"({"at":-1})"), good, std::nullopt},
        {"empty field", with(R"({"n":0})"), good, std::nullopt},
        {"local identifier", ask(R"({"m":"abs","c":"2105","tx":"7B0","rx":"7B8","at":1,"n":2})"), {0x61, 0x05, 0x00, 0x30, 0x39}, 12345},
        {"local identifier echoed wrong", ask(R"({"m":"abs","c":"2105","tx":"7B0","rx":"7B8","at":1,"n":2})"), {0x61, 0x06, 0x00, 0x30, 0x39}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto r = c.ask.read(c.answer);
        // Folding the reading into an optional distance lets one check cover both a wrong figure
        // and a reading that is present or absent against expectation.
        EXPECT_EQ(r ? std::optional<std::int64_t>(r->km) : std::nullopt, c.km) << c.what;
        if (r) {
            EXPECT_EQ(r->orKm, c.orKm) << c.what;
            EXPECT_EQ(r->module, c.ask.module);
        }
    }
    // Both flags come from the request, not from the answer bytes, and are handed on to the
    // reading.
    const auto flagged = with(R"({"kind":"event","sure":false})").read(good);
    EXPECT_TRUE(flagged->event);
    EXPECT_FALSE(flagged->sure);
}

TEST(OdometerTable, ReadingRecords) {
    // The alternative distance wins if it lies closer to the known figure: from 150, 160 is 10
    // away and 100 is 50 away. Without an alternative, km stands however far off it is.
    MerReading r{QStringLiteral("cluster"), 100, 160, false, true};
    EXPECT_EQ(r.near(150), 160);
    EXPECT_EQ(r.near(110), 100);
    EXPECT_EQ(r.near(130), 100);  // a tie keeps km
    EXPECT_EQ((MerReading{QStringLiteral("x"), 100, std::nullopt, false, true}.near(1000)), 100);

    // The flags are written only when they differ from the default, and "u" is the reverse of
    // sure. Plain readings therefore stay short, and reading back has to treat a missing flag as
    // false.
    EXPECT_EQ(r.toJson().dump(), R"({"m":"cluster","km":100,"or":160})");
    const MerReading odd{QStringLiteral("engine"), 5, std::nullopt, true, false};
    EXPECT_EQ(odd.toJson().dump(), R"({"m":"engine","km":5,"e":true,"u":true})");
    EXPECT_EQ(MerReading::tryParse(r.toJson()), r);
    EXPECT_EQ(MerReading::tryParse(odd.toJson()), odd);
    // A real number for "or" and flags that are not booleans fall back to their defaults. The
    // module and a whole km are required, so 1.0 is refused below.
    const auto lenient = MerReading::tryParse(rt::Json::parse(R"({"m":"a","km":1,"or":2.5,"e":1,"u":"yes"})"));
    ASSERT_TRUE(lenient);
    EXPECT_FALSE(lenient->orKm);
    EXPECT_FALSE(lenient->event);
    EXPECT_TRUE(lenient->sure);
    for (const char* bad : {R"({"km":1})", R"({"m":"a","km":1.0})", R"({"m":"a"})", "[]"})
        EXPECT_FALSE(MerReading::tryParse(rt::Json::parse(bad))) << bad;
}

TEST(OdometerTable, TableStructure) {
    const QByteArray text = R"({"groups":[
      {"makes":["toyota","lexus"],"asks":[
        {"m":"cluster","c":"221234","tx":"7C0","rx":"7C8","at":0,"n":3},
        {"m":"broken","c":"nonsense","tx":"7C0","rx":"7C8","at":0,"n":3},
        {"m":"gearbox","c":"221235","tx":"7E1","rx":"7E9","at":0,"n":3}]},
      {"makes":["mercedes",7],"asks":[{"m":"junk"}]},
      {"makes":["toyota","audi"],"asks":[{"m":"cluster","c":"221111","tx":"714","rx":"77E","at":0,"n":3}]}
    ]})";
    // An invalid request is dropped on its own and its group stays, even when nothing is left in
    // it, so three groups remain.
    const MerMap map = MerMap::parse(text);
    ASSERT_EQ(map.groups().size(), 3u);
    const auto toyota = map.of(QStringLiteral("mk_toyota"));
    ASSERT_EQ(toyota.size(), 2u);  // the first group, without its invalid entry
    EXPECT_EQ(toyota[1].module, QStringLiteral("gearbox"));
    EXPECT_TRUE(map.of(QStringLiteral("Mercedes-Benz")).empty());  // its group has no valid request
    // Toyota stands in two groups and gets the first one only. Audi, listed beside it in the
    // third, still finds that group.
    EXPECT_EQ(map.of(QStringLiteral("Audi")).size(), 1u);
    EXPECT_TRUE(map.of(QStringLiteral("7")).empty());  // digits never make a key
    EXPECT_TRUE(map.of(std::nullopt).empty());
    EXPECT_TRUE(map.of(QStringLiteral("ford")).empty());
    // Sorted, with duplicates kept and the number 7 turned into text, so the list can hold names
    // that no lookup reaches.
    EXPECT_EQ(map.makes(), (std::vector<QString>{"7", "audi", "lexus", "mercedes", "toyota", "toyota"}));

    // Faults in the structure throw, unlike a bad request inside a sound group. The last text is a
    // JSON string holding a byte that is not valid UTF-8. An empty group list is sound.
    for (const char* bad : {"[]", "{}", R"({"groups":{}})", R"({"groups":[{"makes":[]}]})",
                            R"({"groups":[{"makes":"toyota","asks":[]}]})", R"({"groups":[1]})", "{", "\"\xff\""})
        EXPECT_THROW(MerMap::parse(QByteArray(bad)), MerMapError) << bad;
    EXPECT_TRUE(MerMap::parse(R"({"groups":[]})").groups().empty());
}

TEST(OdometerTable, LoadingTheAsset) {
    TextAssets fixed(R"({"groups":[{"makes":["kia"],"asks":[]}]})");
    rt::FakeClock clock;
    EXPECT_EQ(mer::sim::runFaked(clock, MerMap::load(fixed)).makes(), std::vector<QString>{"kia"});
    mer::sim::runFaked(clock, MerMap::load(fixed));
    EXPECT_EQ(fixed.reads, 2);  // read afresh every time
    EXPECT_EQ(fixed.names.first(), QStringLiteral("assets/obd/odometer.json"));

    QTemporaryDir empty;
    FolderAssetReader nowhere(empty.path());
    // Loading reports a missing asset as MerMapError, while the reader itself throws AssetMissing,
    // so callers of load have one error type to catch.
    EXPECT_THROW(mer::sim::runFaked(clock, MerMap::load(nowhere)), MerMapError);
    EXPECT_THROW(mer::sim::runFaked(clock, nowhere.read(QStringLiteral("assets/../CMakeLists.txt"))), AssetMissing);

    // The table the program ships parses, and every entry in it is a valid request.
    FolderAssetReader shipped;
    const QByteArray text = mer::sim::runFaked(clock, shipped.read(QStringLiteral("assets/obd/odometer.json")));
    const MerMap map = MerMap::parse(text);
    // Parsing drops invalid requests silently, so the raw JSON is counted separately. A mistyped
    // entry in the shipped table shows up here as a difference between the two counts.
    const rt::Json raw = rt::Json::parse(text.begin(), text.end());
    std::size_t entries = 0;
    for (const auto& g : raw["groups"]) entries += g["asks"].size();
    std::size_t valid = 0;
    for (const auto& g : map.groups()) valid += g.asks.size();
    EXPECT_EQ(valid, entries);
}
