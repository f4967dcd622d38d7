/*
 * Runs the number formatting and parsing functions over tables of inputs and expected results.
 * Formatting is compared as exact text, while rounding and parsing return optionals in which an
 * empty one means that no number came out. The tables lean on the places where number code usually
 * goes wrong: ties, the ends of the 64-bit range, values a double cannot hold exactly, and texts
 * that are only almost numbers. The tests share nothing but the limit constants and can run in any
 * order.
 */
#include "runtime/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

TEST(Numbers, FormatsIntsAndReals) {
    EXPECT_EQ(rt::formatInt(12), "12");
    EXPECT_EQ(rt::formatInt(kMin), "-9223372036854775808");
    // A whole real keeps its ".0", so its text differs from that of the integer 2.
    EXPECT_EQ(rt::formatReal(2.0), "2.0");
    EXPECT_EQ(rt::formatReal(1.5), "1.5");
    EXPECT_EQ(rt::formatReal(-12.25), "-12.25");
    // The shortest text that reads back as this same double; "0.3" would name its neighbour.
    EXPECT_EQ(rt::formatReal(0.30000000000000004), "0.30000000000000004");
    EXPECT_EQ(rt::formatReal(kNaN), "NaN");
    EXPECT_EQ(rt::formatReal(kInf), "Infinity");
    EXPECT_EQ(rt::formatReal(-kInf), "-Infinity");
}

TEST(Numbers, RoundsHalfAwayFromZero) {
    struct Case {
        double value;
        std::optional<qint64> rounded, truncated;
    };
    // Values beyond the range stop at its ends, and only NaN has no integer. The literal
    // 9223372036854775807.0 is held as 2^63, one above kMax, so a plain cast of it would be
    // undefined behaviour.
    const Case cases[] = {
        {2.5, 3, 2},   {-2.5, -3, -2}, {0.5, 1, 0},       {-0.5, -1, 0},   {2.4999, 2, 2},
        {12.9, 13, 12}, {-12.9, -13, -12}, {1e300, kMax, kMax}, {-1e300, kMin, kMin},
        {kInf, kMax, kMax}, {9223372036854775807.0, kMax, kMax}, {kNaN, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rt::roundToInt(c.value), c.rounded) << c.value;
        EXPECT_EQ(rt::truncToInt(c.value), c.truncated) << c.value;
    }
}

TEST(Numbers, FormatsFixedPlacesOnTheExactValue) {
    struct Case {
        double value;
        int places;
        const char* text;
    };
    // Scaling first would give wrong digits: 2.675 * 100 comes out as exactly 267.5 in doubles and
    // would round to 2.68. The last row is far above the 64-bit range, so its digits cannot come
    // through a qint64.
    const Case cases[] = {
        {1.25, 1, "1.3"},      // exact tie: away from zero
        {-1.25, 1, "-1.3"},
        {0.125, 2, "0.13"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {2.675, 2, "2.67"},    // held as 2.67499999...
        {99.95, 1, "100.0"},   // held as 99.9500000000000028...
        {9.999, 2, "10.00"},
        {-0.001, 2, "0.00"},   // no "-0.00"
        {1234567.891, 2, "1234567.89"},
        {0.0, 3, "0.000"},
        {1e22, 0, "10000000000000000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(rt::formatFixed(c.value, c.places), c.text) << c.text;
}

TEST(Numbers, ReadsNumberTexts) {
    struct Case {
        const char* text;
        std::optional<double> real;
        std::optional<qint64> whole;
    };
    // An exponent too large or too small still reads as a real, namely infinity or zero. A whole
    // number gets no such leniency: one past kMax is refused, not held at the limit as in
    // roundToInt, and a point or exponent rules it out even where the value is whole, as in "1e3".
    const Case cases[] = {
        {"12", 12, 12},
        {"-7", -7, -7},
        {"+7", 7, 7},
        {"12.5", 12.5, std::nullopt},
        {".5", 0.5, std::nullopt},
        {"5.", 5, std::nullopt},
        {"1e3", 1000, std::nullopt},
        {"-2.5E-3", -0.0025, std::nullopt},
        {"1e400", kInf, std::nullopt},
        {"-1e400", -kInf, std::nullopt},
        {"1e-400", 0.0, std::nullopt},
        {"0.0000e999", 0.0, std::nullopt},
        {"Infinity", kInf, std::nullopt},
        {"-Infinity", -kInf, std::nullopt},
        {"9223372036854775807", 9223372036854775807.0, kMax},
        {"-9223372036854775808", -9223372036854775808.0, kMin},
        {"9223372036854775808", 9223372036854775808.0, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {".", std::nullopt, std::nullopt},
        {"e5", std::nullopt, std::nullopt},
        {"1e", std::nullopt, std::nullopt},
        {"1.2.3", std::nullopt, std::nullopt},
        {" 1", std::nullopt, std::nullopt},
        {"1 ", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rt::parseReal(std::string_view(c.text)), c.real) << c.text;
        EXPECT_EQ(rt::parseInt(std::string_view(c.text)), c.whole) << c.text;
        EXPECT_EQ(rt::parseReal(QString::fromLatin1(c.text)), c.real) << c.text;
    }
    // NaN is tested apart from the table because it never equals itself, so EXPECT_EQ would fail
    // even on the right answer.
    const auto nan = rt::parseReal(std::string_view("NaN"));
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
    EXPECT_FALSE(rt::parseInt(QStringLiteral("\u0661\u0662")).has_value());  // Arabic-Indic digits
}

TEST(Numbers, ReadsHexTexts) {
    struct Case {
        const char* text;
        std::optional<quint64> value;
    };
    // The limit is on the value, not the length: nineteen digits with leading zeros read as 1,
    // while seventeen digits worth 2^64 are refused.
    const Case cases[] = {
        {"0", 0},
        {"1A", 26},
        {"ff", 255},
        {"00fF", 255},
        {"7E8", 0x7E8},
        {"FFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFFull},
        {"0000000000000000001", 1},
        {"10000000000000000", std::nullopt},  // 2^64
        {"", std::nullopt},
        {"+1", std::nullopt},
        {"-0", std::nullopt},
        {"0x1A", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1g", std::nullopt},
        {"1;ext", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rt::parseHex(std::string_view(c.text)), c.value) << c.text;
        EXPECT_EQ(rt::parseHex(QString::fromLatin1(c.text)), c.value) << c.text;
    }
    EXPECT_FALSE(rt::parseHex(QStringLiteral("\u0661")).has_value());  // an Arabic-Indic digit
    EXPECT_FALSE(rt::parseHex(QStringLiteral("\uFF21")).has_value());  // a full-width A
}

}  // namespace
