#pragma once
// ISO-8601 texts and calendar arithmetic on rt::Instant. The UTC calendar is
// computed here; local time is the platform's time zone (the C library's, so
// the TZ variable applies; call tzset() after changing it).
#include "runtime/instant.h"

#include <QString>
#include <QStringView>
#include <compare>
#include <optional>
#include <string_view>

namespace rt {

// A calendar day (no time, no zone).
struct LocalDate {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    constexpr auto operator<=>(const LocalDate&) const = default;
};

// Calendar fields of an instant, in UTC or in local time.
struct DateTimeParts {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int micro = 0;          // 0..999999
    int weekday = 4;        // 1 = Monday .. 7 = Sunday
    int offsetSeconds = 0;  // east of UTC; 0 for UTC parts
    LocalDate date() const { return {year, month, day}; }
};

// --- ISO-8601 ---------------------------------------------------------------

// Reads "YYYY-MM-DD", or a date, "T" (or "t" or a space) and "HH:MM",
// optionally ":SS" and a fraction (after "." or ","; digits beyond the
// microsecond are dropped), optionally followed by a zone: "Z" (or "z"), or a
// signed offset "+HH:MM", "+HHMM" or "+HH". Without a zone the text is local
// wall-clock time. Fields out of range (month 13, 25:00, February 30) make
// the text unreadable: nullopt. So is a text whose instant falls outside the
// UTC years 0000 to 9999, which isoUtc could not write back readably.
std::optional<Instant> parseIso(std::string_view text);
std::optional<Instant> parseIso(QStringView text);
// The instant a text names, read as parseIso reads it but without its limit
// to the UTC years 0000 to 9999 ("9999-12-31T23:30:00-01:00" names an
// instant of the year 10000): for putting in order texts that parseIso
// refuses. nullopt for a text that names no instant.
std::optional<Instant> isoInstant(QStringView text);

// "2025-03-01T07:00:00Z": UTC to the second, any fraction cut off (not rounded).
QString isoUtc(Instant t);
// "2025-03-01T07:00:00.250Z", or six fraction digits when the microseconds
// are not zero ("2025-03-01T07:00:00.250001Z").
QString isoUtcFull(Instant t);

// --- UTC calendar -------------------------------------------------------------

DateTimeParts utcParts(Instant t);
// The instant of a UTC wall time. Fields out of range are carried over
// (month 13 is January of the next year, day 0 the last day of the month
// before, minute 60 the next hour).
Instant utcTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int micro = 0);

// --- local calendar (the platform's time zone) --------------------------------

DateTimeParts localParts(Instant t);
LocalDate localDate(Instant t);
// "YYYY-MM-DD" of the local day of an instant.
QString localDay(Instant t);
// The instant of a local wall time, carrying over fields out of range like
// utcTime. A wall time skipped by a daylight-saving change is taken as if the
// clock had not been changed (02:30 on a spring-forward night at 02:00 gives
// 03:30 local); a repeated one gives one of its two instants.
Instant localTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int micro = 0);
Instant localStartOfDay(LocalDate d);
Instant localAt(LocalDate d, int hour, int minute = 0);
// 09:00 local time on that day.
Instant localNineAm(LocalDate d);

// --- calendar days ----------------------------------------------------------

int daysInMonth(int year, int month);
// The date with fields out of range carried over (month 13, day 0, day 32).
LocalDate makeDate(int year, int month, int day);
LocalDate addDays(LocalDate d, int days);
// Steps whole months; a day past the end of the target month becomes its last
// day (January 31 + 1 month = February 28 or 29).
LocalDate addMonths(LocalDate d, int months);
// b - a in calendar days.
int daysBetween(LocalDate a, LocalDate b);
// 1 = Monday .. 7 = Sunday.
int weekday(LocalDate d);
// "YYYY-MM-DD".
QString dayText(LocalDate d);
// Reads "YYYY-MM-DD" (a real calendar day); nullopt otherwise.
std::optional<LocalDate> parseDay(QStringView text);

}  // namespace rt
