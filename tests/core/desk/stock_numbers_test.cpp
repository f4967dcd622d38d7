// Reading typed numbers, writing them back and turning money.
#include "lib/core/desk/stock_numbers.h"

#include <gtest/gtest.h>

#include <optional>

using mer::plainNumber;
using mer::readNumber;
using mer::turnMoney;

// Pins how typed text becomes a number, how a number is written back as text, and how an amount
// turns from one currency into another. The reader gives nullopt for text it refuses, while
// turnMoney hands the amount back unchanged when it has no usable rate.
TEST(DeskNumbers, ReadNumber) {
    struct Case {
        QString text;
        std::optional<double> want;
    };
    // A comma must part groups of three, so 1,250.5 reads but 12,5 does not. Up to twelve digits
    // may stand before the point and four after it: 999999999999.9999 reads, while 13 digits or
    // 1.23456 are refused.
    const Case cases[] = {
        {QString::fromUtf8("  \u0661\u066C\u0662\u0665\u0660  "), 1250},
        {QStringLiteral("12,5"), std::nullopt},  // a decimal comma, not 125
        {QStringLiteral("1,250.5"), 1250.5},
        {QString::fromUtf8("\u0661\u0662\u066B\u0665"), 12.5},
        {QString::fromUtf8("\u06F3\u06F4.\u06F5"), 34.5},
        {QStringLiteral("7 000"), std::nullopt},
        {QStringLiteral("0.0001"), 0.0001},
        {QStringLiteral("999999999999.9999"), 999999999999.9999},
        {QStringLiteral("-5"), std::nullopt},
        {QStringLiteral("1234567890123"), std::nullopt},
        {QStringLiteral("1.23456"), std::nullopt},
        {QStringLiteral("."), std::nullopt},
        {QStringLiteral(".5"), std::nullopt},
        {QStringLiteral("5."), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("1e3"), std::nullopt},
        {QStringLiteral("+5"), std::nullopt},
        {QStringLiteral("1.2.3"), std::nullopt},
        {QString::fromUtf8("\u0968"), std::nullopt},  // a Devanagari digit is no digit here
    };
    for (const auto& c : cases) EXPECT_EQ(readNumber(c.text), c.want) << c.text.toStdString();
}

TEST(DeskNumbers, PlainNumber) {
    struct Case {
        double value;
        const char* want;
    };
    // At most three decimals are written, without trailing zeros: 1.23456 gives 1.235 and 2.0004
    // gives 2.
    const Case cases[] = {
        {5, "5"}, {5.0, "5"}, {2.5, "2.5"}, {1.23456, "1.235"}, {2.0004, "2"},
        {0.1, "0.1"}, {13250, "13250"}, {75.76, "75.76"}, {-2.5, "-2.5"}, {999999999999.0, "999999999999"},
    };
    for (const auto& c : cases) EXPECT_EQ(plainNumber(c.value), QString::fromLatin1(c.want)) << c.value;
}

TEST(DeskNumbers, TurnMoney) {
    const QString usd = QStringLiteral("USD"), iqd = QStringLiteral("IQD");
    // 10 * 1320 = 13200 is 52.8 steps of 250, which rounds to 53 steps, or 13250. The other way,
    // 100000 / 1320 = 75.757... rounds to cents.
    EXPECT_EQ(turnMoney(10, usd, iqd, 1320), 13250);
    EXPECT_EQ(turnMoney(100000, iqd, usd, 1320), 75.76);
    EXPECT_EQ(turnMoney(100000, iqd, usd, 0), 100000);
    EXPECT_EQ(turnMoney(100000, iqd, usd, -5), 100000);
    EXPECT_EQ(turnMoney(0, usd, iqd, 1320), 0);
    EXPECT_EQ(turnMoney(0, iqd, usd, 1320), 0);
    // Within one currency nothing is rounded: 12.345 keeps its third decimal and 777 stays off the
    // 250 step.
    EXPECT_EQ(turnMoney(12.345, usd, usd, 1320), 12.345);
    EXPECT_EQ(turnMoney(777, iqd, iqd, 1320), 777);
    // 125 dinars of a step: halves go away from zero.
    EXPECT_EQ(turnMoney(0.5, usd, iqd, 250), 250);
    EXPECT_EQ(turnMoney(-10, usd, iqd, 1320), -13250);
}
