/*
 * Turns free text from imported files into numbers, dates and expense categories, checked through
 * tables of inputs and expected results. Numbers and dates that cannot be read give an empty
 * result, while an unmatched category becomes "other". Arabic and Persian digits are read like
 * Latin ones.
 */
#include "lib/core/transfer/import_values.h"

#include <gtest/gtest.h>

namespace mer {
namespace {

TEST(ImportNumber, ReadsTheUsualConventions) {
    // With both separators present, the later one is the decimal mark. A lone comma depends on
    // what follows: "12,5" is 12.5, but three digits make it a thousands mark, so "12,500" is
    // 12500. A minus counts at the front, not in the middle as in "5-3".
    const struct {
        QString in;
        std::optional<double> want;
    } cases[] = {
        {"1,234.56", 1234.56},
        {"1.234,56", 1234.56},
        {"12,5", 12.5},
        {"12,500", 12500},
        {"1,2,3", 123},
        {"1.234.567", 1234567},
        {"3.5", 3.5},
        {"IQD 25,000", 25000},
        {QString::fromUtf16(u"\u0662\u0665\u066B\u0665"), 25.5},
        {QString::fromUtf16(u"\u06F1\u06F2"), 12},
        {"--", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"12.", 12},
        {"-7", -7},
        {"5-3", std::nullopt},
        {"Infinity", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(importNumber(c.in), c.want) << c.in.toStdString();
}

TEST(ImportDate, ReadsDayMonthAndYearFirst) {
    using D = rt::LocalDate;
    EXPECT_EQ(importDate(u"05/03/2024"), (D{2024, 3, 5}));
    // The flag set to false reads the month first, but it has no effect on dates that begin with
    // the year.
    EXPECT_EQ(importDate(u"05/03/2024", false), (D{2024, 5, 3}));
    EXPECT_EQ(importDate(u"2024-03-05 10:30"), (D{2024, 3, 5}));
    EXPECT_EQ(importDate(u"2024-03-05 10:30", false), (D{2024, 3, 5}));
    EXPECT_EQ(importDate(u"5.3.24"), (D{2024, 3, 5}));
    // A given pattern outranks the flag: here the flag says day first, the pattern month first,
    // and the pattern wins.
    EXPECT_EQ(importDate(u"03/05/2024", true, QString("MM/dd/yyyy")), (D{2024, 3, 5}));
    EXPECT_EQ(importDate(u"03/05/2024", false, QString("dd/MM/yyyy")), (D{2024, 5, 3}));
    EXPECT_EQ(importDate(u"03/05/2024", false, QString("yyyy-mm")), (D{2024, 5, 3}));  // no "d": day-first
    EXPECT_EQ(importDate(QString::fromUtf16(u"\u0660\u0665/\u0660\u0663/\u0662\u0660\u0662\u0664")), (D{2024, 3, 5}));
    // Impossible days, years outside the accepted range, a missing part and a number too large for
    // a year are all refused. Month 13 is not rescued by swapping it with the day.
    for (const char16_t* bad : {u"31/04/2024", u"29/02/2023", u"1/1/1979", u"2024/03", u"1/1/2101",
                                u"00/01/2024", u"01/13/2024", u"99999999999/1/2024"}) {
        EXPECT_EQ(importDate(bad), std::nullopt) << QString::fromUtf16(bad).toStdString();
    }
    EXPECT_EQ(importDate(u"29/02/2024"), (D{2024, 2, 29}));
}

TEST(ImportCategory, FirstMatchingRowWins) {
    // Order matters where a text fits two rows: "Parking fine" mentions both and comes out as
    // parking. Letter case is ignored, as "AMENDE" shows.
    const struct {
        const char16_t* in;
        const char* want;
    } cases[] = {
        {u"Car insurance 2024", "insurance"}, {u"Taxi rank", "registration"}, {u"Parking fine", "parking"},
        {u"Oil", "other"},                    {u"غسل السيارة", "wash"},      {u"AMENDE radar", "fine"},
        {u"Home charging", "charging"},       {u"", "other"},
    };
    for (const auto& c : cases) EXPECT_EQ(importCategory(c.in), QString(c.want)) << QString::fromUtf16(c.in).toStdString();
}

}  // namespace
}  // namespace mer
