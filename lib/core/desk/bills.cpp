/*
 * Turns the desk's JSON answers into typed records for bills, contacts, statements, the new-job
 * form and the item picker. Flat members are filled through constexpr field tables into a
 * default-made record, while nested objects and lists are read by hand in each `of`. DocRow::of
 * serves twice, for the head of a bill and for the bills listed under a contact, and both of those
 * records share accountsOf.
 */
#include "lib/core/desk/bills.h"

#include "lib/core/base/json_view.h"
#include "lib/core/desk/job_read.h"

namespace mer {


namespace desk_bills_impl {


// The accounts money may go through; "cash" when the answer names none.
QStringList accountsOf(JsonView j) {
    QStringList a = j.listAt("accounts").strList();
    if (a.isEmpty()) a.append(QStringLiteral("cash"));
    return a;
}

// A field read as nothing keeps the record's default (JsonField).
constexpr auto kRowFields = jsonFields(
    jsonField("id", &DocRow::id, jrule::truncated), jsonField("no", &DocRow::no, jrule::nonEmpty),
    jsonField("kind", &DocRow::kind, jrule::nonEmpty), jsonField("status", &DocRow::status, jrule::nonEmpty),
    jsonField("currency", &DocRow::currency, jrule::nonEmpty), jsonField("at", &DocRow::at, [](JsonView v) { return v.time(); }),
    jsonField("name", &DocRow::name, jrule::nonEmpty), jsonField("car", &DocRow::car, jrule::nonEmpty),
    jsonField("total", &DocRow::total, jrule::real), jsonField("left", &DocRow::left, jrule::real),
    jsonField("closed", &DocRow::closed, jrule::flag));

// Only the flat members stand here; cars, docs, payments, accounts and app need their own readers
// and are filled in DeskPerson::of. `active` has a rule of its own, so that a contact whose answer
// leaves it out stays active.
constexpr auto kPersonFields = jsonFields(
    jsonField("id", &DeskPerson::id, jrule::truncated), jsonField("kind", &DeskPerson::kind, jrule::nonEmpty),
    jsonField("name", &DeskPerson::name, jrule::nonEmpty), jsonField("phone", &DeskPerson::phone, jrule::nonEmpty),
    jsonField("note", &DeskPerson::note, jrule::nonEmpty), jsonField("price", &DeskPerson::price, jrule::nonEmpty),
    jsonField("remind", &DeskPerson::remind, jrule::nonEmpty),
    jsonField("active", &DeskPerson::active, [](JsonView v) { return v.flagDefaultTrue(); }),
    jsonField("shareOff", &DeskPerson::shareOff, jrule::flag), jsonField("untied", &DeskPerson::untied, jrule::flag),
    jsonField("openingIqd", &DeskPerson::openingIqd, jrule::real), jsonField("openingUsd", &DeskPerson::openingUsd, jrule::real),
    jsonField("balance", &DeskPerson::balance, &jobread::moneyMap));

// An absent `qty` ends as 0, but `price` and `wholesale` are optionals and stay empty, so an
// unknown price can be told from a price of 0.
constexpr auto kPickFields = jsonFields(
    jsonField("id", &PickItem::id, jrule::truncated), jsonField("kind", &PickItem::kind, jrule::nonEmpty),
    jsonField("name", &PickItem::name, jrule::nonEmpty), jsonField("currency", &PickItem::currency, jrule::nonEmpty),
    jsonField("brand", &PickItem::brand, jrule::nonEmpty), jsonField("place", &PickItem::place, jrule::nonEmpty),
    jsonField("qty", &PickItem::qty, jrule::real), jsonField("price", &PickItem::price, jrule::real),
    jsonField("wholesale", &PickItem::wholesale, jrule::real));

}  // namespace desk_bills_impl

DocRow DocRow::of(JsonView j) {
    DocRow r;
    desk_bills_impl::kRowFields.read(j, r);
    return r;
}

DeskDoc DeskDoc::of(JsonView j) {
    DeskDoc d;
    // The head's members lie beside the bill's own, so the same object is read again and not a
    // nested one.
    d.row = DocRow::of(j);
    d.job = j["job"].flag();
    d.moneyOut = j["moneyOut"].flag();
    d.mayReturn = j["mayReturn"].flag();
    d.mayCancel = j["mayCancel"].flag();
    if (const JsonView c = j["contact"]; c.isObject()) d.contact = DeskWho::of(c);
    // The object test keeps `ref` empty when there is none. Inside a ref, gaps are filled: {"id":
    // 7} gives id 7 with an empty kind and number.
    if (const JsonView r = j["ref"]; r.isObject())
        d.ref = DocRef{r["id"].truncated().value_or(0), r["kind"].nonEmpty().value_or(QString()),
                       r["no"].nonEmpty().value_or(QString())};
    d.note = j["note"].nonEmpty();
    d.supplierNo = j["supplierNo"].nonEmpty();
    d.billUrl = j["billUrl"].nonEmpty();
    d.lines = j.records("lines", &DeskLine::of);
    d.discount = j["discount"].real().value_or(0);
    d.paid = j["paid"].real().value_or(0);
    // Kept optional, unlike discount and paid above: no profit in the answer is not a profit of 0.
    d.profit = j["profit"].real();
    d.payments = j.records("payments", &DeskPayment::of);
    d.after = j.records("after", &DeskAfter::of);
    d.message = DeskMessage::of(j["message"]);
    d.accounts = desk_bills_impl::accountsOf(j);
    return d;
}

DeskPerson DeskPerson::of(JsonView j) {
    DeskPerson p;
    desk_bills_impl::kPersonFields.read(j, p);
    p.cars = j.records("cars", &DeskCar::of);
    p.docs = j.records("docs", &DocRow::of);
    p.payments = j.records("payments", &DeskPayment::of);
    p.accounts = desk_bills_impl::accountsOf(j);
    // An empty `app` means the answer had no such object, which differs from an app with both
    // flags false.
    if (const JsonView a = j["app"]; a.isObject())
        p.app = PersonApp{a["faults"].flag(), a["linked"].flag(), a["personNo"].nonEmpty()};
    return p;
}

Statement Statement::of(JsonView j) {
    Statement s;
    s.currency = j["currency"].nonEmpty().value_or(QStringLiteral("IQD"));
    s.name = j["name"].nonEmpty().value_or(QString());
    s.opening = j["opening"].real().value_or(0);
    s.end = j["end"].real().value_or(0);
    // Each row's `after`, like `opening` and `end`, is taken as the answer gives it; no balance is
    // worked out here.
    s.rows = j.records("rows", [](JsonView r) {
        return StatementRow{r["at"].time(), r["what"].nonEmpty().value_or(QString()), r["n"].real().value_or(0),
                            r["after"].real().value_or(0)};
    });
    return s;
}

NewJobForm NewJobForm::of(JsonView j) {
    NewJobForm f;
    f.techs = j.records("techs", &DeskTech::of);
    // The list is replaced only when the answer has entries, so the defaults of NewJobForm stand
    // otherwise and neither currencies nor fuels ends up empty.
    if (QStringList c = j.listAt("currencies").strList(); !c.isEmpty()) f.currencies = std::move(c);
    if (QStringList fu = j.listAt("fuels").strList(); !fu.isEmpty()) f.fuels = std::move(fu);
    if (const JsonView c = j["car"]; c.isObject()) f.car = DeskCar::of(c);
    return f;
}

PickItem PickItem::of(JsonView j) {
    PickItem i;
    desk_bills_impl::kPickFields.read(j, i);
    return i;
}

}  // namespace mer
