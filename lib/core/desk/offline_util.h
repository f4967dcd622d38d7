#pragma once
// Small helpers the parts of the desk's offline layer share.
#include "lib/core/service/api_errors.h"
#include "runtime/json.h"

#include <QString>
#include <QUuid>

namespace mer {

// A text value as it is; anything else as the empty text.
inline QString deskText(const rt::Json& v) {
    return v.is_string() ? rt::toQString(v.get_ref<const std::string&>()) : QString();
}

// A fresh UUID version 4, in its 36-character form.
inline QString deskUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Thrown when the workshop or user changed under an operation: its answer
// belongs to a desk that is no longer shown.
inline NetworkException deskPlaceChanged() { return NetworkException(QStringLiteral("place_changed")); }

}  // namespace mer
