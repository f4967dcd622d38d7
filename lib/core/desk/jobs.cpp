#include "lib/core/desk/jobs.h"

#include "lib/core/base/json_view.h"
#include "lib/core/desk/job_read.h"

#include <cmath>
#include <memory>

namespace mer {


namespace desk_jobs_impl {

// A field read as nothing keeps the record's default (JsonField).
constexpr auto kId = [](JsonView v) { return v.truncated(); };
constexpr auto kNonEmpty = [](JsonView v) { return v.nonEmpty(); };
constexpr auto kReal = [](JsonView v) { return v.real(); };
constexpr auto kFlag = [](JsonView v) { return v.flag(); };
constexpr auto kTime = [](JsonView v) { return v.time(); };
// A nested record read when its member is an object.
template <typename T>
constexpr auto kObjectOf = [](JsonView v) -> std::optional<T> {
    if (!v.isObject()) return std::nullopt;
    return T::of(v);
};

constexpr auto kCarFields = jsonFields(
    jsonField("id", &DeskCar::id, kId), jsonField("name", &DeskCar::name, kNonEmpty),
    jsonField("plate", &DeskCar::plate, kNonEmpty), jsonField("color", &DeskCar::color, kNonEmpty),
    jsonField("vin", &DeskCar::vin, kNonEmpty), jsonField("note", &DeskCar::note, kNonEmpty),
    jsonField("year", &DeskCar::year, kId), jsonField("km", &DeskCar::km, kId),
    jsonField("linked", &DeskCar::linked, kFlag));

constexpr auto kLineFields = jsonFields(
    jsonField("id", &DeskLine::id, kId), jsonField("kind", &DeskLine::kind, kNonEmpty),
    jsonField("name", &DeskLine::name, kNonEmpty), jsonField("qty", &DeskLine::qty, kReal),
    jsonField("technician", &DeskLine::technician, kNonEmpty), jsonField("price", &DeskLine::price, kReal),
    jsonField("total", &DeskLine::total, kReal), jsonField("cost", &DeskLine::cost, kReal),
    jsonField("noPrice", &DeskLine::noPrice, kFlag), jsonField("belowCost", &DeskLine::belowCost, kFlag),
    jsonField("ownCost", &DeskLine::ownCost, kFlag));

constexpr auto kPaymentFields = jsonFields(
    jsonField("id", &DeskPayment::id, kId), jsonField("day", &DeskPayment::day, kNonEmpty),
    jsonField("account", &DeskPayment::account, kNonEmpty), jsonField("docNo", &DeskPayment::docNo, kNonEmpty),
    jsonField("note", &DeskPayment::note, kNonEmpty), jsonField("currency", &DeskPayment::currency, kNonEmpty),
    jsonField("amount", &DeskPayment::amount, kReal), jsonField("voided", &DeskPayment::voided, kFlag));

constexpr auto kMoneyFields = jsonFields(
    jsonField("discount", &JobMoney::discount, kReal), jsonField("total", &JobMoney::total, kReal),
    jsonField("paid", &JobMoney::paid, kReal), jsonField("left", &JobMoney::left, kReal),
    jsonField("profit", &JobMoney::profit, kReal), jsonField("agreedTotal", &JobMoney::agreedTotal, kReal),
    jsonField("aboveAgreed", &JobMoney::aboveAgreed, kReal),
    jsonField("balance", &JobMoney::balance, &jobread::moneyMap), jsonField("askedAt", &JobMoney::askedAt, kTime),
    jsonField("agreedAt", &JobMoney::agreedAt, kTime), jsonField("agreedBy", &JobMoney::agreedBy, kNonEmpty));

constexpr auto kJobFields = jsonFields(
    jsonField("id", &DeskJob::id, kId), jsonField("no", &DeskJob::no, kNonEmpty),
    jsonField("status", &DeskJob::status, kNonEmpty), jsonField("currency", &DeskJob::currency, kNonEmpty),
    jsonField("open", &DeskJob::open, kFlag), jsonField("late", &DeskJob::late, kFlag),
    jsonField("mine", &DeskJob::mine, kFlag), jsonField("simulated", &DeskJob::simulated, kFlag),
    jsonField("car", &DeskJob::car, kObjectOf<DeskCar>), jsonField("km", &DeskJob::km, kId),
    jsonField("nextKm", &DeskJob::nextKm, kId), jsonField("warrantyDays", &DeskJob::warrantyDays, kId),
    jsonField("fuel", &DeskJob::fuel, kNonEmpty), jsonField("complaint", &DeskJob::complaint, kNonEmpty),
    jsonField("found", &DeskJob::found, kNonEmpty), jsonField("waitingFor", &DeskJob::waitingFor, kNonEmpty),
    jsonField("belongings", &DeskJob::belongings, kNonEmpty), jsonField("note", &DeskJob::note, kNonEmpty),
    jsonField("category", &DeskJob::category, kNonEmpty), jsonField("nextOn", &DeskJob::nextOn, kNonEmpty),
    jsonField("billUrl", &DeskJob::billUrl, kNonEmpty), jsonField("promisedAt", &DeskJob::promisedAt, kTime),
    jsonField("remindedAt", &DeskJob::remindedAt, kTime), jsonField("closedAt", &DeskJob::closedAt, kTime),
    jsonField("technician", &DeskJob::technician, kObjectOf<DeskTech>));
// Read after the job's lists, as the answer has them.
constexpr auto kJobPartyFields = jsonFields(
    jsonField("customer", &DeskJob::customer, kObjectOf<DeskWho>),
    jsonField("money", &DeskJob::money, kObjectOf<JobMoney>), jsonField("message", &DeskJob::message, &DeskMessage::of),
    jsonField("warn", &DeskJob::warn, kNonEmpty));

}  // namespace desk_jobs_impl

DeskCar DeskCar::of(JsonView j) {
    DeskCar c;
    desk_jobs_impl::kCarFields.read(j, c);
    c.label = j["label"].nonEmpty().value_or(c.name);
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
    if (!accounts.isEmpty()) m.accounts = std::move(accounts);
    m.after = j.records("after", &DeskAfter::of);
    return m;
}

DeskPhoto DeskPhoto::of(JsonView j) {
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
    if (car) p.car = car->label;
    p.complaint = complaint;
    p.found = found;
    if (technician) p.technician = technician->name;
    if (money) {
        p.currency = currency;
        // A whole amount stays whole, as the job lists send it.
        const double t = money->total;
        const bool whole = std::isfinite(t) && t == std::trunc(t) && std::fabs(t) < 9e15;
        p.total = whole ? Num(qint64(t)) : Num(t);
    }
    p.km = km;
    p.late = late;
    p.mine = mine;
    p.promisedAt = promisedAt;
    if (message) {
        p.tellText = message->text;
        p.tellWhatsapp = message->whatsapp;
    }
    return p;
}

DeskJob DeskJob::of(JsonView j) {
    DeskJob d;
    desk_jobs_impl::kJobFields.read(j, d);
    d.lines = j.records("lines", &DeskLine::of);
    d.photos = j.records("photos", &DeskPhoto::of);
    d.before = j.records("before", &DeskBefore::of);
    d.techs = j.records("techs", &DeskTech::of);
    d.categories = j.listAt("categories").strList();
    d.sure = j.listAt("sure").strList();
    desk_jobs_impl::kJobPartyFields.read(j, d);
    return d;
}

}  // namespace mer
