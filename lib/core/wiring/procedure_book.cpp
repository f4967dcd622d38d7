/*
 * Reads the procedure book in one language and picks, for a car, the entries of each kind that fit
 * it best. Parsing swaps the book's text indexes for real text, so later steps need no word table.
 * offer() narrows by model, years and make; find() searches only what offer() returned, so a hit
 * is always among the car's own offers. Entries are looked up by position, so their list must not
 * be reordered once the index is built.
 */
#include "lib/core/wiring/procedure_book.h"

#include "lib/core/base/json_read.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/wiring/book_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

namespace mer::wiring {
namespace procedure_book_detail {

std::map<QString, ProcedureBook::Ptr>& procedureKept() {
    static std::map<QString, ProcedureBook::Ptr> kept;
    return kept;
}

struct Range {
    qint64 low, high;
};

// One known year stands for both ends: a car with just 2015 has the range 2015 to 2015.
std::optional<Range> rangeOf(const ProcedureCar& car) {
    if (!car.yearFrom && !car.yearTo) return std::nullopt;
    return Range{car.yearFrom ? *car.yearFrom : *car.yearTo, car.yearTo ? *car.yearTo : *car.yearFrom};
}

// Both ends count, so an entry for 2010 to 2014 fits a car of 2014 to 2018. A car without years
// fits every entry.
bool overlap(const ProcedureEntry& e, const ProcedureCar& car) {
    const auto r = rangeOf(car);
    if (!r) return true;
    return e.yearFrom <= r->high && r->low <= e.yearTo;
}

// The years between the two ranges, 0 when they overlap or the car has none. An entry ending in
// 2012 and a car from 2015 are 3 apart.
qint64 gap(const ProcedureEntry& e, const ProcedureCar& car) {
    const auto r = rangeOf(car);
    if (!r) return 0;
    if (e.yearFrom > r->high) return e.yearFrom - r->high;
    if (e.yearTo < r->low) return r->low - e.yearTo;
    return 0;
}

// Entries that need no tool come first, then those with the later first year. The id settles ties,
// so the result does not hang on the book's order.
bool order(const ProcedureEntry* a, const ProcedureEntry* b) {
    if (a->tool != b->tool) return !a->tool;
    if (a->yearFrom != b->yearFrom) return a->yearFrom > b->yearFrom;
    return a->id < b->id;
}

QStringList procWords(const QString& query) {
    return plainFold(query).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// True for an empty word list, which is why find() returns early on a blank query.
bool procHoldsAll(const QString& folded, const QStringList& ws) {
    return std::all_of(ws.begin(), ws.end(), [&](const QString& w) { return folded.contains(w); });
}

}  // namespace procedure_book_detail

using namespace procedure_book_detail;

ProcedureCar ProcedureCar::of(const CatalogBundle& bundle, const Variant& variant) {
    ProcedureCar car;
    car.model = variant.modelId;
    // A model the bundle does not know leaves the make unset, and offer() then finds nothing at
    // make level.
    if (const CarModel* m = bundle.model(variant.modelId)) car.make = m->makeId;
    car.yearFrom = variant.yearFrom ? variant.yearFrom : variant.yearTo;
    car.yearTo = variant.yearTo ? variant.yearTo : variant.yearFrom;
    // An empty powertrain counts as "ice", the value then compared with each kind's skip list.
    car.powertrain = variant.powertrain.isEmpty() ? QStringLiteral("ice") : variant.powertrain;
    return car;
}

ProcedureBook::Ptr ProcedureBook::parse(const QByteArray& text, const QString& lang) {
    const rt::Json root = rt::parseJson(text);
    if (!root.is_object()) throw std::runtime_error("type error: the procedure book is not an object");
    const rt::Json& texts = need(root, "texts");
    const std::string l = lang.toStdString();
    // The choice is made for the whole table: a language that has one gets no English text for a
    // single bad index, which raises instead.
    const bool own = texts.is_object() && texts.contains(l);
    const QString used = own ? lang : QStringLiteral("en");
    const rt::Json& table = own ? texts.at(l) : need(texts, "en");
    if (!table.is_array()) throw std::runtime_error("type error: text table");
    const auto say = [&](const rt::Json& index) -> QString {
        const std::optional<qint64> i = jExactInt(index);
        if (!i) throw std::runtime_error("type error: text index");
        // A table of 10 texts takes the indexes 0 to 9.
        if (*i < 0 || std::size_t(*i) >= table.size()) throw std::runtime_error("range error: text index");
        return jTextOrJson(table.at(std::size_t(*i)));
    };
    const auto sayAll = [&](const rt::Json& list) {
        if (!list.is_array()) throw std::runtime_error("type error: list of text indexes");
        QStringList out;
        for (const rt::Json& i : list) out << say(i);
        return out;
    };
    // Absent and null both mean none, but an index that is present and wrong still raises.
    const auto sayOpt = [&](const rt::Json& obj, const char* key) -> std::optional<QString> {
        const auto it = obj.find(key);
        if (it == obj.end() || it->is_null()) return std::nullopt;
        return say(*it);
    };
    const auto strings = [](const rt::Json& list) {
        if (!list.is_array()) throw std::runtime_error("type error: list of texts");
        QStringList out;
        for (const rt::Json& s : list) out << needText(s);
        return out;
    };

    auto book = std::make_shared<ProcedureBook>();
    // Tests the language really used: asking for "fr" without a French table looks for "en" among
    // the drafts.
    book->draft = strings(need(root, "drafts")).contains(used);
    const rt::Json& near = need(root, "near");
    const std::optional<qint64> nearYears = jExactInt(near);
    if (!nearYears) throw std::runtime_error("type error: near");
    book->near = *nearYears;
    for (const rt::Json& k : need(root, "kinds")) {
        ProcedureKind kind;
        kind.key = needText(need(k, "key"));
        kind.name = say(need(k, "name"));
        kind.shortText = say(need(k, "short"));
        kind.what = say(need(k, "what"));
        kind.when = say(need(k, "when"));
        kind.skipped = say(need(k, "skipped"));
        kind.skip = strings(need(k, "skip"));
        kind.tools = sayAll(need(k, "tools"));
        kind.cautions = sayAll(need(k, "cautions"));
        kind.ways = sayAll(need(k, "ways"));
        book->kinds.push_back(std::move(kind));
    }
    for (const rt::Json& e : need(root, "entries")) {
        ProcedureEntry entry;
        entry.id = needText(need(e, "id"));
        entry.kind = needText(need(e, "kind"));
        entry.basis = needText(need(e, "basis"));
        entry.makes = strings(need(e, "makes"));
        entry.models = strings(need(e, "models"));
        entry.cautions = sayAll(need(e, "cautions"));
        entry.steps = sayAll(need(e, "steps"));
        entry.sources = strings(need(e, "sources"));
        const rt::Json& years = need(e, "years");
        if (!years.is_array() || years.size() < 2) throw std::runtime_error("type error: years");
        // Both years are required and cut to whole numbers, so an entry has no open end.
        const std::optional<qint64> from = jTruncated(years.at(0)), to = jTruncated(years.at(1));
        if (!from || !to) throw std::runtime_error("type error: years");
        entry.yearFrom = *from;
        entry.yearTo = *to;
        const std::optional<bool> tool = jBool(need(e, "tool"));
        if (!tool) throw std::runtime_error("type error: tool");
        entry.tool = *tool;
        entry.toolName = sayOpt(e, "toolName");
        entry.variant = sayOpt(e, "variant");
        entry.advice = sayOpt(e, "advice");
        entry.done = sayOpt(e, "done");
        book->entries.push_back(std::move(entry));
    }
    // Filled after the list is complete, with positions rather than pointers, which a growing
    // vector would invalidate. With a repeated id the later entry wins.
    for (std::size_t i = 0; i < book->entries.size(); ++i) book->byId[book->entries[i].id] = i;
    return book;
}

rt::Task<ProcedureBook::Ptr> ProcedureBook::load(QString lang) { return loadKeptBook(&procedureKept(), std::move(lang), QStringLiteral("procedures/procedures.json")); }

ProcedureBook::Ptr ProcedureBook::kept(const QString& lang) { return keptBook(procedureKept(), lang); }

void ProcedureBook::dropKeptForTests() { procedureKept().clear(); }

const ProcedureKind* ProcedureBook::kind(const QString& key) const {
    for (const ProcedureKind& k : kinds)
        if (k.key == key) return &k;
    return nullptr;
}

// The pointer leads into the book's list, so it is good only while the book is held.
const ProcedureEntry* ProcedureBook::entry(const QString& id) const {
    const auto it = byId.find(id);
    return it == byId.end() ? nullptr : &entries[it->second];
}

// Gives one offer for each kind the car's powertrain does not skip, in the book's order. It tries
// entries for the model in the car's years, then the model's nearest years, then the make. When
// all fail, the offer remains with the level "general" and no ids.
std::vector<ProcedureOffer> ProcedureBook::offer(const ProcedureCar& car) const {
    std::vector<ProcedureOffer> out;
    for (const ProcedureKind& k : kinds) {
        if (k.skip.contains(car.powertrain)) continue;
        std::vector<const ProcedureEntry*> all, model, chosen;
        for (const ProcedureEntry& e : entries)
            if (e.kind == k.key) all.push_back(&e);
        if (car.model)
            for (const ProcedureEntry* e : all)
                if (e->models.contains(*car.model)) model.push_back(e);
        QString level = QStringLiteral("model");
        for (const ProcedureEntry* e : model)
            if (overlap(*e, car)) chosen.push_back(e);
        // Reached only when the model has entries but none for the car's years, so front() exists.
        // For a car of 2018 and entries ending in 2015 and 2012 the gaps are 3 and 6: with `near`
        // at 3 the first is chosen, with 2 neither is and the make is tried.
        if (chosen.empty() && !model.empty()) {
            qint64 g = gap(*model.front(), car);
            for (const ProcedureEntry* e : model) g = std::min(g, gap(*e, car));
            if (g <= near) {
                // Keeps every entry at the smallest gap, for instance one just before and one just
                // after the car's years.
                for (const ProcedureEntry* e : model)
                    if (gap(*e, car) == g) chosen.push_back(e);
                level = QStringLiteral("near");
            }
        }
        if (chosen.empty()) {
            level = QStringLiteral("make");
            // Entries that name models are left out, so one written for a sister model is not
            // offered as fitting the whole make. The years must overlap here; there is no
            // nearest-years step.
            if (car.make)
                for (const ProcedureEntry* e : all)
                    if (e->models.isEmpty() && e->makes.contains(*car.make) && overlap(*e, car)) chosen.push_back(e);
        }
        if (chosen.empty()) level = QStringLiteral("general");
        std::stable_sort(chosen.begin(), chosen.end(), order);
        ProcedureOffer o{.kind = k.key, .level = level, .ids = {}};
        for (const ProcedureEntry* e : chosen) o.ids << e->id;
        out.push_back(std::move(o));
    }
    return out;
}

// All words must be found in the kind's text, or all in the text of one entry; words split between
// the two do not match. A kind that matches by itself is returned even when no entry does.
std::vector<ProcedureHit> ProcedureBook::find(const ProcedureCar& car, const QString& query) const {
    std::vector<ProcedureHit> out;
    const QStringList ws = procWords(query);
    if (ws.isEmpty()) return out;
    for (const ProcedureOffer& o : offer(car)) {
        const ProcedureKind* k = kind(o.kind);
        if (!k) continue;
        const QString kindText = plainFold(QStringList{k->name, k->shortText, k->what, k->when, k->skipped}.join(u' ') + u' ' +
                                           (k->tools + k->cautions + k->ways).join(u' '));
        ProcedureHit hit{.kind = k->key, .kindMatched = procHoldsAll(kindText, ws), .ids = {}};
        for (const QString& id : o.ids) {
            const ProcedureEntry* e = entry(id);
            if (!e) continue;
            // The kind's name is part of each entry's text, so a query may join it with a word
            // from a step.
            const QString text = plainFold(QStringList{k->name, e->variant.value_or(QString()), e->toolName.value_or(QString()),
                                                       e->advice.value_or(QString()), e->done.value_or(QString())}
                                               .join(u' ') +
                                           u' ' + (e->cautions + e->steps).join(u' '));
            if (procHoldsAll(text, ws)) hit.ids << id;
        }
        if (hit.kindMatched || !hit.ids.isEmpty()) out.push_back(std::move(hit));
    }
    return out;
}

// A car without years gives false, as there is nothing to differ from. An entry chosen at the
// "near" level gives true.
bool ProcedureBook::otherYearsThan(const ProcedureEntry& entry, const ProcedureCar& car) {
    if (!rangeOf(car)) return false;
    return !overlap(entry, car);
}

}  // namespace mer::wiring
