#pragma once
// Fresh identifiers: record ids, client keys and idempotency keys.
#include <QString>

namespace mer {

// A fresh random UUID (version 4) in its 36-character form: lower-case hex
// digits and hyphens, no braces ("1b4e28ba-2fa1-4d3b-a3f5-ef19b5a7633b").
QString newUuid();

}  // namespace mer
