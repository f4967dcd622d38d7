/*
 * Unpacks a gzip JSON list of cars and merges it into a new catalog bundle, all or nothing.
 * addWorldCars drives it: gunzip bounds the unpacked size, the JSON is parsed, then merge reads
 * makes, models and variants in that order, because models point to makes and variants to models
 * by row position. Entries the catalog already has keep their names, and entries it lacks are
 * added. Structural errors throw BadList, which addWorldCars turns into nullopt, leaving the given
 * bundle as it was.
 */
#include "lib/core/catalog/world_cars.h"

#include "lib/core/base/json_view.h"
#include "runtime/json.h"

#include <QHash>
#include <QSet>
#include <zlib.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace mer {

// --- gzip ----------------------------------------------------------------------

std::optional<QByteArray> gunzip(const QByteArray& bytes, std::size_t maxBytes) {
    // avail_in below is a uInt and takes the whole input at once, so a larger input is refused
    // here rather than cut short by the cast.
    if (bytes.isEmpty() || std::uint64_t(bytes.size()) > std::numeric_limits<uInt>::max()) return std::nullopt;
    z_stream zs{};
    // 15 bits of window, +16: gzip framing only (no raw or zlib streams).
    if (inflateInit2(&zs, 15 + 16) != Z_OK) return std::nullopt;
    // Declared only after inflateInit2 succeeded, so inflateEnd frees the state on every later
    // return.
    struct Ender {
        z_stream* z;
        ~Ender() { inflateEnd(z); }
    } ender{&zs};

    // Room for one byte more than allowed tells a list that is too large
    // from one that fills the limit exactly.
    const std::size_t room = maxBytes + 1;
    QByteArray out;
    std::size_t used = 0;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    zs.avail_in = uInt(bytes.size());
    // Starts from a guess of four times the input, capped at room: 1,000 bytes get the 4,096
    // minimum, 10,000 bytes get 40,000.
    out.resize(qsizetype(std::min<std::size_t>(room, std::max<std::size_t>(std::size_t(bytes.size()) * 4, 4096))));
    for (;;) {
        // The output is full, and inflate needs free space to go on: 4,096 bytes grow to 8,192,
        // and so on up to room.
        if (used == std::size_t(out.size())) {
            if (used >= room) return std::nullopt;
            out.resize(qsizetype(std::min<std::size_t>(room, used * 2)));
        }
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        zs.avail_out = uInt(std::min<std::size_t>(std::size_t(out.size()) - used, std::numeric_limits<uInt>::max()));
        const uInt before = zs.avail_out;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        used += before - zs.avail_out;
        if (used > maxBytes) return std::nullopt;
        if (rc == Z_STREAM_END) {
            // Members unpack one after another into the same buffer, so the limit covers their
            // sum. Trailing bytes that do not form a gzip member fail the whole input.
            if (zs.avail_in == 0) break;
            // Another member follows.
            if (inflateReset(&zs) != Z_OK) return std::nullopt;
            continue;
        }
        if (rc == Z_BUF_ERROR && zs.avail_out != 0) return std::nullopt;  // input ended mid-stream
        if (rc != Z_OK && rc != Z_BUF_ERROR) return std::nullopt;
    }
    out.resize(qsizetype(used));
    return out;
}

// --- trim lines ----------------------------------------------------------------

QString worldTrim(const QString& trim, const QString& engine, QStringView language) {
    // Example: trim "Generation 3" with engine "2.0 T" gives "Génération 3 · 2.0 L turbo" in
    // French and "Generation 3 · 2.0 L turbo" in English. A language other than the four tested
    // here gets the English words.
    const bool ar = language == u"ar";
    const bool ckb = language == u"ckb";
    const bool es = language == u"es";
    const bool fr = language == u"fr";

    QString enginePart;
    const QStringList words = engine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!words.isEmpty()) {
        QStringList parts;
        parts.reserve(words.size() + 1);
        parts.append(words.front());
        parts.append(ar ? QStringLiteral("لتر") : ckb ? QStringLiteral("لیتر") : QStringLiteral("L"));
        for (qsizetype i = 1; i < words.size(); ++i) {
            const QString& w = words[i];
            if (w == u"T")
                parts.append(ar ? QStringLiteral("تيربو") : ckb ? QStringLiteral("تێربۆ") : QStringLiteral("turbo"));
            else if (w == u"D")
                parts.append(ar    ? QStringLiteral("ديزل")
                             : ckb ? QStringLiteral("دیزڵ")
                             : es  ? QStringLiteral("diésel")
                                   : QStringLiteral("diesel"));
            else
                parts.append(w);
        }
        enginePart = parts.join(QLatin1Char(' '));
    }

    QString trimPart = trim;
    static const QString generation = QStringLiteral("Generation");
    // A digit must follow "Generation ", so "Generation X" stays as it is. The size test comes
    // first and keeps both index reads inside the string. Arabic is left alone here; merge passes
    // the row's own Arabic trim when there is one.
    if ((ckb || fr || es) && trimPart.startsWith(generation) && trimPart.size() > generation.size() + 1 &&
        trimPart[generation.size()] == u' ' && trimPart[generation.size() + 1] >= u'0' &&
        trimPart[generation.size() + 1] <= u'9') {
        trimPart.replace(0, generation.size(),
                         ckb  ? QStringLiteral("نەوەی")
                         : fr ? QStringLiteral("Génération")
                              : QStringLiteral("Generación"));
    }

    QString line;
    if (!trimPart.isEmpty() && !enginePart.isEmpty())
        line = trimPart + QStringLiteral(" · ") + enginePart;
    else
        line = trimPart.isEmpty() ? enginePart : trimPart;
    // Empty only when the trim is empty and the engine holds no words; the variant then still gets
    // a label.
    if (!line.isEmpty()) return line;
    if (ar) return QStringLiteral("كل النسخ");
    if (ckb) return QStringLiteral("هەموو وەشانەکان");
    if (fr) return QStringLiteral("Toutes les versions");
    if (es) return QStringLiteral("Todas las versiones");
    return QStringLiteral("All versions");
}

// --- the merge -----------------------------------------------------------------

namespace world_cars_impl {

// Any structural problem in the list ends the merge through this.
struct BadList : std::runtime_error {
    BadList() : std::runtime_error("bad world list") {}
};

// An empty list passes and adds nothing; any other kind of value under the key ends the merge.
JsonView rowList(JsonView doc, const char* key) {
    const JsonView rows = doc[key];
    if (!rows.isList()) throw BadList();
    return rows;
}

JsonView rowOf(JsonView row) {
    if (!row.isList()) throw BadList();
    return row;
}

// A text item; absent items are allowed only where `optional` says so.
QString text(JsonView row, std::size_t pos, bool optional = false) {
    if (pos >= row.size()) {
        if (optional) return {};
        throw BadList();
    }
    std::optional<QString> v = row.at(pos).text();
    if (!v) throw BadList();
    return std::move(*v);
}

qint64 integer(JsonView row, std::size_t pos) {
    if (pos >= row.size()) throw BadList();
    const std::optional<qint64> n = row.at(pos).exactInt();
    if (!n) throw BadList();
    return *n;
}

// Turns a row's reference into a position among the rows already read: with 3 rows, 0 to 2 pass,
// while -1 or 3 ends the merge.
std::size_t index(JsonView row, std::size_t pos, std::size_t size) {
    const qint64 i = integer(row, pos);
    if (i < 0 || std::uint64_t(i) >= size) throw BadList();
    return std::size_t(i);
}

// A list of aliases: its text items; anything else (or nothing) gives none.
QStringList aliases(JsonView row, std::size_t pos) { return row.at(pos).strList(); }

// `base` followed by the items of `more` it does not hold yet.
QStringList mergeAliases(QStringList base, const QStringList& more) {
    for (const QString& a : more)
        if (!base.contains(a)) base.append(a);
    return base;
}

// An empty Arabic name takes the English text, so both languages have an entry.
LocalizedText arEnNames(const QString& en, const QString& ar) {
    return LocalizedText({{QStringLiteral("ar"), ar.isEmpty() ? en : ar}, {QStringLiteral("en"), en}});
}

struct TrimKey {
    QString en, ar, engine;
    bool operator==(const TrimKey&) const = default;
};
// Hashes the same three fields that operator== compares, as QHash needs for equal keys to meet.
inline size_t qHash(const TrimKey& k, size_t seed = 0) { return qHashMulti(seed, k.en, k.ar, k.engine); }

// Only reads the given bundle and fills new vectors, so a throw midway leaves nothing half merged.
CatalogBundle merge(const CatalogBundle& bundle, JsonView doc) {
    if (!doc.isObject()) throw BadList();
    if (doc["format"].exactInt() != 1) throw BadList();
    const JsonView makeRows = rowList(doc, "makes");
    const JsonView modelRows = rowList(doc, "models");
    const JsonView variantRows = rowList(doc, "variants");

    // Makes. The index holds the first make of each id, as the catalog's own
    // lookups do; a row takes its make out of the index.
    QHash<QString, std::size_t> makeIndex;
    makeIndex.reserve(qsizetype(bundle.makes().size()));
    // Walks backwards because insert overwrites: with the same id at 2 and 5, position 2 goes in
    // last and stays.
    for (std::size_t i = bundle.makes().size(); i-- > 0;) makeIndex.insert(bundle.makes()[i].id, i);
    QSet<QString> makeRowIdSet;
    std::vector<Make> worldMakes;
    std::vector<QString> makeRowIds;
    worldMakes.reserve(makeRows.size());
    makeRowIds.reserve(makeRows.size());
    makeRows.eachElement([&](JsonView r) {
        const JsonView row = rowOf(r);
        Make m;
        m.id = text(row, 0);
        const QString en = text(row, 1);
        const QString ar = text(row, 2);
        const QStringList rowAliases = aliases(row, 3);
        // Taken from the row even for a make the catalog knows, unlike the names. Only the number
        // 1 sets it; a missing item leaves it false.
        m.popular = row.at(4).exactInt() == 1;
        if (auto it = makeIndex.find(m.id); it != makeIndex.end()) {
            const Make& known = bundle.makes()[it.value()];
            m.names = known.names;
            m.aliases = mergeAliases(known.aliases, rowAliases);
            makeIndex.erase(it);
        } else {
            m.names = arEnNames(en, ar);
            m.aliases = rowAliases;
        }
        makeRowIdSet.insert(m.id);
        // Holds one id for each row, in row order, because model rows name their make by its
        // position here.
        makeRowIds.push_back(m.id);
        worldMakes.push_back(std::move(m));
    });
    std::vector<Make> makes;
    makes.reserve(bundle.makes().size() + worldMakes.size());
    // Catalog makes without a row come first in their old order; those with a row move behind
    // them, to the row's place. Models follow the same scheme below.
    for (const Make& m : bundle.makes())
        if (!makeRowIdSet.contains(m.id)) makes.push_back(m);
    for (Make& m : worldMakes) makes.push_back(std::move(m));

    // Models.
    QHash<QString, std::size_t> modelIndex;
    modelIndex.reserve(qsizetype(bundle.models().size()));
    for (std::size_t i = bundle.models().size(); i-- > 0;) modelIndex.insert(bundle.models()[i].id, i);
    QSet<QString> modelRowIdSet;
    std::vector<CarModel> worldModels;
    std::vector<QString> modelRowIds;
    worldModels.reserve(modelRows.size());
    modelRowIds.reserve(modelRows.size());
    modelRows.eachElement([&](JsonView r) {
        const JsonView row = rowOf(r);
        CarModel m;
        m.id = text(row, 0);
        // Checked before the known-model branch, so a bad make position ends the merge even where
        // the catalog's own makeId is kept.
        const std::size_t makeAt = index(row, 1, makeRowIds.size());
        const QString en = text(row, 2);
        const QString ar = text(row, 3);
        const QStringList rowAliases = aliases(row, 4);
        const QString body = text(row, 5, true);
        if (auto it = modelIndex.find(m.id); it != modelIndex.end()) {
            const CarModel& known = bundle.models()[it.value()];
            m.makeId = known.makeId;
            m.family = known.family;
            m.names = known.names;
            m.description = known.description;
            m.imageAssetId = known.imageAssetId;
            m.aliases = mergeAliases(known.aliases, rowAliases);
            m.bodyStyle = known.bodyStyle;
            // The list's body style only fills a gap; one from the catalog stays.
            if (!m.bodyStyle && !body.isEmpty()) m.bodyStyle = body;
            modelIndex.erase(it);
        } else {
            m.makeId = makeRowIds[makeAt];
            m.names = arEnNames(en, ar);
            m.aliases = rowAliases;
            if (!body.isEmpty()) m.bodyStyle = body;
        }
        modelRowIdSet.insert(m.id);
        modelRowIds.push_back(m.id);
        worldModels.push_back(std::move(m));
    });
    std::vector<CarModel> models;
    models.reserve(bundle.models().size() + worldModels.size());
    for (const CarModel& m : bundle.models())
        if (!modelRowIdSet.contains(m.id)) models.push_back(m);
    for (CarModel& m : worldModels) models.push_back(std::move(m));

    // Variants: the catalog's first, untouched; then the world's it lacks.
    QSet<QString> knownVariants;
    knownVariants.reserve(qsizetype(bundle.variants().size()));
    for (const Variant& v : bundle.variants()) knownVariants.insert(v.id);
    // Built once and copied into each added variant, which thus carries every capability key of
    // the catalog as "unverified".
    std::vector<Capability> capabilities;
    for (const QString& key : bundle.capabilityKeys()) {
        Capability c;
        c.key = key;
        c.status = QStringLiteral("unverified");
        capabilities.push_back(std::move(c));
    }
    static const QString kLanguages[] = {QStringLiteral("ar"), QStringLiteral("en"), QStringLiteral("ckb"),
                                         QStringLiteral("fr"), QStringLiteral("es")};
    // Caches the five-language trim by its three source texts, so rows that repeat them do not run
    // worldTrim again.
    QHash<TrimKey, LocalizedText> trims;
    std::vector<Variant> variants;
    variants.reserve(bundle.variants().size() + variantRows.size());
    variants.insert(variants.end(), bundle.variants().begin(), bundle.variants().end());
    variantRows.eachElement([&](JsonView r) {
        const JsonView row = rowOf(r);
        QString id = text(row, 0);
        const std::size_t modelAt = index(row, 1, modelRowIds.size());
        const qint64 from = integer(row, 2);
        const qint64 to = integer(row, 3);
        QString powertrain = text(row, 4);
        TrimKey key{text(row, 5, true), text(row, 6, true), text(row, 7, true)};
        // Comes after all the items above are read, so a malformed row ends the merge even for a
        // variant the catalog already has.
        if (knownVariants.contains(id)) return;
        Variant v;
        v.id = std::move(id);
        v.modelId = modelRowIds[modelAt];
        v.yearFrom = from;
        v.yearTo = to;
        v.powertrain = std::move(powertrain);
        auto t = trims.find(key);
        if (t == trims.end()) {
            std::vector<LocalizedText::Entry> entries;
            for (const QString& lang : kLanguages) {
                // The Arabic text serves Arabic alone; when it is empty, Arabic starts from the
                // English text like the other languages.
                const QString& base = (lang == u"ar" && !key.ar.isEmpty()) ? key.ar : key.en;
                entries.emplace_back(lang, worldTrim(base, key.engine, lang));
            }
            t = trims.insert(key, LocalizedText(entries));
        }
        v.trim = t.value();
        v.market = QStringLiteral("WW");
        v.capabilities = capabilities;
        variants.push_back(std::move(v));
    });

    // Revision and schema version stay those of the given bundle, so they do not tell the merged
    // bundle from the unmerged one.
    return CatalogBundle(bundle.revision(), bundle.schemaVersion(), bundle.capabilityKeys(), bundle.markets(),
                         std::move(makes), std::move(models), std::move(variants), bundle.codeDefinitions(),
                         bundle.themes());
}

}  // namespace world_cars_impl

std::optional<CatalogBundle> addWorldCars(const CatalogBundle& bundle, const QByteArray& gzipBytes) {
    try {
        const std::optional<QByteArray> plain = gunzip(gzipBytes);
        if (!plain) return std::nullopt;
        const std::optional<rt::Json> doc = rt::tryParseJson(*plain);
        if (!doc) return std::nullopt;
        return world_cars_impl::merge(bundle, *doc);
    } catch (...) {
        // Takes BadList and also exceptions such as std::bad_alloc while the vectors grow;
        // unwinding has already dropped the partial result.
        return std::nullopt;
    }
}

}  // namespace mer
