/*
 * Builds the desk's records from a JSON answer and turns a job card into a row for the job lists.
 * Flat members are read through constexpr field tables, in which a member read as nothing leaves
 * the struct's default in place. Lists and fallbacks that depend on another member are handled in
 * the `of` methods, which call one another downwards from DeskJob::of. A list member of the wrong
 * type raises an error through the whole chain, so a half-read job is never returned.
 */
#include "lib/core/desk/jobs.h"

#include "lib/core/base/json_view.h"
#include "lib/core/desk/job_read.h"

#include <cmath>
#include <memory>

namespace mer {


namespace desk_jobs_impl {

// A field read as nothing keeps the record's default (JsonField).
// A nested record read when its member is an object.
template <typename T>
constexpr auto kObjectOf = [](JsonView v) -> std::optional<T> {
    // The `of` methods also accept a view that is no object and would give a record of defaults.
    // This test keeps a null "car" as none instead of a car with id 0.
    if (!v.isObject()) return std::nullopt;
    return T::of(v);
};

// "label" and "contact" are not in this table; DeskCar::of reads them afterwards, since one needs
// the name and the other a shared pointer.
constexpr auto kCarFields = jsonFields(
    jsonField("id", &DeskCar::id, jrule::truncated), jsonField("name", &DeskCar::name, jrule::nonEmpty),
    jsonField("plate", &DeskCar::plate, jrule::nonEmpty), jsonField("color", &DeskCar::color, jrule::nonEmpty),
    jsonField("vin", &DeskCar::vin, jrule::nonEmpty), jsonField("note", &DeskCar::note, jrule::nonEmpty),
    jsonField("year", &DeskCar::year, jrule::truncated), jsonField("km", &DeskCar::km, jrule::truncated),
    jsonField("linked", &DeskCar::linked, jrule::flag));

// A line without "qty" counts as 1 and one without "kind" as a part. Price, total and cost stay
// none when missing, so an unknown price can be told from a price of 0.
constexpr auto kLineFields = jsonFields(
    jsonField("id", &DeskLine::id, jrule::truncated), jsonField("kind", &DeskLine::kind, jrule::nonEmpty),
    jsonField("name", &DeskLine::name, jrule::nonEmpty), jsonField("qty", &DeskLine::qty, jrule::real),
    jsonField("technician", &DeskLine::technician, jrule::nonEmpty), jsonField("price", &DeskLine::price, jrule::real),
    jsonField("total", &DeskLine::total, jrule::real), jsonField("cost", &DeskLine::cost, jrule::real),
    jsonField("noPrice", &DeskLine::noPrice, jrule::flag), jsonField("belowCost", &DeskLine::belowCost, jrule::flag),
    jsonField("ownCost", &DeskLine::ownCost, jrule::flag));

constexpr auto kPaymentFields = jsonFields(
    jsonField("id", &DeskPayment::id, jrule::truncated), jsonField("day", &DeskPayment::day, jrule::nonEmpty),
    jsonField("account", &DeskPayment::account, jrule::nonEmpty), jsonField("docNo", &DeskPayment::docNo, jrule::nonEmpty),
    jsonField("note", &DeskPayment::note, jrule::nonEmpty), jsonField("currency", &DeskPayment::currency, jrule::nonEmpty),
    jsonField("amount", &DeskPayment::amount, jrule::real), jsonField("voided", &DeskPayment::voided, jrule::flag));

// Payments, accounts and the later documents are lists and are read in JobMoney::of. Discount,
// total, paid and left fall back to 0, while profit and the agreed amounts stay none.
constexpr auto kMoneyFields = jsonFields(
    jsonField("discount", &JobMoney::discount, jrule::real), jsonField("total", &JobMoney::total, jrule::real),
    jsonField("paid", &JobMoney::paid, jrule::real), jsonField("left", &JobMoney::left, jrule::real),
    jsonField("profit", &JobMoney::profit, jrule::real), jsonField("agreedTotal", &JobMoney::agreedTotal, jrule::real),
    jsonField("aboveAgreed", &JobMoney::aboveAgreed, jrule::real),
    jsonField("balance", &JobMoney::balance, &jobread::moneyMap), jsonField("askedAt", &JobMoney::askedAt, jrule::time),
    jsonField("agreedAt", &JobMoney::agreedAt, jrule::time), jsonField("agreedBy", &JobMoney::agreedBy, jrule::nonEmpty));

// "nextOn" is kept as the text received; DetailsDraft::of parses it into a day when a form is
// opened.
constexpr auto kJobFields = jsonFields(
    jsonField("id", &DeskJob::id, jrule::truncated), jsonField("no", &DeskJob::no, jrule::nonEmpty),
    jsonField("status", &DeskJob::status, jrule::nonEmpty), jsonField("currency", &DeskJob::currency, jrule::nonEmpty),
    jsonField("open", &DeskJob::open, jrule::flag), jsonField("late", &DeskJob::late, jrule::flag),
    jsonField("mine", &DeskJob::mine, jrule::flag), jsonField("simulated", &DeskJob::simulated, jrule::flag),
    jsonField("car", &DeskJob::car, kObjectOf<DeskCar>), jsonField("km", &DeskJob::km, jrule::truncated),
    jsonField("nextKm", &DeskJob::nextKm, jrule::truncated), jsonField("warrantyDays", &DeskJob::warrantyDays, jrule::truncated),
    jsonField("fuel", &DeskJob::fuel, jrule::nonEmpty), jsonField("complaint", &DeskJob::complaint, jrule::nonEmpty),
    jsonField("found", &DeskJob::found, jrule::nonEmpty), jsonField("waitingFor", &DeskJob::waitingFor, jrule::nonEmpty),
    jsonField("belongings", &DeskJob::belongings, jrule::nonEmpty), jsonField("note", &DeskJob::note, jrule::nonEmpty),
    jsonField("category", &DeskJob::category, jrule::nonEmpty), jsonField("nextOn", &DeskJob::nextOn, jrule::nonEmpty),
    jsonField("billUrl", &DeskJob::billUrl, jrule::nonEmpty), jsonField("promisedAt", &DeskJob::promisedAt, jrule::time),
    jsonField("remindedAt", &DeskJob::remindedAt, jrule::time), jsonField("closedAt", &DeskJob::closedAt, jrule::time),
    jsonField("technician", &DeskJob::technician, kObjectOf<DeskTech>));
// Read after the job's lists, as the answer has them.
constexpr auto kJobPartyFields = jsonFields(
    jsonField("customer", &DeskJob::customer, kObjectOf<DeskWho>),
    jsonField("money", &DeskJob::money, kObjectOf<JobMoney>), jsonField("message", &DeskJob::message, &DeskMessage::of),
    jsonField("warn", &DeskJob::warn, jrule::nonEmpty));

}  // namespace desk_jobs_impl

DeskCar DeskCar::of(JsonView j) {
    DeskCar c;
    desk_jobs_impl::kCarFields.read(j, c);
    // Has to follow the table read, because the fallback is the name just stored in `c`.
    c.label = j["label"].nonEmpty().value_or(c.name);
    // Held by pointer because a DeskWho itself holds cars, so neither type could contain the other
    // by value. The two readers call each other only as deep as the answer nests them.
    if (const JsonView w = j["contact"]; w.isObject()) c.contact = std::make_shared<const DeskWho>(DeskWho::of(w));
    return c;
}

DeskWho DeskWho::of(JsonView j) {
    DeskWho w;
    w.id = j["id"].truncated().value_or(0);
    w.name = j["name"].nonEmpty().value_or(QString());
    w.phone = j["phone"].nonEmpty();
    w.cars = j.records("cars", &DeskCar::of);
    return w;
}

// The values are matched by position, so they must stay in the order in which DeskTech declares
// its members.
DeskTech DeskTech::of(JsonView j) { return DeskTech{j["id"].truncated().value_or(0), j["name"].nonEmpty().value_or(QString())}; }

DeskLine DeskLine::of(JsonView j) {
    DeskLine l;
    desk_jobs_impl::kLineFields.read(j, l);
    return l;
}

DeskPayment DeskPayment::of(JsonView j) {
    DeskPayment p;
    desk_jobs_impl::kPaymentFields.read(j, p);
    return p;
}

DeskAfter DeskAfter::of(JsonView j) {
    DeskAfter a;
    a.id = j["id"].truncated().value_or(0);
    a.no = j["no"].nonEmpty().value_or(QString());
    a.kind = j["kind"].nonEmpty().value_or(QString());
    a.status = j["status"].nonEmpty().value_or(QString());
    a.total = j["total"].real().value_or(0);
    return a;
}

// Returns an optional itself and therefore stands in the job's table directly, without kObjectOf.
// A message with an empty text is dropped even when it has a "whatsapp" value.
std::optional<DeskMessage> DeskMessage::of(JsonView j) {
    if (!j.isObject()) return std::nullopt;
    auto t = j["text"].nonEmpty();
    if (!t) return std::nullopt;
    return DeskMessage{*t, j["whatsapp"].nonEmpty().value_or(QString())};
}

JobMoney JobMoney::of(JsonView j) {
    JobMoney m;
    desk_jobs_impl::kMoneyFields.read(j, m);
    m.payments = j.records("payments", &DeskPayment::of);
    QStringList accounts = j.listAt("accounts").strList();
    // A missing or empty list keeps the default, so there is at least one account, "cash", to
    // choose.
    if (!accounts.isEmpty()) m.accounts = std::move(accounts);
    m.after = j.records("after", &DeskAfter::of);
    return m;
}

DeskPhoto DeskPhoto::of(JsonView j) {
    // Every member is given a value here, so the struct's own default for the stage does not
    // apply; keep the two "before" texts the same.
    return DeskPhoto{j["id"].truncated().value_or(0), j["stage"].nonEmpty().value_or(QStringLiteral("before"))};
}

DeskBefore DeskBefore::of(JsonView j) {
    DeskBefore b;
    b.id = j["id"].truncated().value_or(0);
    b.no = j["no"].nonEmpty().value_or(QString());
    b.status = j["status"].nonEmpty().value_or(QString());
    b.complaint = j["complaint"].nonEmpty();
    b.at = j["at"].nonEmpty();
    return b;
}

PlaceJob DeskJob::asPlaceJob() const {
    PlaceJob p;
    p.id = id;
    p.no = no;
    p.status = status;
    if (customer) {
        p.name = customer->name;
        p.phone = customer->phone;
    }
    // The label already falls back to the name in DeskCar::of, so no second fallback is needed.
    if (car) p.car = car->label;
    p.complaint = complaint;
    p.found = found;
    if (technician) p.technician = technician->name;
    // A job without money leaves currency and total untouched, so the row does not show a total of
    // 0 for it.
    if (money) {
        p.currency = currency;
        // A whole amount stays whole, as the job lists send it.
        const double t = money->total;
        // Below 9e15 a double holds whole numbers exactly and the cast to qint64 cannot overflow;
        // infinity and NaN are ruled out first. So 25000.0 becomes the integer 25000, while 12.5
        // stays a double.
        const bool whole = std::isfinite(t) && t == std::trunc(t) && std::fabs(t) < 9e15;
        p.total = whole ? Num(qint64(t)) : Num(t);
    }
    p.km = km;
    p.late = late;
    p.mine = mine;
    p.promisedAt = promisedAt;
    if (message) {
        p.tellText = message->text;
        // May be empty although the text is set, since a message needs only its text.
        p.tellWhatsapp = message->whatsapp;
    }
    return p;
}

DeskJob DeskJob::of(JsonView j) {
    DeskJob d;
    desk_jobs_impl::kJobFields.read(j, d);
    // A member that is neither a list nor null raises FormatError from here, and `d` is lost with
    // everything read so far.
    d.lines = j.records("lines", &DeskLine::of);
    d.photos = j.records("photos", &DeskPhoto::of);
    d.before = j.records("before", &DeskBefore::of);
    d.techs = j.records("techs", &DeskTech::of);
    d.categories = j.listAt("categories").strList();
    d.sure = j.listAt("sure").strList();
    // Customer and money hold lists of their own, so an error in one of those is raised only after
    // the job's own lists have been read.
    desk_jobs_impl::kJobPartyFields.read(j, d);
    return d;
}

}  // namespace mer
