#include "lib/core/desk/jobs.h"

#include "lib/core/base/json_read.h"
#include "lib/core/desk/job_read.h"

#include <cmath>
#include <memory>

namespace mer {


DeskCar DeskCar::of(const rt::Json& j) {
    DeskCar c;
    c.id = jobread::integer(j, "id").value_or(0);
    c.name = jobread::text(j, "name", {});
    c.label = jobread::text(j, "label").value_or(c.name);
    c.plate = jobread::text(j, "plate");
    c.color = jobread::text(j, "color");
    c.vin = jobread::text(j, "vin");
    c.note = jobread::text(j, "note");
    c.year = jobread::integer(j, "year");
    c.km = jobread::integer(j, "km");
    c.linked = jobread::flag(j, "linked");
    if (const rt::Json& w = jField(j, "contact"); w.is_object()) c.contact = std::make_shared<const DeskWho>(DeskWho::of(w));
    return c;
}

DeskWho DeskWho::of(const rt::Json& j) {
    DeskWho w;
    w.id = jobread::integer(j, "id").value_or(0);
    w.name = jobread::text(j, "name", {});
    w.phone = jobread::text(j, "phone");
    w.cars = jobread::records(j, "cars", DeskCar::of);
    return w;
}

DeskTech DeskTech::of(const rt::Json& j) {
    return DeskTech{jobread::integer(j, "id").value_or(0), jobread::text(j, "name", {})};
}

DeskLine DeskLine::of(const rt::Json& j) {
    DeskLine l;
    l.id = jobread::integer(j, "id").value_or(0);
    l.kind = jobread::text(j, "kind", QStringLiteral("part"));
    l.name = jobread::text(j, "name", {});
    l.qty = jobread::number(j, "qty").value_or(1);
    l.technician = jobread::text(j, "technician");
    l.price = jobread::number(j, "price");
    l.total = jobread::number(j, "total");
    l.cost = jobread::number(j, "cost");
    l.noPrice = jobread::flag(j, "noPrice");
    l.belowCost = jobread::flag(j, "belowCost");
    l.ownCost = jobread::flag(j, "ownCost");
    return l;
}

DeskPayment DeskPayment::of(const rt::Json& j) {
    DeskPayment p;
    p.id = jobread::integer(j, "id").value_or(0);
    p.day = jobread::text(j, "day");
    p.account = jobread::text(j, "account");
    p.docNo = jobread::text(j, "docNo");
    p.note = jobread::text(j, "note");
    p.currency = jobread::text(j, "currency");
    p.amount = jobread::number(j, "amount").value_or(0);
    p.voided = jobread::flag(j, "voided");
    return p;
}

DeskAfter DeskAfter::of(const rt::Json& j) {
    DeskAfter a;
    a.id = jobread::integer(j, "id").value_or(0);
    a.no = jobread::text(j, "no", {});
    a.kind = jobread::text(j, "kind", {});
    a.status = jobread::text(j, "status", {});
    a.total = jobread::number(j, "total").value_or(0);
    return a;
}

std::optional<DeskMessage> DeskMessage::of(const rt::Json& j) {
    if (!j.is_object()) return std::nullopt;
    auto t = jobread::text(j, "text");
    if (!t) return std::nullopt;
    return DeskMessage{*t, jobread::text(j, "whatsapp", {})};
}

JobMoney JobMoney::of(const rt::Json& j) {
    JobMoney m;
    m.discount = jobread::number(j, "discount").value_or(0);
    m.total = jobread::number(j, "total").value_or(0);
    m.paid = jobread::number(j, "paid").value_or(0);
    m.left = jobread::number(j, "left").value_or(0);
    m.profit = jobread::number(j, "profit");
    m.agreedTotal = jobread::number(j, "agreedTotal");
    m.aboveAgreed = jobread::number(j, "aboveAgreed");
    m.balance = jobread::moneyMap(j, "balance");
    m.payments = jobread::records(j, "payments", DeskPayment::of);
    m.askedAt = jobread::instant(j, "askedAt");
    m.agreedAt = jobread::instant(j, "agreedAt");
    m.agreedBy = jobread::text(j, "agreedBy");
    QStringList accounts = jobread::texts(j, "accounts");
    if (!accounts.isEmpty()) m.accounts = std::move(accounts);
    m.after = jobread::records(j, "after", DeskAfter::of);
    return m;
}

DeskPhoto DeskPhoto::of(const rt::Json& j) {
    return DeskPhoto{jobread::integer(j, "id").value_or(0), jobread::text(j, "stage", QStringLiteral("before"))};
}

DeskBefore DeskBefore::of(const rt::Json& j) {
    DeskBefore b;
    b.id = jobread::integer(j, "id").value_or(0);
    b.no = jobread::text(j, "no", {});
    b.status = jobread::text(j, "status", {});
    b.complaint = jobread::text(j, "complaint");
    b.at = jobread::text(j, "at");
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
    d.id = jobread::integer(j, "id").value_or(0);
    d.no = jobread::text(j, "no", {});
    d.status = jobread::text(j, "status", {});
    d.currency = jobread::text(j, "currency", QStringLiteral("IQD"));
    d.open = jobread::flag(j, "open");
    d.late = jobread::flag(j, "late");
    d.mine = jobread::flag(j, "mine");
    d.simulated = jobread::flag(j, "simulated");
    if (const rt::Json& c = jField(j, "car"); c.is_object()) d.car = DeskCar::of(c);
    d.km = jobread::integer(j, "km");
    d.nextKm = jobread::integer(j, "nextKm");
    d.warrantyDays = jobread::integer(j, "warrantyDays");
    d.fuel = jobread::text(j, "fuel");
    d.complaint = jobread::text(j, "complaint");
    d.found = jobread::text(j, "found");
    d.waitingFor = jobread::text(j, "waitingFor");
    d.belongings = jobread::text(j, "belongings");
    d.note = jobread::text(j, "note");
    d.category = jobread::text(j, "category");
    d.nextOn = jobread::text(j, "nextOn");
    d.billUrl = jobread::text(j, "billUrl");
    d.promisedAt = jobread::instant(j, "promisedAt");
    d.remindedAt = jobread::instant(j, "remindedAt");
    d.closedAt = jobread::instant(j, "closedAt");
    if (const rt::Json& t = jField(j, "technician"); t.is_object()) d.technician = DeskTech::of(t);
    d.lines = jobread::records(j, "lines", DeskLine::of);
    d.photos = jobread::records(j, "photos", DeskPhoto::of);
    d.before = jobread::records(j, "before", DeskBefore::of);
    d.techs = jobread::records(j, "techs", DeskTech::of);
    d.categories = jobread::texts(j, "categories");
    d.sure = jobread::texts(j, "sure");
    if (const rt::Json& w = jField(j, "customer"); w.is_object()) d.customer = DeskWho::of(w);
    if (const rt::Json& m = jField(j, "money"); m.is_object()) d.money = JobMoney::of(m);
    d.message = DeskMessage::of(jField(j, "message"));
    d.warn = jobread::text(j, "warn");
    return d;
}

}  // namespace mer
