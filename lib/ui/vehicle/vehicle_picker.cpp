#include "lib/ui/vehicle/vehicle_picker.h"

#include "lib/ui/kit/placeholder_page.h"

namespace mer {
namespace {

class PickerState : public tk::State<VehiclePickerScreen> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override { return PlaceholderPage({.title = QStringLiteral("Choose your car")}); }
};

}  // namespace

std::unique_ptr<tk::StateBase> VehiclePickerScreen::createState() const { return std::make_unique<PickerState>(); }

}  // namespace mer
