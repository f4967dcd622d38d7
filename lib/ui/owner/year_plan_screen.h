#pragma once
// What the current car is expected to cost over the next twelve months:
// services, papers to renew and fuel or charging, with where each amount
// comes from.
#include "toolkit/tk.h"

namespace mer {

class YearPlanScreen : public tk::StatelessWidget {
public:
    explicit YearPlanScreen(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

}  // namespace mer
