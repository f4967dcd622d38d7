#pragma once
// Small helpers the parts of the desk's offline layer share.
#include "lib/core/base/uuid.h"
#include "lib/core/service/api_errors.h"
#include "runtime/json.h"

#include <QString>

namespace mer {

// A fresh UUID version 4, in its 36-character form.
inline QString deskUuid() { return newUuid(); }

// Thrown when the workshop or user changed under an operation: its answer
// belongs to a desk that is no longer shown.
inline NetworkException deskPlaceChanged() { return NetworkException(QStringLiteral("place_changed")); }

}  // namespace mer
