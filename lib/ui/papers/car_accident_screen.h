#pragma once
// One accident of a car for its public history: the day, how bad, whether it
// was repaired, a short note and up to 8 photos (from the camera or the
// accident report kept on this device). Every change goes straight to the
// service. The page closes with true when anything was stored or deleted
// there, so its opener reloads.
#include "lib/core/carlog/car_history.h"
#include "toolkit/tk.h"

#include <memory>
#include <optional>

namespace mer {

inline constexpr int kAccidentPhotoMax = 8;

class CarAccidentScreen : public tk::StatefulWidget {
public:
    struct Args {
        QString vehicleId;
        std::optional<OwnAccident> accident;  // none: a new accident
        tk::Key key;
    };
    explicit CarAccidentScreen(Args a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;
};

}  // namespace mer
