#pragma once
// One section of the inspection checklist: its key, its titles by language
// and its items, each a key with its labels by language.
#include "lib/core/base/json_view.h"
#include "runtime/json.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

struct InspectionSection {
    struct Item {
        QString key;
        rt::Json labels;  // texts by language (an object; empty when not given as one)

        bool operator==(const Item&) const = default;
    };

    QString key;
    rt::Json titles;  // texts by language (an object; empty when not given as one)
    std::vector<Item> items;

    // Absent unless an object with a text "key" and an "items" list that keeps
    // at least one object item with a text "key".
    static std::optional<InspectionSection> tryParse(JsonView value);

    // The title in a language: its own entry, else the "en" entry when it has
    // none for the language; the key when what was taken is not a non-empty
    // text (an empty entry does not fall back to "en").
    QString title(const QString& language) const;
    // Each item's key and its label in a language, read as the title is.
    std::vector<std::pair<QString, QString>> itemsIn(const QString& language) const;
    bool operator==(const InspectionSection&) const = default;
};

}  // namespace mer
