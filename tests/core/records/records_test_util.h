#pragma once
// Small helpers shared by the record tests.
#include "runtime/json.h"
#include "runtime/time.h"

#include <string>
#include <string_view>

namespace records_test {

inline rt::Json j(std::string_view text) { return rt::parseJson(text); }
inline std::string dump(const rt::Json& v) { return rt::dumpJson(v); }
inline rt::Instant utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int us = 0) {
    return rt::utcTime(y, mo, d, h, mi, s, us);
}

}  // namespace records_test
