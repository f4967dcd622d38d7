#pragma once
// The two records the desk's offline layer keeps per workshop: a queued write
// (DeskQueuedWrite) and a write sent lately (DeskSent), with their stored JSON forms.
#include "lib/core/base/json_view.h"
#include "runtime/instant.h"
#include "runtime/json.h"

#include <QString>
#include <optional>

namespace mer {

struct DeskQueuedWrite {
    QString id;   // names the write in outcomes and in DeskSent
    QString key;  // the Idempotency-Key sent with it
    QString method;
    QString path;  // as the caller gave it (temporary ids stay)
    rt::Json body = rt::Json::object();
    QString kind;
    rt::Instant at;
    std::optional<qint64> temp;
    QString state = QStringLiteral("wait");  // "wait" or "refused"
    std::optional<QString> code;
    std::optional<QString> message;
    std::optional<QString> reason;
    bool today = false;    // book on today when replayed
    bool offline = false;  // no caller waits for it any more

    bool waits() const { return state == u"wait"; }
    // A copy of the body when it is an object, else an empty object.
    rt::Json b() const;
    // The third piece of the path as an integer (/shop/jobs/12/status -> 12).
    std::optional<qint64> idAt() const;

    static std::optional<DeskQueuedWrite> of(JsonView json);
    rt::Json toJson() const;
};

struct DeskSent {
    QString id;
    QString kind;
    rt::Json body;
    rt::Instant at;
    rt::Instant sentAt;
    std::optional<QString> no;
    rt::Json notes = rt::Json::array();  // JSON objects
    bool seen = false;

    bool hasNotes() const { return notes.is_array() && !notes.empty(); }
    static std::optional<DeskSent> of(JsonView json);
    rt::Json toJson() const;
};

// The path split at "/" with the empty pieces dropped.
QStringList deskSegments(const QString& path);
// A whole decimal number (optional "-"), or none.
std::optional<qint64> deskParseInt(const QString& text);

}  // namespace mer
