/*
 * Turns the typed text and picked values of the desk's forms into JSON bodies, with the checks
 * that belong to them. takeInFault and takeInUnread look at the same draft that takeInBody sends;
 * takeInBody refuses nothing itself, so a caller has to run them first. lineFault stands before
 * lineBody in the same way, and detailsComplaintMissing before detailsBody. DetailsDraft::of fills
 * a form from a job, and detailsBody turns that form back into a request. Apart from the fixed
 * status list, nothing is kept between calls.
 */
#include "lib/core/desk/job_forms.h"

#include "lib/core/base/typed_number.h"
#include "lib/core/workshop/lenient.h"
#include "runtime/numbers.h"

#include <cmath>

namespace mer {
namespace job_forms_impl {

// A field's number as its number field reads it ("20a9", "-500" and "12.5"
// read as none).
std::optional<qint64> wholeOf(const std::optional<QString>& text) { return text ? readTypedWhole(*text) : std::nullopt; }
std::optional<qint64> yearOf(const std::optional<QString>& text) { return text ? readTypedYear(*text) : std::nullopt; }

rt::Json textOrNull(const std::optional<QString>& text) { return text ? rt::Json(rt::toUtf8(*text)) : rt::Json(); }

}  // namespace job_forms_impl

// Wholeness is tested before rounding, so a number that merely rounds to a whole one keeps its
// decimal: 12.04 differs from 12 and gives "12.0".
QString djPlain(double number) {
    if (number == std::round(number)) return rt::formatFixed(number, 0);
    return rt::formatFixed(number, 1);
}

// Keeps the decimals that djPlain would round off, so a quantity of 0.25 stays 0.25 in its field.
QString djQty(double number) {
    if (number == std::round(number)) return rt::formatFixed(number, 0);
    return rt::formatReal(number);
}

const QStringList& jobStatusOrder() {
    // Built on the first call and never changed, so the returned reference stays good for the rest
    // of the run.
    static const QStringList order{QStringLiteral("waiting"), QStringLiteral("inspecting"), QStringLiteral("approval"),
                                   QStringLiteral("working"), QStringLiteral("ready"),      QStringLiteral("delivered")};
    return order;
}

std::optional<QString> nextJobStatus(const QString& status) {
    const qsizetype at = jobStatusOrder().indexOf(status);
    // An unknown code gives -1, which without the first test would step on to index 0, "waiting".
    // "delivered" sits at 5, and 5 + 1 reaches the size of 6, so it has no next status.
    if (at < 0 || at + 1 >= jobStatusOrder().size()) return std::nullopt;
    return jobStatusOrder()[at + 1];
}

// With a `now` in 2026 the range is 2025-01-01 to 2031-01-01, and a value from 2019 opens the
// picker at 2025-01-01.
WhenRange whenRange(rt::Instant now, std::optional<rt::Instant> value) {
    const rt::LocalDate today = rt::localDate(now);
    WhenRange r{.first = {today.year - 1, 1, 1}, .last = {today.year + 5, 1, 1}, .start = value ? rt::localDate(*value) : today};
    // A value older or later than the range opens the picker at the nearest end.
    if (r.start < r.first) r.start = r.first;
    if (r.last < r.start) r.start = r.last;
    return r;
}

rt::Instant whenPicked(rt::LocalDate day, bool withTime, std::optional<WhenClock> time) {
    if (!withTime) return rt::localStartOfDay(day);
    // The same 17:00 as in whenClockOf; change both together, or a field without a value opens at
    // one hour and falls back to another.
    const WhenClock at = time.value_or(WhenClock{17, 0});
    return rt::localAt(day, at.hour, at.minute);
}

WhenClock whenClockOf(std::optional<rt::Instant> value) {
    if (!value) return {17, 0};
    const rt::DateTimeParts p = rt::localParts(*value);
    return {p.hour, p.minute};
}

// Zero padding keeps the width fixed: five past nine on 5 March 2026 gives "2026-03-05 09:05".
QString promisedText(rt::Instant localTime) {
    const rt::DateTimeParts p = rt::localParts(localTime);
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(p.year, 4, 10, QLatin1Char('0'))
        .arg(p.month, 2, 10, QLatin1Char('0'))
        .arg(p.day, 2, 10, QLatin1Char('0'))
        .arg(p.hour, 2, 10, QLatin1Char('0'))
        .arg(p.minute, 2, 10, QLatin1Char('0'));
}

// A missing field and one holding only blanks both give none, so the checks and the body agree on
// what counts as filled in.
std::optional<QString> TakeIn::v(const QString& name) const {
    const auto it = fields.find(name);
    if (it == fields.end()) return std::nullopt;
    QString t = it->second.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

TakeInFault takeInFault(const TakeIn& in) {
    if (!in.car && !in.v(QStringLiteral("car"))) return TakeInFault::car;
    if (!in.v(QStringLiteral("complaint"))) return TakeInFault::complaint;
    // The phone is checked whenever it holds something, also when a picked
    // car or customer hides its field.
    if (const auto phone = in.v(QStringLiteral("phone")); phone && !isPhone(*phone)) return TakeInFault::phone;
    return TakeInFault::none;
}

QStringList takeInUnread(const TakeIn& in) {
    QStringList out;
    const auto unread = [&in](const char* name, auto read) {
        const auto text = in.v(QString::fromLatin1(name));
        // An empty field is not reported; only text that is there and gives no number is.
        return text && !read(text);
    };
    // A typed year is skipped once a car is picked, because takeInBody then sends "car_id" and no
    // year. The km belongs to the visit and is checked either way.
    if (!in.car && unread("year", job_forms_impl::yearOf)) out << QStringLiteral("year");
    if (unread("km", job_forms_impl::wholeOf)) out << QStringLiteral("km");
    return out;
}

rt::Json takeInBody(const TakeIn& in, bool again) {
    using job_forms_impl::textOrNull;
    using job_forms_impl::wholeOf;
    rt::Json b = rt::Json::object();
    if (!in.car) {
        b["car"] = textOrNull(in.v(QStringLiteral("car")));
        b["plate"] = textOrNull(in.v(QStringLiteral("plate")));
        const auto year = job_forms_impl::yearOf(in.v(QStringLiteral("year")));
        b["year"] = year ? rt::Json(*year) : rt::Json();
        b["color"] = textOrNull(in.v(QStringLiteral("color")));
    } else {
        b["car_id"] = in.car->id;
    }
    // A picked customer wins over a typed name and phone. With a picked car and no picked
    // customer, none of the three keys is sent.
    if (in.customer) {
        b["contact_id"] = in.customer->id;
    } else if (!in.car) {
        b["name"] = textOrNull(in.v(QStringLiteral("name")));
        const auto phone = in.v(QStringLiteral("phone"));
        b["phone"] = phone ? rt::Json(rt::toUtf8(latinDigits(*phone))) : rt::Json();
    }
    const auto km = wholeOf(in.v(QStringLiteral("km")));
    b["km"] = km ? rt::Json(*km) : rt::Json();
    b["fuel"] = textOrNull(in.fuel);
    b["complaint"] = textOrNull(in.v(QStringLiteral("complaint")));
    b["belongings"] = textOrNull(in.v(QStringLiteral("belongings")));
    b["technician_id"] = in.technician ? rt::Json(*in.technician) : rt::Json();
    b["currency"] = rt::toUtf8(in.currency);
    // Left out when nothing is promised, whereas detailsBody sends an explicit null for the same
    // key.
    if (in.promised) b["promised_at"] = rt::toUtf8(promisedText(*in.promised));
    // Taken from the draft and not made here, so a resend with `again` built from the same draft
    // carries the same key.
    b["client_key"] = rt::toUtf8(in.clientKey);
    if (again) b["again"] = true;
    return b;
}

// Only emptiness is tested, quantity first. A changed line needs no name, since lineBody does not
// send one for it.
LineFault lineFault(const LineDraft& d) {
    if (d.qty.trimmed().isEmpty()) return LineFault::qty;
    if (d.isNew && !d.itemId && d.name.trimmed().isEmpty()) return LineFault::what;
    return LineFault::none;
}

rt::Json lineBody(const LineDraft& d) {
    rt::Json b = rt::Json::object();
    // Kind, item, name and technician are fixed once the line exists; setting them on the draft of
    // a changed line has no effect. A stock item takes the place of the name, so the two are never
    // sent together.
    if (d.isNew) {
        b["kind"] = rt::toUtf8(d.kind);
        if (d.itemId)
            b["item_id"] = *d.itemId;
        else
            b["name"] = rt::toUtf8(d.name.trimmed());
        if (d.technician) b["technician_id"] = *d.technician;
    }
    b["qty"] = rt::toUtf8(d.qty.trimmed());
    // A changed line sends its price even when emptied; a new one leaves a
    // blank price to the shop's own.
    const QString price = d.price.trimmed();
    if (d.moneyShown && (!price.isEmpty() || !d.isNew)) b["price"] = rt::toUtf8(price);
    const QString cost = d.cost.trimmed();
    // Unlike the price, an emptied cost is left out on a changed line too.
    if (d.costShown && !cost.isEmpty()) b["cost"] = rt::toUtf8(cost);
    return b;
}

DetailsDraft DetailsDraft::of(const DeskJob& job) {
    DetailsDraft d;
    d.open = job.open;
    d.complaint = job.complaint.value_or(QString());
    d.warranty = QString::number(job.warrantyDays.value_or(0));
    // A missing next km becomes empty text, which detailsBody sends back as null.
    d.nextKm = job.nextKm ? QString::number(*job.nextKm) : QString();
    d.belongings = job.belongings.value_or(QString());
    d.note = job.note.value_or(QString());
    if (job.technician) d.technician = job.technician->id;
    d.category = job.category;
    d.waitingFor = job.waitingFor;
    d.promised = job.promisedAt;
    if (job.nextOn) d.nextOn = rt::parseDay(*job.nextOn);
    return d;
}

bool detailsComplaintMissing(const DetailsDraft& d) { return d.open && d.complaint.trimmed().isEmpty(); }

rt::Json detailsBody(const DetailsDraft& d) {
    using job_forms_impl::wholeOf;
    // The draft holds raw text and does not pass through TakeIn::v, so the trimming happens here.
    const auto whole = [](const QString& text) { return wholeOf(text.trimmed()); };
    rt::Json b = rt::Json::object();
    if (d.open) {
        // Emptied text goes as "" in this body, not as null as in a take-in.
        b["complaint"] = rt::toUtf8(d.complaint.trimmed());
        b["technician_id"] = d.technician ? rt::Json(*d.technician) : rt::Json();
        b["promised_at"] = d.promised ? rt::Json(rt::toUtf8(promisedText(*d.promised))) : rt::Json();
        // Warranty text that is no whole number becomes 0, while an unreadable next km below
        // becomes null.
        b["warranty_days"] = whole(d.warranty).value_or(0);
        // Left out when unset, whereas a missing technician is sent as null.
        if (d.category) b["category"] = rt::toUtf8(*d.category);
        b["belongings"] = rt::toUtf8(d.belongings.trimmed());
        if (d.waitingFor) b["waiting_for"] = rt::toUtf8(*d.waitingFor);
    }
    const std::optional<qint64> km = whole(d.nextKm);
    b["next_km"] = km ? rt::Json(*km) : rt::Json();
    b["next_on"] = d.nextOn ? rt::Json(rt::toUtf8(rt::dayText(*d.nextOn))) : rt::Json();
    b["note"] = rt::toUtf8(d.note.trimmed());
    return b;
}

// The month may pass 12 here: November plus 3 hands makeDate month 14, which it has to carry into
// February of the next year.
rt::LocalDate monthsOn(rt::LocalDate day, int months) { return rt::makeDate(day.year, day.month + months, day.day); }

}  // namespace mer
