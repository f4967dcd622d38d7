#pragma once
// The car map of the wiring screen: the drawn outline of the car seen from
// above, its zones, the wire runs and a marker for every placed part, with
// what the screen has chosen emphasised (the scene); the view that sizes it,
// zooms and pans a window onto it and turns a tap into the parts under the
// finger; and the two small samples the legend shows.
#include "lib/core/wiring/wiring_book.h"
#include "lib/ui/kit/look.h"
#include "toolkit/paint/custom_paint.h"
#include "toolkit/tk.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace mer {

// What the car map marks.
struct WiringScene {
    std::set<QString> lit;                               // parts lit as such
    std::vector<std::pair<QString, QString>> zones;      // zone -> how known, in insertion order
    std::map<QString, int> numbers;                      // part -> step number from 1
    std::vector<std::pair<QString, tk::Color>> route;    // the test path, one entry per step
    std::optional<QString> focus;                        // ringed and framed
    std::optional<QString> named;                        // labelled with its name

    bool any() const { return !lit.empty() || !zones.empty() || !numbers.empty(); }
    bool marked(const QString& part) const { return lit.count(part) || numbers.count(part); }
    void setZone(const QString& zone, const QString& how);
    bool operator==(const WiringScene&) const = default;
};

// A place known as "usual" or "known" is drawn as sure, any other as estimated.
bool wiringSure(const QString& how);

using WiringSpots = std::vector<std::pair<QString, std::vector<wiring::WiringPoint>>>;

class WiringMapPainter : public tk::CustomPainter {
public:
    std::shared_ptr<const wiring::WiringMap> map;
    std::shared_ptr<const WiringSpots> spots;
    WiringScene scene;
    bool lines = true;
    double s = 1;
    wiring::WiringPoint origin;
    MerLook look;
    tk::TextStyle base;
    QString front;
    tk::TextDirection direction = tk::TextDirection::ltr;
    // The zoom window over the drawing (screen = drawing * zoom + pan).
    double zoom = 1, panX = 0, panY = 0;

    explicit WiringMapPainter(MerLook l) : look(l) {}
    void paint(tk::Canvas& canvas, tk::Size size) const override;
    bool shouldRepaint(const tk::CustomPainter& old) const override;
    QVariantMap parameters() const override;

    // One line of text centred on a point, laid out left to right.
    static void text(tk::Canvas& canvas, const QString& text, QPointF at, const tk::TextStyle& style);

private:
    // The layers, from the bottom up.
    void paintBody(tk::Canvas& canvas) const;
    void paintWires(tk::Canvas& canvas) const;
    void paintZones(tk::Canvas& canvas) const;
    void paintRoute(tk::Canvas& canvas) const;
    void paintDots(tk::Canvas& canvas) const;
    std::optional<QPointF> paintMarkers(tk::Canvas& canvas) const;
    void paintName(tk::Canvas& canvas, tk::Size size, QPointF labelAt) const;
    void paintFront(tk::Canvas& canvas, tk::Size size) const;
};

// Strokes a path as 5 px dashes with 4 px gaps.
void wiringDashed(tk::Canvas& canvas, const tk::Path& path, const tk::Paint& paint);

// The legend's sample of a lit zone, solid or dashed.
class WiringZonePainter : public tk::CustomPainter {
public:
    WiringZonePainter(tk::Color c, bool solid) : colour(c), solid(solid) {}
    void paint(tk::Canvas& canvas, tk::Size size) const override;
    bool shouldRepaint(const tk::CustomPainter& old) const override;
    tk::Color colour;
    bool solid;
};

// The legend's sample of a route segment.
class WiringLinePainter : public tk::CustomPainter {
public:
    explicit WiringLinePainter(tk::Color c) : colour(c) {}
    void paint(tk::Canvas& canvas, tk::Size size) const override;
    bool shouldRepaint(const tk::CustomPainter& old) const override;
    tk::Color colour;
};

// The parts under a tap, given in drawing pixels (before zoom and pan).
struct WiringHit {
    QStringList parts;  // never empty
    QString zone;       // may be empty
    bool operator==(const WiringHit&) const = default;
};
std::optional<WiringHit> wiringHitTest(const wiring::WiringMap& map, const WiringSpots& spots, const WiringScene& scene, double x, double y,
                                       wiring::WiringPoint origin, double s, double zoom);

// How the map is sized for its space.
struct WiringMapFit {
    double width = 0, height = 0, s = 1;
    wiring::WiringPoint origin;
};
// The whole car: a height of 58 % of the screen held to 320..620 px, no
// wider than the space.
WiringMapFit wiringWholeFit(const wiring::WiringMap& map, double maxWidth, double screenHeight);
// A window onto `view`, filling the space.
WiringMapFit wiringWindowFit(const wiring::WiringMap& map, const wiring::WiringView& view, double width, double height);

struct CarMapArgs {
    std::shared_ptr<const wiring::WiringMap> map;
    WiringScene scene;
    bool lines = true;
    std::optional<wiring::WiringView> view;  // none: the whole car
    QString front;
    tk::TextDirection direction = tk::TextDirection::ltr;
    std::function<void(QStringList parts, QString zone)> onTap;
    std::optional<double> height;  // the window's height (window views only)
    tk::Key key;
};

class CarMap : public tk::StatefulWidget {
public:
    explicit CarMap(CarMapArgs a) : tk::StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    CarMapArgs args;
};

}  // namespace mer
