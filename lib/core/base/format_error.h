#pragma once
// A service answer or stored value whose shape a reader cannot accept (a
// list given as an object, say). Most readers never raise it: only those
// whose callers must tell a malformed answer from an empty one.
#include <stdexcept>
#include <string>

namespace mer {

class FormatError : public std::runtime_error {
public:
    explicit FormatError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace mer
