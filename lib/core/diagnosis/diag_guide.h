#pragma once
// The service's diagnosis guide as the application reads it: warning lights,
// symptoms by area, code combinations, history hints, inspection sections,
// repair videos, fix statistics, fine rules, the remote application control
// and three settings. GuideRepo fetches it with an entity tag and keeps it.
// The rules that work on it for one code are declared here as well.
#include "lib/core/base/format_error.h"
#include "lib/core/base/json_view.h"
#include "lib/core/carcheck/inspection_section.h"
#include "lib/core/records/app_control.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

class ApiClient;
class KvStore;

// The video site whose links the guide may carry: its main domain and its
// short-link domain (settings of the application).
struct VideoSite {
    QString mainDomain = QStringLiteral("youtube.com");
    QString shortDomain = QStringLiteral("youtu.be");
};
const VideoSite& videoSite();
// An https link whose host, without one leading "www." or "m.", is the
// site's main or short-link domain.
bool isVideoSiteLink(const QString& link, const VideoSite& site = videoSite());

// Texts by language: `text` maps a language code to an object of named texts.
// The object for `lang`, else for "en", else none.
const rt::Json* guidePick(const rt::Json& text, const QString& lang);
// A named text of guidePick, or the empty text.
QString guideText(const rt::Json& text, const QString& lang, const char* name);
// A named list of lines of guidePick (its string items), or an empty list.
QStringList guideLines(const rt::Json& text, const QString& lang, const char* name);

struct DashLight {
    QString id;
    QString color = QStringLiteral("amber");
    QString icon;
    QString urgency = QStringLiteral("info");
    QStringList services;
    rt::Json text;

    QString name(const QString& lang) const { return guideText(text, lang, "name"); }
    QString meaning(const QString& lang) const { return guideText(text, lang, "meaning"); }
    QString action(const QString& lang) const { return guideText(text, lang, "action"); }
    bool operator==(const DashLight&) const = default;
};

struct SymptomArea {
    QString key;
    QString icon;
    rt::Json names;  // language code -> display name
    bool operator==(const SymptomArea&) const = default;
};

struct Symptom {
    QString id;
    QString area;
    QString urgency = QStringLiteral("info");
    QStringList services;
    rt::Json text;

    QString title(const QString& lang) const { return guideText(text, lang, "title"); }
    QStringList steps(const QString& lang) const { return guideLines(text, lang, "steps"); }
    QStringList likely(const QString& lang) const { return guideLines(text, lang, "likely"); }
    bool operator==(const Symptom&) const = default;
};

struct CodeCombo {
    QString id;
    QStringList all;   // code patterns that must each fit a code
    QStringList any;   // at least `min` (at least one) codes must fit one of these
    QStringList with;  // at least one code must fit one of these
    qint64 min = 0;
    rt::Json text;

    QString title(const QString& lang) const { return guideText(text, lang, "title"); }
    QStringList steps(const QString& lang) const { return guideLines(text, lang, "steps"); }
    // Whether the set of codes (upper-cased here) shows this combination.
    bool matches(const QStringList& codes) const;

    static std::optional<CodeCombo> tryParse(JsonView item);
    bool operator==(const CodeCombo&) const = default;
};

struct HistoryHint {
    QStringList codes;  // code patterns
    QString category;   // the service item
    qint64 km = 0;      // distance after which the service counts as overdue
    rt::Json text;      // "never", "overdue", "recent" ("{km}" filled in)

    // One of the patterns fits the code in upper case.
    bool covers(const QString& code) const;

    static std::optional<HistoryHint> tryParse(JsonView item);
    bool operator==(const HistoryHint&) const = default;
};

// The cause most reports named.
struct FixTop {
    qint64 cause = 0;
    qint64 percent = 0;
    bool fromModel = false;
    qint64 reports = 0;
    bool operator==(const FixTop&) const = default;
};

struct FixStat {
    using Counts = std::vector<std::pair<qint64, qint64>>;  // cause index -> reports, in document order
    struct ModelCounts {
        Counts causes;
        qint64 total = 0;
        bool operator==(const ModelCounts&) const = default;
    };

    QString definitionId;
    std::optional<qint64> definitionVersion;  // absent: every version
    qint64 total = 0;
    Counts causes;
    std::vector<std::pair<QString, ModelCounts>> models;

    // The model's figures when it is listed, else all owners'; none without reports.
    std::optional<FixTop> top(const std::optional<QString>& modelId) const;

    // Raises FormatError for a "definitionVersion" that is neither an integer nor null.
    static std::optional<FixStat> tryParse(JsonView item);
    bool operator==(const FixStat&) const = default;
};

struct FaultVideo {
    QString url;
    QString title;
    QString locale = QStringLiteral("ar");
    bool operator==(const FaultVideo&) const = default;
};

struct FineRules {
    bool enabled = false;
    qint64 discountHours = 0;
    qint64 discountPercent = 0;
    qint64 doubleAfterDays = 0;
    std::optional<QString> checkedOn;

    static FineRules fromJson(JsonView value);
    bool operator==(const FineRules&) const = default;
};

// The latest service of one service item, from the car's records.
struct ServicePoint {
    QString item;
    std::optional<qint64> km;
};

struct HistoryRemark {
    QString category;
    QString status;  // "never", "overdue", "recent"
    QString text;
    bool operator==(const HistoryRemark&) const = default;
};

struct DiagGuide {
    bool reviewed = false;
    std::vector<CodeCombo> combos;
    std::vector<HistoryHint> historyHints;
    std::vector<SymptomArea> areas;
    std::vector<Symptom> symptoms;
    std::vector<DashLight> lights;
    std::vector<InspectionSection> inspection;
    QStringList noDiyPrefixes;
    std::vector<std::pair<QString, std::vector<FaultVideo>>> videos;  // upper-case code -> videos
    std::vector<FixStat> fixStats;
    FineRules fines;
    bool vehicleData = false;
    AppControl app;
    std::optional<QString> provider;

    // Reads the document; a value that is not an object gives the empty
    // guide. Raises FormatError for the optional members that must be texts
    // (or null) or integers and are not: the document is then not usable.
    static DiagGuide fromJson(JsonView raw);
    static const DiagGuide& empty();
    // No combinations, symptoms or lights.
    bool isEmpty() const;

    // ---- rules for a code ----

    // The history remarks of the hints covering the code, against the car's
    // latest services and its odometer reading.
    std::vector<HistoryRemark> remarksFor(const QString& code, const std::function<QString(qint64)>& formatKm,
                                          const QString& lang, const std::vector<ServicePoint>& services,
                                          std::optional<qint64> odometerKm) const;
    // The combinations the codes show; none for fewer than two distinct codes.
    std::vector<CodeCombo> combosFor(const QStringList& codes) const;
    const FixStat* statFor(const std::optional<QString>& definitionId, std::optional<qint64> version) const;
    bool allowsDiyVideo(const QString& code, const std::optional<QString>& urgency) const;
    // The videos of the code's base code, those in `lang` first.
    std::vector<FaultVideo> videosFor(const QString& code, const QString& lang) const;
};

// The guide document could not be read (a member of the wrong type). What
// was kept stays; the caller's sync goes on with its next step.
class GuideUnreadable : public FormatError {
public:
    using FormatError::FormatError;
};

class GuideRepo {
public:
    static constexpr const char* kJsonKey = "guide.json";
    static constexpr const char* kEtagKey = "guide.etag";
    static constexpr const char* kPath = "/diagnostics/guide";

    // Both must outlive the repository.
    GuideRepo(ApiClient& api, KvStore& store) : api_(&api), store_(&store) {}
    GuideRepo(const GuideRepo&) = delete;
    GuideRepo& operator=(const GuideRepo&) = delete;

    const DiagGuide& guide() const { return guide_; }
    // Reads the kept document; an unreadable one gives the empty guide.
    void load();
    // Fetches the document (with the kept tag while a guide is held). True
    // when a new one was taken; false when unchanged, when the service could
    // not be reached or failed, or when the body is not JSON. A document that
    // is JSON but cannot be read raises GuideUnreadable and changes nothing.
    rt::Task<bool> refresh();

private:
    ApiClient* api_;
    KvStore* store_;
    DiagGuide guide_;
    rt::Liveness live_;
};

}  // namespace mer
