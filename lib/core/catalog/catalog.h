#pragma once
// The service catalog: makes, models, variants, markets, code definitions
// and themes, with the lookups the rest of the program uses, and the
// manifest that names a catalog and its asset files.
#include "lib/core/base/json_view.h"
#include "lib/core/base/localized_text.h"
#include "lib/core/catalog/themes.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

// The document a fact was taken from.
struct SourceRef {
    std::optional<QString> title;
    std::optional<QString> version;
    std::optional<QString> url;

    // Absent unless the value is an object.
    static std::optional<SourceRef> fromJson(JsonView value);
    rt::Json toJson() const;  // {"title", "version", "url"}

    bool operator==(const SourceRef&) const = default;
};

struct Market {
    QString code;
    LocalizedText names;

    static Market fromJson(JsonView object);
    bool operator==(const Market&) const = default;
};

struct Make {
    QString id;
    LocalizedText names;
    QStringList aliases;   // other spellings, for searching
    bool popular = false;  // set only by the world car list, never read from a catalog

    static Make fromJson(JsonView object);
    bool operator==(const Make&) const = default;
};

struct CarModel {
    QString id;
    QString makeId;
    LocalizedText family;
    LocalizedText names;
    QStringList aliases;
    LocalizedText description;
    std::optional<QString> imageAssetId;  // a manifest asset id
    std::optional<QString> bodyStyle;

    static CarModel fromJson(JsonView object);
    bool operator==(const CarModel&) const = default;
};

// Something a car's screen or link offers.
struct Capability {
    QString key;
    QString status = QStringLiteral("unverified");
    LocalizedText reason;
    std::optional<QString> verifiedAt;  // a day, as the service wrote it
    std::optional<SourceRef> source;

    static Capability fromJson(JsonView object);
    bool operator==(const Capability&) const = default;
};

// A way of reaching the car's screen.
struct ScreenAccess {
    QString type;
    QString status = QStringLiteral("unverified");  // "verified", "not_available", ...
    LocalizedText note;
    std::optional<QString> verifiedAt;

    static ScreenAccess fromJson(JsonView object);
    bool operator==(const ScreenAccess&) const = default;
};

// A model's version for a span of years, a powertrain and a market.
struct Variant {
    QString id;
    QString modelId;
    std::optional<qint64> yearFrom;
    std::optional<qint64> yearTo;
    LocalizedText trim;
    QString powertrain;
    QString market;  // a Market code
    std::optional<QString> infotainmentSystem;
    std::optional<QString> infotainmentVersion;
    std::vector<Capability> capabilities;
    std::vector<ScreenAccess> screenAccess;
    // Absent (offer every theme) differs from empty (offer only default themes).
    std::optional<QStringList> themeIds;

    static Variant fromJson(JsonView object);
    bool operator==(const Variant&) const = default;
};

// Which cars a code definition applies to; the empty scope applies to all.
struct CodeScope {
    std::optional<QString> makeId;
    std::optional<QString> modelId;
    std::optional<QString> variantId;
    std::optional<QStringList> powertrains;
    std::optional<QString> ecu;

    // Any value that is not an object gives the empty scope.
    static CodeScope fromJson(JsonView value);
    bool operator==(const CodeScope&) const = default;
};

// One language's text of a code definition.
struct CodeText {
    QString title;
    QString meaning;
    QString proves;
    QStringList causes;
    QStringList steps;
    std::optional<QString> manual;
    QString technician;
    QString translationStatus = QStringLiteral("draft");

    static CodeText fromJson(JsonView object);
    bool operator==(const CodeText&) const = default;
};

// The catalog's text for a fault code.
struct CodeDefinition {
    QString id;
    QString code;  // upper case
    QString kind;
    CodeScope scope;
    qint64 version = 1;
    std::optional<QString> reviewedAt;  // kept as written
    QString urgency = QStringLiteral("info");
    bool simulated = false;
    std::optional<QString> originalText;
    std::optional<QString> originalLocale;
    std::optional<SourceRef> source;
    std::vector<std::pair<QString, CodeText>> texts;  // language -> text, in the order read ("text")
    QStringList services;  // kinds of service centre that repair the fault

    static CodeDefinition fromJson(JsonView object);
    // The text for exactly `language`, or null.
    const CodeText* textIn(QStringView language) const;
    bool operator==(const CodeDefinition&) const = default;
};

// A file published with the catalog.
struct AssetRef {
    QString id;
    QString url;
    QString sha256;  // lower case; also the blob name
    std::optional<QString> mime;
    std::optional<QString> kind;  // "cars" for the world car list

    static AssetRef fromJson(JsonView object);
    bool operator==(const AssetRef&) const = default;
};

struct CatalogManifest {
    qint64 revision = -1;
    qint64 schemaVersion = 1;
    qint64 minClientContract = 1;
    QString bundleUrl;
    QString bundleSha256;  // lower case
    std::vector<AssetRef> assets;
    rt::Json raw = rt::Json::object();  // the manifest object as received

    static CatalogManifest fromJson(JsonView object);
    // The first asset with this id, or null.
    const AssetRef* asset(const QString& assetId) const;
};

// The parsed catalog. Immutable once built; share it by reference (for
// instance through a shared_ptr<const CatalogBundle>). Lookups by id and by
// group build their index on first use, once, safely from any thread; the
// pointers they give stay valid as long as the bundle lives. A copy builds
// its own indexes.
class CatalogBundle {
public:
    // The empty bundle: revision 0, schema version 1, every list empty.
    CatalogBundle();
    CatalogBundle(qint64 revision, qint64 schemaVersion, QStringList capabilityKeys, std::vector<Market> markets,
                  std::vector<Make> makes, std::vector<CarModel> models, std::vector<Variant> variants,
                  std::vector<CodeDefinition> codeDefinitions, std::vector<ThemeDef> themes);
    CatalogBundle(const CatalogBundle& o);
    CatalogBundle(CatalogBundle&& o) noexcept;
    CatalogBundle& operator=(const CatalogBundle& o);
    CatalogBundle& operator=(CatalogBundle&& o) noexcept;
    ~CatalogBundle();

    // Never fails on field content: missing revision -1, schema version 1.
    static CatalogBundle fromJson(JsonView object);
    static const CatalogBundle& empty();

    qint64 revision() const { return revision_; }
    qint64 schemaVersion() const { return schemaVersion_; }
    const QStringList& capabilityKeys() const { return capabilityKeys_; }
    const std::vector<Market>& markets() const { return markets_; }
    const std::vector<Make>& makes() const { return makes_; }
    const std::vector<CarModel>& models() const { return models_; }
    const std::vector<Variant>& variants() const { return variants_; }
    const std::vector<CodeDefinition>& codeDefinitions() const { return codeDefinitions_; }
    const std::vector<ThemeDef>& themes() const { return themes_; }

    // By id; where several share an id the first in the list wins. Null for
    // an unknown or absent id.
    const Make* make(const QString& id) const;
    const CarModel* model(const QString& id) const;
    const Variant* variant(const QString& id) const;

    // Every model of a make / variant of a model, in catalog order; empty
    // when there is none.
    const std::vector<const CarModel*>& modelsOf(const QString& makeId) const;
    const std::vector<const Variant*>& variantsOf(const QString& modelId) const;

    // First match by id / code, or null.
    const CodeDefinition* definition(const QString& definitionId) const;
    const Market* marketOf(const QString& code) const;

    // The first theme marked default, else the built-in theme.
    const ThemeDef& defaultTheme() const;
    // The themes offered for a car on a surface ("phone", "car_app",
    // "simulator"): the default theme first, then the catalog's themes for
    // that surface that are marked default or that the variant allows (a
    // variant without a theme list allows all; no variant allows all).
    std::vector<ThemeDef> themesFor(const Variant* variant, const QString& surface = QStringLiteral("phone")) const;

    // Data another module derives from the bundle (the model search index):
    // made by `make` on the first call with that tag (the address of a
    // static of the caller), then kept with this bundle and dropped with it.
    // Safe from any thread; a copy of the bundle derives its own.
    std::shared_ptr<const void> derived(const void* tag,
                                        const std::function<std::shared_ptr<const void>()>& make) const;

private:
    struct Indexes;
    Indexes& indexes() const;

    qint64 revision_ = 0;
    qint64 schemaVersion_ = 1;
    QStringList capabilityKeys_;
    std::vector<Market> markets_;
    std::vector<Make> makes_;
    std::vector<CarModel> models_;
    std::vector<Variant> variants_;
    std::vector<CodeDefinition> codeDefinitions_;
    std::vector<ThemeDef> themes_;
    std::unique_ptr<Indexes> indexes_;
};

}  // namespace mer
