/*
 * Reads the assistant's records from JSON and picks kept answers out of the pack. The tryParse
 * readers give nothing when an essential part is missing, while the fromJson readers fall back to
 * defaults. A pack is read from the outside in: AnswerPack hands its cases to KeptAnswer, which
 * hands a guide to GuideWalk, which checks every link before accepting it. The pointers that the
 * lookups return lead into the owner's vectors, so they end when that pack or walk is changed or
 * destroyed.
 */
#include "lib/core/assistant/ai_records.h"

#include "lib/core/base/json_view.h"
#include "runtime/time.h"

#include <algorithm>
#include <array>

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace ai_records_impl {

qint64 aiInt(JsonView obj, std::string_view key) { return obj[key].exactInt().value_or(0); }

struct AiActionName {
    FindingAction action;
    const char* wire;
    const char* name;
};
// Read in both directions: aiActionOf searches by wire name and toString by action. An enumerator
// without a row can't be read from JSON and prints as "FindingAction.none". The array size must
// equal the number of rows, because a spare row would hold null names that the comparison in
// aiActionOf can't take.
constexpr std::array<AiActionName, 9> kAiActions{{
    {FindingAction::findCenter, "find_center", "findCenter"},
    {FindingAction::logService, "log_service", "logService"},
    {FindingAction::addReminder, "add_reminder", "addReminder"},
    {FindingAction::scan, "scan", "scan"},
    {FindingAction::batteryTest, "battery_test", "batteryTest"},
    {FindingAction::liveData, "live_data", "liveData"},
    {FindingAction::documents, "documents", "documents"},
    {FindingAction::expenses, "expenses", "expenses"},
    {FindingAction::updateOdometer, "update_odometer", "updateOdometer"},
}};

// The match is exact. An unknown name gives none instead of a failure, so a finding with an action
// not listed here is still kept.
FindingAction aiActionOf(JsonView type) {
    const std::optional<std::string_view> t = type.utf8();
    if (!t) return FindingAction::none;
    for (const AiActionName& a : kAiActions)
        if (*t == a.wire) return a.action;
    return FindingAction::none;
}

// An absent key demands an empty list, and a present key demands a list of just that key. For key
// "A", the list ["A"] matches, but ["A", "B"] and [] do not.
bool aiOnlyItemIs(const QStringList& list, const std::optional<QString>& key) {
    if (!key) return list.isEmpty();
    return list.size() == 1 && list.front() == *key;
}

}  // namespace ai_records_impl

using namespace ai_records_impl;

QString toString(FindingAction a) {
    for (const AiActionName& n : kAiActions)
        if (n.action == a) return u"FindingAction."_s + QLatin1String(n.name);
    return u"FindingAction.none"_s;
}

QString toString(AiSource s) {
    switch (s) {
    case AiSource::learned: return u"AiSource.learned"_s;
    case AiSource::written: return u"AiSource.written"_s;
    case AiSource::personal: return u"AiSource.personal"_s;
    case AiSource::reference: return u"AiSource.reference"_s;
    }
    // Reached only by a value outside the four enumerators.
    return u"AiSource.personal"_s;
}

// ---- access ----

AiAccess AiAccess::fromJson(JsonView value) {
    AiAccess a;
    if (!value.isObject()) return a;
    a.available = value["available"].flag();
    a.granted = value["granted"].flag();
    a.provider = value["provider"].text();
    a.limit = aiInt(value, "limit");
    a.used = aiInt(value, "used");
    a.endsOn = value["endsOn"].text();
    return a;
}

rt::Json AiAccess::toJson() const {
    rt::Json o = rt::Json::object();
    o["available"] = available;
    o["granted"] = granted;
    o["provider"] = provider ? rt::fromQString(*provider) : rt::Json();
    o["limit"] = limit;
    o["used"] = used;
    o["endsOn"] = endsOn ? rt::fromQString(*endsOn) : rt::Json();
    return o;
}

// Works on a copy and leaves this object alone. Both counts have the same type, so a call with
// them swapped still compiles: used comes first.
AiAccess AiAccess::withUsed(qint64 u, qint64 l) const {
    AiAccess a = *this;
    a.used = u;
    a.limit = l;
    return a;
}

// ---- review ----

std::optional<AiFinding> AiFinding::tryParse(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    const auto title = value["title"].nonBlank();
    if (!title) return std::nullopt;
    AiFinding f;
    f.title = *title;
    // Any other priority leaves the default "medium" in place, so the finding is kept.
    if (auto priority = value["priority"].textIn({u"high"_s, u"medium"_s, u"low"_s})) f.priority = *priority;
    f.detail = value["detail"].text().value_or(QString());
    f.steps = value["steps"].strList();
    // Service and category belong to the action: when "action" is not an object, all three keep
    // their defaults.
    if (const JsonView action = value["action"]; action.isObject()) {
        f.action = aiActionOf(action["type"]);
        f.service = action["service"].text();
        f.category = action["category"].text();
    }
    f.caseId = value["caseId"].exactInt();
    f.approved = value["approved"].flag();
    f.evidence = value["evidence"].strList();
    f.source = value["source"].text().value_or(QString());
    return f;
}

std::optional<AiReview> AiReview::tryParse(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    // The reply has two levels: summary and findings lie inside "review", while generatedAt,
    // unchanged, fresh and kind lie beside it.
    const JsonView review = value["review"];
    if (!review.isObject()) return std::nullopt;
    AiReview r;
    r.summary = review["summary"].text().value_or(QString());
    r.findings = review["findings"].list(&AiFinding::tryParse);
    if (const auto at = value["generatedAt"].str()) r.generatedAt = rt::parseIso(QStringView(*at));
    // Compared with false instead of negated, so that an absent "unchanged" does not count as
    // false. An explicit false makes the review outdated unless "fresh" is true.
    r.outdated = value["unchanged"].boolean() == false && !value["fresh"].flag();
    r.kind = value["kind"].text().value_or(QString());
    return r;
}

std::vector<AiFinding> AiReview::urgent() const {
    std::vector<AiFinding> out;
    for (const AiFinding& f : findings)
        if (f.priority == u"high") out.push_back(f);
    return out;
}

bool AiReview::byRules() const {
    return kind == u"watch" &&
           std::all_of(findings.begin(), findings.end(), [](const AiFinding& f) { return f.source == u"rule"; });
}

// ---- answer ----

AiAnswer AiAnswer::fromJson(JsonView value) {
    AiAnswer a;
    a.answer = value["answer"].str().value_or(QString());
    const auto source = value["source"].text();
    // The wire word "new" maps to written. Any other word, or none, leaves the default personal.
    if (source == u"learned"_s)
        a.source = AiSource::learned;
    else if (source == u"new"_s)
        a.source = AiSource::written;
    else if (source == u"reference"_s)
        a.source = AiSource::reference;
    a.caseId = value["caseId"].exactInt();
    a.approved = value["approved"].flag();
    a.understood = value["understood"].text();
    a.evidence = value["evidence"].strList();
    a.used = aiInt(value, "used");
    a.limit = aiInt(value, "limit");
    // aiInt turns a missing count into 0, so presence is tested separately here: a reply with only
    // "used": 3 gives used 3, limit 0 and counted false.
    a.counted = value["used"].exactInt().has_value() && value["limit"].exactInt().has_value();
    return a;
}

// ---- guided walk ----

std::optional<GuideWalk> GuideWalk::tryParse(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    const auto start = value["start"].text();
    const JsonView questions = value["questions"];
    const JsonView ends = value["ends"];
    if (!start || !questions.isObject() || !ends.isObject()) return std::nullopt;

    // Reading and checking are separate steps. Malformed ends, questions and options are dropped
    // while reading, and the checks at the end then decide whether what is left still forms a
    // whole walk.
    GuideWalk w;
    w.start = *start;
    ends.eachMember([&](const QString& id, JsonView e) {
        const auto title = e["title"].text();
        if (!e.isObject() || !title) return;
        GuideEnd end;
        end.title = *title;
        // These three are overwritten only by a text value, so the defaults of GuideEnd survive a
        // missing or mistyped field.
        if (auto why = e["why"].str()) end.why = *why;
        if (auto urgency = e["urgency"].str()) end.urgency = *urgency;
        if (auto service = e["service"].str()) end.service = *service;
        end.steps = e["steps"].strList();
        w.ends.emplace_back(id, std::move(end));
    });
    questions.eachMember([&](const QString& id, JsonView q) {
        const auto ask = q["ask"].text();
        const JsonView options = q["options"];
        if (!q.isObject() || !ask || !options.isList()) return;
        GuideQuestion question;
        question.ask = *ask;
        options.eachElement([&](JsonView o) {
            const auto label = o["label"].text();
            const auto to = o["to"].text();
            // A bad option is dropped on its own. If that leaves the question with no option, the
            // check further down refuses the walk.
            if (o.isObject() && label && to) question.options.emplace_back(*label, *to);
        });
        w.questions.emplace_back(id, std::move(question));
    });

    // The links can be checked only now, because an option may lead to a question that stands
    // later in the JSON. Every question is checked, even one that can't be reached from the start:
    // a single option leading to "e9" with no such question or end refuses the whole walk.
    if (!w.question(w.start)) return std::nullopt;
    for (const auto& [id, q] : w.questions) {
        if (q.options.empty()) return std::nullopt;
        for (const auto& [label, to] : q.options)
            if (!w.question(to) && !w.end(to)) return std::nullopt;
    }
    return w;
}

// A linear search that gives null for an unknown id, which tryParse uses as its existence test.
const GuideQuestion* GuideWalk::question(const QString& id) const {
    for (const auto& [k, q] : questions)
        if (k == id) return &q;
    return nullptr;
}

const GuideEnd* GuideWalk::end(const QString& id) const {
    for (const auto& [k, e] : ends)
        if (k == id) return &e;
    return nullptr;
}

// ---- answer pack ----

std::optional<KeptAnswer> KeptAnswer::tryParse(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    const auto id = value["id"].exactInt();
    if (!id) return std::nullopt;
    KeptAnswer k;
    k.id = *id;
    k.approved = value["approved"].flag();
    k.codes = value["codes"].strList();
    k.symptoms = value["symptoms"].strList();
    k.lights = value["lights"].strList();
    k.when = value["when"].strList();
    if (auto intent = value["intent"].str()) k.intent = *intent;
    if (auto engine = value["engine"].str()) k.engine = *engine;
    k.answer = value["answer"].text();
    // A guide that fails its checks does not cost the case its place: it stays in the pack and may
    // still serve about() through its answer, while walk() passes it over.
    if (value["kind"].text() == u"guide"_s) k.guide = GuideWalk::tryParse(value["guide"]);
    return k;
}

AnswerPack AnswerPack::fromJson(JsonView value) {
    AnswerPack p;
    if (!value.isObject()) return p;
    const JsonView cases = value["cases"];
    // Absent or null cases are accepted and the locale is still read. Any other value that is not
    // a list gives the empty pack, without a locale.
    if (!cases.isNull() && !cases.isList()) return p;
    p.locale = value["locale"].str().value_or(QString());
    p.cases = cases.list(&KeptAnswer::tryParse);
    return p;
}

AnswerPack AnswerPack::parse(const QString& text) {
    const std::optional<rt::Json> doc = rt::tryParseJson(text);
    if (!doc) return {};
    return fromJson(*doc);
}

const KeptAnswer* AnswerPack::about(const std::optional<QString>& code, const std::optional<QString>& light,
                                    const std::optional<QString>& symptom, const QString& engine) const {
    const KeptAnswer* best = nullptr;
    // One above the worst rank, so the first matching case is always taken.
    int bestRank = 4;
    for (const KeptAnswer& c : cases) {
        // A case without an answer text, such as one holding only a guide, can't be chosen here.
        if (!c.answer || c.engine != engine || !c.when.isEmpty()) continue;
        const bool fix = c.intent == u"fix";
        if (!fix && c.intent != u"explain") continue;
        // All three must fit at once. When code, light and symptom are all absent, only a case
        // with three empty lists matches.
        if (!aiOnlyItemIs(c.codes, code) || !aiOnlyItemIs(c.lights, light) || !aiOnlyItemIs(c.symptoms, symptom)) continue;
        // The ranks are 0 for an approved fix, 1 for another fix, 2 for an approved explanation
        // and 3 for another. An approved explanation (2) followed by an unapproved fix (1) gives
        // the fix. The strict comparison below keeps the earlier case when ranks are equal.
        const int rank = (fix ? 0 : 2) + (c.approved ? 0 : 1);
        if (rank < bestRank) {
            best = &c;
            bestRank = rank;
        }
    }
    return best;
}

const KeptAnswer* AnswerPack::walk(const QString& symptom, const QString& engine) const {
    // Codes, lights, conditions and approval are not looked at here, unlike in about().
    for (const KeptAnswer& c : cases)
        if (c.guide && c.engine == engine && c.symptoms.size() == 1 && c.symptoms.front() == symptom) return &c;
    return nullptr;
}

}  // namespace mer
