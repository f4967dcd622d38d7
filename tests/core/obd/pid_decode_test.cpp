/*
 * Checks how OBD answer bytes become shown values. decodePid looks up the table rows of a PID and
 * gives one PidValue per shown part, or a single raw value when the bytes do not fit. The tests
 * then follow such values through figure() and the JSON form, including stored JSON with damaged
 * fields. The last test walks the table itself, so that new rows are covered without a case of
 * their own.
 */
#include "lib/core/obd/protocol/pid_decode.h"

#include <gtest/gtest.h>

using namespace mer::obd;

namespace {

// One expected value. The figure is compared as text, so the number of decimals is checked along
// with the number.
struct Shown {
    const char* id;
    const char* key;
    std::vector<int> args;
    QString unit;
    const char* figure;
};

// The bank layout changes the arguments and not the value: PID 0x19 is the sixth sensor from 0x14,
// which is bank 2 sensor 2 with four sensors a bank, but bank 3 sensor 2 with two.
struct DecodeCase {
    int pid;
    ObdBytes bytes;
    bool fourBanks;
    std::vector<Shown> values;
};

const QString kC = QStringLiteral(u"\u00B0C");

}  // namespace

TEST(PidDecode, ValuesOfTheTable) {
    // Some rows worked out: 0x1AF8 = 6904, / 4 = 1726 rpm; 0x5A = 90, / 200 = 0.450 V; 0x0FA0 =
    // 4000, / 10 - 40 = 360.0 degrees; 0x90 = 144, (144 - 128) * 100 / 128 = 12.5 %. PIDs 0x32 and
    // 0x54 are signed, so 0x8000 is -32768, divided by 4 for the first. A trim byte of FF means
    // that the sensor has no trim, which leaves one value. A fuel system code without a name, such
    // as 03, is shown as hex, and a zero second byte adds no value.
    const std::vector<DecodeCase> cases = {
        {0x0C, {0x1A, 0xF8}, false, {{"0C", "rpm", {}, "rpm", "1726"}}},
        {0x0C, {0x1A}, false, {{"0C", "raw", {}, "", "1A"}}},
        {0x0C, {}, false, {{"0C", "raw", {}, "", ""}}},
        {0x14, {0x5A, 0xFF}, false, {{"14a", "o2_volts", {1, 1}, "V", "0.450"}}},
        {0x14, {0x5A, 0x80}, false, {{"14a", "o2_volts", {1, 1}, "V", "0.450"}, {"14b", "o2_trim", {1, 1}, "%", "0.0"}}},
        {0x19, {0x5A, 0xFF}, false, {{"19a", "o2_volts", {2, 2}, "V", "0.450"}}},
        {0x19, {0x5A, 0xFF}, true, {{"19a", "o2_volts", {3, 2}, "V", "0.450"}}},
        {0x03, {0x02, 0x00}, false, {{"03a", "fuel_system", {1}, "", "fs_closed"}}},
        {0x03, {0x02, 0x04}, false,
         {{"03a", "fuel_system", {1}, "", "fs_closed"}, {"03b", "fuel_system", {2}, "", "fs_open_load"}}},
        {0x03, {0x03, 0x00}, false, {{"03a", "fuel_system", {1}, "", "03"}}},
        {0x32, {0x80, 0x00}, false, {{"32", "evap_pa", {}, "Pa", "-8192.00"}}},
        {0x54, {0x80, 0x00}, false, {{"54", "evap_pa", {}, "Pa", "-32768"}}},
        {0x1C, {0x05}, false, {{"1C", "obd_standard", {}, "", "5"}}},
        {0x51, {0x09}, false, {{"51", "fuel_type", {}, "", "9"}}},
        {0x51, {0x04}, false, {{"51", "fuel_type", {}, "", "fuel_diesel"}}},
        {0x61, {0x00}, false, {{"61", "torque_demand", {}, "%", "-125"}}},
        {0xA6, {0x00, 0x01, 0xE2, 0x40}, false, {{"A6", "odometer", {}, "km", "12345.6"}}},
        {0xA6, {0x00, 0x01, 0xE2}, false, {{"A6", "raw", {}, "", "00 01 E2"}}},
        {0x55, {0x80, 0x00}, false, {{"55a", "trim2_short", {1}, "%", "0.0"}}},
        {0x58, {0x80, 0x90}, false, {{"58a", "trim2_long", {2}, "%", "0.0"}, {"58b", "trim2_long", {4}, "%", "12.5"}}},
        {0x05, {0x5A}, false, {{"05", "coolant", {}, kC, "50"}}},
        {0x3D, {0x0F, 0xA0}, false, {{"3D", "cat_temp", {2, 1}, kC, "360.0"}}},
        {0x24, {0x80, 0x00, 0x80, 0x00}, false,
         {{"24a", "o2_lambda", {1, 1}, QStringLiteral(u"\u03BB"), "1.000"}, {"24b", "o2_volts", {1, 1}, "V", "4.000"}}},
        {0x34, {0x80, 0x00, 0x80, 0x00}, false,
         {{"34a", "o2_lambda", {1, 1}, QStringLiteral(u"\u03BB"), "1.000"}, {"34b", "o2_current", {1, 1}, "mA", "0.00"}}},
        {0x10, {0x01, 0x2C}, false, {{"10", "maf", {}, "g/s", "3.00"}}},
        {0x63, {0x01, 0x90}, false, {{"63", "torque_ref", {}, QStringLiteral(u"N\u00B7m"), "400"}}},
        {0x01, {0x81, 0x07, 0x65, 0x01}, false, {{"01", "raw", {}, "", "81 07 65 01"}}},
        {0x1A6, {0x01}, false, {{"1A6", "raw", {}, "", "01"}}},
    };
    for (const auto& c : cases) {
        const auto got = decodePid(c.pid, c.bytes, c.fourBanks);
        SCOPED_TRACE(hex2(c.pid).toStdString() + " " + hexBytes(c.bytes).toStdString());
        // Stops this test on a wrong count, since the loop below indexes both lists by the same
        // position.
        ASSERT_EQ(got.size(), c.values.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].pid, c.pid);
            EXPECT_EQ(got[i].id, QString::fromLatin1(c.values[i].id));
            EXPECT_EQ(got[i].key, QString::fromLatin1(c.values[i].key));
            EXPECT_EQ(got[i].args, c.values[i].args);
            EXPECT_EQ(got[i].unit, c.values[i].unit);
            EXPECT_EQ(got[i].figure(), QString::fromLatin1(c.values[i].figure));
            // Each part keeps the whole answer, so 14b carries both bytes and not just its own.
            EXPECT_EQ(got[i].raw, std::vector<int>(c.bytes.begin(), c.bytes.end()));
        }
    }
}

TEST(PidDecode, CodedResultsKeepNumberOrText) {
    // A coded PID may carry a number, a name or both. Code 6 has both, code 5 has no name and
    // keeps the number, and a fuel system state has a name only. That last one still counts as
    // decoded, so a missing number is not a sign of a raw value.
    const auto six = decodePid(0x1C, {0x06}).front();
    EXPECT_EQ(six.value, 6.0);
    EXPECT_EQ(six.text, QStringLiteral("EOBD"));
    EXPECT_EQ(six.figure(), QStringLiteral("6"));  // the number wins for the figure
    const auto five = decodePid(0x1C, {0x05}).front();
    EXPECT_FALSE(five.text.has_value());
    const auto fuel = decodePid(0x03, {0x02, 0x00}).front();
    EXPECT_FALSE(fuel.value.has_value());
    EXPECT_FALSE(fuel.undecoded());
    EXPECT_TRUE(decodePid(0x02, {0x01, 0x33}).front().undecoded());

    PidValue nothing;
    EXPECT_EQ(nothing.figure(), QString());
}

TEST(PidDecode, JsonFormRoundTrips) {
    const PidValue rpm = decodePid(0x0C, {0x1A, 0xF8}).front();
    const rt::Json j = rpm.toJson();
    // The PID is written in decimal, 12 for 0x0C. Empty arguments, an absent text and a digit
    // count of 0 are left out, while the value stays a real number, 1726.0.
    EXPECT_EQ(j.dump(), R"({"pid":12,"id":"0C","n":"rpm","u":"rpm","v":1726.0,"raw":[26,248]})");
    EXPECT_EQ(PidValue::tryParse(j), rpm);

    // The second half of the answer is the trim, which has arguments and one decimal, so "a" and
    // "d" are written here.
    const PidValue o2 = decodePid(0x14, {0x5A, 0x80}).back();
    EXPECT_EQ(PidValue::tryParse(o2.toJson()), o2);
    EXPECT_EQ(o2.toJson()["a"], rt::Json::array({1, 1}));
    EXPECT_EQ(o2.toJson()["d"], 1);

    const PidValue raw = decodePid(0x13, {0x33}).front();
    EXPECT_EQ(raw.toJson().dump(), R"({"pid":19,"id":"13","n":"raw","t":"33","raw":[51]})");

    // Tolerant reading: bad optional fields fall back, bad required ones give null.
    const auto lenient = PidValue::tryParse(
        rt::Json::parse(R"({"pid":5,"id":"05","n":"coolant","a":[1,"x",2],"u":7,"v":"hot","t":3,"d":1.5,"raw":"00"})"));
    // In the argument list just the entry that is no number is dropped, and 1 and 2 stay. The
    // other bad fields fall back whole: a digit count of 1.5 becomes 0, not 1.
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->args, (std::vector<int>{1, 2}));
    EXPECT_EQ(lenient->unit, QString());
    EXPECT_FALSE(lenient->value);
    EXPECT_FALSE(lenient->text);
    EXPECT_EQ(lenient->digits, 0);
    EXPECT_TRUE(lenient->raw.empty());
    // A whole number is accepted as a value and widened to 3.0, but the reverse fails: a PID of
    // 5.0 is refused below.
    EXPECT_EQ(PidValue::tryParse(rt::Json::parse(R"({"pid":5,"id":"05","n":"coolant","v":3})"))->value, 3.0);
    for (const char* bad : {R"([])", R"({"pid":"5","id":"05","n":"x"})", R"({"pid":5,"id":5,"n":"x"})",
                            R"({"pid":5,"id":"05"})", R"({"pid":5.0,"id":"05","n":"x"})"})
        EXPECT_FALSE(PidValue::tryParse(rt::Json::parse(bad))) << bad;
}

TEST(PidDecode, HexSupportedAndPlumbing) {
    // Padded to two digits, but never cut: 422 needs three and gives 1A6.
    EXPECT_EQ(hex2(12), QStringLiteral("0C"));
    EXPECT_EQ(hex2(166), QStringLiteral("A6"));
    EXPECT_EQ(hex2(422), QStringLiteral("1A6"));
    EXPECT_EQ(hexBytes(ObdBytes{0x41, 0x0C, 0x1A, 0xF8}), QStringLiteral("41 0C 1A F8"));
    EXPECT_EQ(hexBytes(ObdBytes{}), QString());

    // The highest bit of the first byte stands for the base plus 1. 0xBE = 10111110 therefore
    // gives 01 and 03 to 07, and the lowest bit of the fourth byte gives 0x20, the next support
    // map.
    EXPECT_EQ(supportedIds(0x00, {0xBE, 0x1F, 0xA8, 0x13}),
              (std::set<int>{0x01, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x13, 0x15, 0x1C,
                             0x1F, 0x20}));
    EXPECT_EQ(supportedIds(0x20, {0x80}), (std::set<int>{0x21}));  // a short answer gives only its bits
    EXPECT_TRUE(supportedIds(0x40, {}).empty());

    for (int p : {0x00, 0x20, 0xC0, 0x01, 0x02, 0x13, 0x1D, 0x41}) EXPECT_TRUE(pidIsPlumbing(p)) << p;
    for (int p : {0x0C, 0x21, 0x03, 0x1C}) EXPECT_FALSE(pidIsPlumbing(p)) << p;
}

TEST(PidDecode, AStoredDigitCountNoReadingHasIsCut) {
    // A stored scan is outside input once read back: a huge digit count must
    // neither abort nor build a text of millions of characters.
    struct Case {
        const char* json;
        int digits;
        const char* figure;
    };
    // The count is capped even where it does not fit 32 bits, and a negative one becomes 0, which
    // rounds 1726.5 to 1727. A count within the range is left alone.
    const Case cases[] = {
        {R"({"pid":12,"id":"0C","n":"rpm","v":1726.5,"d":2147483647})", PidValue::kMaxDigits, "1726.500000"},
        {R"({"pid":12,"id":"0C","n":"rpm","v":1726.5,"d":1000000})", PidValue::kMaxDigits, "1726.500000"},
        {R"({"pid":12,"id":"0C","n":"rpm","v":1726.5,"d":99999999999})", PidValue::kMaxDigits, "1726.500000"},
        {R"({"pid":12,"id":"0C","n":"rpm","v":1726.5,"d":-3})", 0, "1727"},
        {R"({"pid":12,"id":"0C","n":"rpm","v":1726.5,"d":2})", 2, "1726.50"},
    };
    for (const Case& c : cases) {
        const auto v = PidValue::tryParse(rt::Json::parse(c.json));
        ASSERT_TRUE(v) << c.json;
        EXPECT_EQ(v->digits, c.digits) << c.json;
        EXPECT_EQ(v->figure(), QString::fromLatin1(c.figure)) << c.json;
    }
    // A value made in memory with a wild count prints just as briefly.
    PidValue wild = decodePid(0x0C, {0x1A, 0xF8}).front();
    // Setting the field directly bypasses the cap in tryParse, so figure() needs a limit of its
    // own.
    wild.digits = 1 << 30;
    EXPECT_EQ(wild.figure(), QStringLiteral("1726.000000"));
}

TEST(PidDecode, OneTableServesDecodingLiveValuesAndFreezeFrames) {
    // Every decoded PID has its rows; the first row's bytes decide whether a PID is decoded.
    for (const PidRow& r : pidTable()) {
        const auto& rows = pidRows(r.pid);
        // Calling front() on an empty list is undefined, so an empty row list has to end the test
        // here.
        ASSERT_FALSE(rows.empty());
        // An answer of exactly the length named by the first row has to decode to that row's key.
        // With one byte less the PID falls back to raw instead of being decoded in part.
        EXPECT_EQ(decodePid(r.pid, ObdBytes(std::size_t(rows.front()->bytes), 0x80)).front().key, rows.front()->key)
            << hex2(r.pid).toStdString();
        if (rows.front()->bytes > 1)
            EXPECT_TRUE(decodePid(r.pid, ObdBytes(std::size_t(rows.front()->bytes - 1), 0x80)).front().undecoded());
    }
    // PIDs without rows, negative ones included, give an empty list, so callers can loop over the
    // result without checking the number first.
    EXPECT_TRUE(pidRows(0x01).empty());
    EXPECT_TRUE(pidRows(0x1A6).empty());
    EXPECT_TRUE(pidRows(-1).empty());
    EXPECT_EQ(pidNumber(0x0C, ObdBytes{0x1A, 0xF8}), 1726.0);
    EXPECT_FALSE(pidNumber(0x0C, ObdBytes{0x1A}));
    EXPECT_FALSE(pidNumber(0x0C, std::nullopt));
    EXPECT_FALSE(pidNumber(0x51, ObdBytes{0x04}));  // a word, no number
    // Compared without a tolerance: 123456 / 10 has to give the very double written here, so a
    // calculation that differs in the last bit would fail.
    EXPECT_EQ(pidNumber(0xA6, ObdBytes{0x00, 0x01, 0xE2, 0x40}), 12345.6);
}
