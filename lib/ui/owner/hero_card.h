#pragma once
// The large card at the top of the owner's home: the car's picture sliding
// in, its variant line and the car's odometer (the highest known of its
// record, its log and its readings) counting up to its value.
#include "lib/core/records/garage.h"
#include "toolkit/tk.h"

#include <optional>

namespace mer {

struct HeroCardArgs {
    Vehicle vehicle;
    tk::Key key;
};

class HeroCard : public tk::StatelessWidget {
public:
    explicit HeroCard(HeroCardArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    HeroCardArgs args;
};

}  // namespace mer
