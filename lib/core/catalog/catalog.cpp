/*
 * Turns the catalogue's JSON into records and answers lookups on them. Most records are read
 * through a constant table of fields, and CatalogBundle::fromJson gathers their lists into one
 * bundle. The bundle owns the records; its indexes hold pointers into those lists and are built at
 * the first lookup that needs them, behind once flags so that several threads may read one bundle.
 * Copying therefore starts with new indexes, while moving carries them along with the lists.
 * Results of lookups point into the bundle and must not outlive its records.
 */
#include "lib/core/catalog/catalog.h"

#include "lib/core/base/json_view.h"

#include <QHash>
#include <map>
#include <mutex>

namespace mer {

namespace catalog_impl {

// A field read as nothing keeps the record's default (JsonField).
constexpr auto kSource = [](JsonView v) { return SourceRef::fromJson(v); };

// Each row joins a JSON key to a member and the rule that reads it, and the record's own fromJson
// runs the table over the object. A new plain member needs a row in its table, or it keeps its
// default whatever the JSON says.
constexpr auto kModelFields = jsonFields(
    jsonField("id", &CarModel::id, jrule::str), jsonField("makeId", &CarModel::makeId, jrule::str),
    jsonField("family", &CarModel::family, jrule::localized), jsonField("names", &CarModel::names, jrule::localized),
    jsonField("aliases", &CarModel::aliases, jrule::strList), jsonField("description", &CarModel::description, jrule::localized),
    jsonField("imageAssetId", &CarModel::imageAssetId, jrule::str), jsonField("bodyStyle", &CarModel::bodyStyle, jrule::str));

constexpr auto kCapabilityFields = jsonFields(
    jsonField("key", &Capability::key, jrule::str), jsonField("status", &Capability::status, jrule::str),
    jsonField("reason", &Capability::reason, jrule::localized), jsonField("verifiedAt", &Capability::verifiedAt, jrule::str),
    jsonField("source", &Capability::source, kSource));

constexpr auto kScreenFields = jsonFields(
    jsonField("type", &ScreenAccess::type, jrule::str), jsonField("status", &ScreenAccess::status, jrule::str),
    jsonField("note", &ScreenAccess::note, jrule::localized), jsonField("verifiedAt", &ScreenAccess::verifiedAt, jrule::str));

// The nested "infotainment" object has no row here, because its members go to two flat fields;
// Variant::fromJson reads them after the table.
constexpr auto kVariantFields = jsonFields(
    jsonField("id", &Variant::id, jrule::str), jsonField("modelId", &Variant::modelId, jrule::str),
    jsonField("yearFrom", &Variant::yearFrom, jrule::truncatedOrDigits), jsonField("yearTo", &Variant::yearTo, jrule::truncatedOrDigits),
    jsonField("trim", &Variant::trim, jrule::localized), jsonField("powertrain", &Variant::powertrain, jrule::str),
    jsonField("market", &Variant::market, jrule::str),
    jsonField("capabilities", &Variant::capabilities, [](JsonView v) { return v.list<Capability>(&Capability::fromJson); }),
    jsonField("screenAccess", &Variant::screenAccess,
              [](JsonView v) { return v.list<ScreenAccess>(&ScreenAccess::fromJson); }),
    jsonField("themeIds", &Variant::themeIds, jrule::strListOrAbsent));

constexpr auto kScopeFields = jsonFields(
    jsonField("makeId", &CodeScope::makeId, jrule::str), jsonField("modelId", &CodeScope::modelId, jrule::str),
    jsonField("variantId", &CodeScope::variantId, jrule::str), jsonField("powertrains", &CodeScope::powertrains, jrule::strListOrAbsent),
    jsonField("ecu", &CodeScope::ecu, jrule::str));

constexpr auto kTextFields = jsonFields(
    jsonField("title", &CodeText::title, jrule::str), jsonField("meaning", &CodeText::meaning, jrule::str),
    jsonField("proves", &CodeText::proves, jrule::str), jsonField("causes", &CodeText::causes, jrule::strList),
    jsonField("steps", &CodeText::steps, jrule::strList), jsonField("manual", &CodeText::manual, jrule::str),
    jsonField("technician", &CodeText::technician, jrule::str),
    jsonField("translationStatus", &CodeText::translationStatus, jrule::str));

// The code is kept upper-cased, the version is 1 unless given.
constexpr auto kDefinitionFields = jsonFields(
    jsonField("id", &CodeDefinition::id, jrule::str),
    jsonField("code", &CodeDefinition::code, [](JsonView v) { return v.strOr({}).toUpper(); }),
    jsonField("kind", &CodeDefinition::kind, jrule::str),
    jsonField("scope", &CodeDefinition::scope, [](JsonView v) { return CodeScope::fromJson(v); }),
    jsonField("version", &CodeDefinition::version, jrule::truncatedOrDigits), jsonField("reviewedAt", &CodeDefinition::reviewedAt, jrule::str),
    jsonField("urgency", &CodeDefinition::urgency, jrule::str),
    jsonField("simulated", &CodeDefinition::simulated, [](JsonView v) { return v.flag(); }),
    jsonField("originalText", &CodeDefinition::originalText, jrule::str),
    jsonField("originalLocale", &CodeDefinition::originalLocale, jrule::str),
    jsonField("source", &CodeDefinition::source, kSource), jsonField("services", &CodeDefinition::services, jrule::strList));

// The file's digest is kept lower-cased.
constexpr auto kAssetFields = jsonFields(
    jsonField("id", &AssetRef::id, jrule::str), jsonField("url", &AssetRef::url, jrule::str),
    jsonField("sha256", &AssetRef::sha256, [](JsonView v) { return v.strOr({}).toLower(); }),
    jsonField("mime", &AssetRef::mime, jrule::str), jsonField("kind", &AssetRef::kind, jrule::str));

}  // namespace catalog_impl

// --- element readers ----------------------------------------------------------

std::optional<SourceRef> SourceRef::fromJson(JsonView value) {
    // Anything but an object counts as no source at all, whereas an object gives a SourceRef
    // whichever of its members are there.
    if (!value.isObject()) return std::nullopt;
    return SourceRef{value["title"].str(), value["version"].str(), value["url"].str()};
}

// Writes the same three keys that fromJson reads, so the two must change together.
rt::Json SourceRef::toJson() const {
    rt::Json o = rt::Json::object();
    o["title"] = jsonOf(title);
    o["version"] = jsonOf(version);
    o["url"] = jsonOf(url);
    return o;
}

Market Market::fromJson(JsonView object) { return Market{object["code"].strOr({}), object["names"].localized()}; }

Make Make::fromJson(JsonView object) {
    Make m;
    m.id = object["id"].strOr({});
    m.names = object["names"].localized();
    m.aliases = object["aliases"].strList();
    return m;
}

CarModel CarModel::fromJson(JsonView object) {
    CarModel m;
    catalog_impl::kModelFields.read(object, m);
    return m;
}

Capability Capability::fromJson(JsonView object) {
    Capability c;
    catalog_impl::kCapabilityFields.read(object, c);
    return c;
}

ScreenAccess ScreenAccess::fromJson(JsonView object) {
    ScreenAccess s;
    catalog_impl::kScreenFields.read(object, s);
    return s;
}

Variant Variant::fromJson(JsonView object) {
    Variant v;
    catalog_impl::kVariantFields.read(object, v);
    // Both fields keep their defaults when "infotainment" is missing or is not an object.
    if (const JsonView info = object["infotainment"]; info.isObject()) {
        v.infotainmentSystem = info["system"].str();
        v.infotainmentVersion = info["version"].str();
    }
    return v;
}

CodeScope CodeScope::fromJson(JsonView value) {
    CodeScope s;
    // A value that is not an object gives a default scope rather than none, so a definition has a
    // scope object either way.
    if (!value.isObject()) return s;
    catalog_impl::kScopeFields.read(value, s);
    return s;
}

CodeText CodeText::fromJson(JsonView object) {
    CodeText t;
    catalog_impl::kTextFields.read(object, t);
    return t;
}

CodeDefinition CodeDefinition::fromJson(JsonView object) {
    CodeDefinition d;
    // The texts are keyed by language, which a table of fixed keys cannot express, so they are
    // read apart from it. A language whose value is not an object is left out, and textIn then
    // finds nothing for it.
    object["text"].eachMember([&](const QString& language, JsonView text) {
        if (text.isObject()) d.texts.emplace_back(language, CodeText::fromJson(text));
    });
    catalog_impl::kDefinitionFields.read(object, d);
    return d;
}

// The language must match exactly. There is no fallback to another language here, so a caller has
// to handle the null result.
const CodeText* CodeDefinition::textIn(QStringView language) const {
    for (const auto& [code, text] : texts)
        if (code == language) return &text;
    return nullptr;
}

AssetRef AssetRef::fromJson(JsonView object) {
    AssetRef a;
    catalog_impl::kAssetFields.read(object, a);
    return a;
}

CatalogManifest CatalogManifest::fromJson(JsonView object) {
    CatalogManifest m;
    // A revision that does not read becomes -1, while the two version numbers below become 1.
    m.revision = object["revision"].truncatedOrDigits().value_or(-1);
    m.schemaVersion = object["schemaVersion"].truncatedOrDigits().value_or(1);
    m.minClientContract = object["minClientContract"].truncatedOrDigits().value_or(1);
    const JsonView bundle = object["bundle"];
    m.bundleUrl = bundle["url"].strOr({});
    // Lower-cased like the digests of the assets, so both kinds can be compared with a digest in
    // lower-case hex as plain text.
    m.bundleSha256 = bundle["sha256"].strOr({}).toLower();
    m.assets = object["assets"].list<AssetRef>(&AssetRef::fromJson);
    // The whole object is kept beside the parsed fields, so members without a field of their own
    // are still at hand.
    m.raw = object.map();
    return m;
}

// Goes through the list and returns the first match, or null. The pointer is into `assets` and
// ends with any change that moves or destroys that list.
const AssetRef* CatalogManifest::asset(const QString& assetId) const {
    for (const AssetRef& a : assets)
        if (a.id == assetId) return &a;
    return nullptr;
}

// --- the bundle ---------------------------------------------------------------

struct CatalogBundle::Indexes {
    // One flag for each index, so a lookup builds only the index it needs, and other threads
    // asking for the same one wait until it is complete. After that the hashes are only read,
    // which needs no lock.
    std::once_flag makesOnce, modelsOnce, variantsOnce, modelGroupsOnce, variantGroupsOnce;
    QHash<QString, const Make*> makes;
    QHash<QString, const CarModel*> models;
    QHash<QString, const Variant*> variants;
    QHash<QString, std::vector<const CarModel*>> modelGroups;
    QHash<QString, std::vector<const Variant*>> variantGroups;
    // Guards `derived` alone. That map keeps growing as new tags come in, so a once flag would not
    // do for it.
    std::mutex derivedLock;
    // Values worked out from the bundle by other code, keyed by the address of a tag. The type is
    // erased, so a tag must stand for one type of value only.
    std::map<const void*, std::shared_ptr<const void>> derived;
};

namespace catalog_impl {

// Walks from the last record to the first so that, of several records with
// one id, the one nearest the start of the list stays.
template <typename T>
void indexById(QHash<QString, const T*>& index, const std::vector<T>& list) {
    index.reserve(qsizetype(list.size()));
    // insert replaces an equal key, so the last one inserted wins. For the ids a, b, a the record
    // at position 2 goes in first and the one at position 0 then takes its place. The stored
    // pointers hold only while the list is neither resized nor destroyed.
    for (auto it = list.rbegin(); it != list.rend(); ++it) index.insert(it->id, &*it);
}

template <typename T, typename KeyOf>
void groupBy(QHash<QString, std::vector<const T*>>& groups, const std::vector<T>& list, KeyOf keyOf) {
    // Within a group the records keep their list order. Unlike indexById, this keeps records with
    // equal ids, each as its own entry.
    for (const T& r : list) groups[keyOf(r)].push_back(&r);
}

template <typename T>
const T* lookup(const QHash<QString, const T*>& index, const QString& id) {
    // constFind neither inserts nor detaches, unlike the non-const operator[], so threads can
    // search the finished index at the same time.
    const auto it = index.constFind(id);
    return it == index.constEnd() ? nullptr : *it;
}

template <typename T>
const std::vector<const T*>& group(const QHash<QString, std::vector<const T*>>& groups, const QString& key) {
    // An unknown key has to return a reference to something that lives on, hence one static empty
    // list for each record type.
    static const std::vector<const T*> kNone;
    const auto it = groups.constFind(key);
    return it == groups.constEnd() ? kNone : *it;
}

}  // namespace catalog_impl

CatalogBundle::CatalogBundle() : indexes_(std::make_unique<Indexes>()) {}

CatalogBundle::CatalogBundle(qint64 revision, qint64 schemaVersion, QStringList capabilityKeys,
                             std::vector<Market> markets, std::vector<Make> makes, std::vector<CarModel> models,
                             std::vector<Variant> variants, std::vector<CodeDefinition> codeDefinitions,
                             std::vector<ThemeDef> themes)
    : revision_(revision),
      schemaVersion_(schemaVersion),
      capabilityKeys_(std::move(capabilityKeys)),
      markets_(std::move(markets)),
      makes_(std::move(makes)),
      models_(std::move(models)),
      variants_(std::move(variants)),
      codeDefinitions_(std::move(codeDefinitions)),
      themes_(std::move(themes)),
      indexes_(std::make_unique<Indexes>()) {}

// Goes through the constructor that takes the lists, which makes new, empty indexes. The source's
// indexes cannot be shared or copied, since their pointers lead to the source's records and not to
// the copies. Derived values are left behind for the same reason and are made again on demand.
CatalogBundle::CatalogBundle(const CatalogBundle& o)
    : CatalogBundle(o.revision_, o.schemaVersion_, o.capabilityKeys_, o.markets_, o.makes_, o.models_, o.variants_,
                    o.codeDefinitions_, o.themes_) {}

CatalogBundle::CatalogBundle(CatalogBundle&& o) noexcept
    : revision_(o.revision_),
      schemaVersion_(o.schemaVersion_),
      capabilityKeys_(std::move(o.capabilityKeys_)),
      markets_(std::move(o.markets_)),
      makes_(std::move(o.makes_)),
      models_(std::move(o.models_)),
      variants_(std::move(o.variants_)),
      codeDefinitions_(std::move(o.codeDefinitions_)),
      themes_(std::move(o.themes_)),
      // The moved buffers keep their addresses, so the indexes (built or
      // not) stay true for this bundle; the emptied source starts afresh.
      indexes_(std::exchange(o.indexes_, nullptr)) {
    // The constructor is noexcept, so a throwing allocation would end the program. With nothrow a
    // failure leaves null instead, which indexes() checks for.
    o.indexes_.reset(new (std::nothrow) Indexes);
}

CatalogBundle& CatalogBundle::operator=(const CatalogBundle& o) {
    // The full copy is made first and then moved in, so if copying throws, this bundle is still as
    // it was. The temporary selects the move assignment below.
    if (this != &o) *this = CatalogBundle(o);
    return *this;
}

CatalogBundle& CatalogBundle::operator=(CatalogBundle&& o) noexcept {
    // Without this check the lists would be moved onto themselves, which may leave them empty.
    if (this == &o) return *this;
    revision_ = o.revision_;
    schemaVersion_ = o.schemaVersion_;
    capabilityKeys_ = std::move(o.capabilityKeys_);
    markets_ = std::move(o.markets_);
    makes_ = std::move(o.makes_);
    models_ = std::move(o.models_);
    variants_ = std::move(o.variants_);
    codeDefinitions_ = std::move(o.codeDefinitions_);
    themes_ = std::move(o.themes_);
    // The old indexes point to records that the assignments above have already released, so they
    // must be replaced before the next lookup. Pointers that callers got from this bundle earlier
    // are no longer valid either, while those taken from `o` now lead to records owned here.
    indexes_ = std::exchange(o.indexes_, nullptr);
    o.indexes_.reset(new (std::nothrow) Indexes);
    return *this;
}

// Defined here because unique_ptr needs the complete Indexes type to delete it, and that type is
// defined in this file.
CatalogBundle::~CatalogBundle() = default;

// The indexed lookups and derived() all come through here. The reference is mutable although the
// method is const, which lets a const bundle fill its indexes late.
CatalogBundle::Indexes& CatalogBundle::indexes() const {
    if (!indexes_) throw std::bad_alloc();  // only after a move that could not allocate
    return *indexes_;
}

std::shared_ptr<const void> CatalogBundle::derived(const void* tag,
                                                  const std::function<std::shared_ptr<const void>()>& make) const {
    Indexes& ix = indexes();
    // Held while make() runs, so two threads cannot make the same value twice, and calls for other
    // tags wait too. make() must not call derived() on this bundle, because the mutex is not
    // recursive; lookups such as model() are fine, as they do not take this lock.
    const std::lock_guard<std::mutex> hold(ix.derivedLock);
    auto& slot = ix.derived[tag];
    // A null result is not remembered: the slot stays empty and the next call with this tag runs
    // make() again. The same happens after make() throws.
    if (!slot) slot = make();
    return slot;
}

CatalogBundle CatalogBundle::fromJson(JsonView object) {
    return CatalogBundle(object["revision"].truncatedOrDigits().value_or(-1),
                         object["schemaVersion"].truncatedOrDigits().value_or(1), object["capabilityKeys"].strList(),
                         object["markets"].list<Market>(&Market::fromJson), object["makes"].list<Make>(&Make::fromJson),
                         object["models"].list<CarModel>(&CarModel::fromJson),
                         object["variants"].list<Variant>(&Variant::fromJson),
                         object["codeDefinitions"].list<CodeDefinition>(&CodeDefinition::fromJson),
                         object["themes"].list<ThemeDef>(&ThemeDef::tryParse));
}

const CatalogBundle& CatalogBundle::empty() {
    // One shared instance, created at the first call, so references to it stay valid until the
    // program's static objects are destroyed.
    static const CatalogBundle kEmpty;
    return kEmpty;
}

// Returns null for an unknown id. The first call goes through all makes once, and later calls cost
// one hash lookup.
const Make* CatalogBundle::make(const QString& id) const {
    Indexes& ix = indexes();
    std::call_once(ix.makesOnce, [&] { catalog_impl::indexById(ix.makes, makes_); });
    return catalog_impl::lookup(ix.makes, id);
}

const CarModel* CatalogBundle::model(const QString& id) const {
    Indexes& ix = indexes();
    std::call_once(ix.modelsOnce, [&] { catalog_impl::indexById(ix.models, models_); });
    return catalog_impl::lookup(ix.models, id);
}

const Variant* CatalogBundle::variant(const QString& id) const {
    Indexes& ix = indexes();
    std::call_once(ix.variantsOnce, [&] { catalog_impl::indexById(ix.variants, variants_); });
    return catalog_impl::lookup(ix.variants, id);
}

// Gives the models in catalogue order, and an empty list for a make that is unknown or has no
// models. Models are grouped by the makeId they carry, whether or not a make with that id exists.
const std::vector<const CarModel*>& CatalogBundle::modelsOf(const QString& makeId) const {
    Indexes& ix = indexes();
    std::call_once(ix.modelGroupsOnce,
                   [&] { catalog_impl::groupBy(ix.modelGroups, models_, [](const CarModel& m) { return m.makeId; }); });
    return catalog_impl::group(ix.modelGroups, makeId);
}

// Works like modelsOf, with an index and a once flag of its own, so asking for variants does not
// build the model groups.
const std::vector<const Variant*>& CatalogBundle::variantsOf(const QString& modelId) const {
    Indexes& ix = indexes();
    std::call_once(ix.variantGroupsOnce, [&] {
        catalog_impl::groupBy(ix.variantGroups, variants_, [](const Variant& v) { return v.modelId; });
    });
    return catalog_impl::group(ix.variantGroups, modelId);
}

// Searches by the definition's id, not by its code. This has no index and goes through the list at
// each call, so repeated use in a loop costs a full pass each time.
const CodeDefinition* CatalogBundle::definition(const QString& definitionId) const {
    for (const CodeDefinition& d : codeDefinitions_)
        if (d.id == definitionId) return &d;
    return nullptr;
}

// Compares the code exactly, case included, since Market::fromJson keeps it as it was given. The
// first of several equal codes is returned.
const Market* CatalogBundle::marketOf(const QString& code) const {
    for (const Market& m : markets_)
        if (m.code == code) return &m;
    return nullptr;
}

}  // namespace mer
