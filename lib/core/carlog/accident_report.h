#pragma once
// The accident report an owner fills in at the scene: one draft per device
// (the other side's details, the place, what happened, the ticked safety
// steps and the time), the report document made from it in the inspection
// report's shape (also the body of the PDF request) and its message text.
#include "lib/core/base/json_view.h"
#include "runtime/instant.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <optional>

namespace mer {

inline constexpr const char* kAccidentDraftKey = "accident.draft";
// The report's pictures are the blobs "accident-0" to "accident-7".
inline constexpr const char* kAccidentPhotos = "accident";
inline constexpr int kAccidentPhotoSlots = 8;

// The fields, in page order; the first five describe the other side.
inline constexpr std::array<const char*, 7> kAccidentFields{"name", "phone", "plate", "car", "insurer", "place", "what"};
// The safety steps, in page order.
inline constexpr std::array<const char*, 6> kAccidentSteps{"safe", "hurt", "warn", "police", "photos", "agree"};

struct AccidentDraft {
    std::map<QString, QString> fields;  // field id -> text as typed
    QStringList done;                   // ticked step ids
    std::optional<rt::Instant> at;      // the accident's time, once fixed

    // Never fails: a missing or undecodable value is an empty draft; field
    // values and steps that are not texts are left out, so is an "at" that
    // does not read as a time.
    static AccidentDraft fromJson(JsonView value);
    // The stored form with `at` as local ISO-8601 time without a zone.
    rt::Json toJson(rt::Instant at) const;

    bool operator==(const AccidentDraft&) const = default;
};

struct AccidentWords {
    QString title;       // the report's title
    QString when;        // the time fact's label
    QString place;       // the place fact's and field's label
    QString car;         // the own car fact's label
    QString other;       // the other side's section title
    QString what;        // the notes title
    QString disclaimer;
    std::function<QString(const QString& field)> label;  // a field's label; must be given
};

// Report and item texts are cut at this many characters.
inline constexpr int kAccidentCut = 200;

// The report document of the draft's fields: "locale", "title", "facts"
// (when, the place, the own car line when there is one), one section of the
// filled details of the other side (a placeholder item when none is filled),
// the notes when "what" is filled, the disclaimer. Words without the labels
// are refused (std::invalid_argument).
rt::Json accidentReport(const AccidentDraft& draft, const AccidentWords& words, const QString& locale, const QString& when,
                        const std::optional<QString>& carLine);

// The message text: the plain report text without a summary, with a bullet
// for every item and no more than one empty line in a row.
QString accidentMessage(rt::Json report);

// The local wall-clock time as "YYYY-MM-DDTHH:MM:SS.ffffff" (no zone).
QString isoLocal(rt::Instant t);

}  // namespace mer
