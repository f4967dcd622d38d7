/*
 * Reads a section of the inspection from JSON and gives its wording in a language. The
 * translations are kept as raw JSON and looked up at each call, with the key as the last resort,
 * so a faulty translation does not lose an item.
 */
#include "lib/core/carcheck/inspection_section.h"

#include "lib/core/base/json_read.h"

#include <string>

namespace mer {

std::optional<InspectionSection> InspectionSection::tryParse(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    std::optional<QString> key = value["key"].text();
    const JsonView items = value["items"];
    if (!key || !items.isList()) return std::nullopt;
    InspectionSection s;
    s.key = std::move(*key);
    s.titles = value["titles"].map();
    s.items = items.list([](JsonView item) -> std::optional<Item> {
        std::optional<QString> itemKey = item["key"].text();
        if (!itemKey) return std::nullopt;
        return Item{std::move(*itemKey), item["labels"].map()};
    });
    // Items without a text key were dropped above; if none is left, the whole section is refused.
    if (s.items.empty()) return std::nullopt;
    return s;
}

namespace inspection_section_impl {

// The text of `value` in a language, or `fallback`.
QString textIn(const rt::Json& value, const QString& language, const QString& fallback) {
    if (!value.is_object()) return fallback;
    // The language's entry when there is one (even an unusable one), else English.
    const std::string own = language.toStdString();
    // With {"de": null, "en": "Tyres"}, German picks the null and ends at the fallback, while
    // French, having no entry, gets "Tyres".
    const rt::Json& picked = value.contains(own) ? jField(value, own) : jField(value, "en");
    return jNonEmpty(picked).value_or(fallback);
}

}  // namespace inspection_section_impl

QString InspectionSection::title(const QString& language) const { return inspection_section_impl::textIn(titles, language, key); }

std::vector<std::pair<QString, QString>> InspectionSection::itemsIn(const QString& language) const {
    std::vector<std::pair<QString, QString>> out;
    out.reserve(items.size());
    // Each label travels with its key, in section order, so the caller can look up the item's
    // state.
    for (const Item& item : items) out.emplace_back(item.key, inspection_section_impl::textIn(item.labels, language, item.key));
    return out;
}

}  // namespace mer
