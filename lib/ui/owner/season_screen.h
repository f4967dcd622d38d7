#pragma once
// Four checks before the coming season, each with what the car's service log
// says about it and a way to the nearest service centre for it.
#include "toolkit/tk.h"

namespace mer {

class SeasonScreen : public tk::StatelessWidget {
public:
    explicit SeasonScreen(tk::Key key = {}) : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

}  // namespace mer
