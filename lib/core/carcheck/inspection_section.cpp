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

namespace inspection_section_impl {

// The text of `value` in a language, or `fallback`.
QString textIn(const rt::Json& value, const QString& language, const QString& fallback) {
    if (!value.is_object()) return fallback;
    auto it = value.find(language.toStdString());
    if (it == value.end()) it = value.find("en");
    if (it == value.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return fallback;
    return rt::toQString(it->get_ref<const std::string&>());
}

}  // namespace inspection_section_impl

QString InspectionSection::title(const QString& language) const { return inspection_section_impl::textIn(titles, language, key); }

std::vector<std::pair<QString, QString>> InspectionSection::itemsIn(const QString& language) const {
    std::vector<std::pair<QString, QString>> out;
    out.reserve(items.size());
    for (const Item& item : items) out.emplace_back(item.key, inspection_section_impl::textIn(item.labels, language, item.key));
    return out;
}

}  // namespace mer
