#include "lib/core/catalog/catalog.h"

#include "lib/core/base/json_read.h"
#include "lib/core/base/record_json.h"

#include <QHash>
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

std::optional<SourceRef> SourceRef::fromJson(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    return SourceRef{rec::str(value, "title"), rec::str(value, "version"), rec::str(value, "url")};
}

rt::Json SourceRef::toJson() const {
    rt::Json o = rt::Json::object();
    o["title"] = rec::jsonOf(title);
    o["version"] = rec::jsonOf(version);
    o["url"] = rec::jsonOf(url);
    return o;
}

Market Market::fromJson(const rt::Json& object) {
    return Market{rec::strOr(object, "code", {}), catalog_impl::texts(object, "names")};
}

Make Make::fromJson(const rt::Json& object) {
    Make m;
    m.id = rec::strOr(object, "id", {});
    m.names = catalog_impl::texts(object, "names");
    m.aliases = jStrList(jField(object, "aliases"));
    return m;
}

CarModel CarModel::fromJson(const rt::Json& object) {
    CarModel m;
    m.id = rec::strOr(object, "id", {});
    m.makeId = rec::strOr(object, "makeId", {});
    m.family = catalog_impl::texts(object, "family");
    m.names = catalog_impl::texts(object, "names");
    m.aliases = jStrList(jField(object, "aliases"));
    m.description = catalog_impl::texts(object, "description");
    m.imageAssetId = rec::str(object, "imageAssetId");
    m.bodyStyle = rec::str(object, "bodyStyle");
    return m;
}

Capability Capability::fromJson(const rt::Json& object) {
    Capability c;
    c.key = rec::strOr(object, "key", {});
    c.status = rec::strOr(object, "status", c.status);
    c.reason = catalog_impl::texts(object, "reason");
    c.verifiedAt = rec::str(object, "verifiedAt");
    c.source = SourceRef::fromJson(jField(object, "source"));
    return c;
}

ScreenAccess ScreenAccess::fromJson(const rt::Json& object) {
    ScreenAccess s;
    s.type = rec::strOr(object, "type", {});
    s.status = rec::strOr(object, "status", s.status);
    s.note = catalog_impl::texts(object, "note");
    s.verifiedAt = rec::str(object, "verifiedAt");
    return s;
}

Variant Variant::fromJson(const rt::Json& object) {
    Variant v;
    v.id = rec::strOr(object, "id", {});
    v.modelId = rec::strOr(object, "modelId", {});
    v.yearFrom = rec::whole(object, "yearFrom");
    v.yearTo = rec::whole(object, "yearTo");
    v.trim = catalog_impl::texts(object, "trim");
    v.powertrain = rec::strOr(object, "powertrain", {});
    v.market = rec::strOr(object, "market", {});
    const rt::Json& info = jField(object, "infotainment");
    if (info.is_object()) {
        v.infotainmentSystem = rec::str(info, "system");
        v.infotainmentVersion = rec::str(info, "version");
    }
    v.capabilities = catalog_impl::objectList<Capability>(object, "capabilities", &Capability::fromJson);
    v.screenAccess = catalog_impl::objectList<ScreenAccess>(object, "screenAccess", &ScreenAccess::fromJson);
    v.themeIds = jStrListOrAbsent(jField(object, "themeIds"));
    return v;
}

CodeScope CodeScope::fromJson(const rt::Json& value) {
    CodeScope s;
    if (!value.is_object()) return s;
    s.makeId = rec::str(value, "makeId");
    s.modelId = rec::str(value, "modelId");
    s.variantId = rec::str(value, "variantId");
    s.powertrains = jStrListOrAbsent(jField(value, "powertrains"));
    s.ecu = rec::str(value, "ecu");
    return s;
}

CodeText CodeText::fromJson(const rt::Json& object) {
    CodeText t;
    t.title = rec::strOr(object, "title", {});
    t.meaning = rec::strOr(object, "meaning", {});
    t.proves = rec::strOr(object, "proves", {});
    t.causes = jStrList(jField(object, "causes"));
    t.steps = jStrList(jField(object, "steps"));
    t.manual = rec::str(object, "manual");
    t.technician = rec::strOr(object, "technician", {});
    t.translationStatus = rec::strOr(object, "translationStatus", t.translationStatus);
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
    d.id = rec::strOr(object, "id", {});
    d.code = rec::strOr(object, "code", {}).toUpper();
    d.kind = rec::strOr(object, "kind", {});
    d.scope = CodeScope::fromJson(jField(object, "scope"));
    d.version = rec::whole(object, "version").value_or(1);
    d.reviewedAt = rec::str(object, "reviewedAt");
    d.urgency = rec::strOr(object, "urgency", d.urgency);
    d.simulated = rec::flag(object, "simulated");
    d.originalText = rec::str(object, "originalText");
    d.originalLocale = rec::str(object, "originalLocale");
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
    a.id = rec::strOr(object, "id", {});
    a.url = rec::strOr(object, "url", {});
    a.sha256 = rec::strOr(object, "sha256", {}).toLower();
    a.mime = rec::str(object, "mime");
    a.kind = rec::str(object, "kind");
    return a;
}

CatalogManifest CatalogManifest::fromJson(const rt::Json& object) {
    CatalogManifest m;
    m.revision = rec::whole(object, "revision").value_or(-1);
    m.schemaVersion = rec::whole(object, "schemaVersion").value_or(1);
    m.minClientContract = rec::whole(object, "minClientContract").value_or(1);
    const rt::Json& bundle = jField(object, "bundle");
    m.bundleUrl = rec::strOr(bundle, "url", {});
    m.bundleSha256 = rec::strOr(bundle, "sha256", {}).toLower();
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

CatalogBundle CatalogBundle::fromJson(const rt::Json& object) {
    using catalog_impl::objectList;
    return CatalogBundle(rec::whole(object, "revision").value_or(-1), rec::whole(object, "schemaVersion").value_or(1),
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
