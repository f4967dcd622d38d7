#pragma once
// Drawing for custom painters: paths, paints with gradients, a canvas over
// QPainter with clips, layers composited through a mask and blurred shadows.
//
//   void paint(tk::Canvas& c, tk::Size s) const override {
//       tk::Path p = tk::Path::fromSvg("M0 0 L10 10 Z");
//       c.drawPath(p, tk::Paint::stroke(color, 2));
//   }
#include "toolkit/foundation.h"

#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <cstdint>
#include <vector>

class QPainter;

namespace tk {

struct Size {
    double width = 0, height = 0;
    double shortestSide() const { return width < height ? width : height; }
    bool operator==(const Size&) const = default;
};

// A drawing outline made of sub-paths.
class Path {
public:
    Path() = default;
    explicit Path(QPainterPath p) : p_(std::move(p)) {}

    Path& moveTo(double x, double y);
    Path& lineTo(double x, double y);
    Path& quadraticTo(double cx, double cy, double x, double y);
    Path& cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    // An arc of the ellipse inside `oval`, angles in radians clockwise from the
    // x axis (screen coordinates); a line joins it to the current point unless `forceMoveTo`.
    Path& arcTo(const QRectF& oval, double startAngle, double sweepAngle, bool forceMoveTo = false);
    Path& addRect(const QRectF& r);
    Path& addOval(const QRectF& r);
    Path& addPath(const Path& other);
    Path& close();

    // Reads SVG path data (M L H V C S Q T A Z, absolute and relative). Malformed
    // data ends the path at the last complete command.
    static Path fromSvg(const QString& data);

    // The first `fraction` (0..1) of the path's length, sub-paths in order.
    Path trimmed(double fraction) const;
    double length() const;
    bool isEmpty() const { return p_.isEmpty(); }
    QRectF bounds() const { return p_.boundingRect(); }
    bool contains(double x, double y) const { return p_.contains(QPointF(x, y)); }
    Path translated(double dx, double dy) const { return Path(p_.translated(dx, dy)); }
    const QPainterPath& qt() const { return p_; }
    bool operator==(const Path& o) const { return p_ == o.p_; }

private:
    QPainterPath p_;
};

enum class StrokeCap { butt, round, square };
enum class StrokeJoin { miter, round, bevel };
enum class PaintStyle { fill, stroke };

// A colour change along a line or out from a centre.
struct Gradient {
    enum class Kind { none, linear, radial };
    Kind kind = Kind::none;
    std::vector<Color> colors;
    std::vector<double> stops;  // empty: evenly spread
    // Linear: from `begin` to `end` in alignment coordinates of the painted box
    // (directional ones follow the text direction). Radial: `center`, `radius`
    // as a fraction of the box's shortest side, `focal` offset of the focus.
    Alignment begin = Alignment::centerLeft(), end = Alignment::centerRight();
    Alignment center = Alignment::center();
    double radius = 0.5;
    std::optional<Alignment> focal;
    // Radial only: stretched to an ellipse with the box's proportions.
    bool stretch = false;

    static Gradient linear(Alignment begin, Alignment end, std::vector<Color> colors, std::vector<double> stops = {});
    static Gradient radial(Alignment center, double radius, std::vector<Color> colors, std::vector<double> stops = {},
                           std::optional<Alignment> focal = std::nullopt);
    bool isSet() const { return kind != Kind::none; }
    // The colour at position t (0..1) along the gradient.
    Color colorAt(double t) const;
    Gradient lerp(const Gradient& to, double t) const;
    bool operator==(const Gradient&) const = default;
};

struct Paint {
    Color color = colors::black;
    PaintStyle style = PaintStyle::fill;
    double strokeWidth = 1;
    StrokeCap cap = StrokeCap::butt;
    StrokeJoin join = StrokeJoin::miter;
    Gradient gradient;  // wins over the colour when set
    double blurSigma = 0;  // a Gaussian blur of what is drawn (glows, soft strokes)
    bool antiAlias = true;

    static Paint fill(Color c) { return Paint{.color = c}; }
    static Paint stroke(Color c, double width, StrokeCap cap = StrokeCap::butt) {
        return Paint{.color = c, .style = PaintStyle::stroke, .strokeWidth = width, .cap = cap};
    }
    bool operator==(const Paint&) const = default;
};

// A blurred copy of `src` (Gaussian of `sigma` pixels, three box passes).
QImage gaussianBlur(const QImage& src, double sigma);
// How many blurs were made on this thread so far (the canvas keeps the ones
// it drew and draws them again while their inputs stay the same).
std::uint64_t blursMade();
// Puts a kept picture down with its top left at `at`, in bands of rows.
// Through a clip that is not a plain rectangle (a widget partly covered, a
// rounded card) the painter blends a picture row by row, and from about a
// hundred rows on it shares the rows out to other threads and waits for
// them: waking them costs more than the blend of a card.
void drawPicture(QPainter& painter, QPointF at, const QImage& picture);

// Draws on a QPainter in logical pixels. Save/restore nest; a layer collects
// drawing off to the side until restore, then composites it (with its opacity
// and, when given, a mask whose alpha says how much of the layer shows).
class Canvas {
public:
    Canvas(QPainter& painter, Size size, TextDirection direction = TextDirection::ltr);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    Size size() const { return size_; }
    TextDirection direction() const { return dir_; }
    QPainter& painter();

    void save();
    void restore();
    int saveCount() const { return int(stack_.size()); }
    // Starts a layer over `bounds` (the whole canvas when empty); restore() composites it.
    void saveLayer(QRectF bounds = {}, double opacity = 1.0, Gradient mask = {});

    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void rotate(double radians);
    // Anti-aliased clip to a path (intersected with the current clip).
    void clipPath(const Path& p, bool antiAlias = true);
    void clipRect(const QRectF& r);

    void drawPath(const Path& p, const Paint& paint);
    void drawRect(const QRectF& r, const Paint& paint);
    void drawRRect(const QRectF& r, double radius, const Paint& paint);
    void drawCircle(double cx, double cy, double radius, const Paint& paint);
    void drawLine(double x1, double y1, double x2, double y2, const Paint& paint);
    void drawImage(const QImage& img, const QRectF& target);
    void drawText(const QString& text, const QPointF& at, const TextStyle& style);
    // A soft shadow of `p` (offset, blurred by sigma) under what is drawn next.
    void drawShadow(const Path& p, Color color, double sigma, double dx = 0, double dy = 0);
    void fill(Color c);

private:
    struct Layer;
    QBrush brushFor(const Paint& paint, const QRectF& box) const;
    void drawBlurred(const Path& p, const Paint& paint);
    // Draws a path seen before from its cached picture; false when it is to
    // be drawn as it is.
    bool drawCached(const Path& p, const Paint& paint);
    void drawDirect(const Path& p, const Paint& paint);
    void popEntry();
    QPainter* cur_;
    QPainter& root_;
    Size size_;
    TextDirection dir_;
    std::vector<std::unique_ptr<Layer>> stack_;  // save entries; layers own a painter
};

// The Qt brush of a gradient over a box (directional stops resolved for `d`).
QBrush gradientBrush(const Gradient& g, const QRectF& box, TextDirection d);
// lerp of two colours, channel by channel.
Color lerpColor(Color a, Color b, double t);

}  // namespace tk
