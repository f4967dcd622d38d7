#include "lib/core/records/garage.h"

#include "lib/core/catalog/catalog.h"
#include "lib/core/base/json_read.h"
#include "lib/core/base/record_json.h"
#include "runtime/time.h"

namespace mer {

std::optional<UnknownVariant> UnknownVariant::fromJson(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    return UnknownVariant{rec::strOr(value, "makeText", {}), rec::strOr(value, "modelText", {}),
                          rec::whole(value, "year")};
}

rt::Json UnknownVariant::toJson() const {
    rt::Json o = rt::Json::object();
    o["makeText"] = rec::jsonOf(makeText);
    o["modelText"] = rec::jsonOf(modelText);
    o["year"] = rec::jsonOf(year);
    return o;
}

std::optional<VariantSnapshot> VariantSnapshot::fromJson(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    VariantSnapshot s;
    s.archived = rec::flag(value, "archived");
    s.make = LocalizedText::fromJson(jField(value, "make"));
    s.model = LocalizedText::fromJson(jField(value, "model"));
    s.trim = LocalizedText::fromJson(jField(value, "trim"));
    s.yearFrom = rec::whole(value, "yearFrom");
    s.yearTo = rec::whole(value, "yearTo");
    s.powertrain = rec::str(value, "powertrain");
    s.market = rec::str(value, "market");
    return s;
}

rt::Json VariantSnapshot::toJson() const {
    rt::Json o = rt::Json::object();
    o["archived"] = archived;
    o["make"] = make.toJson();
    o["model"] = model.toJson();
    o["trim"] = trim.toJson();
    o["yearFrom"] = rec::jsonOf(yearFrom);
    o["yearTo"] = rec::jsonOf(yearTo);
    o["powertrain"] = rec::jsonOf(powertrain);
    o["market"] = rec::jsonOf(market);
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
    p.key = rec::strOr(value, "key", p.key);
    p.status = rec::strOr(value, "status", p.status);
    p.lastContactAt = rec::time(value, "lastContactAt");
    p.lastReadingAt = rec::time(value, "lastReadingAt");
    return p;
}

rt::Json ProviderState::toJson() const {
    rt::Json o = rt::Json::object();
    o["key"] = rec::jsonOf(key);
    o["status"] = rec::jsonOf(status);
    o["lastContactAt"] = rec::jsonOf(lastContactAt);
    o["lastReadingAt"] = rec::jsonOf(lastReadingAt);
    return o;
}

Vehicle Vehicle::fromJson(const rt::Json& object, std::optional<bool> dirty) {
    Vehicle v;
    v.id = rec::strOr(object, "id", {});
    v.variantId = rec::str(object, "variantId");
    v.unknownVariant = UnknownVariant::fromJson(jField(object, "unknownVariant"));
    v.variantSnapshot = VariantSnapshot::fromJson(jField(object, "variantSnapshot"));
    v.nickname = rec::str(object, "nickname");
    v.vin = rec::str(object, "vin");
    v.odometerKm = rec::whole(object, "odometerKm");
    v.odometerUpdatedAt = rec::time(object, "odometerUpdatedAt");
    v.usageCountry = rec::strOr(object, "usageCountry", v.usageCountry);
    v.createdAt = rec::time(object, "createdAt");
    v.updatedAt = rec::time(object, "updatedAt");
    v.provider = ProviderState::fromJson(jField(object, "provider"));
    const rt::Json& photo = jField(object, "photo");
    if (photo.is_object()) v.photoSha = rec::str(photo, "sha256");
    v.dirty = dirty ? *dirty : rec::flag(object, "_dirty");
    v.shared = rec::flag(object, "shared");
    v.ownerName = rec::str(object, "ownerName");
    return v;
}

rt::Json Vehicle::toPutBody() const {
    rt::Json o = rt::Json::object();
    o["variantId"] = rec::jsonOf(variantId);
    o["unknownVariant"] = unknownVariant ? unknownVariant->toJson() : rt::Json();
    o["nickname"] = rec::jsonOf(nickname);
    o["vin"] = rec::jsonOf(vin);
    o["odometerKm"] = rec::jsonOf(odometerKm);
    o["usageCountry"] = rec::jsonOf(usageCountry);
    return o;
}

rt::Json Vehicle::toLocalJson() const {
    rt::Json o = rt::Json::object();
    o["id"] = rec::jsonOf(id);
    const rt::Json body = toPutBody();
    for (auto it = body.begin(); it != body.end(); ++it) o[it.key()] = it.value();
    o["variantSnapshot"] = variantSnapshot ? variantSnapshot->toJson() : rt::Json();
    o["photo"] = photoSha ? rt::Json{{"sha256", rec::jsonOf(*photoSha)}} : rt::Json();
    o["odometerUpdatedAt"] = rec::jsonOf(odometerUpdatedAt);
    o["createdAt"] = rec::jsonOf(createdAt);
    o["updatedAt"] = rec::jsonOf(updatedAt);
    o["provider"] = provider.toJson();
    o["_dirty"] = dirty;
    o["shared"] = shared;
    o["ownerName"] = rec::jsonOf(ownerName);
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
    u.id = rec::strOr(object, "id", {});
    u.isGuest = jFlagDefaultTrue(jField(object, "isGuest"));
    u.email = rec::str(object, "email");
    u.name = rec::str(object, "name");
    u.phone = rec::str(object, "phone");
    u.shop = MyPlace::of(jField(object, "shop"));
    return u;
}

rt::Json UserInfo::toJson() const {
    rt::Json o = rt::Json::object();
    o["id"] = rec::jsonOf(id);
    o["isGuest"] = isGuest;
    o["email"] = rec::jsonOf(email);
    o["name"] = rec::jsonOf(name);
    o["phone"] = rec::jsonOf(phone);
    o["shop"] = shop ? shop->toJson() : rt::Json();
    return o;
}

LinkedDevice LinkedDevice::fromJson(const rt::Json& value) {
    LinkedDevice d;
    d.id = rec::strOr(value, "id", {});
    d.platform = rec::strOr(value, "platform", {});
    if (auto seen = rec::str(value, "lastSeenAt")) d.lastSeenAt = rt::parseIso(QStringView(*seen));
    d.current = rec::flag(value, "current");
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
            member.userId = jWholeNoText(userId).value_or(0);
            member.role = rec::strOr(e, "role", member.role);
            member.name = rec::str(e, "name");
            member.you = rec::flag(e, "you");
            member.since = rec::time(e, "since");
            m.members.push_back(std::move(member));
        }
    }
    m.canManage = rec::flag(object, "canManage");
    m.max = rec::whole(object, "max").value_or(5);
    return m;
}

}  // namespace mer
