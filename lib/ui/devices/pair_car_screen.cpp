#include "lib/ui/devices/pair_car_screen.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {

std::unique_ptr<tk::StateBase> PairCarScreen::createState() const {
    return std::make_unique<PlaceholderState<PairCarScreen>>(QStringLiteral("Pair a car screen"));
}

}  // namespace mer
