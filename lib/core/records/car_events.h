#pragma once
// A car's event feed, the owner's log entries, and fault code explanations
// (from the service, or built on the device from the catalog).
#include "lib/core/catalog/catalog.h"
#include "lib/core/base/json_view.h"
#include "lib/core/base/num.h"
#include "runtime/instant.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace mer {

// The AI-written note on a code: state "can_ask", "waiting" or "served".
struct AiNote {
    QString state;
    bool approved = false;
    std::optional<QString> drive;
    std::optional<QString> label;

    // Absent unless the value is an object whose "state" is a text.
    static std::optional<AiNote> fromJson(JsonView value);
    rt::Json toJson() const;  // {"state", "approved", "drive", "label"}

    bool operator==(const AiNote&) const = default;
};

struct Explanation {
    std::optional<AiNote> ai;
    std::optional<QString> definitionId;
    std::optional<qint64> definitionVersion;
    QString code;
    QString kind;
    QString urgency = QStringLiteral("info");
    bool simulated = false;
    std::optional<QString> matchLevel;  // "standard", "make", "model", "variant"
    QString locale = QStringLiteral("en");
    QString translationStatus = QStringLiteral("draft");  // "fallback": another language than asked
    QString title;
    QString meaning;
    QString proves;
    QStringList causes;
    QStringList steps;
    std::optional<QString> manual;
    QString technician;
    std::optional<QString> originalText;
    std::optional<QString> originalLocale;
    std::optional<SourceRef> source;
    std::optional<QString> reviewedAt;  // kept as written

    // Absent unless the value is an object.
    static std::optional<Explanation> fromJson(JsonView value);
    // Every field but the note, in order, then "ai" only when there is a note.
    rt::Json toJson() const;
    // The explanation of a catalog definition in `language`: that language's
    // text, else "en", else the first; a text in another language than asked
    // has status "fallback" and names its own language. Absent when the
    // definition has no text at all.
    static std::optional<Explanation> fromDefinition(const CodeDefinition& definition, const QString& language,
                                                     const std::optional<QString>& matchLevel = std::nullopt);
    Explanation writtenByAi(const AiNote& note) const;

    bool operator==(const Explanation&) const = default;
};

// A code the service or the device believes was meant instead.
struct ExplainSuggestion {
    QString correctedCode;

    // Absent unless the value is an object whose "correctedCode" is a text.
    static std::optional<ExplainSuggestion> fromJson(JsonView value);

    bool operator==(const ExplainSuggestion&) const = default;
};

struct ExplainResult {
    QString result = QStringLiteral("no_reference");  // "matched", "ambiguous", "not_applicable", "no_reference"
    QString normalizedCode;
    std::optional<QString> baseCode;
    std::optional<QString> suffix;
    std::optional<QString> needsField;  // "ecu" or "kind" for an ambiguous code
    std::optional<ExplainSuggestion> suggestion;
    std::optional<Explanation> explanation;
    QStringList options;
    bool offline = false;  // made on the device from the catalog
    std::optional<AiNote> ai;

    // A served result-level note replaces the explanation's own note.
    static ExplainResult fromJson(JsonView object);
    // A copy whose note is pending ("waiting", not approved).
    ExplainResult withAi() const;

    bool operator==(const ExplainResult&) const = default;
};

// One pending explanation per code text of a scan.
using ExplainMap = std::map<QString, rt::SharedFuture<ExplainResult>>;

// One event of a car's feed.
struct CarEvent {
    QString id;
    qint64 seq = 0;
    QString type;  // "dtc", "alert", "cleared", ...
    QString origin;
    bool simulated = false;
    std::optional<QString> code;
    std::optional<QString> baseCode;
    std::optional<QString> suffix;
    std::optional<QString> codeKind;
    std::optional<QString> ecu;
    std::optional<QString> codeStatus;
    std::optional<QString> rawText;
    std::optional<rt::Json> readings;  // an object: values by reading name
    std::optional<QString> clearedEventId;
    std::optional<rt::Instant> measuredAt;
    std::optional<rt::Instant> receivedAt;
    std::optional<Explanation> explanation;
    QString explainResult = QStringLiteral("none");

    static CarEvent fromJson(JsonView object);
    // Every field under its key, in order; fromJson reads it back equal
    // (times to the second).
    rt::Json toJson() const;
    bool isAlert() const { return type == u"dtc" || type == u"alert"; }
    // A reading as a number (a number, or a text spelling one).
    std::optional<Num> reading(const QString& name) const;

    bool operator==(const CarEvent&) const = default;
};

// An entry of the owner's car log.
struct LogEntry {
    QString id;
    QString vehicleId;
    QString type = QStringLiteral("note");  // "code_explanation" for a saved code
    rt::Instant occurredAt;                 // 1970-01-01T00:00:00Z when absent or unreadable
    // An "occurredAt" text that reads as no time (one past year 9999 in UTC,
    // say), kept as it came: while occurredAt stays at its 1970 stand-in the
    // entry writes this text back, so saving the entry never changes its date.
    std::optional<QString> occurredAtText;
    QString title;
    std::optional<QString> body;
    std::optional<QString> code;
    std::optional<QString> codeKind;
    std::optional<QString> eventId;
    std::optional<QString> definitionId;
    std::optional<qint64> definitionVersion;
    QString origin = QStringLiteral("manual");
    bool simulated = false;
    std::optional<QString> deviceId;  // the install that wrote the entry
    std::optional<rt::Instant> createdAt;
    std::optional<rt::Instant> updatedAt;
    std::optional<rt::Instant> deletedAt;  // set on a tombstone
    std::optional<qint64> rev;             // the service's revision

    static LogEntry fromJson(JsonView object);
    // {"type", "occurredAt", "title", "body", "code", "codeKind", "eventId",
    //  "definitionId", "definitionVersion", "origin", "simulated", "deviceId"}
    rt::Json toPutBody() const;
    // "id", "vehicleId", the body keys, "createdAt", "updatedAt", "deletedAt", "rev".
    rt::Json toLocalJson() const;
    LogEntry markDeleted(rt::Instant at) const;
    // "le_" and the event id: the entry that saves a car event.
    static QString idForEvent(const QString& eventId);

    bool operator==(const LogEntry&) const = default;
};

}  // namespace mer
