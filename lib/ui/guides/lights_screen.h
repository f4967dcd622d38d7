#pragma once
// The dashboard warning lights: a grid of symbols filtered by colour, each
// opening a sheet with what it means and what to do, and above the grid the
// panel that sends a photo of the instrument cluster to the assistant and
// shows the lamps it names.
#include "lib/core/diagnosis/diag_guide.h"
#include "toolkit/tk.h"

namespace mer {

class LightsScreen : public tk::StatefulWidget {
public:
    LightsScreen() : tk::StatefulWidget(tk::Key("lights-screen")) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// The card that photographs the cluster and lists the lamps found.
class LampPhotoPanel : public tk::StatefulWidget {
public:
    LampPhotoPanel() : tk::StatefulWidget(tk::Key("lamp-photo-panel")) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

// The sheet of one light (opened from its tile or a found lamp).
class LightSheet : public tk::StatelessWidget {
public:
    explicit LightSheet(DashLight light) : tk::StatelessWidget(tk::Key("light-sheet")), light(std::move(light)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    DashLight light;
};

// Opens the light's sheet over the page.
void openLightSheet(tk::BuildContext& context, const DashLight& light);

}  // namespace mer
