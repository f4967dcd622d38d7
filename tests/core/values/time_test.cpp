/*
 * Checks how ISO time texts are read and written and how calendar dates are stepped, by comparing
 * results with instants built directly from UTC fields. Reading is tried first on accepted and
 * refused texts, then at the year limits, where each accepted text is also written out and read
 * again. The calendar tests go on to local days around the clock changes. Wherever the local zone
 * decides the result, a TzScope holds it for one block. TZ belongs to the whole process, so these
 * blocks follow one another and must not run side by side on several threads.
 */
#include "runtime/time.h"
#include "tests/core/values/tz_scope.h"

#include <gtest/gtest.h>

namespace {

using rt::Instant;
using rt::LocalDate;
using values_test::TzScope;

// Builds the expected values below. The last argument is in microseconds, the unit an Instant
// counts from 1970, so half a second is 500000.
Instant utcAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int us = 0) {
    return rt::utcTime(y, mo, d, h, mi, s, us);
}

TEST(IsoTime, ReadsZonedForms) {
    TzScope tz("Europe/Paris");  // must not matter for zoned texts
    struct Case {
        const char* text;
        Instant expected;
    };
    // The offset is subtracted to reach UTC: 10:00 at +03:00 is 07:00, and 10:00 at -05:30 is
    // 15:30. The last row lies before 1970, so its count is negative: half a second short of zero
    // is -500000.
    const Case cases[] = {
        {"2025-03-01T10:00:00+03:00", utcAt(2025, 3, 1, 7)},
        {"2025-03-01T10:00:00+0300", utcAt(2025, 3, 1, 7)},
        {"2025-03-01T10:00:00+03", utcAt(2025, 3, 1, 7)},
        {"2025-03-01T10:00:00-05:30", utcAt(2025, 3, 1, 15, 30)},
        {"2025-03-01T10:00:00Z", utcAt(2025, 3, 1, 10)},
        {"2025-03-01t10:00:00z", utcAt(2025, 3, 1, 10)},
        {"2025-03-01 10:00Z", utcAt(2025, 3, 1, 10)},
        {"2025-03-01T10:00:05.5Z", utcAt(2025, 3, 1, 10, 0, 5, 500000)},
        {"2025-03-01T10:00:05,25Z", utcAt(2025, 3, 1, 10, 0, 5, 250000)},
        {"2025-03-01T10:00:05.1234569Z", utcAt(2025, 3, 1, 10, 0, 5, 123456)},  // beyond micros: cut
        {"2025-03-01T00:30:00+01:00", utcAt(2025, 2, 28, 23, 30)},              // crosses the day
        {"2024-02-29T23:59:59Z", utcAt(2024, 2, 29, 23, 59, 59)},
        {"1969-12-31T23:59:59.5Z", Instant{-500000}},
    };
    for (const auto& c : cases) EXPECT_EQ(rt::parseIso(std::string_view(c.text)), c.expected) << c.text;
}

// Without a zone in the text, the offset in force on that date in the process zone applies. Paris
// is one hour ahead of UTC in March and two in July, so 10:00 becomes 09:00 in one case and 08:00
// in the other. A date alone means local midnight, which is 23:00 UTC of the day before.
TEST(IsoTime, ReadsUnzonedFormsAsLocalTime) {
    {
        TzScope tz("Europe/Paris");
        EXPECT_EQ(rt::parseIso(std::string_view("2025-03-01")), utcAt(2025, 2, 28, 23));
        EXPECT_EQ(rt::parseIso(std::string_view("2025-03-01 10:00")), utcAt(2025, 3, 1, 9));
        EXPECT_EQ(rt::parseIso(std::string_view("2025-07-01T10:00:00.25")), utcAt(2025, 7, 1, 8, 0, 0, 250000));
    }
    {
        // The block above has ended and put its zone back before this one is set. This text goes
        // through the QString form of the reader.
        TzScope tz("UTC");
        EXPECT_EQ(rt::parseIso(QStringLiteral("2025-03-01T10:00")), utcAt(2025, 3, 1, 10));
    }
}

// A text must match in full: no blank at either end or before the offset, two digits for month and
// day, and minutes once an hour is given. Fields out of range are refused and not carried over,
// unlike the numbers given to makeDate and utcTime. A date alone may not carry a zone.
TEST(IsoTime, RefusesOtherTexts) {
    const char* cases[] = {
        "", "tomorrow", "5", "2025-03-01T", "2025-03-01T10", "2025-3-1", "20250301",
        "2025-13-01", "2025-00-10", "2025-02-29", "2025-04-31", "2025-03-01T24:00",
        "2025-03-01T10:60", "2025-03-01T10:00:60", "2025-03-01T10:00:00.", "2025-03-01T10:00:00+3",
        "2025-03-01T10:00:00+03:0", "2025-03-01T10:00:00+24:00", "2025-03-01T10:00:00Zjunk",
        "2025-03-01Z", " 2025-03-01", "2025-03-01T10:00:00 +03:00",
    };
    for (const char* text : cases) EXPECT_FALSE(rt::parseIso(std::string_view(text)).has_value()) << text;
    // These are the Arabic-Indic digits of 2025. Only the ASCII digits count as digits here.
    EXPECT_FALSE(rt::parseIso(QStringLiteral("\u0662\u0660\u0662\u0665-03-01")).has_value());
}

TEST(IsoTime, WhatIsReadAtTheYearLimitsIsWrittenBackReadably) {
    // Read, written, read again: the same instant, or nothing at the first reading.
    struct Case {
        const char* text;
        bool readable;
    };
    // The limit applies to the UTC year, not the year written. Midnight at the start of year 0
    // needs 14:00 at +14:00, so one microsecond earlier is refused. At the other end, 18:59:59 at
    // -05:00 is 23:59:59 UTC, the last whole second accepted.
    const Case cases[] = {
        {"0000-01-01T00:00+01:00", false},  // UTC year -1
        {"9999-12-31T23:30-01:00", false},  // UTC year 10000
        {"9999-12-31T23:59:59-05:00", false},
        {"9999-12-31T19:00:00-05:00", false},  // 10000-01-01T00:00:00Z
        {"9999-12-31T18:59:59-05:00", true},
        {"0000-01-01T00:00:00+14:00", false},
        {"0000-01-01T13:59:59.999999+14:00", false},
        {"0000-01-01T14:00:00+14:00", true},
        {"0001-01-01T00:00:00+14:00", true},  // 0000-12-31T10:00:00Z
        {"0000-01-01T00:00Z", true},
        {"0000-01-01T00:30-00:30", true},
        {"0000-02-29T12:00:00-14:00", true},  // year 0 is a leap year
        {"9999-12-31T23:59:59Z", true},
        {"9999-12-31T22:30-01:00", true},
        {"9999-12-31T23:59:60Z", false},  // leap seconds are not read
        {"2016-12-31T23:59:60Z", false},
        {"10000-01-01T00:00:00Z", false},
        {"-0001-12-31T00:00:00Z", false},
        {"2025-03-01T10:00:00+03:00", true},
    };
    for (const Case& c : cases) {
        const auto first = rt::parseIso(std::string_view(c.text));
        EXPECT_EQ(first.has_value(), c.readable) << c.text;
        if (!first) continue;
        const QString written = rt::isoUtc(*first);
        // isoUtc drops fractions of a second, so this comparison holds only because every readable
        // row above falls on a whole second. A row with a fraction could be checked only through
        // isoUtcFull.
        EXPECT_EQ(rt::parseIso(written), first) << c.text << " -> " << written.toStdString();
        EXPECT_EQ(rt::parseIso(rt::isoUtcFull(*first)), first) << c.text;
    }
    {
        // A local wall time that UTC pushes past the limit is refused too.
        TzScope tz("Asia/Tokyo");
        // Tokyo is ahead of UTC, so early morning on the first day of year 0 falls in the year
        // before. Late on the last day of 9999 is still the same day in UTC.
        EXPECT_FALSE(rt::parseIso(std::string_view("0000-01-01T03:00")).has_value());
        EXPECT_TRUE(rt::parseIso(std::string_view("9999-12-31T23:00")).has_value());
    }
    {
        TzScope tz("America/New_York");
        // New York is behind UTC, so here the upper limit is the one crossed: with five hours
        // added, 23:59:59 lands in year 10000, while 18:59:59 becomes 23:59:59 UTC.
        EXPECT_FALSE(rt::parseIso(std::string_view("9999-12-31T23:59:59")).has_value());
        EXPECT_TRUE(rt::parseIso(std::string_view("9999-12-31T18:59:59")).has_value());
    }
}

// What parseIso refuses past its years still names an instant, in order.
TEST(IsoTime, InstantsPastTheYearLimitsAreNamedForOrdering) {
    // 23:30 at -01:00 is 00:30 UTC on the first day of year 10000, a text parseIso refuses in the
    // test above. Such an instant can be compared with others, but it must not be expected to
    // survive being written and read again.
    const std::optional<rt::Instant> far = rt::isoInstant(u"9999-12-31T23:30-01:00");
    ASSERT_TRUE(far);
    EXPECT_EQ(rt::utcParts(*far).year, 10000);
    EXPECT_EQ(*far, rt::utcTime(10000, 1, 1, 0, 30));
    EXPECT_GT(*far, *rt::parseIso(std::string_view("9999-12-31T23:59:59Z")));
    EXPECT_EQ(rt::isoInstant(u"2025-03-01T10:00:00+03:00"), rt::parseIso(std::string_view("2025-03-01T10:00:00+03:00")));
    // Only the step into UTC may leave the four-digit years. A year written with five digits, a
    // day that does not exist and digits other than ASCII still give nothing.
    for (const char16_t* text : {u"tomorrow", u"", u"10000-01-01T00:00:00Z", u"2025-02-30", u"٢٠٢٥-03-01"})
        EXPECT_FALSE(rt::isoInstant(text)) << QString::fromUtf16(text).toStdString();
}

// isoUtc cuts to the second below and does not round: 999999 microseconds leave the second as it
// is, and -500000 gives 23:59:59, not midnight. isoUtcFull writes three decimals, or six when the
// microseconds are not whole milliseconds, so 999000 gives .999 and 250001 gives .250001.
TEST(IsoTime, WritesUtcTexts) {
    struct Case {
        Instant t;
        const char* seconds;
        const char* full;
    };
    const Case cases[] = {
        {utcAt(2025, 3, 1, 10, 0, 0, 999999), "2025-03-01T10:00:00Z", "2025-03-01T10:00:00.999999Z"},
        {utcAt(2025, 3, 1, 10, 0, 0, 999000), "2025-03-01T10:00:00Z", "2025-03-01T10:00:00.999Z"},
        {utcAt(2025, 3, 1, 7), "2025-03-01T07:00:00Z", "2025-03-01T07:00:00.000Z"},
        {utcAt(2025, 3, 1, 7, 0, 0, 250001), "2025-03-01T07:00:00Z", "2025-03-01T07:00:00.250001Z"},
        {Instant{-500000}, "1969-12-31T23:59:59Z", "1969-12-31T23:59:59.500Z"},
        {Instant{0}, "1970-01-01T00:00:00Z", "1970-01-01T00:00:00.000Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rt::isoUtc(c.t), c.seconds);
        EXPECT_EQ(rt::isoUtcFull(c.t), c.full);
        EXPECT_EQ(rt::parseIso(rt::isoUtcFull(c.t)), c.t) << c.full;
    }
    // The writers ignore the local zone.
    TzScope tz("America/New_York");
    EXPECT_EQ(rt::isoUtc(utcAt(2025, 3, 1, 7)), "2025-03-01T07:00:00Z");
}

TEST(Calendar, NormalisesAndStepsDates) {
    struct Case {
        LocalDate got, expected;
    };
    // makeDate carries: month 13 is January of the next year, day 0 the last day of the month
    // before, and month -11 of 2025 is January 2024, twelve months before January 2025. addMonths
    // instead keeps the day and cuts it to the length of the month reached, so January 31 plus one
    // month is the end of February, not a day in March.
    const Case cases[] = {
        {rt::makeDate(2025, 13, 1), {2026, 1, 1}},
        {rt::makeDate(2025, 3, 0), {2025, 2, 28}},
        {rt::makeDate(2024, 3, 0), {2024, 2, 29}},
        {rt::makeDate(2025, 0, 1), {2024, 12, 1}},
        {rt::makeDate(2025, 1, 32), {2025, 2, 1}},
        {rt::makeDate(2025, -11, 1), {2024, 1, 1}},
        {rt::addMonths({2025, 1, 31}, 1), {2025, 2, 28}},
        {rt::addMonths({2024, 1, 31}, 1), {2024, 2, 29}},
        {rt::addMonths({2025, 3, 31}, -1), {2025, 2, 28}},
        {rt::addMonths({2025, 12, 15}, 1), {2026, 1, 15}},
        {rt::addMonths({2027, 1, 31}, 13), {2028, 2, 29}},
        {rt::addMonths({2025, 5, 31}, -13), {2024, 4, 30}},
        {rt::addDays({2024, 12, 31}, 60), {2025, 3, 1}},
        {rt::addDays({2025, 3, 1}, -1), {2025, 2, 28}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << rt::dayText(c.expected).toStdString();
    // January has 31 days and February 2025 has 28; with March 1 that makes 60, the reverse of the
    // addDays row above.
    EXPECT_EQ(rt::daysBetween({2024, 12, 31}, {2025, 3, 1}), 60);
    EXPECT_EQ(rt::weekday({2025, 3, 1}), 6);  // a Saturday
    EXPECT_EQ(rt::dayText({2025, 3, 1}), "2025-03-01");
    EXPECT_EQ(rt::parseDay(u"2024-02-29"), (LocalDate{2024, 2, 29}));
    EXPECT_FALSE(rt::parseDay(u"2025-02-29").has_value());
    EXPECT_FALSE(rt::parseDay(u"2025-3-01").has_value());
    // The carries add up: month 13 with day 0 is December 31, 2025, and hour 24 moves it on to
    // January 1, 2026.
    EXPECT_EQ(rt::utcTime(2025, 13, 0, 24, 0), utcAt(2026, 1, 1));
}

// Local days and local 09:00 across the spring and autumn changes: a local
// day is 23 or 25 hours long there, so day steps must be calendar steps.
TEST(Calendar, LocalDaysAcrossDaylightSavingChanges) {
    struct Zone {
        const char* tz;
        LocalDate springDay;  // the clocks go forward during this day
        LocalDate autumnDay;  // the clocks go back during this day
        // Hours local time is ahead of UTC outside summer time, so a local hour h is h - offset in
        // UTC: 09:00 is 08:00 for Paris and 14:00 for New York.
        int winterOffsetHours;
    };
    const Zone zones[] = {
        {"Europe/Paris", {2025, 3, 30}, {2025, 10, 26}, 1},
        {"America/New_York", {2025, 3, 9}, {2025, 11, 2}, -5},
    };
    for (const auto& z : zones) {
        SCOPED_TRACE(z.tz);
        TzScope tz(z.tz);
        const int w = z.winterOffsetHours;
        const LocalDate before = rt::addDays(z.springDay, -1);
        EXPECT_EQ(rt::localNineAm(before), utcAt(before.year, before.month, before.day, 9 - w));
        // The clocks have already gone forward by nine in the morning, so the offset is one hour
        // greater and the instant one hour earlier: 07:00 UTC for Paris, 13:00 for New York.
        EXPECT_EQ(rt::localNineAm(z.springDay), utcAt(z.springDay.year, z.springDay.month, z.springDay.day, 9 - w - 1));
        EXPECT_EQ(rt::localNineAm(z.springDay) - rt::localNineAm(before), rt::hours(23));
        EXPECT_EQ(rt::localNineAm(z.autumnDay) - rt::localNineAm(rt::addDays(z.autumnDay, -1)), rt::hours(25));
        EXPECT_EQ(rt::localStartOfDay(rt::addDays(z.springDay, 1)) - rt::localStartOfDay(z.springDay), rt::hours(23));

        // Stepping 24 hours from late evening lands on the right local day
        // only with the zone in mind.
        const Instant lateEvening = rt::localAt(before, 23, 30);
        EXPECT_EQ(rt::localDay(lateEvening), rt::dayText(before));
        // Half an hour reaches midnight and 23 hours use up the spring day, so the remaining half
        // hour ends at 00:30 on the day after it.
        EXPECT_EQ(rt::localDay(lateEvening + rt::hours(24)), rt::dayText(rt::addDays(z.springDay, 1)));  // 23-hour day
        const Instant autumnLate = rt::localAt(z.autumnDay, 23, 30);
        // With the repeated hour, 23:30 comes 24 and a half hours after midnight, so going back 24
        // hours stops at 00:30 of the same day.
        EXPECT_EQ(rt::localDay(autumnLate - rt::hours(24)), rt::dayText(z.autumnDay));  // 25-hour day

        const auto parts = rt::localParts(rt::localNineAm(z.springDay));
        EXPECT_EQ(parts.hour, 9);
        EXPECT_EQ(parts.offsetSeconds, (w + 1) * 3600);
        EXPECT_EQ(parts.date(), z.springDay);

        // Month 13 and day 0 carry over in local time as well.
        EXPECT_EQ(rt::localTime(2025, 13, 0, 9), rt::localNineAm({2025, 12, 31}));
        // Noon is well away from any clock change, so only the carry from March 0 to February 28
        // is under test.
        EXPECT_EQ(rt::localDate(rt::localTime(2025, 3, 0, 12)), (LocalDate{2025, 2, 28}));
    }
    // The clocks jump from 02:00 to 03:00 on that day. Taking 02:30 with the winter offset of one
    // hour gives 01:30 UTC, which the summer offset then shows as 03:30.
    TzScope paris("Europe/Paris");
    // 02:30 does not exist on the spring day there; it reads as 03:30 CEST.
    EXPECT_EQ(rt::localTime(2025, 3, 30, 2, 30), utcAt(2025, 3, 30, 1, 30));
    EXPECT_EQ(rt::localParts(rt::localTime(2025, 3, 30, 2, 30)).hour, 3);
}

}  // namespace
