#pragma once
// The user's garage and account: cars, the signed-in user, linked devices
// and the people a car is shared with.
#include "lib/core/base/json_view.h"
#include "lib/core/base/localized_text.h"
#include "lib/core/records/workshop_links.h"
#include "runtime/instant.h"
#include "runtime/json.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

class CatalogBundle;

// A car typed in by the owner because the catalog lacks it.
struct UnknownVariant {
    QString makeText;
    QString modelText;
    std::optional<qint64> year;

    // Absent unless the value is an object.
    static std::optional<UnknownVariant> fromJson(JsonView value);
    rt::Json toJson() const;  // {"makeText", "modelText", "year"}

    bool operator==(const UnknownVariant&) const = default;
};

// The catalog facts of a car's variant, kept with the car so that it can be
// named when the catalog no longer has the variant.
struct VariantSnapshot {
    bool archived = false;
    LocalizedText make;
    LocalizedText model;
    LocalizedText trim;
    std::optional<qint64> yearFrom;
    std::optional<qint64> yearTo;
    std::optional<QString> powertrain;
    std::optional<QString> market;

    // Absent unless the value is an object.
    static std::optional<VariantSnapshot> fromJson(JsonView value);
    // {"archived", "make", "model", "trim", "yearFrom", "yearTo", "powertrain", "market"}
    rt::Json toJson() const;
    // The facts of a catalog variant; absent when the catalog lacks it. A
    // missing model or make leaves its names empty.
    static std::optional<VariantSnapshot> fromCatalog(const CatalogBundle& bundle, const QString& variantId);

    bool operator==(const VariantSnapshot&) const = default;
};

// The source that feeds a car's event feed: "none", "manual", "simulator",
// "head_unit", "tesla_fleet" or another key shown as it is.
struct ProviderState {
    QString key = QStringLiteral("none");
    QString status = QStringLiteral("none");
    std::optional<rt::Instant> lastContactAt;
    std::optional<rt::Instant> lastReadingAt;

    // Never absent: a value that is not an object gives the default state.
    static ProviderState fromJson(JsonView value);
    rt::Json toJson() const;  // {"key", "status", "lastContactAt", "lastReadingAt"}

    bool operator==(const ProviderState&) const = default;
};

// A car in the garage.
struct Vehicle {
    QString id;
    std::optional<QString> variantId;  // absent: not in the catalog
    std::optional<UnknownVariant> unknownVariant;
    std::optional<VariantSnapshot> variantSnapshot;
    std::optional<QString> nickname;
    std::optional<QString> vin;
    std::optional<qint64> odometerKm;
    std::optional<rt::Instant> odometerUpdatedAt;
    QString usageCountry = QStringLiteral("IQ");
    std::optional<rt::Instant> createdAt;
    std::optional<rt::Instant> updatedAt;
    ProviderState provider;
    std::optional<QString> photoSha;  // "photo"."sha256"
    bool dirty = false;               // "_dirty", local form only
    bool shared = false;              // another user shares the car with this user
    std::optional<QString> ownerName;

    // With `dirty` given it is used as is (service answers are read with
    // false); without it the object's "_dirty" flag is read.
    static Vehicle fromJson(JsonView object, std::optional<bool> dirty = std::nullopt);
    // The body sent to the service: {"variantId", "unknownVariant",
    // "nickname", "vin", "odometerKm", "usageCountry"}.
    rt::Json toPutBody() const;
    // The form kept on the device: "id", the body keys, "variantSnapshot",
    // "photo", "odometerUpdatedAt", "createdAt", "updatedAt", "provider",
    // "_dirty", "shared", "ownerName". fromJson reads it back equal (times
    // to the second).
    rt::Json toLocalJson() const;

    // A copy with the given values replaced (an omitted one is kept; none can
    // be cleared but the photo, by clearPhoto, which wins over photoSha).
    // `dirty` and `odometerUpdatedAt` are copied unchanged.
    Vehicle copyWith(std::optional<qint64> odometerKm = std::nullopt, std::optional<QString> photoSha = std::nullopt,
                     std::optional<VariantSnapshot> variantSnapshot = std::nullopt, bool clearPhoto = false) const;

    bool operator==(const Vehicle&) const = default;
};

// The signed-in user.
struct UserInfo {
    QString id;
    bool isGuest = true;  // true unless the service says false
    std::optional<QString> email;
    std::optional<QString> name;
    std::optional<QString> phone;
    std::optional<MyPlace> shop;  // the workshop or parts shop the user runs

    // Raises FormatError when "shop" holds a place whose "may" is not a list.
    static UserInfo fromJson(JsonView object);
    rt::Json toJson() const;  // {"id", "isGuest", "email", "name", "phone", "shop"}

    bool operator==(const UserInfo&) const = default;
};

// A device signed in to the account: this install, another phone, or a car
// screen.
struct LinkedDevice {
    QString id;
    QString platform;
    std::optional<rt::Instant> lastSeenAt;
    bool current = false;  // this install
    std::optional<QString> appVersion;

    static LinkedDevice fromJson(JsonView value);
    bool isCarScreen() const { return platform.startsWith(u"car_"); }

    bool operator==(const LinkedDevice&) const = default;
};

struct VehicleMember {
    qint64 userId = 0;
    QString role = QStringLiteral("member");
    std::optional<QString> name;
    bool you = false;  // the signed-in user
    std::optional<rt::Instant> since;

    bool operator==(const VehicleMember&) const = default;
};

// The people a car is shared with.
struct VehicleMembers {
    std::vector<VehicleMember> members;  // only entries with a JSON integer "userId"
    bool canManage = false;
    qint64 max = 5;

    static VehicleMembers fromJson(JsonView object);

    bool operator==(const VehicleMembers&) const = default;
};

}  // namespace mer
