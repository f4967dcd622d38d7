/*
 * Checks how raw adapter text becomes data, from cleaned lines and CAN frames through payloads per
 * unit to single values, trouble codes and readiness monitors. Most tests are tables of literal
 * answers with the expected result. K-line answers are built by kFrame, because their checksum has
 * to match, while CAN answers are written out. Calls that parse payloads take a flag for the bus
 * kind, since header, length and joining rules differ between the two.
 */
#include "lib/core/obd/protocol/obd_answers.h"

#include <gtest/gtest.h>

using namespace mer::obd;

namespace {

using Units = std::vector<std::pair<QString, ObdBytes>>;

// Builds a K-line frame with its header and checksum.
QString kFrame(std::vector<int> bytes) {
    int sum = 0;
    for (int b : bytes) sum += b;
    bytes.push_back(sum & 0xFF);
    QStringList parts;
    for (int b : bytes) parts << hex2(b);
    return parts.join(QLatin1Char(' '));
}

// Units are listed in the order in which they first appear in the answer. An empty list means that
// nothing in the answer may be accepted.
struct ParseCase {
    const char* what;
    QString answer;
    bool can;
    Units units;
};

}  // namespace

TEST(ObdPayloads, ParsingTable) {
    // In the 20-byte case, 10 14 announces 0x014 = 20 bytes. The first frame brings 6, the next
    // two 6 each, and the last adds 2 before its AA filler is cut. A repeated unit is treated
    // differently by bus: on CAN a later single frame replaces the payload, on K-line a later
    // frame is appended without its response byte.
    const std::vector<ParseCase> cases = {
        {"two 11-bit units, search message skipped",
         "SEARCHING...\r7E8 06 41 00 BE 3F A8 13 00\r7E9 06 41 00 98 18 80 01 00\r\r",
         true,
         {{"7E8", {0x41, 0x00, 0xBE, 0x3F, 0xA8, 0x13}}, {"7E9", {0x41, 0x00, 0x98, 0x18, 0x80, 0x01}}}},
        {"unit order follows the first line of each", "7e9 03 41 0D 00\n7E8 03 41 0D 32", true,
         {{"7E9", {0x41, 0x0D, 0x00}}, {"7E8", {0x41, 0x0D, 0x32}}}},
        {"first frame of 20 bytes and three consecutive frames, filler cut",
         "7E8 10 14 49 02 01 31 44 34\r7E8 21 47 50 30 30 52 35\r7E8 22 35 42 31 32 33 34\r7E8 23 35 36 AA AA AA AA",
         true,
         {{"7E8", {0x49, 0x02, 0x01, 0x31, 0x44, 0x34, 0x47, 0x50, 0x30, 0x30, 0x52, 0x35, 0x35, 0x42, 0x31, 0x32,
                   0x33, 0x34, 0x35, 0x36}}}},
        {"frames of two units interleaved",
         "7E8 10 0A 62 F1 90 41 42 43\r7E9 03 41 0D 10\r7E8 21 44 45 46 47 00 00 00", true,
         {{"7E8", {0x62, 0xF1, 0x90, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47}}, {"7E9", {0x41, 0x0D, 0x10}}}},
        {"consecutive frame without a first frame", "7E8 21 47 50 30 30 52 35 35", true, {}},
        {"single frame then a stray consecutive frame", "7E8 02 41 0D\r7E8 21 47 50", true, {{"7E8", {0x41, 0x0D}}}},
        {"29-bit unit", "18 DA F1 10 06 41 00 BE 3F A8 13", true, {{"18DAF110", {0x41, 0x00, 0xBE, 0x3F, 0xA8, 0x13}}}},
        {"29-bit line with five tokens", "18 DA F1 10 03", true, {}},
        {"29-bit multi-frame",
         "18 DA F1 10 10 0B 62 F1 90 31 32 33\n18 DA F1 10 21 34 35 36 37 38 55 55", true,
         {{"18DAF110", {0x62, 0xF1, 0x90, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38}}}},
        {"length beyond the frame, zero length, flow control", "7E8 07 41 0C 1A\r7E8 00 41 0C\r7E8 30 00 00", true, {}},
        {"adapter messages and bad tokens", "NO DATA\r?\rBUS INIT: ...ERROR\r7E8 03 41 0G 00\r7E8 03 41", true, {}},
        {"a data token of three digits is no byte", "7E8 03 41 10D 00\r7E9 03 41 0D 07", true, {{"7E9", {0x41, 0x0D, 0x07}}}},
        {"a later single frame replaces the unit's payload", "7E8 03 41 0D 10\r7E8 03 41 0D 20", true,
         {{"7E8", {0x41, 0x0D, 0x20}}}},
        {"K-line frames of one unit joined after the repeated response byte",
         kFrame({0x48, 0x6B, 0x10, 0x43, 0x01, 0x33, 0x02, 0x00, 0x00, 0x00}) + "\r" +
             kFrame({0x48, 0x6B, 0x10, 0x43, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00}),
         false,
         {{"10", {0x43, 0x01, 0x33, 0x02, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00}}}},
        {"K-line units by sender address, checksum dropped",
         kFrame({0x48, 0x6B, 0x10, 0x41, 0x0D, 0x00}) + "\r" + kFrame({0x48, 0x6B, 0x1a, 0x41, 0x0D, 0x05}), false,
         {{"10", {0x41, 0x0D, 0x00}}, {"1A", {0x41, 0x0D, 0x05}}}},
        {"K-line: short lines and 3-digit tokens skipped", "48 6B 10 41\r486 B 10 41 0D 00 11", false, {}},
        {"KWP header with length byte", kFrame({0x83, 0xF1, 0x11, 0x41, 0x0D, 0x00}), false, {{"11", {0x41, 0x0D, 0x00}}}},
    };
    for (const auto& c : cases) {
        // Adds the row's description to a failure, since all rows share the same checks below.
        SCOPED_TRACE(c.what);
        const ObdPayloads got = obdPayloads(c.answer, c.can);
        // Stops the test on a mismatch, because the loop indexes both lists by the same position.
        ASSERT_EQ(got.size(), c.units.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got.entries()[i].first, c.units[i].first);
            // Compared as hex text so that a failure shows readable bytes.
            EXPECT_EQ(hexBytes(got.entries()[i].second), hexBytes(c.units[i].second));
        }
    }
}

// obdValue returns only the data behind the response byte and the PID, and nothing when no unit
// gave a matching answer with at least one data byte.
TEST(ObdPayloads, ValueOfOnePid) {
    const QString twoUnits = "7E9 03 41 0D 50\r7E8 03 41 0D 10";
    EXPECT_EQ(obdValue(twoUnits, 0x41, 0x0D, true), ObdBytes{0x50});  // the first line's unit
    // Mode 42 answers carry a frame number after the PID, so three bytes are cut here instead of
    // two: 42 0C 00, leaving 1A F8.
    EXPECT_EQ(obdValue("7E8 05 42 0C 00 1A F8", 0x42, 0x0C, true), (ObdBytes{0x1A, 0xF8}));  // frame number skipped
    EXPECT_FALSE(obdValue("7E8 02 41 0C", 0x41, 0x0C, true));       // no data bytes
    EXPECT_FALSE(obdValue("7E8 03 41 0D 10", 0x41, 0x0C, true));    // another PID
    // The refusal's second byte equals the wanted PID 01, so the match has to include the response
    // byte: 7F is not 41.
    EXPECT_FALSE(obdValue("7E8 03 7F 01 12", 0x41, 0x01, true));    // refused
    EXPECT_FALSE(obdValue("NO DATA", 0x41, 0x0C, true));
    EXPECT_EQ(obdValue(kFrame({0x48, 0x6B, 0x10, 0x41, 0x0C, 0x1A, 0xF8}), 0x41, 0x0C, false), (ObdBytes{0x1A, 0xF8}));
}

TEST(ObdPayloads, AdapterFailureTexts) {
    // Matching ignores letter case, a leading < and the dots after BUS INIT, and an error counts
    // even after a good data line. NO DATA is deliberately no bus error: the bus worked but nobody
    // answered, which saysNoData reports instead.
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {"SEARCHING...\nUNABLE TO CONNECT", "UNABLE TO CONNECT"},
        {"BUS INIT: ...ERROR", "BUS INIT ERROR"},
        {"bus init: ... error", "BUS INIT ERROR"},
        {"BUS INIT: OK", std::nullopt},
        {"can error", "CAN ERROR"},
        {"BUS ERROR", "BUS ERROR"},
        {"<FB ERROR", "FB ERROR"},
        {"7E8 03 41 0D 00\n<DATA ERROR", "DATA ERROR"},
        {"RX ERROR", "RX ERROR"},
        {"BUFFER FULL", "BUFFER FULL"},
        {"BUS BUSY", "BUS BUSY"},
        {"LV RESET", "LV RESET"},
        {"NO DATA", std::nullopt},
        {"7E8 03 41 0D 00", std::nullopt},
    };
    for (const auto& [answer, error] : cases) EXPECT_EQ(busError(answer), error) << answer.toStdString();
    EXPECT_TRUE(saysNoData("SEARCHING...\nno data"));
    // The space is required.
    EXPECT_FALSE(saysNoData("NODATA"));
}

// Every reader of adapter text takes its lines and frames from one check.
TEST(ObdPayloads, CheckedLinesFramesAndBusKinds) {
    // The space after \x01 also ends the escape. Without it the following hex digits would become
    // part of the same character.
    const QString answer = QStringLiteral("SEARCHING...\r7E8 06 41 00 BE 3F\x01 A8 13\n7E9 41 0D\n7EA 1G 41 0D\n"
                                          "18 DA F1 10 03 41 0D 20\n18 DA F1 03 41\n7E8 03 41 0D 100\n7E8\n");
    const std::vector<QStringList> lines = hexLines(answer);
    // Seven lines follow the search message. Two are already rejected here, and canFrames rejects
    // two more of the remaining five.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].join(u' '), QStringLiteral("7E8 06 41 00 BE 3F A8 13"));  // the control byte is dropped
    EXPECT_EQ(lines[1].join(u' '), QStringLiteral("7E9 41 0D"));
    const std::vector<CanFrame> frames = canFrames(answer);
    ASSERT_EQ(frames.size(), 3u);  // no 29-bit line of five pieces, no line with a piece that is not a byte
    EXPECT_EQ(frames[0].sender, QStringLiteral("7E8"));
    EXPECT_EQ(frames[0].bytes, (ObdBytes{0x06, 0x41, 0x00, 0xBE, 0x3F, 0xA8, 0x13}));
    // This line, 7E9 41 0D, has no valid length byte and still counts as a frame: canFrames checks
    // only the shape of a line, while lengths matter to obdPayloads.
    EXPECT_EQ(frames[1].sender, QStringLiteral("7E9"));
    EXPECT_EQ(frames[2].sender, QStringLiteral("18DAF110"));
    // The four address pieces are joined into the sender, and the length byte 03 stays in the
    // frame's bytes.
    EXPECT_EQ(frames[2].bytes, (ObdBytes{0x03, 0x41, 0x0D, 0x20}));

    // Both fields are set or both are empty; empty means that the answer names no bus.
    struct Case {
        const char* answer;
        std::optional<bool> can, wide;
    };
    // Replies to ATDPN. A leading A says that the protocol was found automatically and is skipped,
    // so A6 reads as 6. An A on its own still gives a kind, with both flags false, whereas ? gives
    // none.
    const Case cases[] = {
        {"A6", true, false}, {"7\r", true, true}, {"A9", true, true}, {"B", true, false},
        {"A3", false, false}, {"5", false, false}, {"A", false, false}, {"?", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<BusKind> bus = busKindOf(QString::fromLatin1(c.answer));
        EXPECT_EQ(bus.has_value(), c.can.has_value()) << c.answer;
        // If only one side has a value, the check above has already failed. This guard keeps the
        // empty one from being read.
        if (bus && c.can) {
            EXPECT_EQ(bus->can, *c.can) << c.answer;
            EXPECT_EQ(bus->wide, *c.wide) << c.answer;
        }
    }
}

TEST(ObdCodes, DecodingAndCounting) {
    // The top two bits choose the letter P, C, B or U, the next two give the first digit, and the
    // rest are hex digits. 0x9A is 10 01 1010, so 9A BC becomes B, 1, A, BC. The pair 00 00 is
    // padding and no code.
    const std::vector<std::tuple<int, int, std::optional<QString>>> dtcs = {
        {0x01, 0x33, "P0133"}, {0xC1, 0x00, "U0100"}, {0x41, 0x23, "C0123"},
        {0x9A, 0xBC, "B1ABC"}, {0x00, 0x01, "P0001"}, {0x00, 0x00, std::nullopt}};
    for (const auto& [a, b, code] : dtcs) EXPECT_EQ(decodeDtc(a, b), code);

    // The status is always passed as stored, so even the mode 47 answer below prints as stored:
    // obdCodes takes the status from its caller and does not derive it from the mode.
    auto codesOf = [](const QString& answer, int mode, bool can) {
        QStringList out;
        for (const auto& c : obdCodes(obdPayloads(answer, can), mode, ObdCodeStatus::stored, can)) out << c.toString();
        return out.join(QLatin1Char(' '));
    };
    // Count byte 1 with four code bytes: only the first code.
    EXPECT_EQ(codesOf("7E8 06 43 01 01 33 02 00", 0x43, true), "P0133/stored@7E8");
    // A count larger than the bytes present: every pair is read; 00 00 gives nothing; repeats in a unit once.
    EXPECT_EQ(codesOf("7E8 07 43 05 01 33 00 00 01\r", 0x43, true), "P0133/stored@7E8");
    // The count of 2 matches the bytes, so it is the repeat within the unit that leaves one code.
    EXPECT_EQ(codesOf("7E8 06 43 02 01 33 01 33", 0x43, true), "P0133/stored@7E8");
    // The same code from two units is listed twice.
    EXPECT_EQ(codesOf("7E8 04 43 01 01 33\r7E9 04 43 01 01 33", 0x43, true), "P0133/stored@7E8 P0133/stored@7E9");
    // A bare response byte on CAN, another mode, a refusal: nothing.
    EXPECT_EQ(codesOf("7E8 01 43\r7E9 04 47 01 01 33\r7EA 03 7F 03 11", 0x43, true), "");
    // K-line: no count byte, all pairs, odd last byte ignored.
    EXPECT_EQ(codesOf(kFrame({0x48, 0x6B, 0x10, 0x43, 0x01, 0x33, 0xC1, 0x00, 0x00, 0x00}), 0x43, false),
              "P0133/stored@10 U0100/stored@10");
    // After the response byte come 01 33 02. The pair gives P0133 and the single 02 is dropped.
    EXPECT_EQ(codesOf(kFrame({0x48, 0x6B, 0x10, 0x47, 0x01, 0x33, 0x02}), 0x47, false), "P0133/stored@10");

    // The status alone prints with its type name, but inside a code's text only the bare word is
    // used.
    EXPECT_EQ(toString(ObdCodeStatus::permanent), QStringLiteral("ObdCodeStatus.permanent"));
    EXPECT_EQ((ObdCode{"P0420", ObdCodeStatus::pending, "18DAF110"}.toString()), QStringLiteral("P0420/pending@18DAF110"));
}

TEST(ObdMonitors, SparkAndCompressionTables) {
    // "none" stands for a missing result and an empty string for a result without monitors, so the
    // last two checks can tell them apart.
    auto text = [](const std::optional<std::vector<ObdMonitor>>& ms) {
        if (!ms) return QStringLiteral("none");
        QStringList out;
        for (const auto& m : *ms) out << m.toString();
        return out.join(QLatin1Char(' '));
    };
    // The low three bits of the second byte are the continuous monitors: 07 means that all three
    // are supported. The third byte lists the others, and 65 has bits 0, 2, 5 and 6 set: catalyst,
    // evap, o2 and o2_heater.
    EXPECT_EQ(text(obdMonitors({0x00, 0x07, 0x65, 0x00})),
              "misfire:ready fuel:ready components:ready catalyst:ready evap:ready o2:ready o2_heater:ready");
    // The fourth byte uses the same bit positions for tests not yet complete, so 01 turns only the
    // catalyst to waiting.
    EXPECT_EQ(text(obdMonitors({0x00, 0x07, 0x65, 0x01})),
              "misfire:ready fuel:ready components:ready catalyst:waiting evap:ready o2:ready o2_heater:ready");
    // Continuous monitors: bit n+4 set means not complete; unsupported ones are absent.
    EXPECT_EQ(text(obdMonitors({0x00, 0x15, 0x00, 0x00})), "misfire:waiting components:ready");
    // Compression ignition: bits without a monitor are skipped.
    EXPECT_EQ(text(obdMonitors({0x00, 0x08, 0xFF, 0x80})),
              "nmhc_catalyst:ready nox:ready boost:ready exhaust_sensor:ready pm_filter:ready egr:waiting");
    // One byte short of the four that are needed, so there is no result at all.
    EXPECT_EQ(text(obdMonitors({0x00, 0x07, 0x65})), "none");
    EXPECT_EQ(text(obdMonitors({0x00, 0x00, 0x00, 0x00})), "");
}
