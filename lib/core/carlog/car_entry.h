#pragma once
// The envelope of a car-book entry (an id, a vehicle, a kind and a free data
// map) and the value readers and writers the typed entries share.
#include "lib/core/base/json_view.h"
#include "runtime/instant.h"
#include "runtime/json.h"

#include <QString>
#include <optional>

namespace mer {

struct CarEntry {
    QString id;
    QString vehicleId;
    QString kind;
    rt::Json data = rt::Json::object();  // the store never looks inside

    // None unless the value is an object with a text "id", a text "kind" and
    // an object "data".
    static std::optional<CarEntry> tryParse(JsonView value);
    // {"id", "vehicleId", "kind", "data"}: also the stored form.
    rt::Json toJson() const;

    bool operator==(const CarEntry&) const = default;
};

// UTC, ISO-8601 with milliseconds (microseconds when not zero) and "Z".
QString bookIso(rt::Instant t);
// The members whose value is not null, in order (empty texts are kept).
rt::Json bookClean(const rt::Json& map);
// The members whose value is neither null nor the empty text, in order.
rt::Json ledgerClean(const rt::Json& map);

}  // namespace mer
