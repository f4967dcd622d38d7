#pragma once
// Preparing a road trip with the current car: the two cities, the distance,
// the price of a litre, there and back and the days away give the estimate of
// kilometres, fuel, cost and tank fills; the reminders and papers that fall
// due before the return; the centres near the way; and the checklist kept
// for the whole application.
#include "toolkit/tk.h"

namespace mer {

class TravelScreen : public tk::StatefulWidget {
public:
    TravelScreen() = default;
    std::unique_ptr<tk::StateBase> createState() const override;

    static constexpr int kMaxDays = 60;
};

// The price field's first text from the newest petrol price: two decimals
// below 10, whole from 10 on, without grouping ("1250", "0.75").
QString travelPriceText(double perLitre);

}  // namespace mer
