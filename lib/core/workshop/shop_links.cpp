#include "lib/core/workshop/shop_links.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_view.h"
#include "lib/core/workshop/lenient.h"

namespace mer {

namespace shop_links_impl {

// A field read as nothing keeps the record's default (JsonField).
constexpr auto kNonEmpty = [](JsonView v) { return v.nonEmpty(); };
constexpr auto kTruncated = [](JsonView v) { return v.truncated(); };
constexpr auto kFlag = [](JsonView v) { return v.flag(); };
constexpr auto kNumber = [](JsonView v) { return v.keptNumOnly(); };
constexpr auto kTime = [](JsonView v) { return readTime(v); };
template <typename T>
constexpr auto kRecords = [](JsonView v) { return v.list<T>(&T::of); };

constexpr auto kRepairFields = jsonFields(
    jsonField("bill", &ShopRepair::bill, kNonEmpty), jsonField("no", &ShopRepair::no, kNonEmpty),
    jsonField("status", &ShopRepair::status, kNonEmpty), jsonField("shop", &ShopRepair::shop, kNonEmpty),
    jsonField("on", &ShopRepair::on, kNonEmpty), jsonField("what", &ShopRepair::what, kNonEmpty),
    jsonField("currency", &ShopRepair::currency, kNonEmpty), jsonField("car", &ShopRepair::car, kNonEmpty),
    jsonField("plate", &ShopRepair::plate, kNonEmpty), jsonField("vehicleId", &ShopRepair::vehicleId, kNonEmpty),
    jsonField("url", &ShopRepair::url, kNonEmpty), jsonField("km", &ShopRepair::km, kTruncated),
    jsonField("total", &ShopRepair::total, kNumber), jsonField("asked", &ShopRepair::asked, kFlag));

constexpr auto kOfferFields = jsonFields(
    jsonField("id", &CaseOffer::id, kTruncated), jsonField("low", &CaseOffer::low, kNumber),
    jsonField("high", &CaseOffer::high, kNumber), jsonField("currency", &CaseOffer::currency, kNonEmpty),
    jsonField("status", &CaseOffer::status, kNonEmpty), jsonField("time", &CaseOffer::time, kNonEmpty),
    jsonField("note", &CaseOffer::note, kNonEmpty), jsonField("slot", &CaseOffer::slot, kTime));

constexpr auto kCaseFields = jsonFields(
    jsonField("id", &ShopCase::id, kTruncated), jsonField("kind", &ShopCase::kind, kNonEmpty),
    jsonField("status", &ShopCase::status, kNonEmpty), jsonField("title", &ShopCase::title, kNonEmpty),
    jsonField("name", &ShopCase::name, kNonEmpty), jsonField("phone", &ShopCase::phone, kNonEmpty),
    jsonField("bill", &ShopCase::bill, kNonEmpty), jsonField("billUrl", &ShopCase::billUrl, kNonEmpty),
    jsonField("variantId", &ShopCase::variantId, kNonEmpty), jsonField("contactId", &ShopCase::contactId, kTruncated),
    jsonField("docId", &ShopCase::docId, kTruncated),
    jsonField("simulated", &ShopCase::simulated, kFlag), jsonField("unread", &ShopCase::unread, kFlag),
    jsonField("open", &ShopCase::open, kFlag), jsonField("talk", &ShopCase::talk, kFlag),
    jsonField("bookedAt", &ShopCase::bookedAt, kTime));

constexpr auto kPastFields = jsonFields(
    jsonField("on", &PastRepair::on, kNonEmpty), jsonField("own", &PastRepair::own, kFlag),
    jsonField("by", &PastRepair::byOwner, [](JsonView v) { return v.nonEmpty() == QStringLiteral("owner"); }),
    jsonField("shop", &PastRepair::shop, kNonEmpty), jsonField("car", &PastRepair::car, kNonEmpty),
    jsonField("plate", &PastRepair::plate, kNonEmpty), jsonField("complaint", &PastRepair::complaint, kNonEmpty),
    jsonField("found", &PastRepair::found, kNonEmpty), jsonField("warrantyUntil", &PastRepair::warrantyUntil, kNonEmpty),
    jsonField("km", &PastRepair::km, kTruncated), jsonField("docId", &PastRepair::docId, kTruncated));

constexpr auto kJobFields = jsonFields(
    jsonField("id", &PlaceJob::id, kTruncated), jsonField("no", &PlaceJob::no, kNonEmpty),
    jsonField("status", &PlaceJob::status, kNonEmpty), jsonField("name", &PlaceJob::name, kNonEmpty),
    jsonField("phone", &PlaceJob::phone, kNonEmpty), jsonField("car", &PlaceJob::car, kNonEmpty),
    jsonField("complaint", &PlaceJob::complaint, kNonEmpty), jsonField("found", &PlaceJob::found, kNonEmpty),
    jsonField("technician", &PlaceJob::technician, kNonEmpty), jsonField("currency", &PlaceJob::currency, kNonEmpty),
    jsonField("km", &PlaceJob::km, kTruncated), jsonField("total", &PlaceJob::total, kNumber),
    jsonField("late", &PlaceJob::late, kFlag), jsonField("mine", &PlaceJob::mine, kFlag),
    jsonField("promisedAt", &PlaceJob::promisedAt, kTime));

}  // namespace shop_links_impl

Garage Garage::of(JsonView value) {
    Garage g;
    if (!value.isObject()) return g;
    g.name = value["name"].nonEmpty().value_or(QString());
    g.city = value["city"].nonEmpty();
    g.address = value["address"].nonEmpty();
    g.phone = value["phone"].nonEmpty();
    g.verified = value["verified"].flag();
    return g;
}

ShopCar ShopCar::of(JsonView o) {
    return {o["id"].truncated().value_or(0), o["jobs"].truncated().value_or(0), o["name"].nonEmpty().value_or(QString()),
            o["plate"].nonEmpty(), o["vehicleId"].nonEmpty()};
}

ShopLink ShopLink::of(JsonView o) {
    return {o["id"].truncated().value_or(0), Garage::of(o["shop"]), o["faults"].flag(), o["records"].flag(),
            o.records<ShopCar>("cars", &ShopCar::of)};
}

MyShops MyShops::of(JsonView o) {
    MyShops s;
    s.personNo = o["personNo"].nonEmpty().value_or(QString());
    s.phone = o["phone"].nonEmpty();
    s.shareRepairs = o["shareRepairs"].flagDefaultTrue();
    s.unread = o["unread"].truncated().value_or(0);
    s.shops = o.records<ShopLink>("shops", &ShopLink::of);
    s.looks = o.records<ShopLook>("looks", [](JsonView e) {
        return ShopLook{e["shop"].nonEmpty().value_or(QString()), readTime(e["at"])};
    });
    return s;
}

QString MyShops::shownNo() const {
    if (personNo.size() != 8) return personNo;
    return personNo.left(4) + u' ' + personNo.right(4);
}

ShopRepair ShopRepair::of(JsonView o) {
    ShopRepair r;
    shop_links_impl::kRepairFields.read(o, r);
    return r;
}

CaseOffer CaseOffer::of(JsonView o) {
    CaseOffer c;
    shop_links_impl::kOfferFields.read(o, c);
    const JsonView offered = o["slots"];
    if (!offered.isNull() && !offered.isList()) throw FormatError("slots is not a list");
    offered.eachElement([&](JsonView e) {
        if (auto t = readTime(e)) c.slotTimes.push_back(*t);
    });
    return c;
}

ShopCase ShopCase::of(JsonView o) {
    ShopCase c;
    shop_links_impl::kCaseFields.read(o, c);
    if (const JsonView car = o["car"]; car.isObject()) {
        c.carName = car["name"].nonEmpty();
        c.carPlate = car["plate"].nonEmpty();
        // A whole year as its number; otherwise the span as written.
        if (const JsonView year = car["year"]; year.isInteger()) {
            if (const auto y = year.exactInt()) c.carYears = QString::number(*y);
        } else {
            c.carYears = car["years"].nonEmpty();
        }
        c.carKm = car["km"].truncated();
    }
    c.codes = o.records<CaseCode>("codes", [](JsonView e) {
        return CaseCode{e["code"].nonEmpty().value_or(QString()), e["cleared"].flag(), e["title"].nonEmpty(),
                        e["urgency"].nonEmpty()};
    });
    if (const JsonView shop = o["shop"]; shop.isObject()) c.shop = Garage::of(shop);
    c.messages = o.records<CaseMessage>("messages", [](JsonView e) {
        return CaseMessage{e["id"].truncated().value_or(0), e["from"].nonEmpty().value_or(QStringLiteral("note")),
                           e["mine"].flag(), e["text"].nonEmpty().value_or(QString()), readTime(e["at"])};
    });
    c.offers = o.records<CaseOffer>("offers", &CaseOffer::of);
    return c;
}

PlaceHome PlaceHome::of(JsonView o) {
    PlaceHome h;
    if (const JsonView counts = o["counts"]; counts.isObject()) {
        h.asks = counts["asks"].truncated().value_or(0);
        h.inShop = counts["inShop"].truncated().value_or(0);
        h.ready = counts["ready"].truncated().value_or(0);
        h.late = counts["late"].truncated().value_or(0);
    }
    h.today = o.records<DayTakings>("today", [](JsonView e) {
        return DayTakings{e["currency"].nonEmpty().value_or(QStringLiteral("IQD")), e["n"].truncated().value_or(0),
                          e["total"].keptNumOnly().value_or(Num())};
    });
    h.booked = o.records<ShopCase>("booked", &ShopCase::of);
    h.cases = o.records<ShopCase>("cases", &ShopCase::of);
    return h;
}

PastRepair PastRepair::of(JsonView o) {
    PastRepair r;
    shop_links_impl::kPastFields.read(o, r);
    r.work = o.records<RepairWork>("work", [](JsonView e) {
        return RepairWork{e["name"].nonEmpty().value_or(QString()), e["qty"].keptNumOnly().value_or(Num(1))};
    });
    return r;
}

PlacePerson PlacePerson::of(JsonView o) {
    PlacePerson p;
    p.id = o["id"].truncated().value_or(0);
    p.name = o["name"].nonEmpty().value_or(QString());
    p.phone = o["phone"].nonEmpty();
    p.linked = o["linked"].flag();
    p.shares = o["shares"].flagDefaultTrue();
    p.cars = o.records<PersonCar>("cars", [](JsonView e) {
        return PersonCar{e["id"].truncated().value_or(0), e["linked"].flag(), e["name"].nonEmpty().value_or(QString())};
    });
    p.rows = o.records<PastRepair>("rows", &PastRepair::of);
    p.cases = o.records<ShopCase>("cases", &ShopCase::of);
    return p;
}

PlaceAsk PlaceAsk::of(JsonView o) {
    return {o["id"].truncated().value_or(0), o["card"].nonEmpty().value_or(QString()), o["name"].nonEmpty(),
            o["phone"].nonEmpty()};
}

PlaceJob PlaceJob::of(JsonView o) {
    PlaceJob j;
    shop_links_impl::kJobFields.read(o, j);
    if (const JsonView tell = o["tell"]; tell.isObject()) {
        j.tellText = tell["text"].nonEmpty();
        j.tellWhatsapp = tell["whatsapp"].nonEmpty();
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
