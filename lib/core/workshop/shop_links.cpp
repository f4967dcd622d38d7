/*
 * Turns the service's JSON into the records behind workshop links, cases, jobs and past repairs.
 * Larger records read their flat fields through constexpr tables that pair a key with a member and
 * a reading rule, then read nested objects and lists by hand; smaller ones are filled directly.
 * The readers build on each other: a workshop's home and a person both read cases through
 * ShopCase::of, which reads offers through CaseOffer::of, so a change there reaches both.
 */
#include "lib/core/workshop/shop_links.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_view.h"
#include "lib/core/workshop/lenient.h"

namespace mer {

namespace shop_links_impl {

// A field read as nothing keeps the record's default (JsonField).
constexpr auto kTime = [](JsonView v) { return readTime(v); };
template <typename T>
constexpr auto kRecords = [](JsonView v) { return v.list<T>(&T::of); };

// ShopRepair::of reads through this table alone, so a member without an entry here keeps its
// default whatever the service sends.
constexpr auto kRepairFields = jsonFields(
    jsonField("bill", &ShopRepair::bill, jrule::nonEmpty), jsonField("no", &ShopRepair::no, jrule::nonEmpty),
    jsonField("status", &ShopRepair::status, jrule::nonEmpty), jsonField("shop", &ShopRepair::shop, jrule::nonEmpty),
    jsonField("on", &ShopRepair::on, jrule::nonEmpty), jsonField("what", &ShopRepair::what, jrule::nonEmpty),
    jsonField("currency", &ShopRepair::currency, jrule::nonEmpty), jsonField("car", &ShopRepair::car, jrule::nonEmpty),
    jsonField("plate", &ShopRepair::plate, jrule::nonEmpty), jsonField("vehicleId", &ShopRepair::vehicleId, jrule::nonEmpty),
    jsonField("url", &ShopRepair::url, jrule::nonEmpty), jsonField("km", &ShopRepair::km, jrule::truncated),
    jsonField("total", &ShopRepair::total, jrule::keptNumOnly), jsonField("asked", &ShopRepair::asked, jrule::flag));

// "slot" is a single time; the list "slots" is read separately in CaseOffer::of.
constexpr auto kOfferFields = jsonFields(
    jsonField("id", &CaseOffer::id, jrule::truncated), jsonField("low", &CaseOffer::low, jrule::keptNumOnly),
    jsonField("high", &CaseOffer::high, jrule::keptNumOnly), jsonField("currency", &CaseOffer::currency, jrule::nonEmpty),
    jsonField("status", &CaseOffer::status, jrule::nonEmpty), jsonField("time", &CaseOffer::time, jrule::nonEmpty),
    jsonField("note", &CaseOffer::note, jrule::nonEmpty), jsonField("slot", &CaseOffer::slot, kTime));

// The keys "car", "codes", "shop", "messages" and "offers" are nested and are read in ShopCase::of
// instead.
constexpr auto kCaseFields = jsonFields(
    jsonField("id", &ShopCase::id, jrule::truncated), jsonField("kind", &ShopCase::kind, jrule::nonEmpty),
    jsonField("status", &ShopCase::status, jrule::nonEmpty), jsonField("title", &ShopCase::title, jrule::nonEmpty),
    jsonField("name", &ShopCase::name, jrule::nonEmpty), jsonField("phone", &ShopCase::phone, jrule::nonEmpty),
    jsonField("bill", &ShopCase::bill, jrule::nonEmpty), jsonField("billUrl", &ShopCase::billUrl, jrule::nonEmpty),
    jsonField("variantId", &ShopCase::variantId, jrule::nonEmpty), jsonField("contactId", &ShopCase::contactId, jrule::truncated),
    jsonField("docId", &ShopCase::docId, jrule::truncated),
    jsonField("simulated", &ShopCase::simulated, jrule::flag), jsonField("unread", &ShopCase::unread, jrule::flag),
    jsonField("open", &ShopCase::open, jrule::flag), jsonField("talk", &ShopCase::talk, jrule::flag),
    jsonField("bookedAt", &ShopCase::bookedAt, kTime));

// "by" is text in the JSON but a bool in the record: only exactly "owner" gives true, and a
// missing value gives false.
constexpr auto kPastFields = jsonFields(
    jsonField("on", &PastRepair::on, jrule::nonEmpty), jsonField("own", &PastRepair::own, jrule::flag),
    jsonField("by", &PastRepair::byOwner, [](JsonView v) { return v.nonEmpty() == QStringLiteral("owner"); }),
    jsonField("shop", &PastRepair::shop, jrule::nonEmpty), jsonField("car", &PastRepair::car, jrule::nonEmpty),
    jsonField("plate", &PastRepair::plate, jrule::nonEmpty), jsonField("complaint", &PastRepair::complaint, jrule::nonEmpty),
    jsonField("found", &PastRepair::found, jrule::nonEmpty), jsonField("warrantyUntil", &PastRepair::warrantyUntil, jrule::nonEmpty),
    jsonField("km", &PastRepair::km, jrule::truncated), jsonField("docId", &PastRepair::docId, jrule::truncated));

// "late" is taken as the service sends it and is not worked out from "promisedAt".
constexpr auto kJobFields = jsonFields(
    jsonField("id", &PlaceJob::id, jrule::truncated), jsonField("no", &PlaceJob::no, jrule::nonEmpty),
    jsonField("status", &PlaceJob::status, jrule::nonEmpty), jsonField("name", &PlaceJob::name, jrule::nonEmpty),
    jsonField("phone", &PlaceJob::phone, jrule::nonEmpty), jsonField("car", &PlaceJob::car, jrule::nonEmpty),
    jsonField("complaint", &PlaceJob::complaint, jrule::nonEmpty), jsonField("found", &PlaceJob::found, jrule::nonEmpty),
    jsonField("technician", &PlaceJob::technician, jrule::nonEmpty), jsonField("currency", &PlaceJob::currency, jrule::nonEmpty),
    jsonField("km", &PlaceJob::km, jrule::truncated), jsonField("total", &PlaceJob::total, jrule::keptNumOnly),
    jsonField("late", &PlaceJob::late, jrule::flag), jsonField("mine", &PlaceJob::mine, jrule::flag),
    jsonField("promisedAt", &PlaceJob::promisedAt, kTime));

}  // namespace shop_links_impl

Garage Garage::of(JsonView value) {
    Garage g;
    // Anything but an object gives an empty garage, so ShopLink::of can pass "shop" on unchecked.
    if (!value.isObject()) return g;
    g.name = value["name"].nonEmpty().value_or(QString());
    g.city = value["city"].nonEmpty();
    g.address = value["address"].nonEmpty();
    g.phone = value["phone"].nonEmpty();
    g.verified = value["verified"].flag();
    return g;
}

ShopCar ShopCar::of(JsonView o) {
    // Values are matched to members by position. `id` and `jobs` are both numbers, so swapping
    // them would still compile.
    return {o["id"].truncated().value_or(0), o["jobs"].truncated().value_or(0), o["name"].nonEmpty().value_or(QString()),
            o["plate"].nonEmpty(), o["vehicleId"].nonEmpty()};
}

ShopLink ShopLink::of(JsonView o) {
    // The two flags also go by position: `faults` first, then `records`.
    return {o["id"].truncated().value_or(0), Garage::of(o["shop"]), o["faults"].flag(), o["records"].flag(),
            o.records<ShopCar>("cars", &ShopCar::of)};
}

MyShops MyShops::of(JsonView o) {
    MyShops s;
    s.personNo = o["personNo"].nonEmpty().value_or(QString());
    s.phone = o["phone"].nonEmpty();
    // Sharing counts as on unless the service says otherwise, unlike the plain flags;
    // PlacePerson::of reads "shares" the same way.
    s.shareRepairs = o["shareRepairs"].flagDefaultTrue();
    s.unread = o["unread"].truncated().value_or(0);
    s.shops = o.records<ShopLink>("shops", &ShopLink::of);
    // An unreadable time does not drop the look; it stays in the list without a time.
    s.looks = o.records<ShopLook>("looks", [](JsonView e) {
        return ShopLook{e["shop"].nonEmpty().value_or(QString()), readTime(e["at"])};
    });
    return s;
}

QString MyShops::shownNo() const {
    // Only a number of exactly 8 characters is split, "12345678" into "1234 5678". Any other
    // length, the empty one included, is shown as it is.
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
    // Missing or null slots mean none were offered, but another kind of value, such as an object,
    // fails the read.
    if (!offered.isNull() && !offered.isList()) throw FormatError("slots is not a list");
    offered.eachElement([&](JsonView e) {
        // Unreadable entries are skipped: ["2024-05-01T09:00","soon"] gives one time. An index
        // into slotTimes may therefore differ from the index in the reply.
        if (auto t = readTime(e)) c.slotTimes.push_back(*t);
    });
    return c;
}

ShopCase ShopCase::of(JsonView o) {
    ShopCase c;
    shop_links_impl::kCaseFields.read(o, c);
    // If "car" is not an object, the four car members keep their defaults.
    if (const JsonView car = o["car"]; car.isObject()) {
        c.carName = car["name"].nonEmpty();
        c.carPlate = car["plate"].nonEmpty();
        // A whole year as its number; otherwise the span as written.
        if (const JsonView year = car["year"]; year.isInteger()) {
            // 2015 becomes "2015". Once "year" is an integer, "years" is not consulted, even if no
            // exact value can be read from it.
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
    // Garage::of would turn any other value into an empty garage; the check leaves the case's shop
    // at its default instead.
    if (const JsonView shop = o["shop"]; shop.isObject()) c.shop = Garage::of(shop);
    c.messages = o.records<CaseMessage>("messages", [](JsonView e) {
        // A message that names no sender is filed under "note".
        return CaseMessage{e["id"].truncated().value_or(0), e["from"].nonEmpty().value_or(QStringLiteral("note")),
                           e["mine"].flag(), e["text"].nonEmpty().value_or(QString()), readTime(e["at"])};
    });
    c.offers = o.records<CaseOffer>("offers", &CaseOffer::of);
    return c;
}

PlaceHome PlaceHome::of(JsonView o) {
    PlaceHome h;
    // Without a "counts" object the four counters keep their defaults; inside one, a missing
    // counter reads as 0.
    if (const JsonView counts = o["counts"]; counts.isObject()) {
        h.asks = counts["asks"].truncated().value_or(0);
        h.inShop = counts["inShop"].truncated().value_or(0);
        h.ready = counts["ready"].truncated().value_or(0);
        h.late = counts["late"].truncated().value_or(0);
    }
    h.today = o.records<DayTakings>("today", [](JsonView e) {
        // An entry holding only {"n":3} reads as 3 in "IQD" with a total of Num().
        return DayTakings{e["currency"].nonEmpty().value_or(QStringLiteral("IQD")), e["n"].truncated().value_or(0),
                          e["total"].keptNumOnly().value_or(Num())};
    });
    // The two lists are read independently, so a case present in both becomes two separate
    // records.
    h.booked = o.records<ShopCase>("booked", &ShopCase::of);
    h.cases = o.records<ShopCase>("cases", &ShopCase::of);
    return h;
}

PastRepair PastRepair::of(JsonView o) {
    PastRepair r;
    shop_links_impl::kPastFields.read(o, r);
    r.work = o.records<RepairWork>("work", [](JsonView e) {
        // Work without a usable quantity counts as one, as on a bill.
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
        // This "linked" belongs to the single car and is separate from the person's own flag
        // above.
        return PersonCar{e["id"].truncated().value_or(0), e["linked"].flag(), e["name"].nonEmpty().value_or(QString())};
    });
    p.rows = o.records<PastRepair>("rows", &PastRepair::of);
    p.cases = o.records<ShopCase>("cases", &ShopCase::of);
    return p;
}

PlaceAsk PlaceAsk::of(JsonView o) {
    // Filled by position, so the order must follow the members of PlaceAsk.
    return {o["id"].truncated().value_or(0), o["card"].nonEmpty().value_or(QString()), o["name"].nonEmpty(),
            o["phone"].nonEmpty()};
}

PlaceJob PlaceJob::of(JsonView o) {
    PlaceJob j;
    shop_links_impl::kJobFields.read(o, j);
    // "tell" is nested and so outside the field table; without it both texts keep their defaults.
    if (const JsonView tell = o["tell"]; tell.isObject()) {
        j.tellText = tell["text"].nonEmpty();
        j.tellWhatsapp = tell["whatsapp"].nonEmpty();
    }
    return j;
}

bool PlaceJob::open() const {
    // Lists the statuses that count as open, compared exactly. An unknown or empty status is
    // closed, so a new open status has to be added here. ShopCase differs: its `open` is read from
    // the service.
    return status == u"waiting" || status == u"inspecting" || status == u"approval" || status == u"working" ||
           status == u"ready";
}

QStringList PlaceJob::codes() const {
    QStringList parts;
    if (complaint) parts.append(*complaint);
    if (found) parts.append(*found);
    // The line break keeps the texts apart: run together, "P0300" and "P0171" would form one word
    // and codesIn would find neither. Codes from the complaint come first, and one named in both
    // texts is listed once.
    return codesIn(parts.join(u'\n'));
}

}  // namespace mer
