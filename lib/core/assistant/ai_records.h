#pragma once
// What the car assistant exchanges with the service and keeps on the device:
// the access and daily quota, a car's review and its findings, a free answer,
// the offline answer pack with its kept answers, and the guided question
// walk. Readers never raise: a field of the wrong type counts as absent and
// the record's default applies.
#include "lib/core/base/json_view.h"
#include "runtime/instant.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

// The figures the AI read from a meter photo; each absent when not clear.
struct MeterReading {
    std::optional<double> amount;      // the money shown
    std::optional<double> liters;      // the fuel amount
    std::optional<qint64> odometerKm;  // the odometer in kilometres
};

// What the assistant read on a tyre's sidewall.
struct TyreReading {
    std::optional<QString> brand;
    std::optional<QString> dot;  // the four-digit date code
};

struct AiAccess {
    bool available = false;  // the assistant is switched on for the account
    bool granted = false;    // the answer pack and guided walks may be used
    std::optional<QString> provider;
    qint64 limit = 0;  // questions per day
    qint64 used = 0;   // questions used today
    std::optional<QString> endsOn;  // kept and written back, read by nobody

    // The default access for anything that is not an object. The counts
    // accept only JSON integers (5.0 reads as 0).
    static AiAccess fromJson(JsonView value);
    // {"available", "granted", "provider", "limit", "used", "endsOn"}, absent values as null.
    rt::Json toJson() const;
    AiAccess withUsed(qint64 used, qint64 limit) const;
    bool operator==(const AiAccess&) const = default;
};

enum class FindingAction {
    findCenter,
    logService,
    addReminder,
    scan,
    batteryTest,
    liveData,
    documents,
    expenses,
    updateOdometer,
    none,
};
// "FindingAction.findCenter"
QString toString(FindingAction a);

struct AiFinding {
    QString priority = QStringLiteral("medium");  // "high", "medium" or "low"
    QString title;                                // never blank, kept untrimmed
    QString detail;
    QStringList steps;
    FindingAction action = FindingAction::none;
    std::optional<QString> service;   // the service to look for when finding a centre
    std::optional<QString> category;  // the record category to start with
    std::optional<qint64> caseId;
    bool approved = false;
    QStringList evidence;
    QString source;  // "rule" for a finding made by fixed rules

    // Absent unless an object with a non-blank text "title".
    static std::optional<AiFinding> tryParse(JsonView value);
    // priority, "|" and title: how an announced finding is remembered.
    QString identity() const { return priority + u'|' + title; }
};

struct AiReview {
    QString summary;
    std::vector<AiFinding> findings;
    std::optional<rt::Instant> generatedAt;
    bool outdated = false;  // an earlier review although the car's data changed since
    QString kind;

    // Absent unless an object whose "review" is an object.
    static std::optional<AiReview> tryParse(JsonView value);
    // The findings of priority "high", in order.
    std::vector<AiFinding> urgent() const;
    // A "watch" review whose findings all come from fixed rules (or has none).
    bool byRules() const;
};

enum class AiSource { learned, written, personal, reference };
// "AiSource.learned"
QString toString(AiSource s);

struct AiAnswer {
    QString answer;
    AiSource source = AiSource::personal;
    std::optional<qint64> caseId;
    bool approved = false;
    std::optional<QString> understood;
    QStringList evidence;
    qint64 used = 0;
    qint64 limit = 0;
    // True only when the reply gave both "used" and "limit" as integers: an
    // answer without them says nothing about the day's allowance.
    bool counted = false;

    static AiAnswer fromJson(JsonView value);
};

struct GuideQuestion {
    QString ask;
    std::vector<std::pair<QString, QString>> options;  // (label, to)
};

struct GuideEnd {
    QString title;
    QString why;
    QString urgency = QStringLiteral("check_soon");
    QString service = QStringLiteral("diagnostics");
    QStringList steps;
};

struct GuideWalk {
    QString start;
    std::vector<std::pair<QString, GuideQuestion>> questions;  // in JSON order
    std::vector<std::pair<QString, GuideEnd>> ends;            // in JSON order

    // Absent unless a complete walk: "start" names a question, every question
    // has an option, and every option leads to a question or an end.
    static std::optional<GuideWalk> tryParse(JsonView value);
    const GuideQuestion* question(const QString& id) const;
    const GuideEnd* end(const QString& id) const;
};

struct KeptAnswer {
    qint64 id = 0;
    bool approved = false;
    QStringList codes;
    QStringList symptoms;
    QStringList lights;
    QStringList when;  // conditions; an answer with any is never chosen by `about`
    QString intent = QStringLiteral("explain");
    QString engine = QStringLiteral("ice");
    std::optional<QString> answer;
    std::optional<GuideWalk> guide;  // read only when "kind" is "guide"

    // Absent unless an object whose "id" is a JSON integer.
    static std::optional<KeptAnswer> tryParse(JsonView value);
};

struct AnswerPack {
    QString locale;
    std::vector<KeptAnswer> cases;

    // The pack of a JSON text; anything unreadable gives the empty pack.
    static AnswerPack parse(const QString& text);
    static AnswerPack fromJson(JsonView value);
    bool isEmpty() const { return locale.isEmpty() && cases.empty(); }

    // The best kept answer about exactly this code, light and symptom (each
    // may be absent) for the engine kind: "fix" before "explain", approved
    // before not, the earlier case on a tie.
    const KeptAnswer* about(const std::optional<QString>& code, const std::optional<QString>& light,
                            const std::optional<QString>& symptom, const QString& engine) const;
    // The first case with a walk for exactly this one symptom and the engine kind.
    const KeptAnswer* walk(const QString& symptom, const QString& engine) const;
};

}  // namespace mer
