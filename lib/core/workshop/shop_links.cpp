#include "lib/core/workshop/shop_links.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_read.h"
#include "lib/core/workshop/lenient.h"

namespace mer {
namespace {

const rt::Json& linkField(const rt::Json& o, std::string_view key) { return jField(o, key); }
QString linkText(const rt::Json& o, std::string_view key, const QString& fallback = {}) {
    return jNonEmpty(jField(o, key)).value_or(fallback);
}
std::optional<QString> linkOptText(const rt::Json& o, std::string_view key) { return jNonEmpty(jField(o, key)); }
qint64 linkWhole(const rt::Json& o, std::string_view key) { return jWholeNoText(jField(o, key)).value_or(0); }
std::optional<qint64> linkOptWhole(const rt::Json& o, std::string_view key) { return jWholeNoText(jField(o, key)); }
std::optional<Num> linkNum(const rt::Json& o, std::string_view key) { return Num::readNumberOnly(jField(o, key)); }

template <typename T, typename Reader>
std::vector<T> linkList(const rt::Json& o, std::string_view key, Reader&& read) {
    std::vector<T> out;
    for (const rt::Json& e : readObjects(jField(o, key))) out.push_back(read(e));
    return out;
}

}  // namespace

Garage Garage::of(const rt::Json& value) {
    Garage g;
    if (!value.is_object()) return g;
    g.name = linkText(value, "name");
    g.city = linkOptText(value, "city");
    g.address = linkOptText(value, "address");
    g.phone = linkOptText(value, "phone");
    g.verified = jFlag(value, "verified");
    return g;
}

ShopCar ShopCar::of(const rt::Json& o) {
    return {linkWhole(o, "id"), linkWhole(o, "jobs"), linkText(o, "name"), linkOptText(o, "plate"),
            linkOptText(o, "vehicleId")};
}

ShopLink ShopLink::of(const rt::Json& o) {
    return {linkWhole(o, "id"), Garage::of(linkField(o, "shop")), jFlag(o, "faults"), jFlag(o, "records"),
            linkList<ShopCar>(o, "cars", ShopCar::of)};
}

MyShops MyShops::of(const rt::Json& o) {
    MyShops s;
    s.personNo = linkText(o, "personNo");
    s.phone = linkOptText(o, "phone");
    s.shareRepairs = jFlagDefaultTrue(linkField(o, "shareRepairs"));
    s.unread = linkWhole(o, "unread");
    s.shops = linkList<ShopLink>(o, "shops", ShopLink::of);
    s.looks = linkList<ShopLook>(o, "looks", [](const rt::Json& e) {
        return ShopLook{linkText(e, "shop"), readTime(jField(e, "at"))};
    });
    return s;
}

QString MyShops::shownNo() const {
    if (personNo.size() != 8) return personNo;
    return personNo.left(4) + u' ' + personNo.right(4);
}

ShopRepair ShopRepair::of(const rt::Json& o) {
    ShopRepair r;
    r.bill = linkText(o, "bill");
    r.no = linkText(o, "no");
    r.status = linkText(o, "status");
    r.shop = linkText(o, "shop");
    r.on = linkText(o, "on");
    r.what = linkText(o, "what");
    r.currency = linkText(o, "currency", QStringLiteral("IQD"));
    r.car = linkOptText(o, "car");
    r.plate = linkOptText(o, "plate");
    r.vehicleId = linkOptText(o, "vehicleId");
    r.url = linkOptText(o, "url");
    r.km = linkOptWhole(o, "km");
    r.total = linkNum(o, "total");
    r.asked = jFlag(o, "asked");
    return r;
}

CaseOffer CaseOffer::of(const rt::Json& o) {
    CaseOffer c;
    c.id = linkWhole(o, "id");
    c.low = linkNum(o, "low").value_or(Num());
    c.high = linkNum(o, "high").value_or(Num());
    c.currency = linkText(o, "currency", QStringLiteral("IQD"));
    c.status = linkText(o, "status");
    c.time = linkOptText(o, "time");
    c.note = linkOptText(o, "note");
    const rt::Json& offered = linkField(o, "slots");
    if (!offered.is_null()) {
        if (!offered.is_array()) throw FormatError("slots is not a list");
        for (const rt::Json& e : offered) {
            if (auto t = readTime(e)) c.slotTimes.push_back(*t);
        }
    }
    c.slot = readTime(linkField(o, "slot"));
    return c;
}

ShopCase ShopCase::of(const rt::Json& o) {
    ShopCase c;
    c.id = linkWhole(o, "id");
    c.kind = linkText(o, "kind", QStringLiteral("ask"));
    c.status = linkText(o, "status", QStringLiteral("new"));
    c.title = linkText(o, "title");
    if (const rt::Json& car = linkField(o, "car"); car.is_object()) {
        c.carName = linkOptText(car, "name");
        c.carPlate = linkOptText(car, "plate");
        if (const rt::Json& y = linkField(car, "year"); y.is_number_integer()) {
            if (const auto year = jExactInt(y)) c.carYears = QString::number(*year);
        } else {
            c.carYears = linkOptText(car, "years");
        }
        c.carKm = linkOptWhole(car, "km");
    }
    c.name = linkOptText(o, "name");
    c.phone = linkOptText(o, "phone");
    c.bill = linkOptText(o, "bill");
    c.billUrl = linkOptText(o, "billUrl");
    c.variantId = linkOptText(o, "variantId");
    c.contactId = linkOptWhole(o, "contactId");
    c.docId = linkOptWhole(o, "docId");
    c.codes = linkList<CaseCode>(o, "codes", [](const rt::Json& e) {
        return CaseCode{linkText(e, "code"), jFlag(e, "cleared"), linkOptText(e, "title"),
                        linkOptText(e, "urgency")};
    });
    c.simulated = jFlag(o, "simulated");
    c.unread = jFlag(o, "unread");
    c.open = jFlag(o, "open");
    c.talk = jFlag(o, "talk");
    c.bookedAt = readTime(linkField(o, "bookedAt"));
    if (const rt::Json& shop = linkField(o, "shop"); shop.is_object()) c.shop = Garage::of(shop);
    c.messages = linkList<CaseMessage>(o, "messages", [](const rt::Json& e) {
        return CaseMessage{linkWhole(e, "id"), linkText(e, "from", QStringLiteral("note")), jFlag(e, "mine"),
                           linkText(e, "text"), readTime(jField(e, "at"))};
    });
    c.offers = linkList<CaseOffer>(o, "offers", CaseOffer::of);
    return c;
}

PlaceHome PlaceHome::of(const rt::Json& o) {
    PlaceHome h;
    if (const rt::Json& counts = linkField(o, "counts"); counts.is_object()) {
        h.asks = linkWhole(counts, "asks");
        h.inShop = linkWhole(counts, "inShop");
        h.ready = linkWhole(counts, "ready");
        h.late = linkWhole(counts, "late");
    }
    h.today = linkList<DayTakings>(o, "today", [](const rt::Json& e) {
        return DayTakings{linkText(e, "currency", QStringLiteral("IQD")), linkWhole(e, "n"),
                          linkNum(e, "total").value_or(Num())};
    });
    h.booked = linkList<ShopCase>(o, "booked", ShopCase::of);
    h.cases = linkList<ShopCase>(o, "cases", ShopCase::of);
    return h;
}

PastRepair PastRepair::of(const rt::Json& o) {
    PastRepair r;
    r.on = linkText(o, "on");
    r.own = jFlag(o, "own");
    r.byOwner = jNonEmpty(linkField(o, "by")) == QStringLiteral("owner");
    r.shop = linkOptText(o, "shop");
    r.car = linkOptText(o, "car");
    r.plate = linkOptText(o, "plate");
    r.complaint = linkOptText(o, "complaint");
    r.found = linkOptText(o, "found");
    r.warrantyUntil = linkOptText(o, "warrantyUntil");
    r.km = linkOptWhole(o, "km");
    r.docId = linkOptWhole(o, "docId");
    r.work = linkList<RepairWork>(o, "work", [](const rt::Json& e) {
        return RepairWork{linkText(e, "name"), linkNum(e, "qty").value_or(Num(1))};
    });
    return r;
}

PlacePerson PlacePerson::of(const rt::Json& o) {
    PlacePerson p;
    p.id = linkWhole(o, "id");
    p.name = linkText(o, "name");
    p.phone = linkOptText(o, "phone");
    p.linked = jFlag(o, "linked");
    p.shares = jFlagDefaultTrue(linkField(o, "shares"));
    p.cars = linkList<PersonCar>(o, "cars", [](const rt::Json& e) {
        return PersonCar{linkWhole(e, "id"), jFlag(e, "linked"), linkText(e, "name")};
    });
    p.rows = linkList<PastRepair>(o, "rows", PastRepair::of);
    p.cases = linkList<ShopCase>(o, "cases", ShopCase::of);
    return p;
}

PlaceAsk PlaceAsk::of(const rt::Json& o) {
    return {linkWhole(o, "id"), linkText(o, "card"), linkOptText(o, "name"), linkOptText(o, "phone")};
}

PlaceJob PlaceJob::of(const rt::Json& o) {
    PlaceJob j;
    j.id = linkWhole(o, "id");
    j.no = linkText(o, "no");
    j.status = linkText(o, "status");
    j.name = linkOptText(o, "name");
    j.phone = linkOptText(o, "phone");
    j.car = linkOptText(o, "car");
    j.complaint = linkOptText(o, "complaint");
    j.found = linkOptText(o, "found");
    j.technician = linkOptText(o, "technician");
    j.currency = linkOptText(o, "currency");
    j.km = linkOptWhole(o, "km");
    j.total = linkNum(o, "total");
    j.late = jFlag(o, "late");
    j.mine = jFlag(o, "mine");
    j.promisedAt = readTime(linkField(o, "promisedAt"));
    if (const rt::Json& tell = linkField(o, "tell"); tell.is_object()) {
        j.tellText = linkOptText(tell, "text");
        j.tellWhatsapp = linkOptText(tell, "whatsapp");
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
