#pragma once
// One section of the inspection checklist: its key, its titles by language
// and its items, each a key with its labels by language.
#include "runtime/json.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

struct InspectionSection {
    struct Item {
        QString key;
        rt::Json labels;  // as given: texts by language

        bool operator==(const Item&) const = default;
    };

    QString key;
    rt::Json titles;  // as given: texts by language
    std::vector<Item> items;

    // Absent unless an object with a text "key" and an "items" list that keeps
    // at least one object item with a text "key".
    static std::optional<InspectionSection> tryParse(const rt::Json& value);
    bool operator==(const InspectionSection&) const = default;
};

}  // namespace mer
