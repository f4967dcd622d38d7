/*
 * Turns a fault code into one catalog explanation, a question about the control unit or kind, or a
 * reason for having neither. lookupCode normalises the code, collects the matching catalog
 * definitions and strikes candidates out in a fixed order: car scope, powertrain, narrowest scope
 * level, full code over base code, control unit. Each filter sees just what the earlier ones kept,
 * so moving one changes answers. The result starts as "no_reference", and an early return keeps
 * that unless it sets another value first.
 */
#include "lib/core/diagnosis/code_lookup.h"

#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace mer {

namespace {

// Upper-cases before filtering, so " p0-420 " and "P0420" both give "P0420". Other characters
// stay, which leaves it to isValidCode to judge the outcome.
QString normalizedText(const QString& text) {
    QString out;
    const QString up = text.trimmed().toUpper();
    out.reserve(up.size());
    for (const QChar c : up)
        if (!c.isSpace() && c != QLatin1Char('-')) out.append(c);
    return out;
}

// Must stay in step with normalizedText: a false answer makes lookupCode compare the catalog text
// as it stands.
bool needsNormalizing(const QString& code) {
    for (const QChar c : code)
        if (c.isSpace() || c == QLatin1Char('-') || c.isLower()) return true;
    return false;
}

// Larger means narrower, and the narrowest field named wins. lookupCode compares these numbers,
// and matchLevelName uses the same scale.
int levelOf(const CodeScope& scope) {
    if (scope.variantId) return 3;
    if (scope.modelId) return 2;
    if (scope.makeId) return 1;
    return 0;
}

QString matchLevelName(int level) {
    switch (level) {
        case 3: return QStringLiteral("variant");
        case 2: return QStringLiteral("model");
        case 1: return QStringLiteral("make");
        default: return QStringLiteral("standard");
    }
}

// A field the definition leaves open fits every car. A field it names needs a known, equal value,
// so a car of unknown make keeps just the definitions that name no make.
bool scopeFits(const std::optional<QString>& named, const std::optional<QString>& have) {
    return !named || (have && *have == *named);
}

}  // namespace

bool isValidCode(const QString& normalized) {
    static const QRegularExpression re(QStringLiteral("^[PCBU][0-9A-F]{4}([0-9A-F]{2})?$"));
    return re.match(normalized).hasMatch();
}

NormalizedCode normalizeCode(const QString& text) {
    NormalizedCode n;
    n.full = normalizedText(text);
    if (isValidCode(n.full)) {
        // "P042011" gives base "P0420" and suffix "11"; an invalid text keeps both unset and has
        // just `full`.
        n.base = n.full.left(5);
        if (n.full.size() == 7) n.suffix = n.full.mid(5, 2);
    }
    return n;
}

QString codeLookupKey(const QString& code) {
    NormalizedCode n = normalizeCode(code);
    return n.base ? *n.base : n.full;
}

std::optional<ExplainSuggestion> oZeroSuggestion(const QString& text) {
    // The first character is left alone because it is the letter of the code: "PO42O" becomes
    // "P0420".
    if (isValidCode(text) || text.size() < 2 || !text.mid(1).contains(QLatin1Char('O'))) return std::nullopt;
    QString candidate = text.left(1) + QString(text.mid(1)).replace(QLatin1Char('O'), QLatin1Char('0'));
    if (!isValidCode(candidate)) return std::nullopt;
    return ExplainSuggestion{candidate};
}

VehicleContext VehicleContext::fromVariant(const CatalogBundle& bundle, const QString& variantId,
                                           const std::optional<QString>& fallbackPowertrain) {
    VehicleContext c;
    const Variant* v = bundle.variant(variantId);
    if (!v) {
        // A variant the catalog lacks leaves make and model unset, so definitions scoped to either
        // will not fit this car.
        c.variantId = variantId;
        c.powertrain = fallbackPowertrain;
        return c;
    }
    c.variantId = v->id;
    c.modelId = v->modelId;
    if (const CarModel* m = bundle.model(v->modelId)) c.makeId = m->makeId;
    // The catalog reader keeps an absent powertrain as the empty text.
    if (!v->powertrain.isEmpty()) c.powertrain = v->powertrain;
    return c;
}

ExplainResult lookupCode(const CatalogBundle& bundle, const QString& code, const QString& language,
                         const std::optional<QString>& ecu, const std::optional<QString>& kind,
                         const VehicleContext& vehicle) {
    const NormalizedCode n = normalizeCode(code);
    ExplainResult r;
    r.result = QStringLiteral("no_reference");
    r.normalizedCode = n.full;
    r.baseCode = n.base;
    r.suffix = n.suffix;
    r.suggestion = oZeroSuggestion(n.full);
    r.offline = true;
    if (n.full.isEmpty()) return r;

    struct Candidate {
        const CodeDefinition* def;
        QString code;  // normalised
    };
    std::vector<Candidate> list;
    const bool byKind = kind && !kind->isEmpty();
    for (const CodeDefinition& d : bundle.codeDefinitions()) {
        // Catalog codes are upper case already; most need no other change.
        const QString dc = needsNormalizing(d.code) ? normalizedText(d.code) : d.code;
        // "P0420-11" collects entries for "P042011" and for its base "P0420". The reverse does not
        // hold: asking for "P0420" does not find "P042011".
        if (dc != n.full && !(n.base && dc == *n.base)) continue;
        if (byKind && d.kind != *kind) continue;
        list.push_back({&d, dc});
    }
    if (list.empty()) return r;

    std::erase_if(list, [&](const Candidate& c) {
        const CodeScope& s = c.def->scope;
        return !scopeFits(s.makeId, vehicle.makeId) || !scopeFits(s.modelId, vehicle.modelId) ||
               !scopeFits(s.variantId, vehicle.variantId);
    });
    if (list.empty()) return r;

    // Runs after the scope filter, so an empty list here means definitions exist for this car but
    // not for its powertrain; hence "not_applicable". An unknown powertrain rules nothing out.
    if (vehicle.powertrain) {
        std::erase_if(list, [&](const Candidate& c) {
            const auto& p = c.def->scope.powertrains;
            return p && !p->contains(*vehicle.powertrain);
        });
        if (list.empty()) {
            r.result = QStringLiteral("not_applicable");
            return r;
        }
    }

    // Keeps one level only. As this precedes the full-code test, a variant's definition of the
    // base code beats a make's definition of the full code.
    int best = 0;
    for (const Candidate& c : list) best = std::max(best, levelOf(c.def->scope));
    std::erase_if(list, [&](const Candidate& c) { return levelOf(c.def->scope) != best; });

    if (std::any_of(list.begin(), list.end(), [&](const Candidate& c) { return c.code == n.full; }))
        std::erase_if(list, [&](const Candidate& c) { return c.code != n.full; });

    const QString unit = ecu ? ecu->trimmed().toUpper() : QString();
    // Narrows only when some candidate names this unit; an unmatched unit leaves the list whole,
    // and the question below may follow.
    if (!unit.isEmpty() && list.size() > 1) {
        std::vector<Candidate> same;
        for (const Candidate& c : list)
            if (c.def->scope.ecu.value_or(QString()).toUpper() == unit) same.push_back(c);
        if (!same.empty()) list = std::move(same);
    }

    if (list.size() > 1) {
        QStringList units;
        for (const Candidate& c : list) {
            const QString u = c.def->scope.ecu.value_or(QString());
            if (!units.contains(u)) units.append(u);
        }
        // A definition without a unit counts as a unit of its own here but is not offered, so
        // `options` can hold a single entry.
        if (units.size() >= 2) {
            r.result = QStringLiteral("ambiguous");
            r.needsField = QStringLiteral("ecu");
            for (const QString& u : units)
                if (!u.isEmpty()) r.options.append(u);
            return r;
        }
        QStringList kinds;
        for (const Candidate& c : list)
            if (!kinds.contains(c.def->kind)) kinds.append(c.def->kind);
        if (kinds.size() >= 2) {
            r.result = QStringLiteral("ambiguous");
            r.needsField = QStringLiteral("kind");
            r.options = kinds;
            return r;
        }
        // Only versions still differ in what was asked about: the highest comes first, and equal
        // versions keep catalog order.
        std::stable_sort(list.begin(), list.end(),
                         [](const Candidate& a, const Candidate& b) { return a.def->version > b.def->version; });
    }

    auto explanation = Explanation::fromDefinition(*list.front().def, language, matchLevelName(best));
    if (!explanation) return r;
    r.result = QStringLiteral("matched");
    r.explanation = std::move(explanation);
    return r;
}

}  // namespace mer
