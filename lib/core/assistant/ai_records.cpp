#include "lib/core/assistant/ai_records.h"

#include "lib/core/base/json_read.h"
#include "runtime/time.h"

#include <algorithm>
#include <array>

namespace mer {

using namespace Qt::Literals::StringLiterals;

namespace ai_records_impl {

qint64 aiInt(const rt::Json& obj, std::string_view key) { return jExactInt(jField(obj, key)).value_or(0); }

struct AiActionName {
    FindingAction action;
    const char* wire;
    const char* name;
};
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

FindingAction aiActionOf(const rt::Json& type) {
    const std::optional<std::string_view> t = jUtf8(type);
    if (!t) return FindingAction::none;
    for (const AiActionName& a : kAiActions)
        if (*t == a.wire) return a.action;
    return FindingAction::none;
}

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
    return u"AiSource.personal"_s;
}

// ---- access ----

AiAccess AiAccess::fromJson(const rt::Json& value) {
    AiAccess a;
    if (!value.is_object()) return a;
    a.available = jFlag(jField(value, "available"));
    a.granted = jFlag(jField(value, "granted"));
    a.provider = jText(value, "provider");
    a.limit = aiInt(value, "limit");
    a.used = aiInt(value, "used");
    a.endsOn = jText(value, "endsOn");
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

AiAccess AiAccess::withUsed(qint64 u, qint64 l) const {
    AiAccess a = *this;
    a.used = u;
    a.limit = l;
    return a;
}

// ---- review ----

std::optional<AiFinding> AiFinding::tryParse(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto title = jNonBlank(jField(value, "title"));
    if (!title) return std::nullopt;
    AiFinding f;
    f.title = *title;
    const auto priority = jText(value, "priority");
    if (priority && (*priority == u"high" || *priority == u"medium" || *priority == u"low")) f.priority = *priority;
    f.detail = jText(value, "detail").value_or(QString());
    f.steps = jStrList(jField(value, "steps"));
    const rt::Json& action = jField(value, "action");
    if (action.is_object()) {
        f.action = aiActionOf(jField(action, "type"));
        f.service = jText(action, "service");
        f.category = jText(action, "category");
    }
    f.caseId = jExactInt(jField(value, "caseId"));
    f.approved = jFlag(jField(value, "approved"));
    f.evidence = jStrList(jField(value, "evidence"));
    f.source = jText(value, "source").value_or(QString());
    return f;
}

std::optional<AiReview> AiReview::tryParse(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    const rt::Json& review = jField(value, "review");
    if (!review.is_object()) return std::nullopt;
    AiReview r;
    r.summary = jText(review, "summary").value_or(QString());
    const rt::Json& findings = jField(review, "findings");
    if (findings.is_array())
        for (const rt::Json& f : findings)
            if (auto finding = AiFinding::tryParse(f)) r.findings.push_back(std::move(*finding));
    if (const auto at = jStr(value, "generatedAt")) r.generatedAt = rt::parseIso(QStringView(*at));
    r.outdated = jBool(jField(value, "unchanged")) == false && !jFlag(value, "fresh");
    r.kind = jText(value, "kind").value_or(QString());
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

AiAnswer AiAnswer::fromJson(const rt::Json& value) {
    AiAnswer a;
    a.answer = jStr(value, "answer").value_or(QString());
    const auto source = jText(value, "source");
    if (source == u"learned"_s)
        a.source = AiSource::learned;
    else if (source == u"new"_s)
        a.source = AiSource::written;
    else if (source == u"reference"_s)
        a.source = AiSource::reference;
    a.caseId = jExactInt(jField(value, "caseId"));
    a.approved = jFlag(jField(value, "approved"));
    a.understood = jText(value, "understood");
    a.evidence = jStrList(jField(value, "evidence"));
    a.used = aiInt(value, "used");
    a.limit = aiInt(value, "limit");
    a.counted = jExactInt(jField(value, "used")).has_value() && jExactInt(jField(value, "limit")).has_value();
    return a;
}

// ---- guided walk ----

std::optional<GuideWalk> GuideWalk::tryParse(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto start = jText(value, "start");
    const rt::Json& questions = jField(value, "questions");
    const rt::Json& ends = jField(value, "ends");
    if (!start || !questions.is_object() || !ends.is_object()) return std::nullopt;

    GuideWalk w;
    w.start = *start;
    for (auto it = ends.begin(); it != ends.end(); ++it) {
        const rt::Json& e = it.value();
        const auto title = jText(e, "title");
        if (!e.is_object() || !title) continue;
        GuideEnd end;
        end.title = *title;
        if (auto why = jStr(e, "why")) end.why = *why;
        if (auto urgency = jStr(e, "urgency")) end.urgency = *urgency;
        if (auto service = jStr(e, "service")) end.service = *service;
        end.steps = jStrList(jField(e, "steps"));
        w.ends.emplace_back(rt::toQString(it.key()), std::move(end));
    }
    for (auto it = questions.begin(); it != questions.end(); ++it) {
        const rt::Json& q = it.value();
        const auto ask = jText(q, "ask");
        const rt::Json& options = jField(q, "options");
        if (!q.is_object() || !ask || !options.is_array()) continue;
        GuideQuestion question;
        question.ask = *ask;
        for (const rt::Json& o : options) {
            const auto label = jText(o, "label");
            const auto to = jText(o, "to");
            if (o.is_object() && label && to) question.options.emplace_back(*label, *to);
        }
        w.questions.emplace_back(rt::toQString(it.key()), std::move(question));
    }

    if (!w.question(w.start)) return std::nullopt;
    for (const auto& [id, q] : w.questions) {
        if (q.options.empty()) return std::nullopt;
        for (const auto& [label, to] : q.options)
            if (!w.question(to) && !w.end(to)) return std::nullopt;
    }
    return w;
}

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

std::optional<KeptAnswer> KeptAnswer::tryParse(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto id = jExactInt(jField(value, "id"));
    if (!id) return std::nullopt;
    KeptAnswer k;
    k.id = *id;
    k.approved = jFlag(jField(value, "approved"));
    k.codes = jStrList(jField(value, "codes"));
    k.symptoms = jStrList(jField(value, "symptoms"));
    k.lights = jStrList(jField(value, "lights"));
    k.when = jStrList(jField(value, "when"));
    if (auto intent = jStr(value, "intent")) k.intent = *intent;
    if (auto engine = jStr(value, "engine")) k.engine = *engine;
    k.answer = jText(value, "answer");
    if (jText(value, "kind") == u"guide"_s) k.guide = GuideWalk::tryParse(jField(value, "guide"));
    return k;
}

AnswerPack AnswerPack::fromJson(const rt::Json& value) {
    AnswerPack p;
    if (!value.is_object()) return p;
    const rt::Json& cases = jField(value, "cases");
    if (!cases.is_null() && !cases.is_array()) return p;
    p.locale = jStr(value, "locale").value_or(QString());
    if (cases.is_array())
        for (const rt::Json& c : cases)
            if (auto k = KeptAnswer::tryParse(c)) p.cases.push_back(std::move(*k));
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
    int bestRank = 4;
    for (const KeptAnswer& c : cases) {
        if (!c.answer || c.engine != engine || !c.when.isEmpty()) continue;
        const bool fix = c.intent == u"fix";
        if (!fix && c.intent != u"explain") continue;
        if (!aiOnlyItemIs(c.codes, code) || !aiOnlyItemIs(c.lights, light) || !aiOnlyItemIs(c.symptoms, symptom)) continue;
        const int rank = (fix ? 0 : 2) + (c.approved ? 0 : 1);
        if (rank < bestRank) {
            best = &c;
            bestRank = rank;
        }
    }
    return best;
}

const KeptAnswer* AnswerPack::walk(const QString& symptom, const QString& engine) const {
    for (const KeptAnswer& c : cases)
        if (c.guide && c.engine == engine && c.symptoms.size() == 1 && c.symptoms.front() == symptom) return &c;
    return nullptr;
}

}  // namespace mer
