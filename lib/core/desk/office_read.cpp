#include "lib/core/desk/office_read.h"

#include "lib/core/base/json_read.h"

namespace mer::officeread {

QStringList texts(const rt::Json& obj, std::string_view key) {
    QStringList out;
    for (const rt::Json& e : jListOf(obj, key)) out.append(jStr(e).value_or(QStringLiteral("null")));
    return out;
}

}  // namespace mer::officeread
