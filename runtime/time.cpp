/*
 * Turns instants, held as microseconds counted from 1970-01-01 UTC, into calendar fields and
 * ISO-8601 texts and back. Dates pass through a day number: one helper makes it from year, month
 * and day, its inverse takes it apart, and the UTC and plain-date arithmetic is built on that
 * pair. Local time adds the C library's zone rules on top, through localtime_r and mktime. Parsing
 * moves a cursor over ASCII text and ends in UTC arithmetic when the text names a zone, or in the
 * local conversion when it does not. Nothing here keeps state between calls, but local results
 * depend on the process's time zone.
 */
#include "runtime/time.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>

namespace rt {

namespace time_impl {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;

// Rounds towards minus infinity, where C++ division truncates towards zero. One microsecond before
// the epoch, floorDiv(-1, 1000000) is -1 and floorMod gives 999999, so the time falls in the last
// second of 1969 and not in second 0 with a negative fraction.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
constexpr std::int64_t floorMod(std::int64_t a, std::int64_t b) { return a - floorDiv(a, b) * b; }

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12; the day
// may be out of range and is simply added).
constexpr std::int64_t daysFromCivil(std::int64_t y, int m, std::int64_t d) {
    // Years are counted from March, so January and February belong to the year before and the leap
    // day comes last, where it shifts no other month.
    y -= m <= 2;
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (m + 9) % 12;
    // With March as month 0, (153 * mp + 2) / 5 is the number of days before month mp: 0 for
    // March, 31 for April, 61 for May.
    const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 Gregorian years always have 146097 days, and 719468 is the day number of 1970-01-01
    // counted from 0000-03-01. For that date era is 4 and doe 135080, so 584388 + 135080 - 719468
    // gives 0.
    return era * 146097 + doe - 719468;
}

constexpr LocalDate civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters only on the final day
    // of an era: doe 146096 gives 145999 / 365 = 399, while without it the result would be year
    // 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted with the previous March-based year, so they get their year
    // back here.
    return LocalDate{int(yoe + era * 400 + (m <= 2)), m, d};
}

// Days since the epoch of a date whose month and day may be out of range.
std::int64_t normalisedDays(int year, int month, int day) {
    // Counting months from zero lets any month carry: month 13 of 2024 gives 24300, which is
    // January 2025, and month 0 gives 24287, which is December 2023.
    const std::int64_t months = std::int64_t(year) * 12 + (month - 1);
    const std::int64_t y = floorDiv(months, 12);
    const int m = int(floorMod(months, 12)) + 1;
    // The day is added to the first of the already carried month, so day 0 is the last day of the
    // month before.
    return daysFromCivil(y, m, 1) + (day - 1);
}

// Microseconds of a wall time read as if it were UTC.
std::int64_t wallMicros(int year, int month, int day, int hour, int minute, int second, int micro) {
    const std::int64_t days = normalisedDays(year, month, day);
    const std::int64_t secs = days * kSecondsPerDay + std::int64_t(hour) * 3600 + std::int64_t(minute) * 60 + second;
    return secs * kMicrosPerSecond + micro;
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// A small cursor over ASCII text.
struct Cursor {
    std::string_view s;
    std::size_t i = 0;
    bool atEnd() const { return i >= s.size(); }
    // The end reads as a NUL, which matches no digit or separator, so the parsers need no length
    // check before each step.
    char peek() const { return atEnd() ? '\0' : s[i]; }
    bool take(char c) {
        if (peek() != c) return false;
        ++i;
        return true;
    }
    // Exactly n digits.
    bool digits(int n, int& out) {
        // `out` is written only on success, but the cursor stays past the digits already read on
        // failure. A caller must give up then, not try another form.
        int v = 0;
        for (int k = 0; k < n; ++k) {
            const char c = peek();
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
            ++i;
        }
        out = v;
        return true;
    }
};

QString format(const DateTimeParts& p, bool withFraction) {
    // Written by hand for the usual range: formatting through printf is slow
    // when every record of a long list carries a time.
    if (p.year >= 0 && p.year <= 9999 && p.micro >= 0 && p.micro <= 999999) {
        // 27 is the longest form: 10 for the date, 1 for the T, 8 for the time, 7 for a six-digit
        // fraction with its point, and 1 for the Z.
        char16_t text[27];
        int n = 0;
        const auto put = [&](int v, int width) {
            // Fills from the right, so short values get leading zeros: 7 in width 2 becomes "07".
            for (int i = width - 1; i >= 0; --i, v /= 10) text[n + i] = char16_t(u'0' + v % 10);
            n += width;
        };
        put(p.year, 4);
        text[n++] = u'-';
        put(p.month, 2);
        text[n++] = u'-';
        put(p.day, 2);
        text[n++] = u'T';
        put(p.hour, 2);
        text[n++] = u':';
        put(p.minute, 2);
        text[n++] = u':';
        put(p.second, 2);
        if (withFraction) {
            text[n++] = u'.';
            if (p.micro % 1000 == 0)
                put(p.micro / 1000, 3);
            else
                put(p.micro, 6);
        }
        text[n++] = u'Z';
        return QString(reinterpret_cast<const QChar*>(text), n);
    }
    QString s = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
    if (withFraction) {
        if (p.micro % 1000 == 0)
            s += QString::asprintf(".%03d", p.micro / 1000);
        else
            s += QString::asprintf(".%06d", p.micro);
    }
    s += QLatin1Char('Z');
    return s;
}

}  // namespace time_impl


namespace time_impl {
std::optional<Instant> parseIsoFields(std::string_view text);
}  // namespace time_impl

std::optional<Instant> parseIso(std::string_view text) {
    // Only what isoUtc can write back as four-digit years: a zone offset
    // can move 0000-01-01 or 9999-12-31 out of them.
    const std::optional<Instant> t = time_impl::parseIsoFields(text);
    if (!t) return std::nullopt;
    const int year = utcParts(*t).year;
    if (year < 0 || year > 9999) return std::nullopt;
    return t;
}

std::optional<Instant> time_impl::parseIsoFields(std::string_view text) {
    time_impl::Cursor c{text};
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, micro = 0;
    if (!c.digits(4, y) || !c.take('-') || !c.digits(2, mo) || !c.take('-') || !c.digits(2, d)) return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo)) return std::nullopt;
    // A date alone means the start of that day in local time, not in UTC.
    if (c.atEnd()) return localTime(y, mo, d);
    if (!(c.take('T') || c.take('t') || c.take(' '))) return std::nullopt;
    if (!c.digits(2, h) || !c.take(':') || !c.digits(2, mi)) return std::nullopt;
    if (c.take(':')) {
        if (!c.digits(2, s)) return std::nullopt;
        if (c.take('.') || c.take(',')) {
            int n = 0;
            while (c.peek() >= '0' && c.peek() <= '9') {
                // Digits after the sixth are read but not added, which keeps micro below one
                // million however long the fraction is.
                if (n < 6) micro = micro * 10 + (c.peek() - '0');
                ++n;
                ++c.i;
            }
            if (n == 0) return std::nullopt;
            // Scales a short fraction up to microseconds: ".25" leaves micro at 25 with n at 2,
            // and four more steps make it 250000.
            for (int k = n; k < 6; ++k) micro *= 10;
        }
    }
    // Must come before the conversions below, which would carry 25:00 into the next day instead of
    // refusing it. Second 60 is refused too.
    if (h > 23 || mi > 59 || s > 59) return std::nullopt;
    if (c.atEnd()) return localTime(y, mo, d, h, mi, s, micro);
    int offset = 0;  // seconds east of UTC
    if (c.take('Z') || c.take('z')) {
        offset = 0;
    } else if (c.peek() == '+' || c.peek() == '-') {
        const bool negative = c.peek() == '-';
        ++c.i;
        int oh = 0, om = 0;
        if (!c.digits(2, oh)) return std::nullopt;
        // Minutes may be left out, and the colon is optional: "+05", "+0530" and "+05:30" all
        // pass, while "+05:" fails for want of digits.
        if (!c.atEnd()) {
            const bool colon = c.take(':');
            if (!c.digits(2, om)) return std::nullopt;
            (void)colon;
        }
        if (oh > 23 || om > 59) return std::nullopt;
        offset = (oh * 3600 + om * 60) * (negative ? -1 : 1);
    } else {
        return std::nullopt;
    }
    if (!c.atEnd()) return std::nullopt;
    // The offset is east of UTC, so it is subtracted: 07:00+02:00 is 05:00 UTC.
    return Instant{time_impl::wallMicros(y, mo, d, h, mi, s, micro) - std::int64_t(offset) * time_impl::kMicrosPerSecond};
}

namespace time_impl {
// The text in ASCII; none when it holds anything else.
std::optional<std::string> asciiOf(QStringView text) {
    std::string ascii;
    ascii.reserve(std::size_t(text.size()));
    for (QChar ch : text) {
        if (ch.unicode() > 0x7f) return std::nullopt;
        ascii.push_back(char(ch.unicode()));
    }
    return ascii;
}
}  // namespace time_impl

std::optional<Instant> parseIso(QStringView text) {
    const std::optional<std::string> ascii = time_impl::asciiOf(text);
    return ascii ? parseIso(std::string_view(*ascii)) : std::nullopt;
}

std::optional<Instant> isoInstant(QStringView text) {
    const std::optional<std::string> ascii = time_impl::asciiOf(text);
    return ascii ? time_impl::parseIsoFields(std::string_view(*ascii)) : std::nullopt;
}

DateTimeParts utcParts(Instant t) {
    DateTimeParts p;
    const std::int64_t secs = time_impl::floorDiv(t.us, time_impl::kMicrosPerSecond);
    p.micro = int(time_impl::floorMod(t.us, time_impl::kMicrosPerSecond));
    const std::int64_t days = time_impl::floorDiv(secs, time_impl::kSecondsPerDay);
    const std::int64_t sod = time_impl::floorMod(secs, time_impl::kSecondsPerDay);
    const LocalDate d = time_impl::civilFromDays(days);
    p.year = d.year;
    p.month = d.month;
    p.day = d.day;
    p.hour = int(sod / 3600);
    p.minute = int(sod / 60 % 60);
    p.second = int(sod % 60);
    // Day 0 gives 3 + 1 = 4, Thursday. The floor keeps earlier days in range: day -4 gives 6 + 1 =
    // 7, Sunday.
    p.weekday = int(time_impl::floorMod(days + 3, 7)) + 1;  // 1970-01-01 was a Thursday
    p.offsetSeconds = 0;
    return p;
}

QString isoUtc(Instant t) { return time_impl::format(utcParts(t), false); }
QString isoUtcFull(Instant t) { return time_impl::format(utcParts(t), true); }

Instant utcTime(int year, int month, int day, int hour, int minute, int second, int micro) {
    return Instant{time_impl::wallMicros(year, month, day, hour, minute, second, micro)};
}

DateTimeParts localParts(Instant t) {
    const std::time_t secs = std::time_t(time_impl::floorDiv(t.us, time_impl::kMicrosPerSecond));
    std::tm tm{};
    // When the C library cannot convert the instant, the UTC fields stand in, with an offset of 0.
    if (!localtime_r(&secs, &tm)) return utcParts(t);
    DateTimeParts p;
    p.year = tm.tm_year + 1900;
    p.month = tm.tm_mon + 1;
    p.day = tm.tm_mday;
    p.hour = tm.tm_hour;
    p.minute = tm.tm_min;
    p.second = tm.tm_sec;
    p.micro = int(time_impl::floorMod(t.us, time_impl::kMicrosPerSecond));
    // The C library counts from Sunday as 0; this maps Sunday to 7 and Monday to 1.
    p.weekday = (tm.tm_wday + 6) % 7 + 1;
    p.offsetSeconds = int(tm.tm_gmtoff);
    return p;
}

LocalDate localDate(Instant t) { return localParts(t).date(); }

QString localDay(Instant t) { return dayText(localDate(t)); }

Instant localTime(int year, int month, int day, int hour, int minute, int second, int micro) {
    // Carry the fields over on the plain calendar first, then ask the C
    // library for the zone's offset at that wall time.
    const std::int64_t wall = time_impl::wallMicros(year, month, day, hour, minute, second, micro);
    const DateTimeParts w = utcParts(Instant{wall});
    std::tm tm{};
    tm.tm_year = w.year - 1900;
    tm.tm_mon = w.month - 1;
    tm.tm_mday = w.day;
    tm.tm_hour = w.hour;
    tm.tm_min = w.minute;
    tm.tm_sec = w.second;
    // A negative value makes mktime work out for itself whether daylight-saving time applies at
    // that wall time.
    tm.tm_isdst = -1;
    const std::time_t secs = std::mktime(&tm);
    // mktime knows whole seconds only. The fraction comes from the carried fields, as any excess
    // microseconds have already moved into w.second.
    return Instant{std::int64_t(secs) * time_impl::kMicrosPerSecond + w.micro};
}

// Each day's start is looked up in the zone, since a day with a clock change does not last 24
// hours.
Instant localStartOfDay(LocalDate d) { return localTime(d.year, d.month, d.day); }
Instant localAt(LocalDate d, int hour, int minute) { return localTime(d.year, d.month, d.day, hour, minute); }
Instant localNineAm(LocalDate d) { return localAt(d, 9); }

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && time_impl::isLeap(year) ? 29 : kDays[month - 1];
}

LocalDate makeDate(int year, int month, int day) { return time_impl::civilFromDays(time_impl::normalisedDays(year, month, day)); }

// Unlike makeDate, this does not carry the month, so d.month must be 1..12.
LocalDate addDays(LocalDate d, int days) { return time_impl::civilFromDays(time_impl::daysFromCivil(d.year, d.month, d.day) + days); }

LocalDate addMonths(LocalDate d, int months) {
    const std::int64_t total = std::int64_t(d.year) * 12 + (d.month - 1) + months;
    const int y = int(time_impl::floorDiv(total, 12));
    const int m = int(time_impl::floorMod(total, 12)) + 1;
    // Clamping loses the original day, so steps do not undo each other: 2024-01-31 plus one month
    // is 2024-02-29, and one month back from there is 2024-01-29.
    return LocalDate{y, m, std::min(d.day, daysInMonth(y, m))};
}

int daysBetween(LocalDate a, LocalDate b) {
    return int(time_impl::daysFromCivil(b.year, b.month, b.day) - time_impl::daysFromCivil(a.year, a.month, a.day));
}

int weekday(LocalDate d) { return int(time_impl::floorMod(time_impl::daysFromCivil(d.year, d.month, d.day) + 3, 7)) + 1; }

QString dayText(LocalDate d) {
    // Written by hand for the usual range: formatting through printf is slow
    // when a file has tens of thousands of days.
    if (d.year >= 0 && d.year <= 9999 && d.month >= 0 && d.month <= 99 && d.day >= 0 && d.day <= 99) {
        // Works for a single digit only; the range check above ensures that each quotient passed
        // in is 0..9.
        const auto digit = [](int v) { return QChar(char16_t(u'0' + v)); };
        const QChar text[10] = {digit(d.year / 1000),      digit(d.year / 100 % 10), digit(d.year / 10 % 10),
                                digit(d.year % 10),        QChar(u'-'),              digit(d.month / 10),
                                digit(d.month % 10),       QChar(u'-'),              digit(d.day / 10),
                                digit(d.day % 10)};
        return QString(text, 10);
    }
    return QString::asprintf("%04d-%02d-%02d", d.year, d.month, d.day);
}

std::optional<LocalDate> parseDay(QStringView text) {
    if (text.size() != 10) return std::nullopt;
    std::string ascii;
    for (QChar ch : text) {
        if (ch.unicode() > 0x7f) return std::nullopt;
        ascii.push_back(char(ch.unicode()));
    }
    time_impl::Cursor c{ascii};
    int y = 0, m = 0, d = 0;
    if (!c.digits(4, y) || !c.take('-') || !c.digits(2, m) || !c.take('-') || !c.digits(2, d) || !c.atEnd())
        return std::nullopt;
    if (m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return std::nullopt;
    return LocalDate{y, m, d};
}

}  // namespace rt
