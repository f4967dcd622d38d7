/*
 * Turns each item of a JSON list into one text, in list order.
 */
#include "lib/core/desk/office_read.h"

namespace mer::officeread {

QStringList texts(JsonView list) {
    QStringList out;
    list.eachElement([&](JsonView e) { out.append(e.str().value_or(QStringLiteral("null"))); });
    return out;
}

}  // namespace mer::officeread
