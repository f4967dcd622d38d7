#include "lib/core/catalog/catalog.h"

#include "lib/core/base/json_read.h"

#include <QHash>
#include <map>
#include <mutex>

namespace mer {

namespace catalog_impl {

template <typename T, typename Reader>
std::vector<T> objectList(const rt::Json& object, std::string_view key, Reader reader) {
    return jList<T>(jField(object, key), reader);
}

LocalizedText texts(const rt::Json& object, std::string_view key) {
    return LocalizedText::fromJson(jField(object, key));
}

}  // namespace catalog_impl

// --- element readers ----------------------------------------------------------

std::optional<SourceRef> SourceRef::fromJson(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    return SourceRef{value["title"].str(), value["version"].str(), value["url"].str()};
}

rt::Json SourceRef::toJson() const {
    rt::Json o = rt::Json::object();
    o["title"] = jsonOf(title);
    o["version"] = jsonOf(version);
    o["url"] = jsonOf(url);
    return o;
}

Market Market::fromJson(const rt::Json& object) {
    return Market{jStrOr(object, "code", {}), catalog_impl::texts(object, "names")};
}

Make Make::fromJson(const rt::Json& object) {
    Make m;
    m.id = jStrOr(object, "id", {});
    m.names = catalog_impl::texts(object, "names");
    m.aliases = jStrList(jField(object, "aliases"));
    return m;
}

CarModel CarModel::fromJson(const rt::Json& object) {
    CarModel m;
    m.id = jStrOr(object, "id", {});
    m.makeId = jStrOr(object, "makeId", {});
    m.family = catalog_impl::texts(object, "family");
    m.names = catalog_impl::texts(object, "names");
    m.aliases = jStrList(jField(object, "aliases"));
    m.description = catalog_impl::texts(object, "description");
    m.imageAssetId = jStr(object, "imageAssetId");
    m.bodyStyle = jStr(object, "bodyStyle");
    return m;
}

Capability Capability::fromJson(const rt::Json& object) {
    Capability c;
    c.key = jStrOr(object, "key", {});
    c.status = jStrOr(object, "status", c.status);
    c.reason = catalog_impl::texts(object, "reason");
    c.verifiedAt = jStr(object, "verifiedAt");
    c.source = SourceRef::fromJson(jField(object, "source"));
    return c;
}

ScreenAccess ScreenAccess::fromJson(const rt::Json& object) {
    ScreenAccess s;
    s.type = jStrOr(object, "type", {});
    s.status = jStrOr(object, "status", s.status);
    s.note = catalog_impl::texts(object, "note");
    s.verifiedAt = jStr(object, "verifiedAt");
    return s;
}

Variant Variant::fromJson(const rt::Json& object) {
    Variant v;
    v.id = jStrOr(object, "id", {});
    v.modelId = jStrOr(object, "modelId", {});
    v.yearFrom = jInt(object, "yearFrom");
    v.yearTo = jInt(object, "yearTo");
    v.trim = catalog_impl::texts(object, "trim");
    v.powertrain = jStrOr(object, "powertrain", {});
    v.market = jStrOr(object, "market", {});
    const rt::Json& info = jField(object, "infotainment");
    if (info.is_object()) {
        v.infotainmentSystem = jStr(info, "system");
        v.infotainmentVersion = jStr(info, "version");
    }
    v.capabilities = catalog_impl::objectList<Capability>(object, "capabilities", &Capability::fromJson);
    v.screenAccess = catalog_impl::objectList<ScreenAccess>(object, "screenAccess", &ScreenAccess::fromJson);
    v.themeIds = jStrListOrAbsent(jField(object, "themeIds"));
    return v;
}

CodeScope CodeScope::fromJson(const rt::Json& value) {
    CodeScope s;
    if (!value.is_object()) return s;
    s.makeId = jStr(value, "makeId");
    s.modelId = jStr(value, "modelId");
    s.variantId = jStr(value, "variantId");
    s.powertrains = jStrListOrAbsent(jField(value, "powertrains"));
    s.ecu = jStr(value, "ecu");
    return s;
}

CodeText CodeText::fromJson(const rt::Json& object) {
    CodeText t;
    t.title = jStrOr(object, "title", {});
    t.meaning = jStrOr(object, "meaning", {});
    t.proves = jStrOr(object, "proves", {});
    t.causes = jStrList(jField(object, "causes"));
    t.steps = jStrList(jField(object, "steps"));
    t.manual = jStr(object, "manual");
    t.technician = jStrOr(object, "technician", {});
    t.translationStatus = jStrOr(object, "translationStatus", t.translationStatus);
    return t;
}

CodeDefinition CodeDefinition::fromJson(const rt::Json& object) {
    CodeDefinition d;
    const rt::Json& text = jField(object, "text");
    if (text.is_object()) {
        d.texts.reserve(text.size());
        for (auto it = text.begin(); it != text.end(); ++it)
            if (it.value().is_object()) d.texts.emplace_back(rt::toQString(it.key()), CodeText::fromJson(it.value()));
    }
    d.id = jStrOr(object, "id", {});
    d.code = jStrOr(object, "code", {}).toUpper();
    d.kind = jStrOr(object, "kind", {});
    d.scope = CodeScope::fromJson(jField(object, "scope"));
    d.version = jInt(object, "version").value_or(1);
    d.reviewedAt = jStr(object, "reviewedAt");
    d.urgency = jStrOr(object, "urgency", d.urgency);
    d.simulated = jFlag(object, "simulated");
    d.originalText = jStr(object, "originalText");
    d.originalLocale = jStr(object, "originalLocale");
    d.source = SourceRef::fromJson(jField(object, "source"));
    d.services = jStrList(jField(object, "services"));
    return d;
}

const CodeText* CodeDefinition::textIn(QStringView language) const {
    for (const auto& [code, text] : texts)
        if (code == language) return &text;
    return nullptr;
}

AssetRef AssetRef::fromJson(const rt::Json& object) {
    AssetRef a;
    a.id = jStrOr(object, "id", {});
    a.url = jStrOr(object, "url", {});
    a.sha256 = jStrOr(object, "sha256", {}).toLower();
    a.mime = jStr(object, "mime");
    a.kind = jStr(object, "kind");
    return a;
}

CatalogManifest CatalogManifest::fromJson(const rt::Json& object) {
    CatalogManifest m;
    m.revision = jInt(object, "revision").value_or(-1);
    m.schemaVersion = jInt(object, "schemaVersion").value_or(1);
    m.minClientContract = jInt(object, "minClientContract").value_or(1);
    const rt::Json& bundle = jField(object, "bundle");
    m.bundleUrl = jStrOr(bundle, "url", {});
    m.bundleSha256 = jStrOr(bundle, "sha256", {}).toLower();
    m.assets = catalog_impl::objectList<AssetRef>(object, "assets", &AssetRef::fromJson);
    m.raw = jMap(object);
    return m;
}

const AssetRef* CatalogManifest::asset(const QString& assetId) const {
    for (const AssetRef& a : assets)
        if (a.id == assetId) return &a;
    return nullptr;
}

// --- the bundle ---------------------------------------------------------------

struct CatalogBundle::Indexes {
    std::once_flag makesOnce, modelsOnce, variantsOnce, modelGroupsOnce, variantGroupsOnce;
    QHash<QString, const Make*> makes;
    QHash<QString, const CarModel*> models;
    QHash<QString, const Variant*> variants;
    QHash<QString, std::vector<const CarModel*>> modelGroups;
    QHash<QString, std::vector<const Variant*>> variantGroups;
    std::mutex derivedLock;
    std::map<const void*, std::shared_ptr<const void>> derived;
};

namespace catalog_impl {

// Walks from the last record to the first so that, of several records with
// one id, the one nearest the start of the list stays.
template <typename T>
void indexById(QHash<QString, const T*>& index, const std::vector<T>& list) {
    index.reserve(qsizetype(list.size()));
    for (auto it = list.rbegin(); it != list.rend(); ++it) index.insert(it->id, &*it);
}

template <typename T, typename KeyOf>
void groupBy(QHash<QString, std::vector<const T*>>& groups, const std::vector<T>& list, KeyOf keyOf) {
    for (const T& r : list) groups[keyOf(r)].push_back(&r);
}

template <typename T>
const T* lookup(const QHash<QString, const T*>& index, const QString& id) {
    const auto it = index.constFind(id);
    return it == index.constEnd() ? nullptr : *it;
}

template <typename T>
const std::vector<const T*>& group(const QHash<QString, std::vector<const T*>>& groups, const QString& key) {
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
    o.indexes_.reset(new (std::nothrow) Indexes);
}

CatalogBundle& CatalogBundle::operator=(const CatalogBundle& o) {
    if (this != &o) *this = CatalogBundle(o);
    return *this;
}

CatalogBundle& CatalogBundle::operator=(CatalogBundle&& o) noexcept {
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
    indexes_ = std::exchange(o.indexes_, nullptr);
    o.indexes_.reset(new (std::nothrow) Indexes);
    return *this;
}

CatalogBundle::~CatalogBundle() = default;

CatalogBundle::Indexes& CatalogBundle::indexes() const {
    if (!indexes_) throw std::bad_alloc();  // only after a move that could not allocate
    return *indexes_;
}

std::shared_ptr<const void> CatalogBundle::derived(const void* tag,
                                                  const std::function<std::shared_ptr<const void>()>& make) const {
    Indexes& ix = indexes();
    const std::lock_guard<std::mutex> hold(ix.derivedLock);
    auto& slot = ix.derived[tag];
    if (!slot) slot = make();
    return slot;
}

CatalogBundle CatalogBundle::fromJson(const rt::Json& object) {
    using catalog_impl::objectList;
    return CatalogBundle(jInt(object, "revision").value_or(-1), jInt(object, "schemaVersion").value_or(1),
                         jStrList(jField(object, "capabilityKeys")),
                         objectList<Market>(object, "markets", &Market::fromJson),
                         objectList<Make>(object, "makes", &Make::fromJson),
                         objectList<CarModel>(object, "models", &CarModel::fromJson),
                         objectList<Variant>(object, "variants", &Variant::fromJson),
                         objectList<CodeDefinition>(object, "codeDefinitions", &CodeDefinition::fromJson),
                         objectList<ThemeDef>(object, "themes", &ThemeDef::tryParse));
}

const CatalogBundle& CatalogBundle::empty() {
    static const CatalogBundle kEmpty;
    return kEmpty;
}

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

const std::vector<const CarModel*>& CatalogBundle::modelsOf(const QString& makeId) const {
    Indexes& ix = indexes();
    std::call_once(ix.modelGroupsOnce,
                   [&] { catalog_impl::groupBy(ix.modelGroups, models_, [](const CarModel& m) { return m.makeId; }); });
    return catalog_impl::group(ix.modelGroups, makeId);
}

const std::vector<const Variant*>& CatalogBundle::variantsOf(const QString& modelId) const {
    Indexes& ix = indexes();
    std::call_once(ix.variantGroupsOnce, [&] {
        catalog_impl::groupBy(ix.variantGroups, variants_, [](const Variant& v) { return v.modelId; });
    });
    return catalog_impl::group(ix.variantGroups, modelId);
}

const CodeDefinition* CatalogBundle::definition(const QString& definitionId) const {
    for (const CodeDefinition& d : codeDefinitions_)
        if (d.id == definitionId) return &d;
    return nullptr;
}

const Market* CatalogBundle::marketOf(const QString& code) const {
    for (const Market& m : markets_)
        if (m.code == code) return &m;
    return nullptr;
}

}  // namespace mer
