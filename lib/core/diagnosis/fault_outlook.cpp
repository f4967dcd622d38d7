/*
 * Reads the expected faults of a car from JSON and ranks them against the codes, lamps and
 * symptoms at hand. Readers throw OutlookBadMember for a wrongly typed member, and the nearest
 * tryParse catches it, so one bad fault or evidence record is lost and not the outlook. The parsed
 * items then feed simple selections (known, soon, wear, danger) and rank, which multiplies a
 * starting score from each fault's chance by a factor per matching sign and returns shares of the
 * total.
 */
#include "lib/core/diagnosis/fault_outlook.h"

#include "lib/core/base/json_read.h"
#include "lib/core/base/json_view.h"
#include "lib/core/diagnosis/diag_json.h"

#include <algorithm>
#include <cmath>

namespace mer {

namespace {

// Thrown inside the readers for a member of the wrong type; never leaves this file.
struct OutlookBadMember {};

// Absence and a wrong type are kept apart: null or a missing key gives `fallback`, while a number
// or list rejects the record being read.
QString outlookText(JsonView obj, const char* key, const char* fallback) {
    const JsonView v = obj[key];
    if (std::optional<QString> s = v.text()) return std::move(*s);
    if (v.isNull()) return QString::fromUtf8(fallback);
    throw OutlookBadMember{};
}

std::optional<QString> outlookOptText(JsonView obj, const char* key) {
    const JsonView v = obj[key];
    if (std::optional<QString> s = v.text()) return s;
    if (v.isNull()) return std::nullopt;
    throw OutlookBadMember{};
}

// Strict, unlike outlookInt: a present value that is not a number rejects the record, whereas
// outlookInt turns it into 0.
std::optional<double> outlookNumber(JsonView obj, const char* key) {
    const JsonView v = obj[key];
    if (v.isNull()) return std::nullopt;
    const std::optional<double> d = v.real();
    if (!d) throw OutlookBadMember{};
    return d;
}

std::optional<qint64> outlookWhole(JsonView obj, const char* key) {
    const JsonView v = obj[key];
    if (v.isNull()) return std::nullopt;
    if (!v.isNumber()) throw OutlookBadMember{};
    return v.truncated();
}

// The whole part of a number, else 0.
qint64 outlookInt(JsonView v) { return v.isNumber() ? v.truncated().value_or(0) : 0; }

std::vector<std::pair<QString, double>> numberMembers(JsonView obj) {
    std::vector<std::pair<QString, double>> out;
    obj.eachMember([&](const QString& key, JsonView v) {
        if (const std::optional<double> d = v.real()) out.emplace_back(key, *d);
    });
    return out;
}

// "modelCodes" nests each code's weights under "faults"; "generalCodes" does not.
FaultWeights readWeights(JsonView raw, bool nested) {
    FaultWeights out;
    raw.eachMember([&](const QString& key, JsonView entry) {
        // Nested form: {"P0420": {"faults": {"a": 3}}}. Flat form: {"P0420": {"a": 3}}. Stepping
        // into "faults" brings both to the same shape, and the object test below then covers a
        // missing "faults" too.
        if (nested) {
            if (!entry.isObject()) return;
            entry = entry["faults"];
        }
        if (!entry.isObject()) return;
        out.emplace_back(key, numberMembers(entry));
    });
    return out;
}

// Null means the code has no entry, which differs from an entry with an empty list; rank turns to
// the general weights only on null. The pointer refers into `w`.
const std::vector<std::pair<QString, double>>* weightsOf(const FaultWeights& w, const QString& code) {
    for (const auto& [c, list] : w)
        if (c == code) return &list;
    return nullptr;
}

bool likelyOrWatch(const ExpectedFault& f) {
    return f.level == QLatin1String("likely") || f.level == QLatin1String("watch");
}

// Keeps first-seen order. rank needs it because its factors multiply: a code given twice would
// otherwise raise a score twice.
QStringList distinct(const QStringList& list) {
    QStringList out;
    for (const QString& s : list)
        if (!out.contains(s)) out.append(s);
    return out;
}

}  // namespace

// Counts of the wrong type become 0, but a bad "level", "lift", "foundLift", "kmLow", "kmHigh" or
// "strength" rejects the evidence. ExpectedFault::tryParse then keeps the fault with its evidence
// unset.
std::optional<FaultEvidence> FaultEvidence::tryParse(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    try {
        FaultEvidence e;
        e.level = outlookText(value, "level", "model");
        e.reports = outlookInt(value["reports"]);
        e.bulletins = outlookInt(value["bulletins"]);
        e.found = outlookInt(value["found"]);
        e.inspections = outlookInt(value["inspections"]);
        e.owners = outlookInt(value["owners"]);
        e.lift = outlookNumber(value, "lift");
        e.foundLift = outlookNumber(value, "foundLift");
        e.kmLow = outlookWhole(value, "kmLow");
        e.kmHigh = outlookWhole(value, "kmHigh");
        e.strength = outlookNumber(value, "strength").value_or(0);
        return e;
    } catch (const OutlookBadMember&) {
        return std::nullopt;
    }
}

bool ExpectedFault::dangerous() const {
    return urgency == QLatin1String("urgent") || urgency == QLatin1String("stop_safely");
}

std::optional<ExpectedFault> ExpectedFault::tryParse(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    const auto id = value["id"].text();
    const auto name = value["name"].text();
    // Id and name have no usable default, so a fault lacking either is dropped.
    if (!id || !name) return std::nullopt;
    try {
        ExpectedFault f;
        f.id = *id;
        f.name = *name;
        f.system = outlookText(value, "system", "engine");
        f.signs = outlookText(value, "signs", "");
        f.urgency = outlookText(value, "urgency", "check_soon");
        f.level = outlookText(value, "level", "rare");
        f.steps = value["steps"].strList();
        f.services = value["services"].strList();
        f.codes = value["codes"].strList();
        f.symptoms = value["symptoms"].strList();
        f.lamps = value["lamps"].strList();
        f.category = outlookOptText(value, "category");
        f.routine = value["routine"].flag();
        f.known = value["known"].flag();
        f.lastUnknown = value["lastUnknown"].flag();
        // The default equals the lowest chance rank works with, so an unstated chance gives no
        // advantage.
        f.chance = outlookNumber(value, "chance").value_or(0.01);
        f.since = outlookWhole(value, "since");
        f.evidence = FaultEvidence::tryParse(value["evidence"]);
        return f;
    } catch (const OutlookBadMember&) {
        return std::nullopt;
    }
}

std::optional<FaultOutlook> FaultOutlook::tryParse(JsonView raw) {
    if (!raw.isObject()) return std::nullopt;
    const JsonView items = raw["items"];
    // The list of faults is the one required part. A missing "coverage" leaves the defaults, and a
    // list that turns out empty still makes a valid outlook.
    if (!items.isList()) return std::nullopt;
    FaultOutlook o;
    if (const JsonView coverage = raw["coverage"]; coverage.isObject()) {
        if (auto level = coverage["level"].text()) o.level = std::move(*level);
        o.reports = outlookInt(coverage["reports"]);
        o.bulletins = outlookInt(coverage["bulletins"]);
        o.inspections = outlookInt(coverage["inspections"]);
    }
    o.items = items.list(ExpectedFault::tryParse);
    o.modelCodes = readWeights(raw["modelCodes"], true);
    o.generalCodes = readWeights(raw["generalCodes"], false);
    return o;
}

std::vector<ExpectedFault> FaultOutlook::known() const {
    std::vector<ExpectedFault> out;
    for (const ExpectedFault& f : items)
        if (f.known) out.push_back(f);
    // A fault without evidence sorts as strength 0, and equal strengths keep document order.
    std::stable_sort(out.begin(), out.end(), [](const ExpectedFault& a, const ExpectedFault& b) {
        return (a.evidence ? a.evidence->strength : 0.0) > (b.evidence ? b.evidence->strength : 0.0);
    });
    return out;
}

// Together with wear this splits the likely and watched faults by `routine`, so no fault is in
// both.
std::vector<ExpectedFault> FaultOutlook::soon() const {
    std::vector<ExpectedFault> out;
    for (const ExpectedFault& f : items)
        if (!f.routine && likelyOrWatch(f)) out.push_back(f);
    return out;
}

std::vector<ExpectedFault> FaultOutlook::wear() const {
    std::vector<ExpectedFault> out;
    for (const ExpectedFault& f : items)
        if (f.routine && likelyOrWatch(f)) out.push_back(f);
    return out;
}

// Overlaps with soon and wear on purpose of the test: it looks at urgency and drops only "rare",
// whether or not the fault is routine.
std::vector<ExpectedFault> FaultOutlook::danger() const {
    std::vector<ExpectedFault> out;
    for (const ExpectedFault& f : items)
        if (f.dangerous() && f.level != QLatin1String("rare")) out.push_back(f);
    return out;
}

// Returns 2 for a fit with a plain pattern, 1 when only patterns marked "~" fit, and 0 for none.
// rank gives these different factors.
int codeFitsFault(const QStringList& patterns, const QString& code) {
    int best = 0;
    for (QString p : patterns) {
        const bool loose = p.startsWith(QLatin1Char('~'));
        if (loose) p = p.mid(1);
        bool fits = false;
        // Eleven characters mean a range: five, a separator that is not examined, five.
        // "P0300-P0308" fits "P0304" by text order, and the first letter must equal that of the
        // lower end.
        if (p.size() == 11) {
            const QString low = p.left(5);
            const QString high = p.mid(6, 5);
            fits = !code.isEmpty() && code[0] == p[0] && code >= low && code <= high;
        } else if (p.size() == code.size()) {
            // Otherwise lengths must agree, and a lower-case "x" stands for one character: "P03xx"
            // fits "P0304" but not "P0420".
            fits = true;
            for (qsizetype i = 0; i < p.size() && fits; ++i)
                if (p[i] != QLatin1Char('x') && p[i] != code[i]) fits = false;
        }
        if (fits) best = std::max(best, loose ? 1 : 2);
    }
    return best;
}

std::vector<RankedFault> FaultOutlook::rank(const QStringList& codes, const QStringList& lamps,
                                           const QStringList& symptoms) const {
    const QStringList codeSet = distinct(codes);
    const QStringList lampSet = distinct(lamps);
    const QStringList symptomSet = distinct(symptoms);
    struct Scored {
        const ExpectedFault* fault;
        double score;
    };
    std::vector<Scored> scored;
    for (const ExpectedFault& f : items) {
        // The square root narrows the gap between common and rare faults: a chance of 0.25 starts
        // at 0.5, and the floor of 0.01 starts at 0.1.
        double score = std::sqrt(std::max(f.chance, 0.01));
        bool matched = false;
        for (const QString& code : codeSet) {
            const int fit = codeFitsFault(f.codes, code);
            const auto* weights = weightsOf(modelCodes, code);
            // `k` must be set before the fallback below, as it records whether the weights are the
            // model's own, which count for more.
            const double k = weights ? 10.0 : 4.0;
            if (!weights) weights = weightsOf(generalCodes, code);
            double share = 0;
            if (weights) {
                double sum = 0;
                double own = 0;
                for (const auto& [id, w] : *weights) {
                    sum += w;
                    if (id == f.id) own += w;
                }
                // This fault's part of all weight listed for the code: 3 beside another fault's 1
                // gives 0.75. The test avoids dividing by zero for an empty list.
                if (sum != 0) share = own / sum;
            }
            // A share alone can match from 0.15 up. A plain fit with model share 0.75 multiplies
            // by 8 * (10 * 0.75 + 1) = 68; no fit with general share 0.2 gives 1 * (4 * 0.2 + 1) =
            // 1.8. Below both limits the code leaves the score alone.
            if (fit > 0 || share >= 0.15) {
                matched = true;
                const double m = fit == 2 ? 8.0 : fit == 1 ? 2.0 : 1.0;
                score *= m * (k * share + 1.0);
            }
        }
        // Each further sign multiplies again, so two matching symptoms give a factor of 25.
        for (const QString& s : symptomSet)
            if (f.symptoms.contains(s)) {
                matched = true;
                score *= 5;
            }
        for (const QString& l : lampSet)
            if (f.lamps.contains(l)) {
                matched = true;
                score *= 4;
            }
        // A high chance is not enough: a fault that no code, symptom or lamp points to is left
        // out.
        if (matched) scored.push_back(Scored{&f, score});
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
    // Cut before summing, so the shares are relative to the faults returned: scores 6, 3 and 1
    // become 0.6, 0.3 and 0.1. They are not probabilities over all items.
    if (scored.size() > 6) scored.resize(6);
    double total = 0;
    for (const Scored& s : scored) total += s.score;
    std::vector<RankedFault> out;
    for (const Scored& s : scored) out.push_back(RankedFault{*s.fault, total > 0 ? s.score / total : 0.0});
    return out;
}

}  // namespace mer
