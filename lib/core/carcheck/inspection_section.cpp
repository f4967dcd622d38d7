#include "lib/core/carcheck/inspection_section.h"

#include "lib/core/base/json_read.h"

#include <string>

namespace mer {

std::optional<InspectionSection> InspectionSection::tryParse(const rt::Json& value) {
    if (!value.is_object()) return std::nullopt;
    const rt::Json& key = jField(value, "key");
    const rt::Json& items = jField(value, "items");
    if (!key.is_string() || !items.is_array()) return std::nullopt;
    InspectionSection s;
    s.key = rt::toQString(key.get_ref<const std::string&>());
    s.titles = jField(value, "titles");
    for (const rt::Json& item : items) {
        if (!item.is_object()) continue;
        const rt::Json& itemKey = jField(item, "key");
        if (!itemKey.is_string()) continue;
        s.items.push_back(Item{rt::toQString(itemKey.get_ref<const std::string&>()), jField(item, "labels")});
    }
    if (s.items.empty()) return std::nullopt;
    return s;
}

}  // namespace mer
