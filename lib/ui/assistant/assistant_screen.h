#pragma once
// The car memory: the owner asks about the current car's own records and
// gets answers worked out from them, each with the records, attachments or
// events it rests on, which open from the answer.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class AssistantScreen : public tk::StatefulWidget {
public:
    explicit AssistantScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
