#pragma once
// The walk-round inspection a person fills in (one draft per device, kept as
// JSON), the report document made from it (also the body of the PDF request,
// so its keys are a wire format shared with the technician and accident
// reports) and the plain text of such a document.
#include "lib/core/base/json_view.h"
#include "lib/core/carcheck/inspection_section.h"
#include "runtime/json.h"

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

struct InspectionCode {
    QString code;
    QString status;  // "stored", "pending" or "permanent"

    bool operator==(const InspectionCode&) const = default;
};

struct InspectionCounts {
    qint64 issues = 0;
    qint64 ok = 0;
    qint64 unchecked = 0;

    bool operator==(const InspectionCounts&) const = default;
};

struct InspectionDraft {
    QString car;
    QString odometer;
    QString notes;
    std::map<QString, QString> states;     // item key -> "ok" or "issue"
    std::map<QString, QString> itemNotes;  // item key -> its note
    std::optional<std::vector<InspectionCode>> codes;  // none until a read was done
    bool simulated = false;

    // Never fails: a value of the wrong kind gives the default draft, and
    // wrongly typed fields read as their defaults.
    static InspectionDraft fromJson(JsonView value);
    rt::Json toJson() const;
    // Every item of every section counted by its state; any state other than
    // "ok" and "issue" counts as not checked.
    InspectionCounts tally(const std::vector<InspectionSection>& sections) const;

    bool operator==(const InspectionDraft&) const = default;
};

// The words of the report in its language.
struct InspectionWords {
    QString title;  // the page title
    // The summary line of the counts; must be given.
    std::function<QString(qint64 ok, qint64 issues, qint64 unchecked)> summary;
    QString car, odometer;
    QString ok, issue, unchecked;
    QString codesTitle, noCodes;
    QString pending, permanent, stored;
    QString notes;
    QString disclaimer;
};

// The report document: {"locale", "title", "summary", "simulated"?,
// "facts": [{"label", "value"}], "sections": [{"title", "items": [{"label",
// "state", "stateLabel", "note"?}]}], "codesTitle"?, "codes"?: [{"code",
// "text"}], "notesTitle"?, "notes"?, "disclaimer"}. Words without the summary
// are refused (std::invalid_argument).
rt::Json inspectionReport(const InspectionDraft& draft, const std::vector<InspectionSection>& sections, const InspectionWords& words,
                          const QString& language);

// The plain text of a report document: title and summary, the facts, each
// section with a checked item ("✓" fine, "✕" otherwise, " — " and its note),
// the codes line, the notes and the disclaimer. A section with nothing
// checked is left out whole.
QString inspectionText(const rt::Json& report);

}  // namespace mer
