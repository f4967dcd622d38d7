#include "lib/core/desk/jobs.h"

#include "lib/core/base/json_read.h"
#include "lib/core/desk/job_read.h"

#include <cmath>
#include <memory>

namespace mer {


DeskCar DeskCar::of(const rt::Json& j) {
    DeskCar c;
    c.id = jTruncated(j, "id").value_or(0);
    c.name = jNonEmptyOr(j, "name");
    c.label = jNonEmpty(j, "label").value_or(c.name);
    c.plate = jNonEmpty(j, "plate");
    c.color = jNonEmpty(j, "color");
    c.vin = jNonEmpty(j, "vin");
    c.note = jNonEmpty(j, "note");
    c.year = jTruncated(j, "year");
    c.km = jTruncated(j, "km");
    c.linked = jFlag(j, "linked");
    if (const rt::Json& w = jField(j, "contact"); w.is_object()) c.contact = std::make_shared<const DeskWho>(DeskWho::of(w));
    return c;
}

DeskWho DeskWho::of(const rt::Json& j) {
    DeskWho w;
    w.id = jTruncated(j, "id").value_or(0);
    w.name = jNonEmptyOr(j, "name");
    w.phone = jNonEmpty(j, "phone");
    w.cars = jRecords(j, "cars", DeskCar::of);
    return w;
}

DeskTech DeskTech::of(const rt::Json& j) {
    return DeskTech{jTruncated(j, "id").value_or(0), jNonEmptyOr(j, "name")};
}

DeskLine DeskLine::of(const rt::Json& j) {
    DeskLine l;
    l.id = jTruncated(j, "id").value_or(0);
    l.kind = jNonEmptyOr(j, "kind", QStringLiteral("part"));
    l.name = jNonEmptyOr(j, "name");
    l.qty = jReal(j, "qty").value_or(1);
    l.technician = jNonEmpty(j, "technician");
    l.price = jReal(j, "price");
    l.total = jReal(j, "total");
    l.cost = jReal(j, "cost");
    l.noPrice = jFlag(j, "noPrice");
    l.belowCost = jFlag(j, "belowCost");
    l.ownCost = jFlag(j, "ownCost");
    return l;
}

DeskPayment DeskPayment::of(const rt::Json& j) {
    DeskPayment p;
    p.id = jTruncated(j, "id").value_or(0);
    p.day = jNonEmpty(j, "day");
    p.account = jNonEmpty(j, "account");
    p.docNo = jNonEmpty(j, "docNo");
    p.note = jNonEmpty(j, "note");
    p.currency = jNonEmpty(j, "currency");
    p.amount = jReal(j, "amount").value_or(0);
    p.voided = jFlag(j, "voided");
    return p;
}

DeskAfter DeskAfter::of(const rt::Json& j) {
    DeskAfter a;
    a.id = jTruncated(j, "id").value_or(0);
    a.no = jNonEmptyOr(j, "no");
    a.kind = jNonEmptyOr(j, "kind");
    a.status = jNonEmptyOr(j, "status");
    a.total = jReal(j, "total").value_or(0);
    return a;
}

std::optional<DeskMessage> DeskMessage::of(const rt::Json& j) {
    if (!j.is_object()) return std::nullopt;
    auto t = jNonEmpty(j, "text");
    if (!t) return std::nullopt;
    return DeskMessage{*t, jNonEmptyOr(j, "whatsapp")};
}

JobMoney JobMoney::of(const rt::Json& j) {
    JobMoney m;
    m.discount = jReal(j, "discount").value_or(0);
    m.total = jReal(j, "total").value_or(0);
    m.paid = jReal(j, "paid").value_or(0);
    m.left = jReal(j, "left").value_or(0);
    m.profit = jReal(j, "profit");
    m.agreedTotal = jReal(j, "agreedTotal");
    m.aboveAgreed = jReal(j, "aboveAgreed");
    m.balance = jobread::moneyMap(j, "balance");
    m.payments = jRecords(j, "payments", DeskPayment::of);
    m.askedAt = jTime(j, "askedAt");
    m.agreedAt = jTime(j, "agreedAt");
    m.agreedBy = jNonEmpty(j, "agreedBy");
    QStringList accounts = jStrList(jListOf(j, "accounts"));
    if (!accounts.isEmpty()) m.accounts = std::move(accounts);
    m.after = jRecords(j, "after", DeskAfter::of);
    return m;
}

DeskPhoto DeskPhoto::of(const rt::Json& j) {
    return DeskPhoto{jTruncated(j, "id").value_or(0), jNonEmptyOr(j, "stage", QStringLiteral("before"))};
}

DeskBefore DeskBefore::of(const rt::Json& j) {
    DeskBefore b;
    b.id = jTruncated(j, "id").value_or(0);
    b.no = jNonEmptyOr(j, "no");
    b.status = jNonEmptyOr(j, "status");
    b.complaint = jNonEmpty(j, "complaint");
    b.at = jNonEmpty(j, "at");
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

DeskJob DeskJob::of(const rt::Json& j) {
    DeskJob d;
    d.id = jTruncated(j, "id").value_or(0);
    d.no = jNonEmptyOr(j, "no");
    d.status = jNonEmptyOr(j, "status");
    d.currency = jNonEmptyOr(j, "currency", QStringLiteral("IQD"));
    d.open = jFlag(j, "open");
    d.late = jFlag(j, "late");
    d.mine = jFlag(j, "mine");
    d.simulated = jFlag(j, "simulated");
    if (const rt::Json& c = jField(j, "car"); c.is_object()) d.car = DeskCar::of(c);
    d.km = jTruncated(j, "km");
    d.nextKm = jTruncated(j, "nextKm");
    d.warrantyDays = jTruncated(j, "warrantyDays");
    d.fuel = jNonEmpty(j, "fuel");
    d.complaint = jNonEmpty(j, "complaint");
    d.found = jNonEmpty(j, "found");
    d.waitingFor = jNonEmpty(j, "waitingFor");
    d.belongings = jNonEmpty(j, "belongings");
    d.note = jNonEmpty(j, "note");
    d.category = jNonEmpty(j, "category");
    d.nextOn = jNonEmpty(j, "nextOn");
    d.billUrl = jNonEmpty(j, "billUrl");
    d.promisedAt = jTime(j, "promisedAt");
    d.remindedAt = jTime(j, "remindedAt");
    d.closedAt = jTime(j, "closedAt");
    if (const rt::Json& t = jField(j, "technician"); t.is_object()) d.technician = DeskTech::of(t);
    d.lines = jRecords(j, "lines", DeskLine::of);
    d.photos = jRecords(j, "photos", DeskPhoto::of);
    d.before = jRecords(j, "before", DeskBefore::of);
    d.techs = jRecords(j, "techs", DeskTech::of);
    d.categories = jStrList(jListOf(j, "categories"));
    d.sure = jStrList(jListOf(j, "sure"));
    if (const rt::Json& w = jField(j, "customer"); w.is_object()) d.customer = DeskWho::of(w);
    if (const rt::Json& m = jField(j, "money"); m.is_object()) d.money = JobMoney::of(m);
    d.message = DeskMessage::of(jField(j, "message"));
    d.warn = jNonEmpty(j, "warn");
    return d;
}

}  // namespace mer
