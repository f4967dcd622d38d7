#pragma once
// A chassis number checked with the car-data service, and the recalls of the
// car's model: for the current car of the garage, or for another car (one the
// user may buy).
#include "toolkit/tk.h"

#include <QString>
#include <memory>

namespace mer {

class VinScreen : public tk::StatefulWidget {
public:
    struct Args {
        bool mine = true;  // the current car of the garage; false: another car
        tk::Key key;
    };
    explicit VinScreen(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

// The public recalls page of the car-data service and its short address.
inline constexpr const char* kRecallsPage = "https://www.nhtsa.gov/recalls";
inline constexpr const char* kRecallsPageLabel = "nhtsa.gov/recalls";

}  // namespace mer
