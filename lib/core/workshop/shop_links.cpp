#include "lib/core/workshop/shop_links.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_read.h"
#include "lib/core/workshop/lenient.h"

namespace mer {

Garage Garage::of(const rt::Json& value) {
    Garage g;
    if (!value.is_object()) return g;
    g.name = jNonEmptyOr(value, "name");
    g.city = jNonEmpty(value, "city");
    g.address = jNonEmpty(value, "address");
    g.phone = jNonEmpty(value, "phone");
    g.verified = jFlag(value, "verified");
    return g;
}

ShopCar ShopCar::of(const rt::Json& o) {
    return {jTruncated(o, "id").value_or(0), jTruncated(o, "jobs").value_or(0), jNonEmptyOr(o, "name"), jNonEmpty(o, "plate"),
            jNonEmpty(o, "vehicleId")};
}

ShopLink ShopLink::of(const rt::Json& o) {
    return {jTruncated(o, "id").value_or(0), Garage::of(jField(o, "shop")), jFlag(o, "faults"), jFlag(o, "records"),
            jRecords<ShopCar>(o, "cars", ShopCar::of)};
}

MyShops MyShops::of(const rt::Json& o) {
    MyShops s;
    s.personNo = jNonEmptyOr(o, "personNo");
    s.phone = jNonEmpty(o, "phone");
    s.shareRepairs = jFlagDefaultTrue(jField(o, "shareRepairs"));
    s.unread = jTruncated(o, "unread").value_or(0);
    s.shops = jRecords<ShopLink>(o, "shops", ShopLink::of);
    s.looks = jRecords<ShopLook>(o, "looks", [](const rt::Json& e) {
        return ShopLook{jNonEmptyOr(e, "shop"), readTime(jField(e, "at"))};
    });
    return s;
}

QString MyShops::shownNo() const {
    if (personNo.size() != 8) return personNo;
    return personNo.left(4) + u' ' + personNo.right(4);
}

ShopRepair ShopRepair::of(const rt::Json& o) {
    ShopRepair r;
    r.bill = jNonEmptyOr(o, "bill");
    r.no = jNonEmptyOr(o, "no");
    r.status = jNonEmptyOr(o, "status");
    r.shop = jNonEmptyOr(o, "shop");
    r.on = jNonEmptyOr(o, "on");
    r.what = jNonEmptyOr(o, "what");
    r.currency = jNonEmptyOr(o, "currency", QStringLiteral("IQD"));
    r.car = jNonEmpty(o, "car");
    r.plate = jNonEmpty(o, "plate");
    r.vehicleId = jNonEmpty(o, "vehicleId");
    r.url = jNonEmpty(o, "url");
    r.km = jTruncated(o, "km");
    r.total = Num::readNumberOnly(jField(o, "total"));
    r.asked = jFlag(o, "asked");
    return r;
}

CaseOffer CaseOffer::of(const rt::Json& o) {
    CaseOffer c;
    c.id = jTruncated(o, "id").value_or(0);
    c.low = Num::readNumberOnly(jField(o, "low")).value_or(Num());
    c.high = Num::readNumberOnly(jField(o, "high")).value_or(Num());
    c.currency = jNonEmptyOr(o, "currency", QStringLiteral("IQD"));
    c.status = jNonEmptyOr(o, "status");
    c.time = jNonEmpty(o, "time");
    c.note = jNonEmpty(o, "note");
    const rt::Json& offered = jField(o, "slots");
    if (!offered.is_null()) {
        if (!offered.is_array()) throw FormatError("slots is not a list");
        for (const rt::Json& e : offered) {
            if (auto t = readTime(e)) c.slotTimes.push_back(*t);
        }
    }
    c.slot = readTime(jField(o, "slot"));
    return c;
}

ShopCase ShopCase::of(const rt::Json& o) {
    ShopCase c;
    c.id = jTruncated(o, "id").value_or(0);
    c.kind = jNonEmptyOr(o, "kind", QStringLiteral("ask"));
    c.status = jNonEmptyOr(o, "status", QStringLiteral("new"));
    c.title = jNonEmptyOr(o, "title");
    if (const rt::Json& car = jField(o, "car"); car.is_object()) {
        c.carName = jNonEmpty(car, "name");
        c.carPlate = jNonEmpty(car, "plate");
        if (const rt::Json& y = jField(car, "year"); y.is_number_integer()) {
            if (const auto year = jExactInt(y)) c.carYears = QString::number(*year);
        } else {
            c.carYears = jNonEmpty(car, "years");
        }
        c.carKm = jTruncated(car, "km");
    }
    c.name = jNonEmpty(o, "name");
    c.phone = jNonEmpty(o, "phone");
    c.bill = jNonEmpty(o, "bill");
    c.billUrl = jNonEmpty(o, "billUrl");
    c.variantId = jNonEmpty(o, "variantId");
    c.contactId = jTruncated(o, "contactId");
    c.docId = jTruncated(o, "docId");
    c.codes = jRecords<CaseCode>(o, "codes", [](const rt::Json& e) {
        return CaseCode{jNonEmptyOr(e, "code"), jFlag(e, "cleared"), jNonEmpty(e, "title"),
                        jNonEmpty(e, "urgency")};
    });
    c.simulated = jFlag(o, "simulated");
    c.unread = jFlag(o, "unread");
    c.open = jFlag(o, "open");
    c.talk = jFlag(o, "talk");
    c.bookedAt = readTime(jField(o, "bookedAt"));
    if (const rt::Json& shop = jField(o, "shop"); shop.is_object()) c.shop = Garage::of(shop);
    c.messages = jRecords<CaseMessage>(o, "messages", [](const rt::Json& e) {
        return CaseMessage{jTruncated(e, "id").value_or(0), jNonEmptyOr(e, "from", QStringLiteral("note")), jFlag(e, "mine"),
                           jNonEmptyOr(e, "text"), readTime(jField(e, "at"))};
    });
    c.offers = jRecords<CaseOffer>(o, "offers", CaseOffer::of);
    return c;
}

PlaceHome PlaceHome::of(const rt::Json& o) {
    PlaceHome h;
    if (const rt::Json& counts = jField(o, "counts"); counts.is_object()) {
        h.asks = jTruncated(counts, "asks").value_or(0);
        h.inShop = jTruncated(counts, "inShop").value_or(0);
        h.ready = jTruncated(counts, "ready").value_or(0);
        h.late = jTruncated(counts, "late").value_or(0);
    }
    h.today = jRecords<DayTakings>(o, "today", [](const rt::Json& e) {
        return DayTakings{jNonEmptyOr(e, "currency", QStringLiteral("IQD")), jTruncated(e, "n").value_or(0),
                          Num::readNumberOnly(jField(e, "total")).value_or(Num())};
    });
    h.booked = jRecords<ShopCase>(o, "booked", ShopCase::of);
    h.cases = jRecords<ShopCase>(o, "cases", ShopCase::of);
    return h;
}

PastRepair PastRepair::of(const rt::Json& o) {
    PastRepair r;
    r.on = jNonEmptyOr(o, "on");
    r.own = jFlag(o, "own");
    r.byOwner = jNonEmpty(jField(o, "by")) == QStringLiteral("owner");
    r.shop = jNonEmpty(o, "shop");
    r.car = jNonEmpty(o, "car");
    r.plate = jNonEmpty(o, "plate");
    r.complaint = jNonEmpty(o, "complaint");
    r.found = jNonEmpty(o, "found");
    r.warrantyUntil = jNonEmpty(o, "warrantyUntil");
    r.km = jTruncated(o, "km");
    r.docId = jTruncated(o, "docId");
    r.work = jRecords<RepairWork>(o, "work", [](const rt::Json& e) {
        return RepairWork{jNonEmptyOr(e, "name"), Num::readNumberOnly(jField(e, "qty")).value_or(Num(1))};
    });
    return r;
}

PlacePerson PlacePerson::of(const rt::Json& o) {
    PlacePerson p;
    p.id = jTruncated(o, "id").value_or(0);
    p.name = jNonEmptyOr(o, "name");
    p.phone = jNonEmpty(o, "phone");
    p.linked = jFlag(o, "linked");
    p.shares = jFlagDefaultTrue(jField(o, "shares"));
    p.cars = jRecords<PersonCar>(o, "cars", [](const rt::Json& e) {
        return PersonCar{jTruncated(e, "id").value_or(0), jFlag(e, "linked"), jNonEmptyOr(e, "name")};
    });
    p.rows = jRecords<PastRepair>(o, "rows", PastRepair::of);
    p.cases = jRecords<ShopCase>(o, "cases", ShopCase::of);
    return p;
}

PlaceAsk PlaceAsk::of(const rt::Json& o) {
    return {jTruncated(o, "id").value_or(0), jNonEmptyOr(o, "card"), jNonEmpty(o, "name"), jNonEmpty(o, "phone")};
}

PlaceJob PlaceJob::of(const rt::Json& o) {
    PlaceJob j;
    j.id = jTruncated(o, "id").value_or(0);
    j.no = jNonEmptyOr(o, "no");
    j.status = jNonEmptyOr(o, "status");
    j.name = jNonEmpty(o, "name");
    j.phone = jNonEmpty(o, "phone");
    j.car = jNonEmpty(o, "car");
    j.complaint = jNonEmpty(o, "complaint");
    j.found = jNonEmpty(o, "found");
    j.technician = jNonEmpty(o, "technician");
    j.currency = jNonEmpty(o, "currency");
    j.km = jTruncated(o, "km");
    j.total = Num::readNumberOnly(jField(o, "total"));
    j.late = jFlag(o, "late");
    j.mine = jFlag(o, "mine");
    j.promisedAt = readTime(jField(o, "promisedAt"));
    if (const rt::Json& tell = jField(o, "tell"); tell.is_object()) {
        j.tellText = jNonEmpty(tell, "text");
        j.tellWhatsapp = jNonEmpty(tell, "whatsapp");
    }
    return j;
}

bool PlaceJob::open() const {
    return status == u"waiting" || status == u"inspecting" || status == u"approval" || status == u"working" ||
           status == u"ready";
}

QStringList PlaceJob::codes() const {
    QStringList parts;
    if (complaint) parts.append(*complaint);
    if (found) parts.append(*found);
    return codesIn(parts.join(u'\n'));
}

}  // namespace mer
