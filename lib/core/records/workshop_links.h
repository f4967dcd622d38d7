#pragma once
// The workshop or parts shop that the signed-in user runs, as the user record
// carries it under "shop".
#include "lib/core/base/json_view.h"
#include "runtime/json.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mer {

struct MyPlace {
    qint64 id = 0;
    QString name;
    QString type = QStringLiteral("workshop");  // "parts" for a parts seller
    QString status = QStringLiteral("pending");  // "verified" when open
    QString role = QStringLiteral("technician");
    QStringList may;  // the staff member's rights, without repeats, in order

    // Absent when the value is not an object. Texts must be non-empty to
    // count; "id" is a whole number (a real is cut, a text is not read).
    // Elements of "may" that are not texts are kept in their printed form.
    // Raises FormatError when "may" is present but not a list.
    static std::optional<MyPlace> of(JsonView value);
    // {"id", "name", "type", "status", "role", "may"}: of() reads it back equal.
    rt::Json toJson() const;

    bool open() const { return status == u"verified"; }
    bool parts() const { return type == u"parts"; }

    bool operator==(const MyPlace&) const = default;
};

}  // namespace mer
