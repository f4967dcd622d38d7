#include "lib/core/base/json_aside.h"

#include <utility>
#include <vector>

namespace mer {

bool jsonAtLeast(const rt::Json& json, std::size_t values) {
    if (values <= 1) return true;
    std::size_t seen = 1;
    // The levels being walked, each as where it stands and where it ends:
    // as deep as the answer, never as wide as a list of it.
    std::vector<std::pair<rt::Json::const_iterator, rt::Json::const_iterator>> levels;
    if (json.is_structured() && !json.empty()) levels.emplace_back(json.cbegin(), json.cend());
    while (!levels.empty()) {
        auto& [at, end] = levels.back();
        if (at == end) {
            levels.pop_back();
            continue;
        }
        const rt::Json& value = *at;
        ++at;
        if (++seen >= values) return true;
        if (value.is_structured() && !value.empty()) levels.emplace_back(value.cbegin(), value.cend());
    }
    return false;
}

}  // namespace mer
