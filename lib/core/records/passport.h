#pragma once
// The car passport: service records, reminders, the traction battery, the
// health summary, uploaded documents with what was read from them, share
// links, the web hand-over link and the car assistant's answer.
#include "lib/core/records/car_events.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/base/json_view.h"
#include "lib/core/base/num.h"
#include "runtime/instant.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

// A line of a service record.
struct RecordItem {
    QString kind = QStringLiteral("part");
    QString name;
    std::optional<Num> quantity;
    std::optional<Num> amount;

    static RecordItem fromJson(JsonView object);
    rt::Json toJson() const;  // {"kind", "name", "quantity", "amount"}
    bool operator==(const RecordItem&) const = default;
};

// Where a record's field value came from.
struct FieldSource {
    QString origin = QStringLiteral("manual");  // "ocr": read from a document
    std::optional<QString> attachmentId;
    std::optional<qint64> page;
    std::optional<rt::Instant> confirmedAt;

    static FieldSource fromJson(JsonView object);
    // {"origin"}, then "attachmentId", "page", "confirmedAt" when present.
    rt::Json toJson() const;
    bool operator==(const FieldSource&) const = default;
};

// An audit entry of a change to a record.
struct Correction {
    std::optional<rt::Instant> at;
    std::optional<QString> by;
    std::vector<std::pair<QString, rt::Json>> changes;  // field -> list, in order

    static Correction fromJson(JsonView object);
    rt::Json toJson() const;  // {"at", "by", "changes"}
    bool operator==(const Correction&) const = default;
};

// A service, maintenance or repair done on the car.
struct ServiceRecord {
    QString id;
    QString vehicleId;
    QString performedOn;  // the day, year-month-day
    std::optional<qint64> odometerKm;
    QString category = QStringLiteral("other");
    QString title;
    std::optional<QString> notes;
    std::optional<QString> workshopName;
    std::optional<Num> totalAmount;
    std::optional<QString> currency;
    std::vector<RecordItem> items;
    std::optional<QString> attachmentId;
    QString confirmedBy = QStringLiteral("owner");  // or "workshop"
    std::optional<rt::Instant> workshopConfirmedAt;
    std::vector<std::pair<QString, FieldSource>> fieldSources;  // field name -> source, in order
    std::vector<Correction> corrections;
    bool simulated = false;
    std::optional<qint64> rev;
    std::optional<rt::Instant> deletedAt;  // set on a tombstone

    static ServiceRecord fromJson(JsonView object);
    // The body stored at the service. A field source sends only "origin" and
    // "page"; "allowDuplicate": true comes last, only when asked.
    rt::Json toPutBody(bool allowDuplicate = false) const;
    // The form kept on the device; fromJson reads it back equal (times to
    // the second).
    rt::Json toLocalJson() const;
    // performedOn as a date or date-time (local time when it names no zone).
    std::optional<rt::Instant> date() const;
    bool byWorkshop() const { return confirmedBy == u"workshop"; }

    bool operator==(const ServiceRecord&) const = default;
};

// Why a reminder is due.
struct ReminderBasis {
    QString type = QStringLiteral("owner");  // "plan": follows the maintenance plan
    std::optional<SourceRef> source;
    std::optional<QString> documentDate;
    std::optional<qint64> intervalKm;
    std::optional<qint64> intervalMonths;
    std::optional<QString> lastPerformedOn;
    std::optional<qint64> lastOdometerKm;

    static ReminderBasis fromJson(JsonView object);
    bool operator==(const ReminderBasis&) const = default;
};

struct Reminder {
    QString id;
    QString key;
    QString title;
    QString state;  // "overdue", "due_soon", "upcoming", "no_baseline", or another
    std::optional<qint64> dueKm;
    std::optional<QString> dueOn;  // a day
    std::optional<qint64> remainingKm;    // negative when overdue
    std::optional<qint64> remainingDays;  // negative when overdue
    ReminderBasis basis;

    static Reminder fromJson(JsonView object);
    bool operator==(const Reminder&) const = default;
};

// The service reminders of a car, with the odometer state.
struct RemindersInfo {
    std::vector<Reminder> reminders;
    std::optional<qint64> odometerKm;
    std::optional<rt::Instant> odometerUpdatedAt;
    bool needsOdometer = false;
    bool hasPlan = false;

    static RemindersInfo fromJson(JsonView object);
    // The reminder to show first: by state (overdue, due soon, upcoming,
    // others; never "no_baseline"), then fewest days left (absent last).
    std::optional<Reminder> next() const;
    // Every reminder ordered by state alone (stable).
    std::vector<Reminder> sorted() const;

    bool operator==(const RemindersInfo&) const = default;
};

// A point of the state-of-health trend.
struct SohPoint {
    std::optional<rt::Instant> measuredAt;
    Num percent;
    std::optional<QString> method;
    bool operator==(const SohPoint&) const = default;
};

// A traction-battery reading (named apart from the 12 V test of the scan
// history, so both can be used in one source).
struct TractionReading {
    std::optional<rt::Instant> measuredAt;
    std::optional<Num> socPercent;
    std::optional<Num> sohPercent;
    std::optional<Num> energyAddedKwh;
    std::optional<qint64> odometerKm;
    QString origin = QStringLiteral("manual");
    bool simulated = false;

    static TractionReading fromJson(JsonView object);
    bool operator==(const TractionReading&) const = default;
};

// The traction battery of an electric car.
struct BatteryInfo {
    bool applicable = false;
    std::optional<Num> socPercent;
    std::optional<Num> rangeKm;
    std::optional<rt::Instant> socMeasuredAt;
    std::optional<QString> socOrigin;
    bool socSimulated = false;
    std::optional<Num> sohPercent;
    std::optional<rt::Instant> sohMeasuredAt;
    std::optional<QString> sohMethod;
    std::optional<QString> sohOrigin;
    bool sohSimulated = false;
    std::vector<SohPoint> sohTrend;
    std::optional<QString> consumptionUnit;
    std::optional<Num> consumption;
    std::optional<QString> consumptionReason;  // why no value could be computed
    std::optional<rt::Instant> consumptionFrom;
    std::optional<rt::Instant> consumptionTo;
    std::optional<Num> consumptionDistanceKm;
    std::optional<Num> consumptionEnergyKwh;
    std::vector<TractionReading> charges;
    std::vector<TractionReading> readings;

    // Read only when "applicable" is the JSON literal true.
    static BatteryInfo fromJson(JsonView object);
    bool operator==(const BatteryInfo&) const = default;
};

// A fact behind a component's state.
struct Evidence {
    QString type;
    std::optional<QString> id;
    QString title;
    std::optional<QString> at;  // as the service sent it
    std::optional<QString> origin;
    bool simulated = false;
    std::optional<qint64> ageDays;

    static Evidence fromJson(JsonView object);
    bool operator==(const Evidence&) const = default;
};

struct ComponentState {
    QString key;  // "engine", "brakes", ...
    QString status = QStringLiteral("unknown");
    std::vector<Evidence> evidence;

    static ComponentState fromJson(JsonView object);
    bool operator==(const ComponentState&) const = default;
};

// A repeated-fault indicator.
struct Indicator {
    QString rule;
    std::optional<QString> code;
    std::optional<qint64> occurrences;
    std::optional<QString> from;  // as the service sent it
    std::optional<QString> to;
    bool simulated = false;

    static Indicator fromJson(JsonView object);
    bool operator==(const Indicator&) const = default;
};

// The health summary of a car.
struct VehicleHealth {
    std::vector<ComponentState> components;  // only those with a key
    std::optional<qint64> coverageKnown;
    std::optional<qint64> coverageTotal;
    std::vector<Indicator> indicators;

    static VehicleHealth fromJson(JsonView object);
    // The components the car figure can show, in order.
    std::vector<ComponentState> drawable() const;
    bool operator==(const VehicleHealth&) const = default;
};

struct ExtractedAmount {
    Num amount;
    std::optional<QString> currency;
    bool operator==(const ExtractedAmount&) const = default;
};

// A fault code read from a document.
struct ExtractedCode {
    QString raw;   // as printed ("raw", else "code")
    QString code;  // as understood
    std::optional<ExplainSuggestion> suggestion;
    std::optional<qint64> offset;
    std::optional<qint64> page;

    static ExtractedCode fromJson(JsonView object);
    bool operator==(const ExtractedCode&) const = default;
};

// What the service read from an attachment.
struct Extracted {
    std::vector<ExtractedCode> codes;
    std::vector<ExtractedAmount> amounts;
    QStringList dates;
    std::optional<qint64> odometerKm;

    // Absent unless the value is an object.
    static std::optional<Extracted> fromJson(JsonView value);
    bool operator==(const Extracted&) const = default;
};

enum class OcrOutcome { analyzed, unreadable, notRun, sample, unknown };
// "OcrOutcome.analyzed", ...
QString toString(OcrOutcome o);

// An uploaded document or photo.
struct Attachment {
    QString id;
    QString kind = QStringLiteral("photo");  // "invoice", "report", ...
    std::optional<QString> originalName;
    QString ocrStatus;
    std::optional<QString> ocrEngine;
    bool fileAnalyzed = false;
    std::optional<Extracted> extracted;
    bool simulated = false;
    bool duplicate = false;
    std::optional<QString> ai;  // "read", "ai_limit", "ai_unavailable", or a failed reading

    static Attachment fromJson(JsonView object);
    OcrOutcome outcome() const;
    bool operator==(const Attachment&) const = default;
};

// An extracted code offered for confirmation; the import screen ticks it.
struct CodeChoice {
    ExtractedCode code;
    bool chosen = true;
    bool useSuggestion = false;
};

// The codes to confirm for an attachment: one {"code", "raw", "page",
// "offset"} per chosen choice whose text is not blank. May be empty.
rt::Json confirmCodesPayload(const std::vector<CodeChoice>& choices);

// A public link to the car passport.
struct ShareLink {
    QString id;
    QString locale = QStringLiteral("en");
    std::optional<rt::Instant> expiresAt;
    std::optional<rt::Instant> revokedAt;
    std::optional<qint64> accessCount;
    bool active = false;
    std::optional<QString> url;

    static ShareLink fromJson(JsonView object);
    // "revoked", "expired" (expiry at or before `now`, or not active) or "active".
    QString stateAt(rt::Instant now) const;
    bool operator==(const ShareLink&) const = default;
};

// A one-time link that opens the account on the web.
struct WebHandoff {
    QString url;
    std::optional<rt::Instant> expiresAt;

    static WebHandoff fromJson(JsonView object);
    bool operator==(const WebHandoff&) const = default;
};

// A source the assistant's answer cites.
struct Citation {
    QString type;  // "record", "invoice", "event", "manual", ...
    std::optional<QString> id;
    std::optional<QString> attachmentId;
    QString label;
    std::optional<QString> at;  // as the service sent it
    std::optional<Num> amount;
    std::optional<QString> currency;
    bool simulated = false;

    static Citation fromJson(JsonView object);
    bool operator==(const Citation&) const = default;
};

struct AssistantAnswer {
    QString locale = QStringLiteral("en");
    std::optional<QString> engine;
    QString answer;
    std::vector<Citation> citations;

    static AssistantAnswer fromJson(JsonView object);
    bool operator==(const AssistantAnswer&) const = default;
};

// The money of the records that are not deleted and carry an amount and a
// non-empty currency, summed per currency (codes as stored, in order of
// first appearance). Currencies are never added together.
std::vector<std::pair<QString, Num>> totalsByCurrency(const std::vector<ServiceRecord>& records);

}  // namespace mer
