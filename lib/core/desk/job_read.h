#pragma once
// The two rules of the desk's job and bill records that json_read has no
// reader for: a money map and a nested object read in place. Every other
// member is read through json_read.
#include "runtime/json.h"

#include <QString>
#include <string_view>
#include <utility>
#include <vector>

namespace mer::jobread {

// Currency code -> amount for the members that are numbers, in order.
std::vector<std::pair<QString, double>> moneyMap(const rt::Json& obj, std::string_view key);

// The member when it is an object, else a static empty object.
const rt::Json& object(const rt::Json& obj, std::string_view key);

}  // namespace mer::jobread
