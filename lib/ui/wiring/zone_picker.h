#pragma once
// The drawing on which a user shows where a part really sits: the car's body
// outline with every zone as a faint box, the zones where the map places the
// part now, and the zone chosen so far. A tap picks the innermost zone under
// it, or the nearest zone centre within 20 map units.
#include "lib/core/wiring/wiring_book.h"
#include "lib/ui/kit/look.h"
#include "toolkit/tk.h"

#include <functional>
#include <memory>
#include <optional>

namespace mer {

class WiringZonePicker : public tk::StatelessWidget {
public:
    struct Args {
        std::shared_ptr<const wiring::WiringMap> map;
        wiring::WiringPart part;
        std::optional<QString> chosen;
        std::function<void(const QString& zone)> onPick;
        tk::Key key;
    };
    explicit WiringZonePicker(Args a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    Args args;

    // The zone under the map point (x, y), or none.
    static std::optional<QString> zoneAt(const wiring::WiringMap& map, double x, double y);
    // Pixels per map unit for a space of at most maxWidth × maxHeight.
    static double scaleFor(const wiring::WiringMap& map, double maxWidth, double maxHeight);
};

// Draws the outline, the zones, the part's current boxes and the choice.
class WiringZonesPainter : public tk::CustomPainter {
public:
    WiringZonesPainter(std::shared_ptr<const wiring::WiringMap> map, wiring::WiringPart part,
                       std::optional<QString> chosen, double s, MerLook look)
        : map(std::move(map)), part(std::move(part)), chosen(std::move(chosen)), s(s), look(look) {}
    void paint(tk::Canvas& canvas, tk::Size size) const override;
    bool shouldRepaint(const tk::CustomPainter& old) const override;
    QVariantMap parameters() const override;

    std::shared_ptr<const wiring::WiringMap> map;
    wiring::WiringPart part;
    std::optional<QString> chosen;
    double s;
    MerLook look;
};

}  // namespace mer
