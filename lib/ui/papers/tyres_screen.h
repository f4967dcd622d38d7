#pragma once
// The current car's tyre set: each wheel's DOT date code with its age and
// verdict, the axle and old-stock warnings, the brand and the fitting day.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class TyresScreen : public tk::StatefulWidget {
public:
    explicit TyresScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
