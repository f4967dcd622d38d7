#include "lib/core/directory/directory_records.h"

#include "lib/core/base/json_read.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace directory_records_impl {

LocalizedText dirLocalized(const rt::Json& obj, std::string_view key) { return LocalizedText::fromJson(jField(obj, key)); }

std::optional<GeoPoint> dirPointOf(const rt::Json& obj) {
    const auto lat = jReal(jField(obj, "lat"));
    const auto lng = jReal(jField(obj, "lng"));
    if (!lat || !lng) return std::nullopt;
    return GeoPoint{*lat, *lng};
}

// An optional "+" and 6 to 20 ASCII digits, nothing else.
bool dirPlainNumber(const QString& s) {
    const qsizetype start = s.startsWith(u'+') ? 1 : 0;
    const qsizetype digits = s.size() - start;
    if (digits < 6 || digits > 20) return false;
    for (qsizetype i = start; i < s.size(); ++i)
        if (s[i] < u'0' || s[i] > u'9') return false;
    return true;
}

std::optional<CityRef> dirCityOf(const rt::Json& v) {
    std::optional<QString> key = jText(v, "key");
    const auto point = dirPointOf(v);
    if (!key || !point) return std::nullopt;
    return CityRef{std::move(*key), dirLocalized(v, "names"), *point};
}

std::optional<FaultRoute> dirRouteOf(const rt::Json& v) {
    const std::optional<QString> prefix = jText(v, "prefix");
    const rt::Json& services = jField(v, "services");
    if (!prefix || !services.is_array()) return std::nullopt;
    return FaultRoute{prefix->toUpper(), jStrList(services)};
}

}  // namespace directory_records_impl

using namespace directory_records_impl;

double distanceKm(const GeoPoint& a, const GeoPoint& b) {
    constexpr double rad = std::numbers::pi / 180.0;
    const double dLat = (b.lat - a.lat) * rad;
    const double dLng = (b.lng - a.lng) * rad;
    const double s1 = std::sin(dLat / 2);
    const double s2 = std::sin(dLng / 2);
    const double h = s1 * s1 + std::cos(a.lat * rad) * std::cos(b.lat * rad) * s2 * s2;
    return 12742.0 * std::asin(std::min(1.0, std::sqrt(h)));
}

std::optional<CenterOffer> CenterOffer::tryParse(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto id = jExactInt(jField(value, "id"));
    LocalizedText titles = dirLocalized(value, "titles");
    if (!id || titles.isEmpty()) return std::nullopt;
    CenterOffer o;
    o.id = *id;
    o.titles = std::move(titles);
    o.bodies = dirLocalized(value, "bodies");
    o.code = jNonEmpty(value, "code");
    o.endsOn = jNonEmpty(value, "endsOn");
    return o;
}

std::optional<ServiceCenter> ServiceCenter::tryParse(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto id = jExactInt(jField(value, "id"));
    LocalizedText names = dirLocalized(value, "names");
    if (!id || names.isEmpty()) return std::nullopt;
    ServiceCenter c;
    c.id = *id;
    c.names = std::move(names);
    c.descriptions = dirLocalized(value, "descriptions");
    c.addresses = dirLocalized(value, "addresses");
    c.hours = dirLocalized(value, "hours");
    c.city = jNonEmpty(value, "city").value_or(QString());
    c.point = dirPointOf(value);
    c.phone = jNonEmpty(value, "phone");
    c.whatsapp = jNonEmpty(value, "whatsapp");
    c.photoUrl = jNonEmpty(value, "photoUrl");
    c.services = jStrList(jField(value, "services"));
    c.makeIds = jStrList(jField(value, "makeIds"));
    c.verified = jFlag(jField(value, "verified"));
    const rt::Json& rating = jField(value, "rating");
    if (rating.is_object()) {
        c.average = jReal(jField(rating, "average"));
        c.count = jExactInt(jField(rating, "count")).value_or(0);
    }
    const rt::Json& offers = jField(value, "offers");
    if (offers.is_array())
        for (const rt::Json& o : offers)
            if (auto offer = CenterOffer::tryParse(o)) c.offers.push_back(std::move(*offer));
    const rt::Json& repairs = jField(value, "repairs");
    if (repairs.is_object()) {
        const auto held = jExactInt(jField(repairs, "held"));
        const auto returned = jExactInt(jField(repairs, "returned"));
        if (held && returned) c.repairs = CenterRepairs{*held, *returned};
    }
    return c;
}

ServiceCenter ServiceCenter::withRating(std::optional<double> avg, qint64 n) const {
    ServiceCenter c = *this;
    c.average = avg;
    c.count = n;
    return c;
}

std::optional<BannerAd> BannerAd::tryParse(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto id = jExactInt(jField(value, "id"));
    LocalizedText titles = dirLocalized(value, "titles");
    if (!id || titles.isEmpty()) return std::nullopt;
    BannerAd b;
    b.id = *id;
    b.titles = std::move(titles);

    QString action = jNonEmpty(value, "action").value_or(u"none"_s);
    const std::optional<QString> actionValue = jNonEmpty(value, "actionValue");
    const QString v = actionValue.value_or(QString());
    const auto centerId = jExactInt(jField(value, "centerId"));
    static const QStringList known{u"none"_s, u"center"_s, u"phone"_s, u"whatsapp"_s, u"url"_s};
    if (!known.contains(action)) action = u"none"_s;
    // Only secure web links are ever opened from a banner.
    if (action == u"url" && !v.toLower().startsWith(u"https://")) action = u"none"_s;
    if ((action == u"phone" || action == u"whatsapp") && !dirPlainNumber(v)) action = u"none"_s;
    if (action == u"center" && !centerId) action = u"none"_s;

    b.bodies = dirLocalized(value, "bodies");
    b.sponsor = jNonEmpty(value, "sponsor");
    b.imageUrl = jNonEmpty(value, "imageUrl");
    b.category = jNonEmpty(value, "category").value_or(u"other"_s);
    b.centerId = centerId;
    b.placements = jStrList(jField(value, "placements"));
    b.action = action;
    if (action != u"none") b.actionValue = actionValue;
    return b;
}

Directory Directory::fromJson(const rt::Json& value) {
    Directory d;
    if (!value.is_object()) return d;
    const rt::Json& centers = jField(value, "centers");
    if (centers.is_array())
        for (const rt::Json& c : centers)
            if (auto center = ServiceCenter::tryParse(c)) d.centers.push_back(std::move(*center));
    const rt::Json& cities = jField(value, "cities");
    if (cities.is_array())
        for (const rt::Json& c : cities)
            if (auto city = dirCityOf(c)) d.cities.push_back(std::move(*city));
    d.services = jStrList(jField(value, "services"));
    const rt::Json& routes = jField(value, "faultRouting");
    if (routes.is_array())
        for (const rt::Json& r : routes)
            if (auto route = dirRouteOf(r)) d.faultRouting.push_back(std::move(*route));
    const rt::Json& maintenance = jField(value, "maintenanceRouting");
    if (maintenance.is_object())
        for (auto it = maintenance.begin(); it != maintenance.end(); ++it)
            if (it.value().is_array()) d.maintenanceRouting[rt::toQString(it.key())] = jStrList(it.value());
    return d;
}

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

std::vector<CityRef> Directory::citiesWithCenters() const {
    std::vector<CityRef> out;
    for (const CityRef& city : cities)
        if (std::any_of(centers.begin(), centers.end(), [&](const ServiceCenter& c) { return c.city == city.key; }))
            out.push_back(city);
    return out;
}

QStringList Directory::servicesForCode(const std::optional<QString>& code, const QStringList& ofDefinition) const {
    if (!ofDefinition.isEmpty()) return ofDefinition;
    const QString plain = code.value_or(QString()).trimmed().toUpper();
    const FaultRoute* kept = nullptr;
    for (const FaultRoute& r : faultRouting)
        if (plain.startsWith(r.prefix) && (!kept || r.prefix.size() > kept->prefix.size())) kept = &r;
    if (kept) return kept->services;
    return {u"diagnostics"_s};
}

Directory Directory::withCenter(const ServiceCenter& center) const {
    Directory d = *this;
    for (ServiceCenter& c : d.centers)
        if (c.id == center.id) c = center;
    return d;
}

}  // namespace mer
