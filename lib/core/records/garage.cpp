#include "lib/core/records/garage.h"

#include "lib/core/catalog/catalog.h"
#include "lib/core/base/json_read.h"
#include "runtime/time.h"

namespace mer {

std::optional<UnknownVariant> UnknownVariant::fromJson(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    return UnknownVariant{jStrOr(value, "makeText", {}), jStrOr(value, "modelText", {}),
                          jInt(value, "year")};
}

rt::Json UnknownVariant::toJson() const {
    rt::Json o = rt::Json::object();
    o["makeText"] = jsonOf(makeText);
    o["modelText"] = jsonOf(modelText);
    o["year"] = jsonOf(year);
    return o;
}

std::optional<VariantSnapshot> VariantSnapshot::fromJson(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    VariantSnapshot s;
    s.archived = jFlag(value, "archived");
    s.make = LocalizedText::fromJson(jField(value, "make"));
    s.model = LocalizedText::fromJson(jField(value, "model"));
    s.trim = LocalizedText::fromJson(jField(value, "trim"));
    s.yearFrom = jInt(value, "yearFrom");
    s.yearTo = jInt(value, "yearTo");
    s.powertrain = jStr(value, "powertrain");
    s.market = jStr(value, "market");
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

std::optional<VariantSnapshot> VariantSnapshot::fromCatalog(const CatalogBundle& bundle, const QString& variantId) {
    const Variant* v = bundle.variant(variantId);
    if (!v) return std::nullopt;
    const CarModel* m = bundle.model(v->modelId);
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

ProviderState ProviderState::fromJson(const rt::Json& value) {
    ProviderState p;
    if (!value.is_object()) return p;
    p.key = jStrOr(value, "key", p.key);
    p.status = jStrOr(value, "status", p.status);
    p.lastContactAt = jTime(value, "lastContactAt");
    p.lastReadingAt = jTime(value, "lastReadingAt");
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

Vehicle Vehicle::fromJson(const rt::Json& object, std::optional<bool> dirty) {
    Vehicle v;
    v.id = jStrOr(object, "id", {});
    v.variantId = jStr(object, "variantId");
    v.unknownVariant = UnknownVariant::fromJson(jField(object, "unknownVariant"));
    v.variantSnapshot = VariantSnapshot::fromJson(jField(object, "variantSnapshot"));
    v.nickname = jStr(object, "nickname");
    v.vin = jStr(object, "vin");
    v.odometerKm = jInt(object, "odometerKm");
    v.odometerUpdatedAt = jTime(object, "odometerUpdatedAt");
    v.usageCountry = jStrOr(object, "usageCountry", v.usageCountry);
    v.createdAt = jTime(object, "createdAt");
    v.updatedAt = jTime(object, "updatedAt");
    v.provider = ProviderState::fromJson(jField(object, "provider"));
    const rt::Json& photo = jField(object, "photo");
    if (photo.is_object()) v.photoSha = jStr(photo, "sha256");
    v.dirty = dirty ? *dirty : jFlag(object, "_dirty");
    v.shared = jFlag(object, "shared");
    v.ownerName = jStr(object, "ownerName");
    return v;
}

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
    for (auto it = body.begin(); it != body.end(); ++it) o[it.key()] = it.value();
    o["variantSnapshot"] = variantSnapshot ? variantSnapshot->toJson() : rt::Json();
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

Vehicle Vehicle::copyWith(std::optional<qint64> odometerKm, std::optional<QString> photoSha,
                          std::optional<VariantSnapshot> variantSnapshot, bool clearPhoto) const {
    Vehicle v = *this;
    if (odometerKm) v.odometerKm = odometerKm;
    if (variantSnapshot) v.variantSnapshot = std::move(variantSnapshot);
    if (clearPhoto)
        v.photoSha.reset();
    else if (photoSha)
        v.photoSha = std::move(photoSha);
    return v;
}

UserInfo UserInfo::fromJson(const rt::Json& object) {
    UserInfo u;
    u.id = jStrOr(object, "id", {});
    u.isGuest = jFlagDefaultTrue(jField(object, "isGuest"));
    u.email = jStr(object, "email");
    u.name = jStr(object, "name");
    u.phone = jStr(object, "phone");
    u.shop = MyPlace::of(jField(object, "shop"));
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

LinkedDevice LinkedDevice::fromJson(const rt::Json& value) {
    LinkedDevice d;
    d.id = jStrOr(value, "id", {});
    d.platform = jStrOr(value, "platform", {});
    if (auto seen = jStr(value, "lastSeenAt")) d.lastSeenAt = rt::parseIso(QStringView(*seen));
    d.current = jFlag(value, "current");
    d.appVersion = jStr(value, "appVersion");
    return d;
}

VehicleMembers VehicleMembers::fromJson(const rt::Json& object) {
    VehicleMembers m;
    const rt::Json& list = jField(object, "members");
    if (list.is_array()) {
        for (const rt::Json& e : list) {
            if (!e.is_object()) continue;
            const rt::Json& userId = jField(e, "userId");
            if (!userId.is_number_integer()) continue;
            VehicleMember member;
            member.userId = jTruncated(userId).value_or(0);
            member.role = jStrOr(e, "role", member.role);
            member.name = jStr(e, "name");
            member.you = jFlag(e, "you");
            member.since = jTime(e, "since");
            m.members.push_back(std::move(member));
        }
    }
    m.canManage = jFlag(object, "canManage");
    m.max = jInt(object, "max").value_or(5);
    return m;
}

}  // namespace mer
