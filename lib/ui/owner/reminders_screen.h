#pragma once
// The maintenance reminders of the current car.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class RemindersScreen : public tk::StatefulWidget {
public:
    explicit RemindersScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
