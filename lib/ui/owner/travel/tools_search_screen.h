#pragma once
// Every owner tool with a search field: the recently opened tools and the
// catalogue groups without a query, the matching tools with one.
#include "toolkit/tk.h"

namespace mer {

struct ToolsSearchArgs {
    QString query;  // what the search starts with (what was typed on the home tab)
};

class ToolsSearchScreen : public tk::StatefulWidget {
public:
    explicit ToolsSearchScreen(ToolsSearchArgs a = {}) : args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    ToolsSearchArgs args;
};

}  // namespace mer
