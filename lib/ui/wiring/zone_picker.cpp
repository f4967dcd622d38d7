/*
 * Draws the car map scaled to the space at hand and turns a tap on it into a zone id. The build
 * works out one scale from the layout's limits and hands it to a stateful area, which uses it both
 * to paint and to bring the tap's pixels back to map units, so drawing and hit test agree. The
 * area reports the zone through onPick and keeps no choice itself: the new choice shows once the
 * owner passes it back as chosen.
 */
#include "lib/ui/wiring/zone_picker.h"

#include "lib/core/base/json_read.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <limits>

namespace mer {
namespace wiring_zone_picker_detail {

// An entry that gives no number counts as 0, so an odd value in the drawing doesn't stop the rest
// from being painted.
double num(const rt::Json& v) { return jReal(v).value_or(0); }

// A press that moves less than this is a tap.
constexpr double kTapSlop = 6;

// Stateful because a press has to be remembered from its start to its end. It is made only with a
// map present, which its state relies on when it reads the width and height.
class PickerArea : public tk::StatefulWidget {
public:
    PickerArea(WiringZonePicker::Args a, double s, MerLook look) : args(std::move(a)), s(s), look(look) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    WiringZonePicker::Args args;
    double s;
    MerLook look;
};

class PickerAreaState : public tk::State<PickerArea> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override {
        const PickerArea& w = widget();
        const double width = w.args.map->width * w.s, height = w.args.map->height * w.s;
        auto painter = std::make_shared<WiringZonesPainter>(w.args.map, w.args.part, w.args.chosen, w.s, w.look);
        // Taps are told from the start and end of a drag, with the tap callback left empty, so
        // that a finger that slides a little still counts.
        return tk::DragDetector({.onStart = [this](const tk::DragDetails& d) { press_ = std::make_pair(d.x, d.y); },
                                 .onUpdate = {},
                                 .onEnd = [this](const tk::DragDetails& d) { release(d.x, d.y); },
                                 .onTap = {},
                                 .assumedWidth = width,
                                 .assumedHeight = height,
                                 .child = tk::CustomPaint({.painter = painter, .width = width, .height = height})});
    }

private:
    // The distance is the sum of both directions: a slip of 3 across and 3 down makes 6 and is
    // still a tap, 4 and 3 make 7 and is not. The press is cleared either way, so an end without a
    // start picks nothing.
    void release(double x, double y) {
        const bool tap = press_ && std::abs(press_->first - x) + std::abs(press_->second - y) <= kTapSlop;
        press_.reset();
        if (!tap) return;
        const PickerArea& w = widget();
        // A scale of 0 means nothing could be fitted, and the division below would have no
        // meaning.
        if (w.s <= 0) return;
        const std::optional<QString> zone = WiringZonePicker::zoneAt(*w.args.map, x / w.s, y / w.s);
        if (zone && w.args.onPick) w.args.onPick(*zone);
    }

    std::optional<std::pair<double, double>> press_;
};

std::unique_ptr<tk::StateBase> PickerArea::createState() const { return std::make_unique<PickerAreaState>(); }

}  // namespace wiring_zone_picker_detail

using namespace wiring_zone_picker_detail;

// First looks for zones that contain the point, edges included, and takes the one with the
// smallest area, so a small zone inside a large one can be picked. Of equal areas the first in the
// map's order wins. Only a point outside all zones goes on to the search by centre.
std::optional<QString> WiringZonePicker::zoneAt(const wiring::WiringMap& map, double x, double y) {
    const QString* best = nullptr;
    double bestArea = std::numeric_limits<double>::infinity();
    for (const auto& [id, r] : map.zones) {
        if (x < r.x || x > r.x + r.width || y < r.y || y > r.y + r.height) continue;
        const double area = r.width * r.height;
        if (area < bestArea) {
            bestArea = area;
            best = &id;
        }
    }
    if (best) return *best;
    // Distances are compared squared, which saves the root. A centre 12 across and 15 down gives
    // 369 and counts; 12 and 16 give exactly 400 and do not.
    double bestDistance = 400;  // closer than 20 map units
    for (const auto& [id, r] : map.zones) {
        const double dx = r.x + r.width / 2 - x, dy = r.y + r.height / 2 - y;
        const double d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = &id;
        }
    }
    return best ? std::optional<QString>(*best) : std::nullopt;
}

// The smaller of the two ratios, so the whole map fits: a map of 400 × 200 in a space of 200 × 300
// gives 0.5 by width and 1.5 by height, hence 0.5. An unbounded side leaves the decision to the
// other one; with both unbounded, or a map without size, the result is 0.
double WiringZonePicker::scaleFor(const wiring::WiringMap& map, double maxWidth, double maxHeight) {
    if (map.width <= 0 || map.height <= 0) return 0;
    const double byWidth = std::isfinite(maxWidth) ? maxWidth / map.width : std::numeric_limits<double>::infinity();
    const double byHeight = std::isfinite(maxHeight) ? maxHeight / map.height : byWidth;
    // The upper bound is kept at 0 or more because std::clamp requires it not to lie below the
    // lower one.
    const double s = std::clamp(byHeight, 0.0, std::max(0.0, byWidth));
    return std::isfinite(s) ? s : 0;
}

tk::WidgetPtr WiringZonePicker::build(tk::BuildContext& context) const {
    const Args a = args;
    const MerLook look = MerLook::of(context);
    QString label;
    if (a.chosen && a.map) label = a.map->zoneName(*a.chosen);
    tk::WidgetPtr area = tk::SizedBox::shrink();
    if (a.map) {
        // The closure holds its own copy of the arguments, so it doesn't depend on this widget
        // when the layout runs.
        area = tk::LayoutBuilder([a, look](tk::BuildContext&, const tk::BoxConstraints& c) -> tk::WidgetPtr {
            const double s = scaleFor(*a.map, c.maxWidth, c.maxHeight);
            return tk::Center(std::make_shared<PickerArea>(a, s, look));
        });
    }
    // Assistive tools get the chosen zone's name in place of the drawing, or an empty label before
    // a choice. The drawing is laid out left to right in every language.
    return tk::Semantics({.label = label,
                          .excludeSemantics = true,
                          .child = tk::Directionality({.textDirection = tk::TextDirection::ltr, .child = area}),
                          .key = a.key.isNull() ? tk::Key("wc-map") : a.key});
}

// Paints from back to front: body, faint zones, the part's present zones, then the choice on top.
// Positions are multiplied by s, while stroke widths and the zones' corner radius of 5 stay in
// pixels.
void WiringZonesPainter::paint(tk::Canvas& c, tk::Size) const {
    if (!map) return;
    const tk::Paint outline = tk::Paint::stroke(look.ink().withOpacity(0.45), 1.2);
    if (map->draw.is_array()) {
        for (const rt::Json& item : map->draw) {
            // An item holds its kind, its role and four numbers, with a corner radius as an
            // optional seventh entry for a rect. Shorter items are skipped, which keeps the reads
            // by index below within range.
            if (!item.is_array() || item.size() < 6) continue;
            const QString kind = jText(item.at(0)).value_or(QString());
            const QString role = jText(item.at(1)).value_or(QString());
            if (kind == u"rect") {
                // For a rect the four numbers are left, top, width and height; for other kinds
                // they are the two ends of a line.
                const QRectF r(num(item.at(2)) * s, num(item.at(3)) * s, num(item.at(4)) * s, num(item.at(5)) * s);
                const double radius = item.size() > 6 ? num(item.at(6)) * s : 0;
                const bool wheel = role == u"wheel";
                c.drawRRect(r, radius, tk::Paint::fill(wheel ? look.ink().withOpacity(0.6) : look.raised()));
                if (!wheel) c.drawRRect(r, radius, outline);
            } else {
                c.drawLine(num(item.at(2)) * s, num(item.at(3)) * s, num(item.at(4)) * s, num(item.at(5)) * s, outline);
            }
        }
    }
    const auto box = [this](const wiring::WiringRect& r) { return QRectF(r.x * s, r.y * s, r.width * s, r.height * s); };
    const tk::Paint faint = tk::Paint::stroke(look.ink().withOpacity(0.18), 1);
    for (const auto& [id, r] : map->zones) c.drawRRect(box(r), 5, faint);
    const tk::Paint now = tk::Paint::stroke(look.ink().withOpacity(0.5), 2);
    // A place whose zone the map doesn't hold has no box to draw and is passed over; the choice
    // below is treated the same way.
    for (const wiring::WiringPlace& place : part.places)
        if (const wiring::WiringRect* r = map->zone(place.zone)) c.drawRRect(box(*r), 5, now);
    if (chosen)
        if (const wiring::WiringRect* r = map->zone(*chosen)) {
            c.drawRRect(box(*r), 5, tk::Paint::fill(look.accent().withOpacity(0.4)));
            c.drawRRect(box(*r), 5, tk::Paint::stroke(look.accent(), 2.5));
        }
}

// Maps are compared by pointer, not by content. The cast relies on the old painter being of this
// same class.
bool WiringZonesPainter::shouldRepaint(const tk::CustomPainter& old) const {
    const auto& o = static_cast<const WiringZonesPainter&>(old);
    return o.chosen != chosen || o.map != map || o.s != s || !(o.look == look);
}

// Reports what paint would show: zones the map doesn't hold are left out, and the choice is an
// empty string when there is none to draw.
QVariantMap WiringZonesPainter::parameters() const {
    QStringList current;
    if (map)
        for (const wiring::WiringPlace& place : part.places)
            if (map->zone(place.zone)) current << place.zone;
    QString shown;
    if (chosen && map && map->zone(*chosen)) shown = *chosen;
    return {{QStringLiteral("chosen"), shown}, {QStringLiteral("current"), current}, {QStringLiteral("s"), s}};
}

}  // namespace mer
