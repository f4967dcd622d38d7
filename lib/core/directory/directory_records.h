#pragma once
// The service-centre directory the service publishes and the app keeps for
// offline use (centres, cities, service keys, fault and maintenance routing),
// and the sponsor banners beside it. Reading never fails: malformed items
// are dropped, malformed optional fields take their defaults, and a document
// that is not an object reads as the empty directory.
#include "lib/core/base/json_view.h"
#include "lib/core/base/localized_text.h"
#include "lib/core/directory/geo_point.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

struct CenterOffer {
    qint64 id = 0;
    LocalizedText titles;  // never empty
    LocalizedText bodies;
    std::optional<QString> code;    // to show at the centre
    std::optional<QString> endsOn;  // the last day, as the service writes it

    static std::optional<CenterOffer> tryParse(JsonView value);
};

struct CenterRepairs {
    qint64 held = 0;
    qint64 returned = 0;
    bool operator==(const CenterRepairs&) const = default;
};

struct ServiceCenter {
    qint64 id = 0;
    LocalizedText names;  // never empty
    LocalizedText descriptions;
    LocalizedText addresses;
    LocalizedText hours;
    QString city;  // a city key, or empty
    std::optional<GeoPoint> point;
    std::optional<QString> phone;
    std::optional<QString> whatsapp;
    std::optional<QString> photoUrl;
    QStringList services;
    QStringList makeIds;
    bool verified = false;
    std::optional<double> average;
    qint64 count = 0;
    std::vector<CenterOffer> offers;
    std::optional<CenterRepairs> repairs;

    // Absent unless an object with an integer "id" and at least one name.
    static std::optional<ServiceCenter> tryParse(JsonView value);
    ServiceCenter withRating(std::optional<double> average, qint64 count) const;
};

struct CityRef {
    QString key;
    LocalizedText names;
    GeoPoint point;
};

struct FaultRoute {
    QString prefix;  // upper case
    QStringList services;
};

struct BannerAd {
    qint64 id = 0;
    LocalizedText titles;  // never empty
    LocalizedText bodies;
    std::optional<QString> sponsor;
    std::optional<QString> imageUrl;
    std::optional<QString> actionValue;  // none when the action is "none"
    QString category = QStringLiteral("other");
    // "none", "center", "phone", "whatsapp" or "url"; an action whose value
    // does not validate (a link that is not https, a malformed number, a
    // centre without an id) becomes "none".
    QString action = QStringLiteral("none");
    std::optional<qint64> centerId;
    QStringList placements;

    static std::optional<BannerAd> tryParse(JsonView value);
};

struct Directory {
    std::vector<ServiceCenter> centers;
    std::vector<CityRef> cities;
    QStringList services;
    std::vector<FaultRoute> faultRouting;
    std::map<QString, QStringList> maintenanceRouting;

    static Directory fromJson(JsonView value);

    const CityRef* city(const std::optional<QString>& key) const;
    const ServiceCenter* center(qint64 id) const;
    // The cities, in directory order, that at least one centre names.
    std::vector<CityRef> citiesWithCenters() const;
    // The services that handle a fault code: the catalogue's own list when it
    // has one, else the route of the longest matching prefix (the first of
    // equal length), else "diagnostics".
    QStringList servicesForCode(const std::optional<QString>& code, const QStringList& ofDefinition = {}) const;
    // A copy with every centre of that id replaced by the given one.
    Directory withCenter(const ServiceCenter& center) const;
};

}  // namespace mer
