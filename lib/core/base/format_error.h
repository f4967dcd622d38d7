#pragma once
// A service answer or stored value whose shape a reader cannot accept (a
// list given as an object, say). Most readers never raise it: only those
// whose callers must tell a malformed answer from an empty one.
#include "runtime/error.h"

#include <string>

namespace mer {

// Domain "format", code "malformed".
class FormatError : public rt::Error {
public:
    explicit FormatError(const std::string& what) : rt::Error(QStringLiteral("format"), QStringLiteral("malformed"), what) {}
};

}  // namespace mer
