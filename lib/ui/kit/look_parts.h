#pragma once
// The drawn building blocks of every screen: the page ground, the standard
// card and its inverted twin, the hairlined panel, information and figure
// cards, the ring gauge, the orb button, glow disc, ring icon, step disc and
// the small area chart. Each reads the look (MerLook) and style (MerStyle) of
// its context when it is built and keeps no data.
#include "toolkit/paint/custom_paint.h"
#include "toolkit/paint/shapes.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

// The card border that the theme asks for (the high-contrast theme sets one);
// a theme extension, none by default.
struct MerCardTheme {
    std::optional<tk::BorderSide> side;
    static MerCardTheme of(tk::BuildContext& context);
    bool operator==(const MerCardTheme&) const = default;
};

// ------------------------------------------------------------- surfaces

struct GroundArgs {
    tk::WidgetPtr child;
    tk::Key key;
};
// The page ground with the theme's glow above the top edge.
class Ground : public tk::StatelessWidget {
public:
    explicit Ground(GroundArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    GroundArgs args;
};

struct TintCardArgs {
    tk::WidgetPtr child;
    tk::VoidCallback onTap;
    tk::Insets padding = tk::EdgeInsets::all(16);
    double radius = 22;
    // A slice of a taller card (one of its rows, each a row of a lazy list):
    // no corners, no border and no gradient across an open edge.
    tk::OpenEdges open;
    tk::Key key;
};
// The standard card.
class TintCard : public tk::StatelessWidget {
public:
    explicit TintCard(TintCardArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    TintCardArgs args;
};

struct TurnedCardArgs {
    tk::WidgetPtr child;
    tk::VoidCallback onTap;
    tk::Insets padding = tk::EdgeInsets::all(16);
    tk::Key key;
};
// The inverted card: filled with the loud colour, its contents in onLoud.
class TurnedCard : public tk::StatelessWidget {
public:
    explicit TurnedCard(TurnedCardArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    TurnedCardArgs args;
};

struct PanelArgs {
    tk::WidgetPtr child;
    tk::Insets padding = tk::EdgeInsets::all(16);
    tk::Key key;
};
// A rounded box of radius 34 with a soft vivid gradient and a hairline.
class Panel : public tk::StatelessWidget {
public:
    explicit Panel(PanelArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    PanelArgs args;
};

// The hairline of a Panel.
class HairPainter : public tk::CustomPainter {
public:
    explicit HairPainter(tk::Color hair) : hair(hair) {}
    void paint(tk::Canvas& canvas, tk::Size size) const override;
    bool shouldRepaint(const tk::CustomPainter& old) const override { return static_cast<const HairPainter&>(old).hair != hair; }
    tk::Color hair;
};

struct InfoTileArgs {
    std::optional<tk::IconData> icon;
    QString label;
    QString value;
    std::optional<tk::Color> color;
    tk::WidgetPtr leading;  // in place of the icon
    tk::VoidCallback onTap;
    tk::Key key;
};
// A small card: an icon, a label and a large value.
class InfoTile : public tk::StatelessWidget {
public:
    explicit InfoTile(InfoTileArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    InfoTileArgs args;
};

struct StatRow {
    QString label;
    QString value;
};
struct StatCardArgs {
    std::vector<StatRow> rows;
    tk::Key key;
};
// An inverted card listing label and value pairs, divided by lines.
class StatCard : public tk::StatelessWidget {
public:
    explicit StatCard(StatCardArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    StatCardArgs args;
};

// ----------------------------------------------------------- indicators

// The ring of a Gauge: the track, then the arc from the top, clockwise, with
// its glow. Without a `side` the ring fills the area; with one, it fills a
// square that wide, centred across the area and `top` down from its top
// edge, and its glow spreads into the area round it (glowRoom() of it is
// enough), as nothing is drawn outside a control.
class RingPainter : public tk::CustomPainter {
public:
    RingPainter(double fraction, tk::Color track, tk::Color arc, tk::Color glow, double side = 0, double top = 0)
        : fraction(fraction), track(track), arc(arc), glow(glow), side(side), top(top) {}
    void paint(tk::Canvas& canvas, tk::Size size) const override;
    bool shouldRepaint(const tk::CustomPainter& old) const override;
    QVariantMap parameters() const override;
    // How far the glow reaches beyond the ring's square.
    static double glowRoom();
    double fraction;
    tk::Color track, arc, glow;
    double side, top;
};

struct GaugeArgs {
    std::optional<double> fraction;  // none counts as 0; kept to 0..1
    QString value;
    QString label;
    std::optional<QString> unit;
    std::optional<tk::Color> color;
    double size = 96;
    tk::VoidCallback onTap;
    tk::Key key;
};
// A ring gauge that grows to its fraction, the value inside, the label below.
class Gauge : public tk::StatelessWidget {
public:
    explicit Gauge(GaugeArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    GaugeArgs args;
};

struct OrbArgs {
    tk::IconData icon;
    QString label;
    tk::VoidCallback onTap;
    double size = 72;
    tk::Key key;
};
// A glowing round button.
class Orb : public tk::StatelessWidget {
public:
    explicit Orb(OrbArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    OrbArgs args;
};

class DiscPainter : public tk::CustomPainter {
public:
    DiscPainter(tk::Color vivid, bool dark) : vivid(vivid), dark(dark) {}
    void paint(tk::Canvas& canvas, tk::Size size) const override;
    bool shouldRepaint(const tk::CustomPainter& old) const override;
    tk::Color vivid;
    bool dark;
};

struct GlowDiscArgs {
    double size = 120;
    tk::Key key;
};
// A glowing disc with a halo and a rim.
class GlowDisc : public tk::StatelessWidget {
public:
    explicit GlowDisc(GlowDiscArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    GlowDiscArgs args;
};

struct RingIconArgs {
    tk::IconData icon;
    double size = 44;
    std::optional<tk::Color> color;  // the icon's colour; the look's title colour when none
    tk::Key key;
};
// An icon in a faint circle with a hairline border.
class RingIcon : public tk::StatelessWidget {
public:
    explicit RingIcon(RingIconArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    RingIconArgs args;
};

struct StepDiscArgs {
    int number = 1;
    bool done = false;
    tk::Key key;
};
// A numbered disc of a step list; a check mark once done.
class StepDisc : public tk::StatelessWidget {
public:
    explicit StepDisc(StepDiscArgs a) : tk::StatelessWidget(a.key), args(a) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    StepDiscArgs args;
};

// --------------------------------------------------------------- charts

// The drawing of an AreaChart at progress `progress` (0..1). The values are
// in drawing order (left to right).
class AreaPainter : public tk::CustomPainter {
public:
    struct Colors {
        tk::Color divider, vivid, loud, accent, ground, ink, tile;
        bool dark = false;
        bool operator==(const Colors&) const = default;
    };
    AreaPainter(std::shared_ptr<const std::vector<double>> values, Colors colors, double progress)
        : values(std::move(values)), colors(colors), progress(progress) {}
    void paint(tk::Canvas& canvas, tk::Size size) const override;
    bool shouldRepaint(const tk::CustomPainter& old) const override;
    QVariantMap parameters() const override;
    // The point of value i in an area of `size` (the marker and line go through it).
    QPointF point(int i, tk::Size size) const;
    // The index that carries the peak marker; none when nothing is above 0.
    std::optional<int> markerIndex() const;

    std::shared_ptr<const std::vector<double>> values;
    Colors colors;
    double progress;
};

struct AreaChartArgs {
    std::vector<double> values;
    QStringList labels;
    tk::Key key;
};
// A small area chart, 120 high, growing from the bottom, with labels below.
class AreaChart : public tk::StatelessWidget {
public:
    explicit AreaChart(AreaChartArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    AreaChartArgs args;
};

}  // namespace mer
