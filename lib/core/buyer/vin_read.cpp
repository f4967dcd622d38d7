/*
 * Cleans and checks a typed VIN, then ties the service's reading of it to the catalog. cleanVin
 * comes before vinProblem, which accepts only upper-case Latin text. VinRead::of takes the reply
 * apart without failing on missing parts, and the other methods look up the model, make name, year
 * and variant in the catalog passed to them.
 */
#include "lib/core/buyer/vin_read.h"

#include "lib/core/base/json_view.h"
#include "lib/core/base/latin_digits.h"

#include <algorithm>

namespace mer {

QString cleanVin(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (c.isSpace() || u == u'-' || u == u'.' || u == 0x200E || u == 0x200F) {
            continue;
        } else {
            out.append(latinDigit(c, DigitSet::arabicIndicAndPersian));
        }
    }
    return out.toUpper();
}

std::optional<QString> vinProblem(QStringView vin) {
    // The first problem found is the one named: a 16-character VIN containing an O gives "length",
    // not "letters".
    for (QChar c : vin) {
        const char16_t u = c.unicode();
        if (!((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))) return QStringLiteral("chars");
    }
    if (vin.size() != 17) return QStringLiteral("length");
    if (vin.contains(u'I') || vin.contains(u'O') || vin.contains(u'Q')) return QStringLiteral("letters");
    return std::nullopt;
}

VinRead VinRead::of(JsonView answer) {
    VinRead r;
    r.ok = answer["vin"]["ok"].flag();
    const JsonView match = answer["match"];
    // Any other word leaves `sure` at "none", so no catalog model is picked from it.
    if (auto sure = match["sure"].textIn({QStringLiteral("model"), QStringLiteral("make"), QStringLiteral("none")})) r.sure = *sure;
    r.makeId = match["makeId"].nonEmpty();
    r.modelId = match["modelId"].nonEmpty();
    r.makeName = match["makeName"].nonEmpty();
    r.year = match["year"].truncated();  // a number, its fraction cut; a text is none
    answer["said"].eachElement([&](JsonView s) {
        if (auto text = s.nonEmpty()) r.said.append(std::move(*text));
    });
    return r;
}

const CarModel* VinRead::model(const CatalogBundle& catalog) const {
    if (sure != u"model" || !modelId) return nullptr;
    return catalog.model(*modelId);
}

std::optional<QString> VinRead::makeWords(const CatalogBundle& catalog, const QString& language) const {
    if (makeId) {
        // A make the catalog lacks, or one with no name in this language, falls through to the
        // service's name.
        if (const Make* m = catalog.make(*makeId)) {
            const QString name = m->names.of(language);
            if (!name.isEmpty()) return name;
        }
    }
    return makeName;
}

namespace {
const std::vector<const Variant*>& vinVariantsFor(const VinRead& r, const CatalogBundle& catalog) {
    const CarModel* m = r.model(catalog);
    return catalog.variantsOf(m ? m->id : QString());
}
}  // namespace

std::optional<qint64> VinRead::yearOfModel(const CatalogBundle& catalog) const {
    if (!year) return std::nullopt;
    for (const Variant* v : vinVariantsFor(*this, catalog)) {
        // Open ends are read narrowly here: a variant with no start year matches no ordinary year,
        // and one from 2015 with no end matches 2015 only. variant() below reads the same gaps
        // widely, so there it also covers 2020.
        const qint64 from = v->yearFrom.value_or(9999);
        const qint64 to = v->yearTo.value_or(v->yearFrom.value_or(0));
        if (from <= *year && *year <= to) return year;
    }
    return std::nullopt;
}

const Variant* VinRead::variant(const CatalogBundle& catalog) const {
    const auto& variants = vinVariantsFor(*this, catalog);
    if (variants.empty()) return nullptr;
    if (year) {
        for (const Variant* v : variants) {
            // The first covering variant in catalog order wins.
            if (v->yearFrom.value_or(0) <= *year && *year <= v->yearTo.value_or(9999)) return v;
        }
    }
    // Reached without a year or when no variant covers it. A missing start year counts as 0, so it
    // loses to any known one; on a tie the earlier variant is kept.
    return *std::max_element(variants.begin(), variants.end(), [](const Variant* a, const Variant* b) {
        return a->yearFrom.value_or(0) < b->yearFrom.value_or(0);
    });
}

}  // namespace mer
