#pragma once
// The users' idea board: write what the app lacks, see the ideas let
// through with the team's answer, and vote for those you want too.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class IdeasScreen : public tk::StatefulWidget {
public:
    explicit IdeasScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
