#pragma once
// Every owner tool with a search field: the recently opened tools and the
// catalogue groups without a query, the matching tools with one.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

struct ToolsSearchArgs {
    QString query;  // what the search starts with (what was typed on the home tab)
    // The home tab's search text, when the page opened from typing there: the
    // page's field edits that same text, so keys that still reach the home
    // entry while the page opens land in the page's search too.
    std::shared_ptr<tk::TextEditingController> typing;
};

class ToolsSearchScreen : public tk::StatefulWidget {
public:
    explicit ToolsSearchScreen(ToolsSearchArgs a = {}) : args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    ToolsSearchArgs args;
};

}  // namespace mer
