/*
 * Parses JSON into the directory's records and banners, and answers lookups on the result.
 * Directory::fromJson gives each list of records a parser of its own, which returns none when a
 * required part is missing, while other parts may stay empty. Lookups scan the lists in order, and
 * the with... methods return changed copies, leaving the original as it was. The distance and the
 * cities' points found here feed the ranking of centres.
 */
#include "lib/core/directory/directory_records.h"

#include "lib/core/base/json_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace directory_records_impl {

// Half a point counts as none, so a missing coordinate never turns into a zero.
std::optional<GeoPoint> dirPointOf(JsonView obj) {
    const auto lat = obj["lat"].real();
    const auto lng = obj["lng"].real();
    if (!lat || !lng) return std::nullopt;
    return GeoPoint{*lat, *lng};
}

// An optional "+" and 6 to 20 ASCII digits, nothing else.
bool dirPlainNumber(const QString& s) {
    // The sign is not counted as a digit: "+123456" has six and passes, "+12345" has five and
    // fails.
    const qsizetype start = s.startsWith(u'+') ? 1 : 0;
    const qsizetype digits = s.size() - start;
    if (digits < 6 || digits > 20) return false;
    // Compares with the ASCII range because QChar::isDigit also accepts the digits of other
    // scripts.
    for (qsizetype i = start; i < s.size(); ++i)
        if (s[i] < u'0' || s[i] > u'9') return false;
    return true;
}

// Key and point are required, as centres are tied to a city by the key and may borrow its point; a
// city without names is still kept.
std::optional<CityRef> dirCityOf(JsonView v) {
    std::optional<QString> key = v["key"].text();
    const auto point = dirPointOf(v);
    if (!key || !point) return std::nullopt;
    return CityRef{std::move(*key), v["names"].localized(), *point};
}

std::optional<FaultRoute> dirRouteOf(JsonView v) {
    const std::optional<QString> prefix = v["prefix"].text();
    const JsonView services = v["services"];
    // Testing for a list separates a missing one, which voids the route, from an empty one, which
    // is kept and makes servicesForCode return no services.
    if (!prefix || !services.isList()) return std::nullopt;
    // Upper case here matches the upper-cased code in servicesForCode, whose prefix test is
    // case-sensitive.
    return FaultRoute{prefix->toUpper(), services.strList()};
}

}  // namespace directory_records_impl

using namespace directory_records_impl;

// The haversine formula on a sphere, with its factor of two folded into the diameter in
// kilometres. One degree of latitude gives about 111.2 km.
double distanceKm(const GeoPoint& a, const GeoPoint& b) {
    constexpr double rad = std::numbers::pi / 180.0;
    const double dLat = (b.lat - a.lat) * rad;
    const double dLng = (b.lng - a.lng) * rad;
    const double s1 = std::sin(dLat / 2);
    const double s2 = std::sin(dLng / 2);
    const double h = s1 * s1 + std::cos(a.lat * rad) * std::cos(b.lat * rad) * s2 * s2;
    // For nearly opposite points rounding can push the root just above 1, where asin would give
    // NaN.
    return 12742.0 * std::asin(std::min(1.0, std::sqrt(h)));
}

std::optional<CenterOffer> CenterOffer::tryParse(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    const auto id = value["id"].exactInt();
    LocalizedText titles = value["titles"].localized();
    // An offer needs an id and at least one title; its body, code and end may be absent.
    if (!id || titles.isEmpty()) return std::nullopt;
    CenterOffer o;
    o.id = *id;
    o.titles = std::move(titles);
    o.bodies = value["bodies"].localized();
    o.code = value["code"].nonEmpty();
    o.endsOn = value["endsOn"].nonEmpty();
    return o;
}

// What a centre holds beyond its id and names.
constexpr auto kCenterFields = jsonFields(
    jsonField("descriptions", &ServiceCenter::descriptions, [](JsonView v) { return v.localized(); }),
    jsonField("addresses", &ServiceCenter::addresses, [](JsonView v) { return v.localized(); }),
    jsonField("hours", &ServiceCenter::hours, [](JsonView v) { return v.localized(); }),
    jsonField("city", &ServiceCenter::city, [](JsonView v) { return v.nonEmpty(); }),
    jsonField("phone", &ServiceCenter::phone, [](JsonView v) { return v.nonEmpty(); }),
    jsonField("whatsapp", &ServiceCenter::whatsapp, [](JsonView v) { return v.nonEmpty(); }),
    jsonField("photoUrl", &ServiceCenter::photoUrl, [](JsonView v) { return v.nonEmpty(); }),
    jsonField("services", &ServiceCenter::services, [](JsonView v) { return v.strList(); }),
    jsonField("makeIds", &ServiceCenter::makeIds, [](JsonView v) { return v.strList(); }),
    jsonField("verified", &ServiceCenter::verified, [](JsonView v) { return v.flag(); }),
    jsonField("offers", &ServiceCenter::offers, [](JsonView v) { return v.list(&CenterOffer::tryParse); }));

std::optional<ServiceCenter> ServiceCenter::tryParse(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    const auto id = value["id"].exactInt();
    LocalizedText names = value["names"].localized();
    if (!id || names.isEmpty()) return std::nullopt;
    ServiceCenter c;
    c.id = *id;
    c.names = std::move(names);
    kCenterFields.read(value, c);
    c.point = dirPointOf(value);
    // Without a rating object the average stays none, which differs from an average of 0.
    if (const JsonView rating = value["rating"]; rating.isObject()) {
        c.average = rating["average"].real();
        c.count = rating["count"].exactInt().value_or(0);
    }
    if (const JsonView repairs = value["repairs"]; repairs.isObject()) {
        const auto held = repairs["held"].exactInt();
        const auto returned = repairs["returned"].exactInt();
        // The two counts are kept only as a pair, so a reader never meets one without the other.
        if (held && returned) c.repairs = CenterRepairs{*held, *returned};
    }
    return c;
}

// Sets the new totals rather than adding to the old ones. Directory::withCenter can put the
// returned copy in place of the old centre.
ServiceCenter ServiceCenter::withRating(std::optional<double> avg, qint64 n) const {
    ServiceCenter c = *this;
    c.average = avg;
    c.count = n;
    return c;
}

std::optional<BannerAd> BannerAd::tryParse(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    const auto id = value["id"].exactInt();
    LocalizedText titles = value["titles"].localized();
    if (!id || titles.isEmpty()) return std::nullopt;
    BannerAd b;
    b.id = *id;
    b.titles = std::move(titles);

    // An action that cannot be carried out becomes "none" and does not reject the banner, which
    // then still shows but leads nowhere.
    QString action = value["action"].nonEmpty().value_or(u"none"_s);
    const std::optional<QString> actionValue = value["actionValue"].nonEmpty();
    // A missing value becomes an empty text, which fails both the link test and the number test
    // below.
    const QString v = actionValue.value_or(QString());
    const auto centerId = value["centerId"].exactInt();
    static const QStringList known{u"none"_s, u"center"_s, u"phone"_s, u"whatsapp"_s, u"url"_s};
    if (!known.contains(action)) action = u"none"_s;
    // Only secure web links are ever opened from a banner.
    if (action == u"url" && !v.toLower().startsWith(u"https://")) action = u"none"_s;
    // Spaces or dashes in the number are enough to turn the action off: "123 456" ends as "none".
    if ((action == u"phone" || action == u"whatsapp") && !dirPlainNumber(v)) action = u"none"_s;
    // This action finds its target by centerId, not by actionValue.
    if (action == u"center" && !centerId) action = u"none"_s;

    b.bodies = value["bodies"].localized();
    b.sponsor = value["sponsor"].nonEmpty();
    b.imageUrl = value["imageUrl"].nonEmpty();
    b.category = value["category"].nonEmpty().value_or(u"other"_s);
    b.centerId = centerId;
    b.placements = value["placements"].strList();
    b.action = action;
    // Runs after all the checks, so a refused link or number is not carried along in the record.
    if (action != u"none") b.actionValue = actionValue;
    return b;
}

Directory Directory::fromJson(JsonView value) {
    Directory d;
    // Anything but an object gives an empty directory instead of an error.
    if (!value.isObject()) return d;
    d.centers = value["centers"].list(&ServiceCenter::tryParse);
    d.cities = value["cities"].list(&dirCityOf);
    d.services = value["services"].strList();
    d.faultRouting = value["faultRouting"].list(&dirRouteOf);
    // A member that is not a list is skipped, so its key is absent from the map rather than
    // present with no services.
    value["maintenanceRouting"].eachMember([&](const QString& key, JsonView services) {
        if (services.isList()) d.maintenanceRouting[key] = services.strList();
    });
    return d;
}

// The pointer leads into `cities` and holds only while that list is neither changed nor destroyed.
// With duplicate keys the first one wins.
const CityRef* Directory::city(const std::optional<QString>& key) const {
    if (!key) return nullptr;
    for (const CityRef& c : cities)
        if (c.key == *key) return &c;
    return nullptr;
}

const ServiceCenter* Directory::center(qint64 id) const {
    for (const ServiceCenter& c : centers)
        if (c.id == id) return &c;
    return nullptr;
}

// Keeps the order of `cities`. A centre whose city key is not listed there adds nothing.
std::vector<CityRef> Directory::citiesWithCenters() const {
    std::vector<CityRef> out;
    for (const CityRef& city : cities)
        if (std::any_of(centers.begin(), centers.end(), [&](const ServiceCenter& c) { return c.city == city.key; }))
            out.push_back(city);
    return out;
}

// The definition's own services take precedence over the routes, and "diagnostics" is the answer
// when neither applies.
QStringList Directory::servicesForCode(const std::optional<QString>& code, const QStringList& ofDefinition) const {
    if (!ofDefinition.isEmpty()) return ofDefinition;
    const QString plain = code.value_or(QString()).trimmed().toUpper();
    const FaultRoute* kept = nullptr;
    // The longest matching prefix wins: " p0301 " becomes "P0301", and a route for "P03" beats one
    // for "P". Between equal prefixes the first listed stays.
    for (const FaultRoute& r : faultRouting)
        if (plain.startsWith(r.prefix) && (!kept || r.prefix.size() > kept->prefix.size())) kept = &r;
    if (kept) return kept->services;
    return {u"diagnostics"_s};
}

// Replaces in place by id, so order and ids stay the same and places from an earlier ranking still
// fit. An id the directory lacks is not added; the copy is then unchanged.
Directory Directory::withCenter(const ServiceCenter& center) const {
    Directory d = *this;
    for (ServiceCenter& c : d.centers)
        if (c.id == center.id) c = center;
    return d;
}

}  // namespace mer
