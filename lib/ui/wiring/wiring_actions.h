#pragma once
// What the parts of the wiring screen (its browse page and its item pages)
// ask of the screen: a change of what it shows, or a sheet or page it opens.
#include "lib/core/catalog/catalog.h"
#include "lib/core/wiring/wiring_book.h"
#include "lib/ui/wiring/car_map.h"
#include "lib/ui/wiring/wiring_picks.h"
#include "toolkit/tk.h"

#include <functional>
#include <memory>
#include <optional>

namespace mer::wiring {
struct Circuit;
class CircuitBook;
}

namespace mer {

class WiringActions {
public:
    // Makes a change to what the screen shows, then rebuilds it.
    virtual void change(const std::function<void()>& fn) = 0;
    // Opens an item on top of the stack.
    virtual void pick(WiringPick p) = 0;

    // The browse page's own.
    virtual void chooseCar() = 0;
    virtual void showLegend(std::shared_ptr<const wiring::WiringMap> map) = 0;
    virtual void setLines(bool on) = 0;
    virtual void setRightHand(bool on) = 0;
    virtual void setDiesel(const Variant* variant, bool diesel) = 0;
    // The drawn car of a map, the whole car or a window onto `view`.
    virtual tk::WidgetPtr carMap(tk::BuildContext& ctx, std::shared_ptr<const wiring::WiringMap> map, const WiringScene& scene,
                                 std::optional<wiring::WiringView> view, std::optional<double> height) = 0;

    // The item pages' own.
    virtual void openCircuit(const QString& system) = 0;
    virtual void toggleTick(const QString& system, int step) = 0;
    virtual void toggleFocus(const QString& part) = 0;
    virtual void openCode(const QString& code) = 0;
    virtual void openDrawing(const wiring::Circuit* circuit, std::shared_ptr<const wiring::CircuitBook> circuits) = 0;
    virtual void reportFix(std::shared_ptr<const wiring::WiringMap> map, wiring::WiringPart part, QString carName) = 0;

protected:
    ~WiringActions() = default;
};

}  // namespace mer
