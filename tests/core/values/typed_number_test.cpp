// What a person types as a number: where the program's language writes
// thousands with a point, a point that can group them is no decimal point;
// a typed year has four digits.
#include "lib/core/base/typed_number.h"
#include "tests/support/typing_language.h"

#include <gtest/gtest.h>

namespace typed_number_cases {

using namespace mer;

TEST(TypedNumber, APointCanGroupThousandsOnlyBeforeThreeDigits) {
    struct Case {
        const char* latin;
        bool groups;
    };
    const Case cases[] = {
        {"25.000", true},  {"1.250.000", true}, {"1.250,5", true}, {"100.000", true}, {"10.125", true},
        {"12.5", false},   {"1.2500", false},   {"0.125", false},  {"25000", false},  {".500", false},
        {"1,250.5", false}, {"12.50", false},
    };
    for (const Case& c : cases) EXPECT_EQ(pointCanMarkThousands(QString::fromLatin1(c.latin)), c.groups) << c.latin;
}

// Every reader below the screens follows the program's language: in Spanish
// "25.000" is no amount at all rather than 25, in English it is 25.
TEST(TypedNumber, ReadersFollowTheTypingLanguage) {
    struct Case {
        const char* lang;
        const char* typed;
        std::optional<double> amount;
        std::optional<qint64> whole;
    };
    const Case cases[] = {
        {"es", "25.000", std::nullopt, std::nullopt}, {"es", "12.5", 12.5, std::nullopt}, {"es", "25000", 25000, 25000},
        {"es", "0.125", 0.125, std::nullopt},         {"en", "25.000", 25, std::nullopt}, {"ar", "25.000", 25, std::nullopt},
        {"", "25.000", 25, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.typed);
        TypingLanguage typing(QString::fromLatin1(c.lang));
        EXPECT_EQ(readTypedAmount(QString::fromLatin1(c.typed)), c.amount);
        EXPECT_EQ(readTypedWhole(QString::fromLatin1(c.typed)), c.whole);
        EXPECT_EQ(typedAmountText(QString::fromLatin1(c.typed)).has_value(), c.amount.has_value());
    }
    EXPECT_FALSE(typingGroupsWithPoint());
}

TEST(TypedNumber, AYearHasFourDigits) {
    struct Case {
        QString typed;
        std::optional<qint64> year;
    };
    const Case cases[] = {
        {"2019", 2019}, {QString::fromUtf8("٢٠١٩"), 2019}, {" 1999 ", 1999}, {"209", std::nullopt}, {"20a9", std::nullopt},
        {"20190", std::nullopt}, {"-2019", std::nullopt}, {"2019.0", std::nullopt}, {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(readTypedYear(c.typed), c.year) << c.typed.toStdString();
}

}  // namespace typed_number_cases
