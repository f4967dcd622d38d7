#pragma once
// The plain rules behind the desk's job forms: how numbers go into fields,
// the order of a job's statuses, the range and results of the date field,
// and the body of a take-in with its checks. Nothing here reads a clock of
// its own or talks to the service.
#include "lib/core/desk/jobs.h"
#include "runtime/instant.h"
#include "runtime/json.h"
#include "runtime/time.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace mer {

// A whole number without decimals or grouping ("12"); any other with exactly
// one decimal, rounded half away from zero ("12.5", "12.3" for 12.34).
QString djPlain(double number);
// A whole number without decimals ("2"); any other in its shortest form ("0.25").
QString djQty(double number);

// "waiting", "inspecting", "approval", "working", "ready", "delivered".
const QStringList& jobStatusOrder();
// The status after `status` in the order of work; none for "delivered",
// "cancelled" and unknown codes.
std::optional<QString> nextJobStatus(const QString& status);

// The days the date field offers around `now` (local): 1 January of last
// year to 1 January five years on. `start` is the day the picker opens on:
// the value's local day (or today) moved into that range.
struct WhenRange {
    rt::LocalDate first, last, start;
};
WhenRange whenRange(rt::Instant now, std::optional<rt::Instant> value);
// What the field hands on after a day was picked: local midnight without the
// time; with it, the picked hour and minute, or 17:00 when the time picker
// was dismissed.
struct WhenClock {
    int hour = 0, minute = 0;
};
rt::Instant whenPicked(rt::LocalDate day, bool withTime, std::optional<WhenClock> time);
// The clock the time picker opens at: the value's local time of day, or 17:00.
WhenClock whenClockOf(std::optional<rt::Instant> value);
// A local wall time as "2026-03-05 17:00" (no seconds, no zone).
QString promisedText(rt::Instant localTime);

// Everything a take-in sends, as the screen holds it.
struct TakeIn {
    std::optional<DeskCar> car;        // a picked car
    std::optional<DeskWho> customer;   // a picked customer
    std::map<QString, QString> fields;  // "car", "plate", "year", ... as typed
    std::optional<QString> fuel;
    std::optional<qint64> technician;
    QString currency = QStringLiteral("IQD");
    std::optional<rt::Instant> promised;
    QString clientKey;

    // The field's text trimmed; none when nothing is left.
    std::optional<QString> v(const QString& name) const;
};

enum class TakeInFault { none, car, complaint, phone };
// The first check that fails, in the order car, complaint, phone.
TakeInFault takeInFault(const TakeIn& in);
// The number fields that hold something they cannot read, in form order:
// "year" (only for a new car) when it is no year of four digits ("20x5",
// "209"), "km" when it is no whole number ("-500"). They would go as null,
// so the screen says so at each of them first.
QStringList takeInUnread(const TakeIn& in);
// The take-in's body, keys in the order the service reads them; "again" only
// on the resend that overrides an open card.
rt::Json takeInBody(const TakeIn& in, bool again = false);

// One work line as its form holds it.
struct LineDraft {
    bool isNew = true;
    QString kind = QStringLiteral("part");
    std::optional<qint64> itemId;      // a new line from a stock item
    QString name;                       // a new line without a stock item
    std::optional<qint64> technician;  // a new line only
    QString qty, price, cost;           // as typed
    bool moneyShown = false;
    bool costShown = false;
};
enum class LineFault { none, qty, what };
LineFault lineFault(const LineDraft& d);
// The line's body: "kind", "item_id", "name", "technician_id", "qty",
// "price", "cost", each only where it applies; numbers go as typed, trimmed.
rt::Json lineBody(const LineDraft& d);

// The job's details as their form holds them.
struct DetailsDraft {
    bool open = false;  // a closed job changes only the next visit and the note
    QString complaint, warranty, nextKm, belongings, note;  // as typed
    std::optional<qint64> technician;
    std::optional<QString> category;
    std::optional<QString> waitingFor;  // sent back unchanged
    std::optional<rt::Instant> promised;
    std::optional<rt::LocalDate> nextOn;

    // The form as it starts from the job: the warranty "0" when it has none,
    // the next day none when it is not a calendar day.
    static DetailsDraft of(const DeskJob& job);
};
// Only an open job needs the complaint.
bool detailsComplaintMissing(const DetailsDraft& d);
// The details body: on an open job "complaint", "technician_id",
// "promised_at", "warranty_days" (0 unless a whole number), "category" (when
// set), "belongings", "waiting_for" (when set); always "next_km" (null
// unless a whole number), "next_on" and "note".
rt::Json detailsBody(const DetailsDraft& d);
// The day `months` on with the same day number; a day past the end of the
// target month carries into the next (31 January + 3 months = 1 May).
rt::LocalDate monthsOn(rt::LocalDate day, int months);

}  // namespace mer
