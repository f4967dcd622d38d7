#include "lib/core/desk/bills.h"

#include "lib/core/base/json_read.h"
#include "lib/core/desk/job_read.h"

namespace mer {


namespace {

QStringList accountsOf(const rt::Json& j) {
    QStringList a = jStrList(jListOf(j, "accounts"));
    if (a.isEmpty()) a.append(QStringLiteral("cash"));
    return a;
}

}  // namespace

DocRow DocRow::of(const rt::Json& j) {
    DocRow r;
    r.id = jTruncated(j, "id").value_or(0);
    r.no = jNonEmptyOr(j, "no");
    r.kind = jNonEmptyOr(j, "kind");
    r.status = jNonEmptyOr(j, "status");
    r.currency = jNonEmptyOr(j, "currency", QStringLiteral("IQD"));
    r.at = jTime(j, "at");
    r.name = jNonEmpty(j, "name");
    r.car = jNonEmpty(j, "car");
    r.total = jReal(j, "total").value_or(0);
    r.left = jReal(j, "left");
    r.closed = jFlag(j, "closed");
    return r;
}

DeskDoc DeskDoc::of(const rt::Json& j) {
    DeskDoc d;
    d.row = DocRow::of(j);
    d.job = jFlag(j, "job");
    d.moneyOut = jFlag(j, "moneyOut");
    d.mayReturn = jFlag(j, "mayReturn");
    d.mayCancel = jFlag(j, "mayCancel");
    if (const rt::Json& c = jField(j, "contact"); c.is_object()) d.contact = DeskWho::of(c);
    if (const rt::Json& r = jField(j, "ref"); r.is_object())
        d.ref = DocRef{jTruncated(r, "id").value_or(0), jNonEmptyOr(r, "kind"), jNonEmptyOr(r, "no")};
    d.note = jNonEmpty(j, "note");
    d.supplierNo = jNonEmpty(j, "supplierNo");
    d.billUrl = jNonEmpty(j, "billUrl");
    d.lines = jRecords(j, "lines", DeskLine::of);
    d.discount = jReal(j, "discount").value_or(0);
    d.paid = jReal(j, "paid").value_or(0);
    d.profit = jReal(j, "profit");
    d.payments = jRecords(j, "payments", DeskPayment::of);
    d.after = jRecords(j, "after", DeskAfter::of);
    d.message = DeskMessage::of(jField(j, "message"));
    d.accounts = accountsOf(j);
    return d;
}

DeskPerson DeskPerson::of(const rt::Json& j) {
    DeskPerson p;
    p.id = jTruncated(j, "id").value_or(0);
    p.kind = jNonEmptyOr(j, "kind", QStringLiteral("customer"));
    p.name = jNonEmptyOr(j, "name");
    p.phone = jNonEmpty(j, "phone");
    p.note = jNonEmpty(j, "note");
    p.price = jNonEmpty(j, "price");
    p.remind = jNonEmpty(j, "remind");
    p.active = jFlagDefaultTrue(jField(j, "active"));
    p.shareOff = jFlag(j, "shareOff");
    p.untied = jFlag(j, "untied");
    p.openingIqd = jReal(j, "openingIqd");
    p.openingUsd = jReal(j, "openingUsd");
    p.balance = jobread::moneyMap(j, "balance");
    p.cars = jRecords(j, "cars", DeskCar::of);
    p.docs = jRecords(j, "docs", DocRow::of);
    p.payments = jRecords(j, "payments", DeskPayment::of);
    p.accounts = accountsOf(j);
    if (const rt::Json& a = jField(j, "app"); a.is_object())
        p.app = PersonApp{jFlag(a, "faults"), jFlag(a, "linked"), jNonEmpty(a, "personNo")};
    return p;
}

Statement Statement::of(const rt::Json& j) {
    Statement s;
    s.currency = jNonEmptyOr(j, "currency", QStringLiteral("IQD"));
    s.name = jNonEmptyOr(j, "name");
    s.opening = jReal(j, "opening").value_or(0);
    s.end = jReal(j, "end").value_or(0);
    s.rows = jRecords(j, "rows", [](const rt::Json& r) {
        return StatementRow{jTime(r, "at"), jNonEmptyOr(r, "what"), jReal(r, "n").value_or(0),
                            jReal(r, "after").value_or(0)};
    });
    return s;
}

NewJobForm NewJobForm::of(const rt::Json& j) {
    NewJobForm f;
    f.techs = jRecords(j, "techs", DeskTech::of);
    if (QStringList c = jStrList(jListOf(j, "currencies")); !c.isEmpty()) f.currencies = std::move(c);
    if (QStringList fu = jStrList(jListOf(j, "fuels")); !fu.isEmpty()) f.fuels = std::move(fu);
    if (const rt::Json& c = jField(j, "car"); c.is_object()) f.car = DeskCar::of(c);
    return f;
}

PickItem PickItem::of(const rt::Json& j) {
    PickItem i;
    i.id = jTruncated(j, "id").value_or(0);
    i.kind = jNonEmptyOr(j, "kind", QStringLiteral("part"));
    i.name = jNonEmptyOr(j, "name");
    i.currency = jNonEmptyOr(j, "currency", QStringLiteral("IQD"));
    i.brand = jNonEmpty(j, "brand");
    i.place = jNonEmpty(j, "place");
    i.qty = jReal(j, "qty").value_or(0);
    i.price = jReal(j, "price");
    i.wholesale = jReal(j, "wholesale");
    return i;
}

}  // namespace mer
