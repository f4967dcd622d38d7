#pragma once
// The dashcam page: what the feature does, where things stand, the three
// set-up steps (camera, Google account, choices) and the clips waiting on
// this device and kept in Drive.
#include "toolkit/tk.h"

#include <memory>

namespace mer {

class DashCamScreen : public tk::StatefulWidget {
public:
    explicit DashCamScreen(tk::Key key = {}) : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

}  // namespace mer
