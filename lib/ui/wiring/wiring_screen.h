#pragma once
// The wiring screen: one car's wiring map to browse (the drawn car, symptoms,
// systems, parts, computers and the OBD socket), to search, and to open item
// by item (a part, a system with its test steps, a symptom, a computer), with
// the car chosen here, the right-hand-drive, wire and diesel switches, and
// the stack of opened items that back steps through before it leaves.
#include "lib/controller/facades/log_facade.h"
#include "lib/controller/facades/shop_facade.h"
#include "lib/controller/facades/wiring_facade.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/wiring/wiring_book.h"
#include "toolkit/tk.h"

#include <optional>

namespace mer {

class LogFacade;
class ShopFacade;
class WiringFacade;

// What the car of a wiring map is read from: the wiring book's kept choices
// and fixes, whether the app works at a workshop, and the car's log (the
// fuel bought tells a combustion car's diesel parts).
struct WiringAreas {
    WiringFacade& wiring;
    ShopFacade& shop;
    LogFacade& log;
};
// The areas of the scope above `context`, without listening.
WiringAreas wiringAreas(tk::BuildContext& context);

struct WiringScreenArgs {
    std::optional<QString> code;      // a fault code the screen is opened for
    std::optional<QString> system;    // a wiring system to open at once
    std::optional<Variant> variant;   // the car to show; none: the start car
    std::optional<QString> variantId; // the car to show by its catalogue id, when `variant` is none
    bool other = false;               // the car is not the user's own
};

class WiringScreen : public tk::StatefulWidget {
public:
    explicit WiringScreen(WiringScreenArgs a = {}) : args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    WiringScreenArgs args;
};

// The car the wiring map is drawn for when nobody names one.
const Variant* wiringStartCar(const WiringAreas& app);
// The cars recently chosen in the wiring screen, in stored order.
std::vector<const Variant*> wiringRecentCars(WiringFacade& app);
// The stored list after choosing `variantId`: it first, then up to 4 earlier.
QStringList wiringRecentAfter(WiringFacade& app, const QString& variantId);
// Whether the map of a combustion car shows the diesel parts.
bool wiringDiesel(const WiringAreas& app, const Variant* variant, bool other);
// The car identity of the map of a variant, or of no variant.
wiring::WiringCar wiringCarOf(const WiringAreas& app, const Variant* variant, bool other, bool rightHand);
// The wiring map of a variant, else of the start car (for other screens).
std::shared_ptr<const wiring::WiringMap> wiringMapOf(const WiringAreas& app, const wiring::WiringBook& book, const Variant* variant = nullptr);
// "2018–2020", "2015", "2021–" or "".
QString wiringYears(const Variant& variant, int currentYear);
// Make, model, the years (isolated left to right) and the trim.
QString wiringCarName(const CatalogBundle& catalog, const Variant& variant, const QString& lang, int currentYear);

}  // namespace mer
