#pragma once
// A variant's side illustration from the service's picture catalogue, with a
// small "Illustration" label, or the caller's fallback while there is none
// (no entry, not downloaded yet, a hash mismatch, bytes that are no picture).
#include "lib/controller/facades/garage_facade.h"
#include "toolkit/tk.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace mer {

class GarageFacade;

struct CarSidePictureArgs {
    GarageFacade* app = nullptr;  // must outlive the control
    std::optional<QString> variantId;
    QString name;  // the car's name, for assistive technology
    std::function<tk::WidgetPtr(tk::BuildContext&)> fallback;
    tk::Key key;
};

class CarSidePicture : public tk::StatefulWidget {
public:
    explicit CarSidePicture(CarSidePictureArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    CarSidePictureArgs args;
};

}  // namespace mer
