#pragma once
// Every owner tool with a search field: the recently opened tools and the
// catalogue groups without a query, the matching tools with one.
#include "toolkit/tk.h"

namespace mer {

class ToolsSearchScreen : public tk::StatefulWidget {
public:
    ToolsSearchScreen() = default;
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
