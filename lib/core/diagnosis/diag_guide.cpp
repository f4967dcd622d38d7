#include "lib/core/diagnosis/diag_guide.h"

#include "lib/core/base/json_read.h"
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
QString guideStrict(const rt::Json& obj, const char* key, const char* fallback) {
    const rt::Json& v = jField(obj, key);
    if (std::optional<QString> s = jText(v)) return std::move(*s);
    if (v.is_null()) return QString::fromUtf8(fallback);
    throw FormatError(std::string("guide member \"") + key + "\" is not a text");
}

template <typename T, typename Reader>
std::vector<T> guideList(const rt::Json& raw, Reader reader) {
    std::vector<T> out;
    if (!raw.is_array()) return out;
    for (const rt::Json& item : raw)
        if (auto r = reader(item)) out.push_back(std::move(*r));
    return out;
}

std::optional<DashLight> readLight(const rt::Json& item) {
    std::optional<QString> id = jText(item, "id");
    if (!id) return std::nullopt;
    DashLight l;
    l.id = std::move(*id);
    l.color = guideStrict(item, "color", "amber");
    l.icon = guideStrict(item, "icon", "");
    l.urgency = guideStrict(item, "urgency", "info");
    l.services = jStrList(jField(item, "services"));
    l.text = jField(item, "text");
    return l;
}

std::optional<SymptomArea> readArea(const rt::Json& item) {
    std::optional<QString> key = jText(item, "key");
    if (!key) return std::nullopt;
    SymptomArea a;
    a.key = std::move(*key);
    a.icon = guideStrict(item, "icon", "");
    a.names = jField(item, "names");
    return a;
}

std::optional<Symptom> readSymptom(const rt::Json& item) {
    std::optional<QString> id = jText(item, "id");
    std::optional<QString> area = jText(item, "area");
    if (!id || !area) return std::nullopt;
    Symptom s;
    s.id = std::move(*id);
    s.area = std::move(*area);
    s.urgency = guideStrict(item, "urgency", "info");
    s.services = jStrList(jField(item, "services"));
    s.text = jField(item, "text");
    return s;
}

std::optional<FaultVideo> readVideo(const rt::Json& item) {
    if (!item.is_object()) return std::nullopt;
    const auto url = jText(item, "url");
    const auto title = jText(item, "title");
    if (!url || !title || !isVideoSiteLink(*url)) return std::nullopt;
    FaultVideo v;
    v.url = *url;
    v.title = *title;
    v.locale = guideStrict(item, "locale", "ar");
    return v;
}

// {"0": 5, "1": 2}: whole-number keys with integer values; others dropped.
FixStat::Counts readCounts(const rt::Json& raw) {
    FixStat::Counts out;
    if (!raw.is_object()) return out;
    for (auto it = raw.begin(); it != raw.end(); ++it) {
        const auto index = rt::parseInt(std::string_view(it.key()));
        const auto count = jExactInt(it.value());
        if (index && count) out.emplace_back(*index, *count);
    }
    return out;
}

qint64 wholePart(const rt::Json& v) {
    if (!v.is_number()) return 0;
    return jTruncated(v).value_or(0);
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

const rt::Json* guidePick(const rt::Json& text, const QString& lang) {
    if (!text.is_object()) return nullptr;
    const auto own = text.find(rt::toUtf8(lang));
    if (own != text.end() && own->is_object()) return &*own;
    const auto en = text.find("en");
    if (en != text.end() && en->is_object()) return &*en;
    return nullptr;
}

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

std::optional<CodeCombo> CodeCombo::tryParse(const rt::Json& item) {
    std::optional<QString> id = jText(item, "id");
    if (!id) return std::nullopt;
    // Not kept, but the document is unusable when it is neither a text nor null.
    guideStrict(item, "urgency", "");
    CodeCombo c;
    c.id = std::move(*id);
    c.all = jStrList(jField(item, "all"));
    c.any = jStrList(jField(item, "any"));
    c.with = jStrList(jField(item, "with"));
    c.min = jExactInt(jField(item, "min")).value_or(0);
    c.text = jField(item, "text");
    return c;
}

std::optional<HistoryHint> HistoryHint::tryParse(const rt::Json& item) {
    std::optional<QString> category = jText(item, "category");
    if (!category) return std::nullopt;
    const auto km = jExactInt(jField(item, "km"));
    if (!km) return std::nullopt;
    HistoryHint h;
    h.codes = jStrList(jField(item, "codes"));
    h.category = std::move(*category);
    h.km = *km;
    h.text = jField(item, "text");
    return h;
}

std::optional<FixStat> FixStat::tryParse(const rt::Json& item) {
    std::optional<QString> definition = jText(item, "definitionId");
    if (!definition) return std::nullopt;
    const auto total = jExactInt(jField(item, "total"));
    if (!total) return std::nullopt;
    FixStat s;
    s.definitionId = std::move(*definition);
    const rt::Json& version = jField(item, "definitionVersion");
    if (!version.is_null()) {
        const auto v = jExactInt(version);
        if (!v) throw FormatError("guide member \"definitionVersion\" is not an integer");
        s.definitionVersion = *v;
    }
    s.total = *total;
    s.causes = readCounts(jField(item, "causes"));
    const rt::Json& models = jField(item, "models");
    if (models.is_object()) {
        for (auto it = models.begin(); it != models.end(); ++it) {
            if (!it.value().is_object()) continue;
            const auto modelTotal = jExactInt(jField(it.value(), "total"));
            if (!modelTotal) continue;
            s.models.emplace_back(rt::toQString(it.key()),
                                  ModelCounts{readCounts(jField(it.value(), "causes")), *modelTotal});
        }
    }
    return s;
}

FineRules FineRules::fromJson(const rt::Json& value) {
    FineRules f;
    if (!value.is_object()) return f;
    f.enabled = jFlag(jField(value, "enabled"));
    f.discountHours = wholePart(jField(value, "discountHours"));
    f.discountPercent = wholePart(jField(value, "discountPercent"));
    f.doubleAfterDays = wholePart(jField(value, "doubleAfterDays"));
    f.checkedOn = jNonBlank(jField(value, "checkedOn"));
    return f;
}

DiagGuide DiagGuide::fromJson(const rt::Json& raw) {
    DiagGuide g;
    if (!raw.is_object()) return g;
    g.reviewed = jFlag(jField(raw, "reviewed"));
    g.combos = guideList<CodeCombo>(jField(raw, "combos"), CodeCombo::tryParse);
    g.historyHints = guideList<HistoryHint>(jField(raw, "historyHints"), HistoryHint::tryParse);
    const rt::Json& symptoms = jField(raw, "symptoms");
    if (symptoms.is_object()) {
        g.areas = guideList<SymptomArea>(jField(symptoms, "areas"), readArea);
        g.symptoms = guideList<Symptom>(jField(symptoms, "items"), readSymptom);
    }
    g.lights = guideList<DashLight>(jField(raw, "lights"), readLight);
    g.inspection = guideList<InspectionSection>(jField(raw, "inspection"), InspectionSection::tryParse);
    g.noDiyPrefixes = jStrList(jField(raw, "noDiyPrefixes"));
    const rt::Json& videos = jField(raw, "videos");
    if (videos.is_object()) {
        for (auto it = videos.begin(); it != videos.end(); ++it) {
            auto list = guideList<FaultVideo>(it.value(), readVideo);
            if (list.empty()) continue;
            const QString code = rt::toQString(it.key()).toUpper();
            auto same = std::find_if(g.videos.begin(), g.videos.end(), [&](const auto& e) { return e.first == code; });
            if (same != g.videos.end()) same->second = std::move(list);
            else g.videos.emplace_back(code, std::move(list));
        }
    }
    g.fixStats = guideList<FixStat>(jField(raw, "fixStats"), FixStat::tryParse);
    g.fines = FineRules::fromJson(jField(raw, "fines"));
    g.vehicleData = jFlag(jField(raw, "vehicleData"));
    g.app = AppControl::fromJson(jField(raw, "app"));
    const rt::Json& ai = jField(raw, "ai");
    if (ai.is_object()) g.provider = jText(ai, "provider");
    return g;
}

const DiagGuide& DiagGuide::empty() {
    static const DiagGuide guide;
    return guide;
}

bool DiagGuide::isEmpty() const { return combos.empty() && symptoms.empty() && lights.empty(); }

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
    co_await rt::ownedBy(live_.token());
    std::optional<QString> etag;
    if (!guide_.isEmpty()) etag = store_->getString(QString::fromLatin1(kEtagKey));
    std::optional<ApiClient::PublicText> answer;
    try {
        answer = co_await api_->publicGet(QString::fromLatin1(kPath), etag);
    } catch (const ApiException&) {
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
        next = DiagGuide::fromJson(*doc);
    } catch (const FormatError& e) {
        throw GuideUnreadable(std::string("diagnosis guide unreadable: ") + e.what());
    }
    guide_ = std::move(next);
    KvEntries entries{{QString::fromLatin1(kJsonKey), answer->body}};
    if (answer->etag) entries.emplace_back(QString::fromLatin1(kEtagKey), *answer->etag);
    co_await store_->setAll(std::move(entries));
    co_return true;
}

}  // namespace mer
