/*
 * Checks the rules and text parsing under the pro engine on plain strings, without an adapter or a
 * clock. The two whitelists judge a command by its exact text. proAnswers groups the adapter's raw
 * lines into one payload per sender; its second argument is true for CAN frames and false for
 * older buses. asciiOf and vinOf then turn payload bytes into readable text.
 */
#include "lib/core/obd/protocol/elm327.h"
#include "lib/core/obd/pro/pro_rules.h"

#include <gtest/gtest.h>

using namespace mer::obd;

TEST(ProRules, RequestWhitelistAllowsOnlyReads) {
    // Near misses matter most here: 02C000 passes but 02C001 asks for another frame, 010C0D packs
    // two PIDs into one request, and lower case, a trailing space or extra digits are refused
    // rather than tidied up.
    const struct {
        const char* request;
        bool allowed;
    } cases[] = {
        {"0100", true},      {"02C000", true},    {"0A", true},        {"03", true},       {"07", true},
        {"06A1", true},      {"0902", true},      {"1902AF", true},    {"190208", true},   {"1800FF00", true},
        {"22F190", true},    {"22F187", true},    {"22F18C", true},    {"22F195", true},   {"3E00", true},
        {"0200", false},     {"02C001", false},   {"04", false},       {"14FFFFFF", false}, {"1003", false},
        {"22F18A", false},   {"3E80", false},     {"1902af", false},   {"2701", false},    {"3101FF00", false},
        {"2EF190", false},   {"1101", false},     {"0100 ", false},    {"010C0D", false},  {"", false},
        {"ATZ", false},      {"1800FF0000", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(proRequestAllowed(QString::fromLatin1(c.request)), c.allowed) << c.request;
}

// ProSimTest accepts a logged command as soon as one of its lists does, so widening this list also
// loosens the check after each simulator test.
TEST(ProRules, AdapterWhitelistAllowsOnlyItsSettings) {
    // A 29-bit header is set in two steps: ATCP18 gives the top bits and ATSHDA10F1 the other six
    // digits, so the eight-digit ATSH form is refused. ATCRA may stand bare, but ATCF needs its
    // value.
    const struct {
        const char* command;
        bool allowed;
    } cases[] = {
        {"ATSH7E0", true},       {"ATSHDA10F1", true},     {"ATCRA", true},         {"ATCRA7E8", true},
        {"ATCRA18DAF110", true}, {"ATFCSM1", true},        {"ATFCSM0", true},       {"ATST19", true},
        {"AT@1", true},          {"STI", true},            {"ATDPN", true},         {"ATCP18", true},
        {"ATAR", true},          {"ATCF700", true},        {"ATCM1FFFFF00", true},  {"ATFCSH7E0", true},
        {"ATFCSD300000", true},  {"ATZ", false},           {"ATSP0", false},        {"ATCP10", false},
        {"ATSH18DA10F1", false}, {"ATFCSD300010", false},  {"ATMA", false},         {"ATCF", false},
        {"ATFCSM2", false},      {"ATSH7e0", false},       {"ATWS", false},         {"ATST1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(proAdapterCommandAllowed(QString::fromLatin1(c.command)), c.allowed) << c.command;
}

TEST(ProAnswersTest, ReassemblesMultiFrameAndMarksWhatIsMissing) {
    // The first frame announces 0x14 = 20 bytes and carries 6, the next one 7, so 13 have arrived
    // and the payload is kept but marked incomplete.
    const ProAnswers a = proAnswers(QStringLiteral("7E8 10 14 49 02 01 31 47 31\n7E8 21 4A 43 35 34 34 34 52"), true);
    ASSERT_EQ(a.size(), 1u);
    const ProAnswer* e = a.find(QStringLiteral("7E8"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->bytes.size(), 13u);
    EXPECT_FALSE(e->complete);
    EXPECT_EQ(e->bytes.front(), 0x49);
    EXPECT_EQ(e->bytes.back(), 0x52);

    // With its last frame the message is whole and cut to the announced length.
    const ProAnswers whole = proAnswers(
        QStringLiteral("7E8 10 14 49 02 01 31 47 31\r7E8 21 4A 43 35 34 34 34 52\r7E8 22 31 32 33 34 35 36 37"), true);
    EXPECT_TRUE(whole.find(QStringLiteral("7E8"))->complete);
    // 6 + 7 + 7 bytes make exactly the announced 20.
    EXPECT_EQ(whole.find(QStringLiteral("7E8"))->bytes.size(), 20u);
}

TEST(ProAnswersTest, TellsNegativeResponsesApart) {
    // The length byte 03 limits the payload to 7F 19 78; the zeros behind it are padding. The
    // reason is the third payload byte.
    const ProAnswers a = proAnswers(QStringLiteral("7E8 03 7F 19 78 00 00 00 00"), true);
    const ProAnswer* e = a.find(QStringLiteral("7E8"));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->refused());
    EXPECT_EQ(e->reason(), 0x78);
    // The answer is copied out because the temporary ProAnswers ends with this statement.
    const ProAnswer positive = proAnswers(QStringLiteral("7E8 03 59 02 FF"), true).entries().front().second;
    EXPECT_FALSE(positive.refused());
    EXPECT_EQ(positive.reason(), std::nullopt);
}

TEST(ProAnswersTest, DropsWhatDoesNotBelong) {
    // A consecutive frame without its first frame, a flow-control frame,
    // adapter status lines and a single frame claiming more than it holds.
    // A line whose data pieces are not bytes is no frame either.
    const ProAnswers a = proAnswers(
        QStringLiteral("SEARCHING...\n7E9 21 01 02 03\n7E8 30 00 00\nNO DATA\n7EA 05 41 00\n7EB 03 41 0D 7E8"), true);
    // 7EA announces five bytes and brings two. Unlike a started multi-frame message, such a line
    // leaves no incomplete entry behind.
    EXPECT_TRUE(a.empty());
}

TEST(ProAnswersTest, KeepsSendersInOrderAndReads29BitHeaders) {
    // 7E9 comes first on purpose: entries follow arrival, not the numeric order of the headers.
    const ProAnswers a = proAnswers(QStringLiteral("7E9 06 41 00 98 18 80 01\n7E8 06 41 00 BE 3F A8 13"), true);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a.entries()[0].first, QStringLiteral("7E9"));
    EXPECT_EQ(a.entries()[1].first, QStringLiteral("7E8"));

    // The four pieces 18 DA F1 10 join into one sender, 02 is the length and 7E 00 the payload.
    const ProAnswers wide = proAnswers(QStringLiteral("18 DA F1 10 02 7E 00"), true);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide.entries()[0].first, QStringLiteral("18DAF110"));
    EXPECT_EQ(wide.entries()[0].second.bytes, (ObdBytes{0x7E, 0x00}));
}

TEST(ProAnswersTest, OlderBusesGiveWholePayloadsPerUnit) {
    const ProAnswers a = proAnswers(QStringLiteral("48 6B 10 43 01 33 00 00 00 00 E0"), false);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_TRUE(a.entries()[0].second.complete);
    EXPECT_EQ(a.entries()[0].second.bytes.front(), 0x43);
}

TEST(ProText, AsciiAndVin) {
    // Unprintable bytes, 0x7F among them, are dropped and the outer space is trimmed, while the
    // space inside the text stays.
    EXPECT_EQ(asciiOf(ObdBytes{0x00, 0x20, 'A', 'B', 0x7F, ' ', 'C', 0x0A}), QStringLiteral("AB C"));
    ObdBytes withCount{0x01};
    for (char c : std::string("1GCHK23U93F123456")) withCount.push_back(static_cast<std::uint8_t>(c));
    EXPECT_EQ(vinOf(withCount), QStringLiteral("1GCHK23U93F123456"));
    // Also 17 characters long, but a VIN never contains the letter O.
    ObdBytes withO{0x01};
    for (char c : std::string("1GCHK23O93F123456")) withO.push_back(static_cast<std::uint8_t>(c));
    EXPECT_EQ(vinOf(withO), std::nullopt);
}
