/*
 * Converts the garage and account records to and from JSON, putting defaults where members can't
 * be read. A Vehicle has two written forms: the body for the service, and the local form, which
 * copies that body and adds what only the device keeps, such as the dirty mark. Its snapshot of
 * catalog facts comes either from stored JSON or from a catalog bundle, and copyWith puts a new
 * one on a copy of the car.
 */
#include "lib/core/records/garage.h"

#include "lib/core/catalog/catalog.h"
#include "lib/core/base/json_view.h"
#include "runtime/time.h"

namespace mer {

// An empty object still counts as an unknown variant, with empty make and model texts and no year.
std::optional<UnknownVariant> UnknownVariant::fromJson(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    return UnknownVariant{value["makeText"].strOr({}), value["modelText"].strOr({}), value["year"].truncatedOrDigits()};
}

rt::Json UnknownVariant::toJson() const {
    rt::Json o = rt::Json::object();
    o["makeText"] = jsonOf(makeText);
    o["modelText"] = jsonOf(modelText);
    o["year"] = jsonOf(year);
    return o;
}

namespace garage_impl {


// A member added here also needs a line in VariantSnapshot::toJson, and one in fromCatalog if the
// catalog supplies it; otherwise it is lost when the car is saved or when the snapshot is taken
// afresh.
constexpr auto kSnapshotFields = jsonFields(
    jsonField("archived", &VariantSnapshot::archived, jrule::flag), jsonField("make", &VariantSnapshot::make, jrule::localized),
    jsonField("model", &VariantSnapshot::model, jrule::localized), jsonField("trim", &VariantSnapshot::trim, jrule::localized),
    jsonField("yearFrom", &VariantSnapshot::yearFrom, jrule::truncatedOrDigits), jsonField("yearTo", &VariantSnapshot::yearTo, jrule::truncatedOrDigits),
    jsonField("powertrain", &VariantSnapshot::powertrain, jrule::str), jsonField("market", &VariantSnapshot::market, jrule::str));

// A vehicle's members but its photo and its dirty mark.
constexpr auto kVehicleFields = jsonFields(
    jsonField("id", &Vehicle::id, jrule::str), jsonField("variantId", &Vehicle::variantId, jrule::str),
    jsonField("unknownVariant", &Vehicle::unknownVariant, &UnknownVariant::fromJson),
    jsonField("variantSnapshot", &Vehicle::variantSnapshot, &VariantSnapshot::fromJson),
    jsonField("nickname", &Vehicle::nickname, jrule::str), jsonField("vin", &Vehicle::vin, jrule::str),
    jsonField("odometerKm", &Vehicle::odometerKm, jrule::truncatedOrDigits),
    jsonField("odometerUpdatedAt", &Vehicle::odometerUpdatedAt, jrule::time),
    jsonField("usageCountry", &Vehicle::usageCountry, jrule::str), jsonField("createdAt", &Vehicle::createdAt, jrule::time),
    jsonField("updatedAt", &Vehicle::updatedAt, jrule::time),
    jsonField("provider", &Vehicle::provider, &ProviderState::fromJson),
    jsonField("shared", &Vehicle::shared, jrule::flag), jsonField("ownerName", &Vehicle::ownerName, jrule::str));

}  // namespace garage_impl

std::optional<VariantSnapshot> VariantSnapshot::fromJson(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    VariantSnapshot s;
    garage_impl::kSnapshotFields.read(value, s);
    return s;
}

rt::Json VariantSnapshot::toJson() const {
    rt::Json o = rt::Json::object();
    o["archived"] = archived;
    o["make"] = make.toJson();
    o["model"] = model.toJson();
    o["trim"] = trim.toJson();
    o["yearFrom"] = jsonOf(yearFrom);
    o["yearTo"] = jsonOf(yearTo);
    o["powertrain"] = jsonOf(powertrain);
    o["market"] = jsonOf(market);
    return o;
}

// Follows the ids from variant to model to make. Only a missing variant ends the search; the trim,
// years, powertrain and market come from the variant itself and are filled in even if the model is
// gone. `archived` keeps its default, false.
std::optional<VariantSnapshot> VariantSnapshot::fromCatalog(const CatalogBundle& bundle, const QString& variantId) {
    const Variant* v = bundle.variant(variantId);
    if (!v) return std::nullopt;
    const CarModel* m = bundle.model(v->modelId);
    // The make is known only through the model, so a missing model leaves the make's names empty
    // as well.
    const Make* mk = m ? bundle.make(m->makeId) : nullptr;
    VariantSnapshot s;
    s.make = mk ? mk->names : LocalizedText();
    s.model = m ? m->names : LocalizedText();
    s.trim = v->trim;
    s.yearFrom = v->yearFrom;
    s.yearTo = v->yearTo;
    s.powertrain = v->powertrain;
    s.market = v->market;
    return s;
}

// Starts from the default state and overwrites what can be read, so an object with only a key
// keeps the status "none".
ProviderState ProviderState::fromJson(JsonView value) {
    ProviderState p;
    if (!value.isObject()) return p;
    p.key = value["key"].strOr(p.key);
    p.status = value["status"].strOr(p.status);
    p.lastContactAt = value["lastContactAt"].time();
    p.lastReadingAt = value["lastReadingAt"].time();
    return p;
}

rt::Json ProviderState::toJson() const {
    rt::Json o = rt::Json::object();
    o["key"] = jsonOf(key);
    o["status"] = jsonOf(status);
    o["lastContactAt"] = jsonOf(lastContactAt);
    o["lastReadingAt"] = jsonOf(lastReadingAt);
    return o;
}

Vehicle Vehicle::fromJson(JsonView object, std::optional<bool> dirty) {
    Vehicle v;
    garage_impl::kVehicleFields.read(object, v);
    // Read apart from the table because only the hash inside the nested object is kept, not the
    // object.
    const JsonView photo = object["photo"];
    if (photo.isObject()) v.photoSha = photo["sha256"].str();
    // A given value wins even when it is false: with `dirty` false and "_dirty" true in the
    // object, the car comes out as not dirty.
    v.dirty = dirty ? *dirty : object["_dirty"].flag();
    return v;
}

// Unset members are sent as null, not left out. The photo, the snapshot and the provider state are
// not part of this body, so changing only those changes nothing here.
rt::Json Vehicle::toPutBody() const {
    rt::Json o = rt::Json::object();
    o["variantId"] = jsonOf(variantId);
    o["unknownVariant"] = unknownVariant ? unknownVariant->toJson() : rt::Json();
    o["nickname"] = jsonOf(nickname);
    o["vin"] = jsonOf(vin);
    o["odometerKm"] = jsonOf(odometerKm);
    o["usageCountry"] = jsonOf(usageCountry);
    return o;
}

rt::Json Vehicle::toLocalJson() const {
    rt::Json o = rt::Json::object();
    o["id"] = jsonOf(id);
    const rt::Json body = toPutBody();
    // Copying the body keeps the shared keys the same in both forms; the lines after it add the
    // members the service body lacks.
    for (auto it = body.begin(); it != body.end(); ++it) o[it.key()] = it.value();
    o["variantSnapshot"] = variantSnapshot ? variantSnapshot->toJson() : rt::Json();
    // Wraps the hash in an object again, the shape Vehicle::fromJson expects. A bare text under
    // "photo" would be ignored on reading, and the photo lost.
    o["photo"] = photoSha ? rt::Json{{"sha256", jsonOf(*photoSha)}} : rt::Json();
    o["odometerUpdatedAt"] = jsonOf(odometerUpdatedAt);
    o["createdAt"] = jsonOf(createdAt);
    o["updatedAt"] = jsonOf(updatedAt);
    o["provider"] = provider.toJson();
    o["_dirty"] = dirty;
    o["shared"] = shared;
    o["ownerName"] = jsonOf(ownerName);
    return o;
}

// The parameters hide the fields of the same names, so a bare `odometerKm` is the argument and the
// copy's field is reached through `v`.
Vehicle Vehicle::copyWith(std::optional<qint64> odometerKm, std::optional<QString> photoSha,
                          std::optional<VariantSnapshot> variantSnapshot, bool clearPhoto) const {
    Vehicle v = *this;
    if (odometerKm) v.odometerKm = odometerKm;
    if (variantSnapshot) v.variantSnapshot = std::move(variantSnapshot);
    // An absent photoSha already means "keep", so removing the photo needs its own flag.
    if (clearPhoto)
        v.photoSha.reset();
    else if (photoSha)
        v.photoSha = std::move(photoSha);
    return v;
}

UserInfo UserInfo::fromJson(JsonView object) {
    UserInfo u;
    u.id = object["id"].strOr({});
    u.isGuest = object["isGuest"].flagDefaultTrue();
    u.email = object["email"].str();
    u.name = object["name"].str();
    u.phone = object["phone"].str();
    // This step can raise, as the header tells. The user is built in a local value, so a caller
    // never gets a half-filled one.
    u.shop = MyPlace::of(object["shop"]);
    return u;
}

rt::Json UserInfo::toJson() const {
    rt::Json o = rt::Json::object();
    o["id"] = jsonOf(id);
    o["isGuest"] = isGuest;
    o["email"] = jsonOf(email);
    o["name"] = jsonOf(name);
    o["phone"] = jsonOf(phone);
    o["shop"] = shop ? shop->toJson() : rt::Json();
    return o;
}

// An unreadable platform becomes an empty text, for which isCarScreen() is false.
LinkedDevice LinkedDevice::fromJson(JsonView value) {
    LinkedDevice d;
    d.id = value["id"].strOr({});
    d.platform = value["platform"].strOr({});
    // `seen` owns the text that the view passed to parseIso points into, and lives until the end
    // of this statement. Without a text, lastSeenAt stays unset.
    if (auto seen = value["lastSeenAt"].str()) d.lastSeenAt = rt::parseIso(QStringView(*seen));
    d.current = value["current"].flag();
    d.appVersion = value["appVersion"].str();
    return d;
}

VehicleMembers VehicleMembers::fromJson(JsonView object) {
    VehicleMembers m;
    m.members = object["members"].list([](JsonView e) -> std::optional<VehicleMember> {
        const JsonView userId = e["userId"];
        // Returning nothing drops the entry from the list, so a single bad member doesn't spoil
        // the others. A userId of 12 is kept, while the text "12" is not.
        if (!userId.isInteger()) return std::nullopt;
        VehicleMember member;
        member.userId = userId.truncated().value_or(0);  // an integer past qint64 reads as 0
        member.role = e["role"].strOr(member.role);
        member.name = e["name"].str();
        member.you = e["you"].flag();
        member.since = e["since"].time();
        return member;
    });
    m.canManage = object["canManage"].flag();
    // Repeats the field's default of 5, so the two have to be changed together. The limit is only
    // stored: a list longer than `max` is not cut here.
    m.max = object["max"].truncatedOrDigits().value_or(5);
    return m;
}

}  // namespace mer
