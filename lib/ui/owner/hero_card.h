#pragma once
// The large card at the top of the owner's home: the car's picture sliding
// in, its variant line and the odometer counting up to its value.
#include "lib/core/records/car_events.h"
#include "lib/core/records/garage.h"
#include "toolkit/tk.h"

#include <optional>

namespace mer {

struct HeroCardArgs {
    Vehicle vehicle;
    std::optional<CarEvent> reading;  // the newest reading event of the car's feed
    tk::Key key;
};

class HeroCard : public tk::StatelessWidget {
public:
    explicit HeroCard(HeroCardArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    HeroCardArgs args;
};

}  // namespace mer
