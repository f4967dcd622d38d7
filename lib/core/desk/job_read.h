#pragma once
// The two rules of the desk's job and bill records that the readers have no
// name for: a money map and a nested object read in place. Every other
// member is read through json_read or the view over it.
#include "lib/core/base/json_view.h"
#include "runtime/json.h"

#include <QString>
#include <string_view>
#include <utility>
#include <vector>

namespace mer::jobread {

// Currency code -> amount for the members of a map that are numbers, in
// order; anything but an object gives none.
std::vector<std::pair<QString, double>> moneyMap(JsonView map);

// The member when it is an object, else a static empty object.
const rt::Json& object(const rt::Json& obj, std::string_view key);

}  // namespace mer::jobread
