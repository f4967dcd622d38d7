#pragma once
// The assistant's latest review of the current car: its summary and
// findings with their actions, when it was made, and the buttons that ask
// for a new or deeper review or open the question screen. Before the owner
// agreed to the assistant it shows the data notice instead.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class SmartAssistantScreen : public tk::StatefulWidget {
public:
    explicit SmartAssistantScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
