/*
 * Reads the diagnosis guide from JSON, picks its texts by language, and keeps the current guide in
 * memory and in the key-value store. Item readers drop an entry that lacks its key members, but a
 * wrongly typed optional text raises FormatError through every level and gives up the whole
 * document. GuideRepo::load restores the kept text at the start; refresh fetches a newer one,
 * parses it completely and only then replaces the guide and stores the body, so both paths share
 * DiagGuide::fromJson.
 */
#include "lib/core/diagnosis/diag_guide.h"

#include "lib/core/base/json_read.h"
#include "lib/core/base/json_view.h"
#include "lib/core/diagnosis/diag_json.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/numbers.h"

#include <QUrl>
#include <algorithm>
#include <string>

namespace mer {

namespace {

// A member that must be a text or null: the text, else `fallback` for null
// or a missing key; any other value makes the document unusable.
QString guideStrict(JsonView obj, const char* key, const char* fallback) {
    const JsonView v = obj[key];
    if (std::optional<QString> s = v.text()) return std::move(*s);
    if (v.isNull()) return QString::fromUtf8(fallback);
    throw FormatError(std::string("guide member \"") + key + "\" is not a text");
}

// Every element of a list handed to `reader` (objects or not); a value that
// is not a list gives none.
template <typename T, typename Reader>
std::vector<T> guideList(JsonView raw, Reader reader) {
    std::vector<T> out;
    // An empty result from `reader` drops that element alone, while an exception leaves the loop
    // and discards the list with the document.
    raw.eachElement([&](JsonView item) {
        if (auto r = reader(item)) out.push_back(std::move(*r));
    });
    return out;
}

// The id is tested first, so a light without one is dropped before its other members can raise.
// With an id, a numeric "color" makes the whole guide unusable, whereas a missing one becomes
// "amber".
std::optional<DashLight> readLight(JsonView item) {
    std::optional<QString> id = item["id"].text();
    if (!id) return std::nullopt;
    DashLight l;
    l.id = std::move(*id);
    l.color = guideStrict(item, "color", "amber");
    l.icon = guideStrict(item, "icon", "");
    l.urgency = guideStrict(item, "urgency", "info");
    l.services = item["services"].strList();
    l.text = item["text"].map();
    return l;
}

std::optional<SymptomArea> readArea(JsonView item) {
    std::optional<QString> key = item["key"].text();
    if (!key) return std::nullopt;
    SymptomArea a;
    a.key = std::move(*key);
    a.icon = guideStrict(item, "icon", "");
    a.names = item["names"].map();
    return a;
}

std::optional<Symptom> readSymptom(JsonView item) {
    std::optional<QString> id = item["id"].text();
    std::optional<QString> area = item["area"].text();
    // Both are needed: the id names the symptom and the area ties it to a group, so lacking either
    // drops just this item.
    if (!id || !area) return std::nullopt;
    Symptom s;
    s.id = std::move(*id);
    s.area = std::move(*area);
    s.urgency = guideStrict(item, "urgency", "info");
    s.services = item["services"].strList();
    s.text = item["text"].map();
    return s;
}

std::optional<FaultVideo> readVideo(JsonView item) {
    if (!item.isObject()) return std::nullopt;
    const auto url = item["url"].text();
    const auto title = item["title"].text();
    // Links to other hosts are dropped here, before "locale" is read, so a refused video cannot
    // make the document fail.
    if (!url || !title || !isVideoSiteLink(*url)) return std::nullopt;
    FaultVideo v;
    v.url = *url;
    v.title = *title;
    v.locale = guideStrict(item, "locale", "ar");
    return v;
}

// {"0": 5, "1": 2}: whole-number keys with integer values; others dropped.
FixStat::Counts readCounts(JsonView raw) {
    FixStat::Counts out;
    raw.eachMember([&](const QString& key, JsonView value) {
        const auto index = rt::parseInt(QStringView(key));
        const auto count = value.exactInt();
        if (index && count) out.emplace_back(*index, *count);
    });
    return out;
}

}  // namespace

const VideoSite& videoSite() {
    static const VideoSite site;
    return site;
}

bool isVideoSiteLink(const QString& link, const VideoSite& site) {
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) return false;
    QString host = url.host().toLower();
    if (host.startsWith(QLatin1String("www."))) host = host.mid(4);
    else if (host.startsWith(QLatin1String("m."))) host = host.mid(2);
    return !host.isEmpty() && (host == site.mainDomain || host == site.shortDomain);
}

// The pointer refers into `text` and is valid only while that value lives unchanged. Null means
// that neither language has an object.
const rt::Json* guidePick(const rt::Json& text, const QString& lang) {
    if (!text.is_object()) return nullptr;
    const auto own = text.find(rt::toUtf8(lang));
    if (own != text.end() && own->is_object()) return &*own;
    const auto en = text.find("en");
    if (en != text.end() && en->is_object()) return &*en;
    return nullptr;
}

// The fallback to English works by language object, not by single text: if the object for `lang`
// exists but lacks `name`, the answer is empty even when English has it.
QString guideText(const rt::Json& text, const QString& lang, const char* name) {
    const rt::Json* picked = guidePick(text, lang);
    if (!picked) return {};
    return jText(*picked, name).value_or(QString());
}

QStringList guideLines(const rt::Json& text, const QString& lang, const char* name) {
    const rt::Json* picked = guidePick(text, lang);
    if (!picked) return {};
    return jStrList(jField(*picked, name));
}

std::optional<CodeCombo> CodeCombo::tryParse(JsonView item) {
    std::optional<QString> id = item["id"].text();
    if (!id) return std::nullopt;
    // Not kept, but the document is unusable when it is neither a text nor null.
    guideStrict(item, "urgency", "");
    CodeCombo c;
    c.id = std::move(*id);
    c.all = item["all"].strList();
    c.any = item["any"].strList();
    c.with = item["with"].strList();
    // A missing or non-integer "min" becomes 0, which the rule for `any` treats as one.
    c.min = item["min"].exactInt().value_or(0);
    c.text = item["text"].map();
    return c;
}

std::optional<HistoryHint> HistoryHint::tryParse(JsonView item) {
    std::optional<QString> category = item["category"].text();
    if (!category) return std::nullopt;
    // Without a whole-number distance there is nothing to measure "overdue" against, so the hint
    // is dropped. Missing codes do not drop it.
    const auto km = item["km"].exactInt();
    if (!km) return std::nullopt;
    HistoryHint h;
    h.codes = item["codes"].strList();
    h.category = std::move(*category);
    h.km = *km;
    h.text = item["text"].map();
    return h;
}

std::optional<FixStat> FixStat::tryParse(JsonView item) {
    std::optional<QString> definition = item["definitionId"].text();
    if (!definition) return std::nullopt;
    const auto total = item["total"].exactInt();
    if (!total) return std::nullopt;
    FixStat s;
    s.definitionId = std::move(*definition);
    // Null or absent leaves the version unset, which means every version. Another wrong type must
    // not be read that way, because the figures would then be applied too widely, so it raises
    // instead.
    if (const JsonView version = item["definitionVersion"]; !version.isNull()) {
        const auto v = version.exactInt();
        if (!v) throw FormatError("guide member \"definitionVersion\" is not an integer");
        s.definitionVersion = *v;
    }
    s.total = *total;
    s.causes = readCounts(item["causes"]);
    // A model without an integer total is skipped by itself; the figures for all owners and the
    // other models remain.
    item["models"].eachMember([&](const QString& model, JsonView counts) {
        if (!counts.isObject()) return;
        const auto modelTotal = counts["total"].exactInt();
        if (!modelTotal) return;
        s.models.emplace_back(model, ModelCounts{readCounts(counts["causes"]), *modelTotal});
    });
    return s;
}

// Nothing in here raises: a wrongly typed member falls back to false, 0 or unset, so bad fine
// rules cannot cost the rest of the guide.
FineRules FineRules::fromJson(JsonView value) {
    FineRules f;
    if (!value.isObject()) return f;
    f.enabled = value["enabled"].flag();
    f.discountHours = value["discountHours"].truncated().value_or(0);
    f.discountPercent = value["discountPercent"].truncated().value_or(0);
    f.doubleAfterDays = value["doubleAfterDays"].truncated().value_or(0);
    f.checkedOn = value["checkedOn"].nonBlank();
    return f;
}

// Fills a local value, so an exception from a reader leaves the caller with no half-read guide.
DiagGuide DiagGuide::fromJson(JsonView raw) {
    DiagGuide g;
    if (!raw.isObject()) return g;
    g.reviewed = raw["reviewed"].flag();
    g.combos = guideList<CodeCombo>(raw["combos"], CodeCombo::tryParse);
    g.historyHints = guideList<HistoryHint>(raw["historyHints"], HistoryHint::tryParse);
    if (const JsonView symptoms = raw["symptoms"]; symptoms.isObject()) {
        g.areas = guideList<SymptomArea>(symptoms["areas"], readArea);
        g.symptoms = guideList<Symptom>(symptoms["items"], readSymptom);
    }
    g.lights = guideList<DashLight>(raw["lights"], readLight);
    g.inspection = raw["inspection"].list(InspectionSection::tryParse);
    g.noDiyPrefixes = raw["noDiyPrefixes"].strList();
    raw["videos"].eachMember([&](const QString& key, JsonView videos) {
        auto list = guideList<FaultVideo>(videos, readVideo);
        // A key whose videos were all refused adds no entry, and it does not clear videos already
        // read for the same code.
        if (list.empty()) return;
        const QString code = key.toUpper();
        // Keys that differ only in case are one code: after "p0420" and "P0420" the later list
        // replaces the earlier, in the earlier one's place.
        auto same = std::find_if(g.videos.begin(), g.videos.end(), [&](const auto& e) { return e.first == code; });
        if (same != g.videos.end()) same->second = std::move(list);
        else g.videos.emplace_back(code, std::move(list));
    });
    g.fixStats = guideList<FixStat>(raw["fixStats"], FixStat::tryParse);
    g.fines = FineRules::fromJson(raw["fines"]);
    g.vehicleData = raw["vehicleData"].flag();
    g.app = AppControl::fromJson(raw["app"]);
    if (const JsonView ai = raw["ai"]; ai.isObject()) g.provider = ai["provider"].text();
    return g;
}

const DiagGuide& DiagGuide::empty() {
    static const DiagGuide guide;
    return guide;
}

// Videos, statistics and settings do not count. GuideRepo::refresh relies on this test, so a guide
// holding only those is fetched again without a tag.
bool DiagGuide::isEmpty() const { return combos.empty() && symptoms.empty() && lights.empty(); }

// Without a kept text the guide in memory is left as it is. After an unreadable one the guide is
// empty, which makes the next refresh ask for the full document.
void GuideRepo::load() {
    const auto text = store_->getString(QString::fromLatin1(kJsonKey));
    if (!text) return;
    try {
        guide_ = DiagGuide::fromJson(rt::parseJson(*text));
    } catch (const std::exception&) {
        guide_ = DiagGuide();
    }
}

rt::Task<bool> GuideRepo::refresh() {
    // Ties the coroutine to this object through `live_`, since the steps after each wait use its
    // guide and store.
    co_await rt::ownedBy(live_.token());
    std::optional<QString> etag;
    // The tag is sent only while a guide is held. With an empty guide an "unchanged" answer would
    // bring no body and leave the guide empty.
    if (!guide_.isEmpty()) etag = store_->getString(QString::fromLatin1(kEtagKey));
    std::optional<ApiClient::PublicText> answer;
    try {
        answer = co_await api_->publicGet(QString::fromLatin1(kPath), etag);
    } catch (const ApiException&) {
        // A failed fetch is an ordinary outcome: the guide already held stays in use.
        co_return false;
    } catch (const NetworkException&) {
        co_return false;
    } catch (const FormatError&) {  // a body that is not UTF-8 text
        co_return false;
    }
    if (!answer) co_return false;
    const auto doc = rt::tryParseJson(answer->body);
    if (!doc) co_return false;
    DiagGuide next;
    try {
        // Parsed into `next`, so an exception leaves both `guide_` and the stored text untouched.
        next = DiagGuide::fromJson(*doc);
    } catch (const FormatError& e) {
        throw GuideUnreadable(std::string("diagnosis guide unreadable: ") + e.what());
    }
    // Memory is updated before the store is waited for, so readers see the new guide while it is
    // still being written.
    guide_ = std::move(next);
    // The body is kept as received, not written out again from the parsed guide, so load reads the
    // same document through the same reader.
    KvEntries entries{{QString::fromLatin1(kJsonKey), answer->body}};
    if (answer->etag) entries.emplace_back(QString::fromLatin1(kEtagKey), *answer->etag);
    co_await store_->setAll(std::move(entries));
    co_return true;
}

}  // namespace mer
