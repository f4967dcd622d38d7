#pragma once
// The report that the wiring map places a part wrongly for a car: the part
// sits in another zone (picked on the drawing) or the car does not have it,
// with the model years it applies to, a note and a photo. Closes with true
// once the service took the report.
//
//   auto shown = WiringFixScreen::open(context, {map, part, car, carName});
//   std::optional<bool> sent = co_await std::move(shown);
#include "lib/controller/facades/shop_facade.h"
#include "lib/core/wiring/wiring_book.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>
#include <memory>
#include <optional>

namespace mer {

class ShopFacade;

// Whether the app's user may report a wrong place: signed in and not a
// guest; at an open workshop only with its "work" right.
bool wiringMayFix(ShopFacade& app);

class WiringFixScreen : public tk::StatefulWidget {
public:
    struct Args {
        std::shared_ptr<const wiring::WiringMap> map;
        wiring::WiringPart part;
        wiring::WiringCar car;
        QString carName;  // as the wiring screen shows the car
    };
    explicit WiringFixScreen(Args a) : args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    Args args;

    // Pushes the screen; true after a report was sent, none when backed out.
    static rt::Task<std::optional<bool>> open(tk::BuildContext& context, Args args);
};

// "zone (how), zone (how)": where the map has the part now, joined with the
// Arabic comma in Arabic and Kurdish.
QString wiringPlacesText(const wiring::WiringMap& map, const wiring::WiringPart& part, const QString& lang);

}  // namespace mer
