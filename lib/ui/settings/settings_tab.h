#pragma once
// The settings tab of the home shell.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class SettingsTab : public tk::StatefulWidget {
public:
    explicit SettingsTab(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
