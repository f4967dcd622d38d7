#include "lib/core/desk/bills.h"

#include "lib/core/base/json_read.h"
#include "lib/core/desk/job_read.h"

namespace mer {


namespace {

QStringList accountsOf(const rt::Json& j) {
    QStringList a = jobread::texts(j, "accounts");
    if (a.isEmpty()) a.append(QStringLiteral("cash"));
    return a;
}

}  // namespace

DocRow DocRow::of(const rt::Json& j) {
    DocRow r;
    r.id = jobread::integer(j, "id").value_or(0);
    r.no = jobread::text(j, "no", {});
    r.kind = jobread::text(j, "kind", {});
    r.status = jobread::text(j, "status", {});
    r.currency = jobread::text(j, "currency", QStringLiteral("IQD"));
    r.at = jobread::instant(j, "at");
    r.name = jobread::text(j, "name");
    r.car = jobread::text(j, "car");
    r.total = jobread::number(j, "total").value_or(0);
    r.left = jobread::number(j, "left");
    r.closed = jobread::flag(j, "closed");
    return r;
}

DeskDoc DeskDoc::of(const rt::Json& j) {
    DeskDoc d;
    d.row = DocRow::of(j);
    d.job = jobread::flag(j, "job");
    d.moneyOut = jobread::flag(j, "moneyOut");
    d.mayReturn = jobread::flag(j, "mayReturn");
    d.mayCancel = jobread::flag(j, "mayCancel");
    if (const rt::Json& c = jField(j, "contact"); c.is_object()) d.contact = DeskWho::of(c);
    if (const rt::Json& r = jField(j, "ref"); r.is_object())
        d.ref = DocRef{jobread::integer(r, "id").value_or(0), jobread::text(r, "kind", {}), jobread::text(r, "no", {})};
    d.note = jobread::text(j, "note");
    d.supplierNo = jobread::text(j, "supplierNo");
    d.billUrl = jobread::text(j, "billUrl");
    d.lines = jobread::records(j, "lines", DeskLine::of);
    d.discount = jobread::number(j, "discount").value_or(0);
    d.paid = jobread::number(j, "paid").value_or(0);
    d.profit = jobread::number(j, "profit");
    d.payments = jobread::records(j, "payments", DeskPayment::of);
    d.after = jobread::records(j, "after", DeskAfter::of);
    d.message = DeskMessage::of(jField(j, "message"));
    d.accounts = accountsOf(j);
    return d;
}

DeskPerson DeskPerson::of(const rt::Json& j) {
    DeskPerson p;
    p.id = jobread::integer(j, "id").value_or(0);
    p.kind = jobread::text(j, "kind", QStringLiteral("customer"));
    p.name = jobread::text(j, "name", {});
    p.phone = jobread::text(j, "phone");
    p.note = jobread::text(j, "note");
    p.price = jobread::text(j, "price");
    p.remind = jobread::text(j, "remind");
    p.active = jFlagDefaultTrue(jField(j, "active"));
    p.shareOff = jobread::flag(j, "shareOff");
    p.untied = jobread::flag(j, "untied");
    p.openingIqd = jobread::number(j, "openingIqd");
    p.openingUsd = jobread::number(j, "openingUsd");
    p.balance = jobread::moneyMap(j, "balance");
    p.cars = jobread::records(j, "cars", DeskCar::of);
    p.docs = jobread::records(j, "docs", DocRow::of);
    p.payments = jobread::records(j, "payments", DeskPayment::of);
    p.accounts = accountsOf(j);
    if (const rt::Json& a = jField(j, "app"); a.is_object())
        p.app = PersonApp{jobread::flag(a, "faults"), jobread::flag(a, "linked"), jobread::text(a, "personNo")};
    return p;
}

Statement Statement::of(const rt::Json& j) {
    Statement s;
    s.currency = jobread::text(j, "currency", QStringLiteral("IQD"));
    s.name = jobread::text(j, "name", {});
    s.opening = jobread::number(j, "opening").value_or(0);
    s.end = jobread::number(j, "end").value_or(0);
    s.rows = jobread::records(j, "rows", [](const rt::Json& r) {
        return StatementRow{jobread::instant(r, "at"), jobread::text(r, "what", {}), jobread::number(r, "n").value_or(0),
                            jobread::number(r, "after").value_or(0)};
    });
    return s;
}

NewJobForm NewJobForm::of(const rt::Json& j) {
    NewJobForm f;
    f.techs = jobread::records(j, "techs", DeskTech::of);
    if (QStringList c = jobread::texts(j, "currencies"); !c.isEmpty()) f.currencies = std::move(c);
    if (QStringList fu = jobread::texts(j, "fuels"); !fu.isEmpty()) f.fuels = std::move(fu);
    if (const rt::Json& c = jField(j, "car"); c.is_object()) f.car = DeskCar::of(c);
    return f;
}

PickItem PickItem::of(const rt::Json& j) {
    PickItem i;
    i.id = jobread::integer(j, "id").value_or(0);
    i.kind = jobread::text(j, "kind", QStringLiteral("part"));
    i.name = jobread::text(j, "name", {});
    i.currency = jobread::text(j, "currency", QStringLiteral("IQD"));
    i.brand = jobread::text(j, "brand");
    i.place = jobread::text(j, "place");
    i.qty = jobread::number(j, "qty").value_or(0);
    i.price = jobread::number(j, "price");
    i.wholesale = jobread::number(j, "wholesale");
    return i;
}

}  // namespace mer
