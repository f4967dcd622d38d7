#pragma once
// JSON values of the application: objects keep their key order, integers stay
// apart from reals.
#include <nlohmann/json.hpp>

namespace rt {
using Json = nlohmann::ordered_json;
}  // namespace rt
