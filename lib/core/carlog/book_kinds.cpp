/*
 * Turns the car book's loosely typed entries into typed records and back into data maps. Each `of`
 * except the profile's first tests the entry's kind, then whatever members it requires, and only
 * then fills the record; an optional member that cannot be read is simply left absent. toData
 * writes under the same member names that `of` reads, so the two must be changed together. Parts,
 * fines and tyre sets go through ledgerClean at the end, while trips, loans, work days and the
 * profile go through bookClean.
 */
#include "lib/core/carlog/book_kinds.h"

#include "lib/core/base/checked_math.h"
#include "lib/core/base/json_read.h"
#include "runtime/numbers.h"

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace book_kinds_impl {

const rt::Json& member(const CarEntry& e, const char* key) { return jField(e.data, key); }

// These four turn an absent value into a JSON null, so that toData can assign optional members
// without testing each one; the finished object then goes through ledgerClean or bookClean.
rt::Json str(const std::optional<QString>& s) { return s ? rt::Json(rt::toUtf8(*s)) : rt::Json(nullptr); }
rt::Json num(const std::optional<Num>& n) { return n ? n->toJson() : rt::Json(nullptr); }
rt::Json whole(const std::optional<qint64>& n) { return n ? rt::Json(*n) : rt::Json(nullptr); }
rt::Json time(const std::optional<rt::Instant>& t) { return t ? rt::Json(rt::toUtf8(bookIso(*t))) : rt::Json(nullptr); }

}  // namespace book_kinds_impl

using namespace book_kinds_impl;

// --- fitted parts ---------------------------------------------------------------

const QStringList& CarPart::categories() {
    // Built once, on the first call, and then shared, so the returned reference stays valid. An id
    // missing from this list is read as "other" by `of`.
    static const QStringList v{u"oil_service"_s, u"oil_filter"_s,  u"air_filter"_s, u"cabin_filter"_s, u"brakes"_s,
                               u"tires"_s,       u"battery_12v"_s, u"traction_battery"_s, u"spark_plugs"_s,
                               u"coolant"_s,     u"transmission"_s, u"alternator"_s, u"starter"_s, u"suspension"_s,
                               u"ac"_s,          u"fuel_pump"_s,   u"sensor"_s,     u"catalyst"_s, u"belt"_s,
                               u"lamp"_s,        u"electrical"_s,  u"body"_s,       u"engine"_s,   u"other"_s};
    return v;
}

std::optional<CarPart> CarPart::of(const CarEntry& e) {
    if (e.kind != u"part") return std::nullopt;
    const auto fittedOn = jNonBlank(member(e, "fittedOn"));
    // The date is kept as text but has to parse, since fitted() reads it again later and relies on
    // it. An entry whose date does not parse gives no part at all.
    if (!fittedOn || !rt::parseIso(QStringView(*fittedOn))) return std::nullopt;
    CarPart p;
    p.id = e.id;
    // An unknown or missing category leaves the default "other", which toData then writes in its
    // place.
    if (const auto t = jText(member(e, "category")); t && categories().contains(*t)) p.category = *t;
    p.fittedOn = *fittedOn;
    p.work = jFlag(member(e, "work"));
    p.name = jNonBlank(member(e, "name"));
    p.brand = jNonBlank(member(e, "brand"));
    p.origin = jNonBlank(member(e, "origin"));
    p.shop = jNonBlank(member(e, "shop"));
    p.shopPhone = jNonBlank(member(e, "shopPhone"));
    p.currency = jNonBlank(member(e, "currency"));
    p.removedOn = jNonBlank(member(e, "removedOn"));
    p.note = jNonBlank(member(e, "note"));
    p.price = Num::readNumberOnly(member(e, "price"));
    p.fittedKm = jTruncated(member(e, "fittedKm"));
    p.warrantyMonths = jTruncated(member(e, "warrantyMonths"));
    p.warrantyKm = jTruncated(member(e, "warrantyKm"));
    p.removedKm = jTruncated(member(e, "removedKm"));
    p.codes = jStrList(member(e, "codes"));
    return p;
}

// The id and the kind are not part of the data map; they belong to the entry around it.
rt::Json CarPart::toData() const {
    rt::Json o = rt::Json::object();
    o["category"] = rt::toUtf8(category);
    // Written only when set, so the data of an ordinary part has no "work" member. The codes below
    // follow the same rule and are left out when the list is empty.
    if (work) o["work"] = true;
    o["name"] = str(name);
    o["brand"] = str(brand);
    o["origin"] = str(origin);
    o["shop"] = str(shop);
    o["shopPhone"] = str(shopPhone);
    o["price"] = num(price);
    o["currency"] = str(currency);
    o["fittedOn"] = rt::toUtf8(fittedOn);
    o["fittedKm"] = whole(fittedKm);
    o["warrantyMonths"] = whole(warrantyMonths);
    o["warrantyKm"] = whole(warrantyKm);
    o["removedOn"] = str(removedOn);
    o["removedKm"] = whole(removedKm);
    if (!codes.isEmpty()) {
        rt::Json list = rt::Json::array();
        for (const QString& c : codes) list.push_back(rt::toUtf8(c));
        o["codes"] = std::move(list);
    }
    o["note"] = str(note);
    return ledgerClean(o);
}

// The fallback matters only for a part not made by `of`, such as a default one with an empty
// fittedOn; it then gives a default Instant instead of failing.
rt::Instant CarPart::fitted() const { return rt::parseIso(QStringView(fittedOn)).value_or(rt::Instant{}); }

// --- fines ------------------------------------------------------------------------

const QStringList& Fine::reasons() {
    static const QStringList v{u"speed"_s,  u"light"_s,     u"parking"_s, u"belt"_s, u"phone"_s,
                               u"papers"_s, u"wrong_way"_s, u"taxi"_s,    u"other"_s};
    return v;
}

std::optional<Fine> Fine::of(const CarEntry& e) {
    if (e.kind != u"fine") return std::nullopt;
    const auto from = jTime(member(e, "from"));
    const auto amount = Num::readNumberOnly(member(e, "amount"));
    const auto currency = jNonBlank(member(e, "currency"));
    // This asks whether each value could be read, not what it is: an amount of zero still makes a
    // fine, while a blank currency does not.
    if (!from || !amount || !currency) return std::nullopt;
    Fine f;
    f.id = e.id;
    // A reason outside the list does not reject the fine; it keeps the default "other".
    if (const auto t = jText(member(e, "what")); t && reasons().contains(*t)) f.what = *t;
    f.currency = *currency;
    f.amount = *amount;
    f.from = *from;
    f.place = jNonBlank(member(e, "place"));
    f.number = jNonBlank(member(e, "number"));
    f.who = jNonBlank(member(e, "who"));
    f.paidOn = jNonBlank(member(e, "paidOn"));
    f.note = jNonBlank(member(e, "note"));
    f.paidAmount = Num::readNumberOnly(member(e, "paidAmount"));
    return f;
}

rt::Json Fine::toData() const {
    rt::Json o = rt::Json::object();
    o["what"] = rt::toUtf8(what);
    o["amount"] = amount.toJson();
    o["currency"] = rt::toUtf8(currency);
    o["from"] = rt::toUtf8(bookIso(from));
    o["place"] = str(place);
    o["number"] = str(number);
    o["who"] = str(who);
    o["paidOn"] = str(paidOn);
    o["paidAmount"] = num(paidAmount);
    o["note"] = str(note);
    return ledgerClean(o);
}

// --- tyres ------------------------------------------------------------------------

const QStringList& TyreSet::wheels() {
    static const QStringList v{u"fl"_s, u"fr"_s, u"rl"_s, u"rr"_s, u"spare"_s};
    return v;
}

std::optional<QString> TyreSet::dot(const QString& wheel) const {
    // A plain search is enough, as `of` adds at most one pair for each wheel.
    for (const auto& [w, d] : dots)
        if (w == wheel) return d;
    return std::nullopt;
}

// Nothing but the kind is required here: an entry without one readable code still gives a set,
// with empty dots.
std::optional<TyreSet> TyreSet::of(const CarEntry& e) {
    if (e.kind != u"tyres") return std::nullopt;
    TyreSet t;
    t.id = e.id;
    for (const QString& w : wheels()) {
        const auto code = jNonBlank(jField(e.data, rt::toUtf8(w)));
        // A code that tyreMade cannot read is dropped, so toData will not write it back. Walking
        // wheels() rather than the data's own members is what puts dots in wheel order.
        if (code && tyreMade(*code)) t.dots.emplace_back(w, *code);
    }
    t.brand = jNonBlank(member(e, "brand"));
    t.fittedOn = jNonBlank(member(e, "fittedOn"));
    t.note = jNonBlank(member(e, "note"));
    t.fittedKm = jTruncated(member(e, "fittedKm"));
    return t;
}

rt::Json TyreSet::toData() const {
    rt::Json o = rt::Json::object();
    // Each wheel is a member of its own beside "brand" and "note", just as `of` looks them up.
    for (const auto& [w, d] : dots) o[rt::toUtf8(w)] = rt::toUtf8(d);
    o["brand"] = str(brand);
    o["fittedOn"] = str(fittedOn);
    o["fittedKm"] = whole(fittedKm);
    o["note"] = str(note);
    return ledgerClean(o);
}

// For "2319" the week is 23 and the year 2019. 4 January 2019 is a Friday, so the Monday of its
// week is 31 December 2018, and 22 weeks (154 days) later comes 3 June 2019.
std::optional<rt::LocalDate> tyreMade(const QString& dot) {
    if (dot.size() != 4) return std::nullopt;
    // Only ASCII digits pass, so signs, spaces and other scripts' digits never reach parseInt.
    for (const QChar c : dot)
        if (c < u'0' || c > u'9') return std::nullopt;
    const int week = int(rt::parseInt(QStringView(dot).left(2)).value_or(0));
    const int year = 2000 + int(rt::parseInt(QStringView(dot).mid(2, 2)).value_or(0));
    // Week 53 is accepted for every year. In a year of 52 weeks it gives the Monday after the last
    // one: "5319" gives 30 December 2019.
    if (week < 1 || week > 53) return std::nullopt;
    // 4 January always lies in ISO week 1, whereas 1 January may still belong to the last week of
    // the year before.
    const rt::LocalDate jan4{year, 1, 4};
    const rt::LocalDate monday = rt::addDays(jan4, 1 - rt::weekday(jan4));
    return rt::addDays(monday, (week - 1) * 7);
}

// --- trips ------------------------------------------------------------------------

std::optional<Trip> Trip::of(const CarEntry& e) {
    if (e.kind != u"trip") return std::nullopt;
    const auto start = jTime(member(e, "startAt"));
    const auto end = jTime(member(e, "endAt"));
    const std::optional<double> km = jReal(member(e, "km"));
    // Both times and the distance must be readable; a distance of 0 is a value like any other and
    // passes.
    if (!start || !end || !km) return std::nullopt;
    Trip t;
    t.id = e.id;
    t.startAt = *start;
    t.endAt = *end;
    t.km = *km;
    t.driver = jNonBlank(member(e, "driver"));
    t.note = jNonBlank(member(e, "note"));
    t.work = jFlag(member(e, "work"));
    return t;
}

rt::Json Trip::toData() const {
    rt::Json o = rt::Json::object();
    o["startAt"] = rt::toUtf8(bookIso(startAt));
    o["endAt"] = rt::toUtf8(bookIso(endAt));
    // The distance is stored with one decimal: 12.34 is formatted as "12.3" and read back as the
    // number 12.3. Should that text not parse, the unrounded value is written. The record itself
    // keeps its full precision.
    o["km"] = rt::parseReal(rt::formatFixed(km, 1)).value_or(km);
    o["driver"] = str(driver);
    if (work) o["work"] = true;
    o["note"] = str(note);
    return bookClean(o);
}

// --- loans ------------------------------------------------------------------------

std::optional<qint64> Loan::km() const {
    if (!backKm) return std::nullopt;
    // Out at 50000 and back at 50320 gives 320. A backKm below outKm gives a negative result here,
    // where WorkDay::km gives none.
    return checkedSub(*backKm, outKm);
}

std::optional<Loan> Loan::of(const CarEntry& e) {
    if (e.kind != u"loan") return std::nullopt;
    const auto who = jNonBlank(member(e, "who"));
    const auto outAt = jTime(member(e, "outAt"));
    const auto outKm = jTruncated(member(e, "outKm"));
    // Only the handing over is required. The members about the return stay absent while the car is
    // out, and a missing backAt is what marks the loan as open.
    if (!who || !outAt || !outKm) return std::nullopt;
    Loan l;
    l.id = e.id;
    l.who = *who;
    l.outAt = *outAt;
    l.outKm = *outKm;
    l.outFuel = jTruncated(member(e, "outFuel"));
    l.backFuel = jTruncated(member(e, "backFuel"));
    l.backAt = jTime(member(e, "backAt"));
    l.backKm = jTruncated(member(e, "backKm"));
    l.note = jNonBlank(member(e, "note"));
    return l;
}

rt::Json Loan::toData() const {
    rt::Json o = rt::Json::object();
    o["who"] = rt::toUtf8(who);
    o["outAt"] = rt::toUtf8(bookIso(outAt));
    o["outKm"] = outKm;
    o["outFuel"] = whole(outFuel);
    o["backAt"] = time(backAt);
    o["backKm"] = whole(backKm);
    o["backFuel"] = whole(backFuel);
    o["note"] = str(note);
    return bookClean(o);
}

// --- work days ----------------------------------------------------------------------

std::optional<qint64> WorkDay::km() const {
    // Equal readings give none rather than 0: from 1000 to 1000 there is no distance, from 1000 to
    // 1180 it is 180.
    if (!startKm || !endKm || *endKm <= *startKm) return std::nullopt;
    return checkedSub(*endKm, *startKm);
}

std::optional<WorkDay> WorkDay::of(const CarEntry& e) {
    if (e.kind != u"workday") return std::nullopt;
    const auto day = jNonBlank(member(e, "day"));
    const auto income = Num::readNumberOnly(member(e, "income"));
    const auto currency = jNonBlank(member(e, "currency"));
    // The day has only to be a non-blank text; it is not parsed as a date here. An income of zero
    // is accepted.
    if (!day || !income || !currency) return std::nullopt;
    WorkDay w;
    w.id = e.id;
    w.day = *day;
    w.currency = *currency;
    w.income = *income;
    w.startKm = jTruncated(member(e, "startKm"));
    w.endKm = jTruncated(member(e, "endKm"));
    w.hours = Num::readNumberOnly(member(e, "hours"));
    w.spent = Num::readNumberOnly(member(e, "spent"));
    w.app = jNonBlank(member(e, "app"));
    w.note = jNonBlank(member(e, "note"));
    return w;
}

rt::Json WorkDay::toData() const {
    rt::Json o = rt::Json::object();
    o["day"] = rt::toUtf8(day);
    o["income"] = income.toJson();
    o["currency"] = rt::toUtf8(currency);
    o["startKm"] = whole(startKm);
    o["endKm"] = whole(endKm);
    o["hours"] = num(hours);
    o["spent"] = num(spent);
    o["app"] = str(app);
    o["note"] = str(note);
    return bookClean(o);
}

// --- the car profile ------------------------------------------------------------------

CarProfile CarProfile::of(const std::optional<CarEntry>& entry) {
    CarProfile p;
    if (!entry) return p;
    const CarEntry& e = *entry;
    p.tankLiters = Num::readNumberOnly(member(e, "tankLiters"));
    p.boughtPrice = Num::readNumberOnly(member(e, "boughtPrice"));
    p.valueNow = Num::readNumberOnly(member(e, "valueNow"));
    p.gasCost = Num::readNumberOnly(member(e, "gasCost"));
    p.boughtKm = jTruncated(member(e, "boughtKm"));
    p.gasKm = jTruncated(member(e, "gasKm"));
    p.boughtOn = jNonBlank(member(e, "boughtOn"));
    p.currency = jNonBlank(member(e, "currency"));
    p.gasOn = jNonBlank(member(e, "gasOn"));
    return p;
}

rt::Json CarProfile::toData() const {
    rt::Json o = rt::Json::object();
    o["gasOn"] = str(gasOn);
    o["gasKm"] = whole(gasKm);
    o["gasCost"] = num(gasCost);
    o["tankLiters"] = num(tankLiters);
    o["boughtPrice"] = num(boughtPrice);
    o["valueNow"] = num(valueNow);
    o["boughtKm"] = whole(boughtKm);
    o["boughtOn"] = str(boughtOn);
    o["currency"] = str(currency);
    return bookClean(o);
}

}  // namespace mer
