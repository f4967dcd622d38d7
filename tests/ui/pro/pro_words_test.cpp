// The words of the pro engine: value labels and shown values, module names,
// refusal reasons, self-test and monitor names, with their fallbacks.
#include "lib/core/obd/protocol/pid_decode.h"
#include "lib/ui/pro/pro_words.h"
#include "tests/ui/pro/pro_fixture.h"

#include <gtest/gtest.h>

namespace pro_test {
namespace {

using mer::pidLabel;
using mer::pidShown;

// Each row pairs a value with the English label pidLabel must give it. The key chooses the label,
// not the PID byte alone: 0x0C is "Engine speed (rpm)" under "rpm" but falls back under "RPM".
TEST(ProWords, ValueLabels) {
    const auto& l = texts();
    struct Case {
        PidValue v;
        QString label;
    };
    // The list after the decimals fills a label's numbers in order, so {1, 2} reads "bank 1 sensor
    // 2" and {2, 1} reads "bank 2 sensor 1". A key without a label falls back to the PID in two
    // hex digits, as 0x9A does.
    const Case cases[] = {
        {value(0x0C, "rpm", 812.0, "rpm", 0), QStringLiteral("Engine speed (rpm)")},
        {value(0x11, "throttle", 12.5, "%", 1), QStringLiteral("Throttle opening")},
        {value(0x06, "trim_short", 3.1, "%", 1, {2}), QStringLiteral(u"Fuel correction, short term \u00B7 bank 2")},
        // A missing bank number leaves the label ending right after "bank ".
        {value(0x06, "trim_short", 3.1, "%", 1), QStringLiteral(u"Fuel correction, short term \u00B7 bank ")},
        {value(0x15, "o2_volts", 0.45, "V", 3, {1, 2}), QStringLiteral(u"Oxygen sensor bank 1 sensor 2 \u00B7 voltage")},
        {value(0x3C, "cat_temp", 512.0, "\xC2\xB0" "C", 1, {2, 1}), QStringLiteral("Catalyst temperature bank 2 sensor 1")},
        {value(0x4A, "pedal_n", 14.0, "%", 1, {2}), QStringLiteral("Accelerator pedal, sensor 2")},
        {value(0x03, "fuel_system", std::nullopt, "", 0, {1}, QStringLiteral("0C")), QStringLiteral(u"Fuel system state \u00B7 bank 1")},
        {value(0xA6, "odometer", 123456.7, "km", 1), QStringLiteral("Odometer as the engine computer says")},
        {value(0x9A, "raw", std::nullopt, "", 0, {}, QStringLiteral("41 9A 01")), QStringLiteral("Value 9A (not decoded here)")},
        // Keys are matched exactly: another case is no key of the table.
        {value(0x0C, "RPM", 812.0, "rpm", 0), QStringLiteral("Value 0C (not decoded here)")},
    };
    // A mismatch does not stop the loop, so one run reports every wrong row, with the key to find
    // it by.
    for (const Case& c : cases) EXPECT_EQ(pidLabel(l, c.v), c.label) << c.v.key.toStdString();
}

// A number is printed with its own count of decimals, then a space and the unit. Without a number
// the text is shown: worded if the table knows it, as with "fs_closed", otherwise unchanged, as
// with "EOBD".
TEST(ProWords, ShownValues) {
    const auto& l = texts();
    struct Case {
        PidValue v;
        QString shown;
    };
    // The last argument before the list is the count of decimals: 4.5 with 2 gives "4.50 g/s". An
    // empty unit leaves no space behind, so 3.0 with 0 gives "3".
    const Case cases[] = {
        {value(0x0C, "rpm", 812.0, "rpm", 0), QStringLiteral("812 rpm")},
        {value(0x30, "warmups", 3.0, "", 0), QStringLiteral("3")},
        {value(0x10, "maf", 4.5, "g/s", 2), QStringLiteral("4.50 g/s")},
        // Figures as every screen prints them: grouped, with the minus sign.
        {value(0x0C, "rpm", 1726.0, "rpm", 0), QStringLiteral("1,726 rpm")},
        {value(0x06, "stft", -3.1, "%", 1), QStringLiteral(u"\u22123.1 %")},
        {value(0x03, "fuel_system", std::nullopt, "", 0, {1}, QStringLiteral("fs_closed")),
         QStringLiteral("Closed loop: corrected by the oxygen sensor")},
        {value(0x51, "fuel_type", std::nullopt, "", 0, {}, QStringLiteral("fuel_hybrid_petrol")), QStringLiteral("Hybrid, petrol")},
        // An unknown fuel-system byte is shown as its hex digits.
        {value(0x03, "fuel_system", std::nullopt, "", 0, {1}, QStringLiteral("0C")), QStringLiteral("0C")},
        {value(0x1C, "obd_standard", std::nullopt, "", 0, {}, QStringLiteral("EOBD")), QStringLiteral("EOBD")},
        // A standard byte outside the list: its number without decimals.
        {value(0x1C, "obd_standard", 250.0, "", 0), QStringLiteral("250")},
        {value(0x9A, "raw", std::nullopt, "", 0, {}, QStringLiteral("41 9A 01")), QStringLiteral("41 9A 01")},
        {value(0x9A, "raw", std::nullopt, "", 0), QString()},
    };
    // QString compares null and empty as equal, so the last row, with neither number nor text,
    // accepts both.
    for (const Case& c : cases) EXPECT_EQ(pidShown(l, c.v), c.shown) << c.v.key.toStdString();
}

TEST(ProWords, DecodedValuesReadAsTheirTable) {
    // The decoder's own output for a few PIDs goes through the words.
    const auto& l = texts();
    // Engine speed is the two bytes as one big-endian number, divided by 4: 0x0CB0 is 3248, and
    // 3248 / 4 = 812.
    const auto rpm = decodePid(0x0C, {0x0C, 0xB0});
    // ASSERT ends the test here on a wrong count, before rpm[0] is read.
    ASSERT_EQ(rpm.size(), 1u);
    EXPECT_EQ(pidLabel(l, rpm[0]), QStringLiteral("Engine speed (rpm)"));
    EXPECT_EQ(pidShown(l, rpm[0]), QStringLiteral("812 rpm"));
    // 0x9A stands for the PIDs that get no label of their own; the decoder must still hand back a
    // value for them, or the screen would have nothing to show.
    const auto raw = decodePid(0x9A, {0x01, 0x02});
    ASSERT_FALSE(raw.empty());
    EXPECT_EQ(pidLabel(l, raw[0]), QStringLiteral("Value 9A (not decoded here)"));
    // Compared with the value's own text, so this holds that the text passes through unchanged
    // without fixing how the decoder lays out the bytes.
    EXPECT_EQ(pidShown(l, raw[0]), *raw[0].text);
}

TEST(ProWords, ModuleNames) {
    const auto& l = texts();
    // "unknown" is a key with a name of its own, while a key missing from the table comes back as
    // it is, as "flux_capacitor" does.
    const std::pair<const char*, QString> cases[] = {
        {"airbag", QStringLiteral("Airbags (SRS)")},
        {"hv_battery", QStringLiteral("High-voltage battery")},
        {"unknown", QStringLiteral("A computer no list names")},
        {"tpms", QStringLiteral("Tyre pressure")},
        {"gearbox", QStringLiteral("Gearbox")},
        {"flux_capacitor", QStringLiteral("flux_capacitor")},
    };
    for (const auto& [key, name] : cases) EXPECT_EQ(mer::proModuleName(l, QString::fromLatin1(key)), name) << key;
}

// Several codes share one sentence, so refusalText cannot be turned back into a code. The expected
// sentences for known codes come from the text table, and rewording them there does not break this
// test.
TEST(ProWords, RefusalReasons) {
    const auto& l = texts();
    const QString notOffered = l.oxWhyNotOffered();
    // Codes without a sentence show their number as two hex digits: 0x10 reads "10", not 16, and
    // 0x05 keeps its leading zero. A refusal that came without a code reads "?".
    const std::pair<std::optional<int>, QString> cases[] = {
        {0x11, notOffered},
        {0x12, notOffered},
        {0x7E, notOffered},
        {0x7F, notOffered},
        {0x31, notOffered},
        {0x33, l.oxWhyLocked()},
        {0x37, l.oxWhyLocked()},
        {0x22, l.oxWhyNotNow()},
        {0x21, l.oxWhyBusy()},
        {0x78, l.oxWhyBusy()},
        {0x10, QStringLiteral("It is there, and refused (reason 10).")},
        {0x05, QStringLiteral("It is there, and refused (reason 05).")},
        {std::nullopt, QStringLiteral("It is there, and refused (reason ?).")},
    };
    // The failure message prints the code in decimal, so 0x33 appears as 51, and a missing code as
    // -1.
    for (const auto& [code, text] : cases) EXPECT_EQ(mer::refusalText(l, code), text) << code.value_or(-1);
    // refusalReason gives a fixed word instead of a sentence in the user's language, and it is
    // finer: 0x31 is "out_of_range" here but shares the "not offered" sentence above.
    EXPECT_EQ(mer::refusalReason(0x31), QStringLiteral("out_of_range"));
}

// Test numbers without a name, 0 among them, fall back to two hex digits.
TEST(ProWords, TestAndMonitorNames) {
    const auto& l = texts();
    EXPECT_EQ(mer::proTestName(l, 1), QStringLiteral("Rich-to-lean threshold voltage"));
    EXPECT_EQ(mer::proTestName(l, 12), QStringLiteral("Misfires on the last or this drive"));
    EXPECT_EQ(mer::proTestName(l, 0x85), QStringLiteral(u"Test 85 (the maker\u2019s own)"));
    EXPECT_EQ(mer::proTestName(l, 0), QStringLiteral(u"Test 00 (the maker\u2019s own)"));

    // Oxygen sensors count from 0x01, four to a bank: 0x0B is 10 places on, and 10 / 4 = 2
    // remainder 2 gives bank 3 sensor 3. Their heaters count the same way from 0x41. For misfires
    // 0xA1 means all cylinders and the cylinders follow it, so 0xAD - 0xA1 = 12. 0x11 lies just
    // past the sixteen oxygen sensors and falls back.
    const std::pair<int, QString> monitors[] = {
        {0x01, QStringLiteral(u"Oxygen sensor \u00B7 bank 1 sensor 1")},
        {0x0B, QStringLiteral(u"Oxygen sensor \u00B7 bank 3 sensor 3")},
        {0x22, QStringLiteral(u"Catalytic converter \u00B7 bank 2")},
        {0x36, QStringLiteral(u"Valve timing (VVT) \u00B7 bank 2")},
        {0x3B, QStringLiteral(u"Fuel vapour (EVAP) \u00B7 leak of 0.040\u2033")},
        {0x42, QStringLiteral(u"Oxygen sensor heater \u00B7 bank 1 sensor 2")},
        {0xA1, QStringLiteral("Misfire, all cylinders")},
        {0xAD, QStringLiteral("Misfire, cylinder 12")},
        {0xB1, QStringLiteral(u"Particulate filter \u00B7 bank 2")},
        {0xE1, QStringLiteral(u"Monitor E1 (the maker\u2019s own)")},
        {0x11, QStringLiteral(u"Monitor 11 (the maker\u2019s own)")},
    };
    // The id is printed in decimal: a failure at 0xAD shows 173.
    for (const auto& [id, name] : monitors) EXPECT_EQ(mer::proMonitorName(l, id), name) << id;
}

}  // namespace
}  // namespace pro_test
