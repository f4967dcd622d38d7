/*
 * Draws the car map with its wires, zones, route and markers, and turns taps on it into part ids.
 * CarMapState fits the map to the room it gets, hands the fit, scene, zoom and pan to a
 * WiringMapPainter, and keeps the same fit and spots so that a tap is measured against what was
 * drawn. A map coordinate becomes a drawing pixel as (value - origin) * s; zoom and pan come on
 * top of that and are undone before the hit test. Painter and hit test share one rule: point k of
 * a part belongs to its k-th place whose zone is on the map.
 */
#include "lib/ui/wiring/car_map.h"

#include "lib/core/base/json_read.h"
#include "toolkit/controls/input.h"
#include "toolkit/controls/layout.h"
#include "toolkit/controls/wheel.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace mer {
namespace wiring_car_map_detail {

using wiring::WiringMap;
using wiring::WiringPoint;

// Moves each channel from a to b by the share t, so 100 and 200 at 0.55 give 155. The result is
// opaque whatever the alpha of a and b. t has to stay within 0..1, or a channel could spill into
// its neighbour's bits.
tk::Color mix(tk::Color a, tk::Color b, double t) {
    const auto ch = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return tk::Color((0xFFu << 24) | (std::uint32_t(ch(a.red(), b.red())) << 16) | (std::uint32_t(ch(a.green(), b.green())) << 8) |
                     std::uint32_t(ch(a.blue(), b.blue())));
}

// Font for measuring text before it is drawn, so it has to agree with the style handed to the
// canvas. Without a size or weight it takes 14 and 400; the floor of 1 is there because QFont
// refuses a pixel size of zero or less.
QFont fontOf(const tk::TextStyle& style) {
    QFont f;
    if (style.fontFamily) f.setFamily(*style.fontFamily);
    f.setPixelSize(std::max(1, int(std::lround(style.fontSize.value_or(14)))));
    f.setWeight(QFont::Weight(style.fontWeight.value_or(400)));
    return f;
}

// The rectangle of a zone times s.
QRectF zoneRect(const wiring::WiringRect& r, double s) { return QRectF(r.x * s, r.y * s, r.width * s, r.height * s); }

// An entry that is absent or unreadable counts as 0, so a short drawing item gives a flat shape
// instead of an error.
double num(const rt::Json& item, std::size_t i) {
    return i < item.size() ? jReal(item.at(i)).value_or(0) : 0;
}

// The pointer looks into the caller's spots and holds only while they live unchanged. Null means
// the part has no entry; callers also allow for an entry with no points.
const std::vector<WiringPoint>* spotsOf(const WiringSpots& spots, const QString& id) {
    for (const auto& [part, points] : spots)
        if (part == id) return &points;
    return nullptr;
}

}  // namespace wiring_car_map_detail

using namespace wiring_car_map_detail;

// Keeps one entry per zone. Setting a zone again replaces its `how` but leaves it at its old place
// in the painting order.
void WiringScene::setZone(const QString& zone, const QString& how) {
    for (auto& [z, h] : zones)
        if (z == zone) {
            h = how;
            return;
        }
    zones.emplace_back(zone, how);
}

// Sure places get a solid outline and a stronger dot, others a dashed outline and a paler dot. Any
// other word, the empty one included, counts as not sure.
bool wiringSure(const QString& how) { return how == u"usual" || how == u"known"; }

// Cuts the flattened path into dashes of 5 with gaps of 4, starting anew on each contour. A
// contour 20 long gets 0-5, 9-14 and a short last dash 18-20.
void wiringDashed(tk::Canvas& canvas, const tk::Path& path, const tk::Paint& paint) {
    for (const QPolygonF& contour : path.qt().toSubpathPolygons()) {
        if (contour.size() < 2) continue;
        // Lengths along the contour.
        std::vector<double> at{0};
        for (qsizetype i = 1; i < contour.size(); ++i) at.push_back(at.back() + QLineF(contour[i - 1], contour[i]).length());
        const double length = at.back();
        // Finds the segment that holds distance d, then interpolates in it: with vertices at 0, 10
        // and 30, d = 15 lies a quarter of the way along the second segment. The clamp keeps d =
        // length on the last segment, and the test on seg avoids dividing by zero where two
        // vertices coincide.
        const auto pointAt = [&](double d) {
            const auto it = std::upper_bound(at.begin(), at.end(), d);
            const qsizetype i = std::clamp<qsizetype>(qsizetype(it - at.begin()), 1, contour.size() - 1);
            const double seg = at[std::size_t(i)] - at[std::size_t(i - 1)];
            const double t = seg > 0 ? (d - at[std::size_t(i - 1)]) / seg : 0;
            return contour[i - 1] + (contour[i] - contour[i - 1]) * std::clamp(t, 0.0, 1.0);
        };
        for (double d = 0; d < length; d += 9) {
            const double end = std::min(d + 5, length);
            tk::Path piece;
            const QPointF a = pointAt(d);
            piece.moveTo(a.x(), a.y());
            // Vertices strictly inside the dash are added too, so a dash bends round a corner
            // instead of cutting across it.
            for (std::size_t i = 1; i < at.size(); ++i)
                if (at[i] > d && at[i] < end) piece.lineTo(contour[qsizetype(i)].x(), contour[qsizetype(i)].y());
            const QPointF b = pointAt(end);
            piece.lineTo(b.x(), b.y());
            canvas.drawPath(piece, paint);
        }
    }
}

// Centres the text on `at`. The canvas is given the baseline, not the top, hence the ascent: at
// height 12 and ascent 9 the baseline lies 3 below the centre.
void WiringMapPainter::text(tk::Canvas& canvas, const QString& text, QPointF at, const tk::TextStyle& style) {
    const QFontMetricsF m(fontOf(style));
    const double w = m.horizontalAdvance(text);
    const double h = m.height();
    canvas.drawText(text, QPointF(at.x() - w / 2, at.y() - h / 2 + m.ascent()), style);
}

namespace wiring_car_map_detail {

// Round joins matter for the wires, which turn at zone centres.
tk::Paint roundStroke(tk::Color c, double w) {
    tk::Paint p = tk::Paint::stroke(c, w, tk::StrokeCap::round);
    p.join = tk::StrokeJoin::round;
    return p;
}

}  // namespace wiring_car_map_detail

void WiringMapPainter::paint(tk::Canvas& canvas, tk::Size size) const {
    // With a map set, `spots` must be set as well: the route, dots and markers read it without a
    // check.
    if (!map) return;
    canvas.save();
    canvas.clipRect(QRectF(0, 0, size.width, size.height));
    canvas.translate(panX, panY);
    canvas.scale(zoom, zoom);
    canvas.save();
    // This clip lies under the zoom and pan, so it bounds the drawing itself, while the first one
    // bounds the widget. The inner save lets the origin shift be dropped before the front label.
    canvas.clipRect(QRectF(0, 0, size.width, size.height));
    canvas.translate(-origin.x * s, -origin.y * s);
    paintBody(canvas);
    if (lines && map->book) paintWires(canvas);
    paintZones(canvas);
    paintRoute(canvas);
    paintDots(canvas);
    // The label waits until the markers are done, so that no marker covers the name.
    const std::optional<QPointF> labelAt = paintMarkers(canvas);
    if (labelAt && scene.named) paintName(canvas, size, *labelAt);
    canvas.restore();
    // Drawn after the origin shift is undone, so the word keeps its place at the top of the window
    // whichever part of the map is shown. It still zooms and pans with the picture.
    paintFront(canvas, size);
    canvas.restore();
}

// 1. The body outline.
void WiringMapPainter::paintBody(tk::Canvas& canvas) const {
    const tk::Color ink = look.ink(), accent = look.accent();
    const tk::Paint outline = tk::Paint::stroke(ink.withOpacity(0.45), 1.2);
    // Each item is an array of kind, role and then numbers in map units. Items that are not arrays
    // or have fewer than two entries are skipped.
    if (!map->draw.is_array()) return;
    for (const rt::Json& item : map->draw) {
        if (!item.is_array() || item.size() < 2) continue;
        const QString kind = jTextOrJson(item.at(0));
        const QString role = jTextOrJson(item.at(1));
        // A rect holds x, y, width, height and corner radius from index 2 on. Any other kind is
        // taken as a line, with the same four places read as its two end points.
        if (kind == u"rect") {
            const QRectF r(num(item, 2) * s, num(item, 3) * s, num(item, 4) * s, num(item, 5) * s);
            const double radius = num(item, 6) * s;
            // A role not listed below keeps this raised fill.
            tk::Color fill = look.raised();
            if (role == u"wheel")
                fill = ink.withOpacity(0.75);
            else if (role == u"glass")
                fill = mix(accent, ink, 0.55).withOpacity(0.28);
            else if (role == u"roof")
                fill = ink.withOpacity(0.05);
            else if (role == u"bed")
                fill = ink.withOpacity(0.08);
            canvas.drawRRect(r, radius, tk::Paint::fill(fill));
            if (role != u"wheel") canvas.drawRRect(r, radius, outline);
        } else {
            canvas.drawLine(num(item, 2) * s, num(item, 3) * s, num(item, 4) * s, num(item, 5) * s, outline);
        }
    }
}

// 2. The wires.
void WiringMapPainter::paintWires(tk::Canvas& canvas) const {
    // The caller has checked `book`, which is read here without a test.
    const WiringMap& m = *map;
    for (const wiring::WiringLine& line : m.lines) {
        tk::Path path;
        bool first = true;
        for (const QString& z : line.zones) {
            const wiring::WiringRect* r = m.zone(z);
            // A zone that is not on the map is left out and the wire runs straight between its
            // neighbours. `first` changes only after a zone is found, so the path begins with a
            // moveTo even when the leading zones are missing.
            if (!r) continue;
            const double x = (r->x + r->width / 2) * s, y = (r->y + r->height / 2) * s;
            if (first)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
            first = false;
        }
        double width = 2.4;
        if (line.kind == u"main" || line.kind == u"hv")
            width = 4;
        else if (line.kind == u"gnd")
            width = 3;
        else if (line.kind == u"can")
            width = 2;
        quint32 colour = look.ink().argb;
        // If the book throws for this kind, the wire keeps the ink colour and the rest of the map
        // is still drawn.
        try {
            const auto [light, night] = m.book->lineColour(line.kind);
            colour = look.dark() ? night : light;
        } catch (const std::exception&) {
        }
        // Wires fade when the scene has something to show, so that the highlights stand out.
        canvas.drawPath(path, roundStroke(tk::Color(colour).withOpacity(scene.any() ? 0.35 : 0.85), width));
    }
}

// 3. Zones lit directly, then the zones of marked parts.
void WiringMapPainter::paintZones(tk::Canvas& canvas) const {
    const tk::Color accent = look.accent();
    // Fills are translucent and add up: a zone shared by two marked parts is painted twice at 0.18
    // and ends near 0.33. The corner radius is in drawing pixels and does not grow with s.
    const auto area = [&](const QString& zone, const QString& how, double opacity) {
        const wiring::WiringRect* r = map->zone(zone);
        if (!r) return;
        const QRectF rect = zoneRect(*r, s);
        canvas.drawRRect(rect, 6, tk::Paint::fill(accent.withOpacity(opacity)));
        if (wiringSure(how)) {
            canvas.drawRRect(rect, 6, tk::Paint::stroke(accent, 1.8));
        } else {
            QPainterPath outlinePath;
            outlinePath.addRoundedRect(rect, 6, 6);
            wiringDashed(canvas, tk::Path(outlinePath), tk::Paint::stroke(accent, 1.8));
        }
    };
    // Zones the scene names itself are stronger than those that follow from a marked part.
    for (const auto& [zone, how] : scene.zones) area(zone, how, 0.30);
    for (const wiring::WiringPart& part : map->parts)
        if (scene.marked(part.id))
            for (const wiring::WiringPlace& place : part.places) area(place.zone, place.how, 0.18);
}

// 4. The route, from part to part in step order.
void WiringMapPainter::paintRoute(tk::Canvas& canvas) const {
    // Both move on only when a part has a point, so a step without a spot is bridged: A, unknown,
    // B gives one line from A to B.
    std::optional<QString> lastPart;
    std::optional<WiringPoint> lastPoint;
    for (const auto& [id, colour] : scene.route) {
        // Consecutive steps at the same part need no line.
        if (lastPart && *lastPart == id) continue;
        const auto* points = spotsOf(*spots, id);
        if (!points || points->empty()) continue;
        const WiringPoint p = points->front();
        // The line takes the colour of the step it leads to and joins the first point of each
        // part.
        if (lastPoint) canvas.drawLine(lastPoint->x * s, lastPoint->y * s, p.x * s, p.y * s, roundStroke(colour.withOpacity(0.5), 2));
        lastPart = id;
        lastPoint = p;
    }
}

// 5. Dots of the parts not marked.
void WiringMapPainter::paintDots(tk::Canvas& canvas) const {
    // Follows the scale within limits: s = 1 gives 5.5, s = 0.5 is held at 3.5 and s = 2 at 6.
    const double r = std::clamp(6.5 * s - 1, 3.5, 6.0);
    for (const wiring::WiringPart& part : map->parts) {
        if (scene.marked(part.id)) continue;
        const auto* points = spotsOf(*spots, part.id);
        std::size_t k = 0;
        for (const wiring::WiringPlace& place : part.places) {
            // k moves only for places whose zone exists. With places A, missing, B, point 0 is A's
            // and point 1 is B's; counting the missing one would shift the later dots.
            if (!map->zone(place.zone)) continue;
            if (!points || k >= points->size()) break;
            const WiringPoint p = (*points)[k++];
            // Dots step back when the scene has highlights; otherwise a sure place is darker than
            // an unsure one.
            const double opacity = scene.any() ? 0.22 : (wiringSure(place.how) ? 0.62 : 0.34);
            canvas.drawCircle(p.x * s, p.y * s, r, tk::Paint::fill(look.ink().withOpacity(opacity)));
        }
    }
}

// 6. Markers of the marked parts, the lowest step number on top. Gives where
// the named part's first marker is.
std::optional<QPointF> WiringMapPainter::paintMarkers(tk::Canvas& canvas) const {
    const tk::Color accent = look.accent();
    // A marker is larger than a plain dot: 9 at s = 1, held within 7..10. The step number shrinks
    // with it, but not below 0.8 of its base size.
    const double R = std::clamp(6.5 * s + 2.5, 7.0, 10.0);
    tk::TextStyle numberStyle = base;
    numberStyle.fontSize = base.fontSize.value_or(11) * std::max(0.8, R / 10);
    numberStyle.fontWeight = 700;
    std::vector<const wiring::WiringPart*> marked;
    for (const wiring::WiringPart& part : map->parts)
        if (scene.marked(part.id)) marked.push_back(&part);
    const auto numberOf = [&](const QString& id) {
        const auto it = scene.numbers.find(id);
        return it == scene.numbers.end() ? 0 : it->second;
    };
    // Later means on top, so numbers are sorted downwards: 2, 0, 1 are drawn as 2, 1, 0. Parts
    // without a number count as 0 and come last; equal ones keep the map's order.
    std::stable_sort(marked.begin(), marked.end(), [&](const auto* a, const auto* b) { return numberOf(a->id) > numberOf(b->id); });
    std::optional<QPointF> labelAt;
    for (const wiring::WiringPart* part : marked) {
        const auto* points = spotsOf(*spots, part->id);
        std::size_t drawn = 0;
        const int number = numberOf(part->id);
        for (std::size_t i = 0; i < part->places.size(); ++i) {
            if (!map->zone(part->places[i].zone)) continue;
            if (!points || drawn >= points->size()) break;
            const WiringPoint p = (*points)[drawn++];
            const double x = p.x * s, y = p.y * s;
            // The first place is a filled disc with its number in the on-accent colour, further
            // places are rings. The test is on the index of the place, not on how many markers
            // were drawn.
            if (i == 0) {
                canvas.drawCircle(x, y, R, tk::Paint::fill(accent));
            } else {
                // The ground disc hides what lies below the ring. At radius R - 1 a stroke of 2
                // ends exactly at R, so rings and discs are the same size.
                canvas.drawCircle(x, y, R, tk::Paint::fill(look.ground()));
                canvas.drawCircle(x, y, R - 1, tk::Paint::stroke(accent, 2));
            }
            if (number > 0) {
                tk::TextStyle st = numberStyle;
                st.color = i == 0 ? look.onAccent() : accent;
                text(canvas, QString::number(number), QPointF(x, y), st);
            }
            if (scene.focus && *scene.focus == part->id) {
                // The ground ring covers R + 1.5 to R + 3.5 and the accent ring goes on from there
                // to R + 6.5, which leaves a clear gap round the marker.
                canvas.drawCircle(x, y, R + 2.5, tk::Paint::stroke(look.ground(), 2));
                canvas.drawCircle(x, y, R + 5, tk::Paint::stroke(accent, 3));
            }
            // The position still contains the origin offset, as paintName draws under the same
            // shift.
            if (scene.named && *scene.named == part->id && !labelAt) labelAt = QPointF(x, y);
        }
    }
    return labelAt;
}

// 7. The name label of the named part, above its marker (below it at the top).
void WiringMapPainter::paintName(tk::Canvas& canvas, tk::Size size, QPointF labelAt) const {
    // `scene.named` must be set; paint checks it before the call.
    const wiring::WiringPart* part = map->part(*scene.named);
    if (!part) return;
    tk::TextStyle st = base;
    st.color = look.ink();
    st.fontWeight = 600;
    const QFontMetricsF fm(fontOf(st));
    // A long name is cut with an ellipsis at 70% of the width, but gets at least 40 pixels.
    const QString shown = fm.elidedText(part->name, Qt::ElideRight, std::max(0.7 * size.width, 40.0));
    const double W = fm.horizontalAdvance(shown) + 14, H = fm.height() + 8;
    // Top left corner of the visible area in the shifted coordinates, where the label has to be
    // kept.
    const double L = origin.x * s, T = origin.y * s;
    // With width 300, a label 100 wide and L = 0, left stays within 2..198. The inner max keeps
    // the upper bound from falling below the lower one, which std::clamp does not allow; a label
    // too wide then starts at the left edge.
    const double left = std::clamp(labelAt.x() - W / 2, L + 2, std::max(L + 2, L + size.width - W - 2));
    // A marker at y = 40 with a label 22 high and T = 0 gives -2, which is above the edge, so the
    // label goes below the marker at 60.
    double top = labelAt.y() - 20 - H;
    if (top < T + 2) top = labelAt.y() + 20;
    const QRectF pill(left, top, W, H);
    canvas.drawRRect(pill, H / 2, tk::Paint::fill(look.ground().withOpacity(0.94)));
    canvas.drawRRect(pill, H / 2, tk::Paint::stroke(look.accent(), 1));
    canvas.drawText(shown, QPointF(left + 7, top + 4 + fm.ascent()), st);
}

// 8. The front of the car: an arrow pointing up before its word, drawn
// (no face of the program has an arrow glyph of its own).
void WiringMapPainter::paintFront(tk::Canvas& canvas, tk::Size size) const {
    tk::TextStyle frontStyle = base;
    frontStyle.color = look.muted();
    // An origin of 0,0 is taken as the whole map, where the label sits 5 map units down; otherwise
    // it sits 9 pixels below the window's top.
    const bool whole = origin.x == 0 && origin.y == 0;
    const QFontMetricsF fm(fontOf(frontStyle));
    const double y = whole ? 5 * s : 9;
    // The arrow is as high as a capital letter, so it sits in the line like a character.
    const double arrow = std::round(fm.capHeight()), gap = fm.horizontalAdvance(u' '), word = fm.horizontalAdvance(front);
    const double left = size.width / 2 - (arrow + gap + word) / 2;
    const bool rtl = canvas.direction() == tk::TextDirection::rtl;
    // Arrow, gap and word are centred as one group. With 8, 3 and 29 in a width of 200 the group
    // starts at 80: left to right the word is at 91, right to left the word is at 80 and the arrow
    // at 112.
    const double arrowLeft = rtl ? left + word + gap : left;
    const double baseline = y - fm.height() / 2 + fm.ascent();
    canvas.drawPath(tk::Path()
                        .moveTo(arrowLeft + arrow / 2, baseline - arrow)
                        .lineTo(arrowLeft + arrow, baseline)
                        .lineTo(arrowLeft, baseline)
                        .close(),
                    tk::Paint::fill(look.muted()));
    canvas.drawText(front, QPointF(rtl ? left : left + arrow + gap, baseline), frontStyle);
}

bool WiringMapPainter::shouldRepaint(const tk::CustomPainter& old) const {
    // The cast needs the old painter to be of this same class.
    const auto& o = static_cast<const WiringMapPainter&>(old);
    const auto sameLook = [](const MerLook& a, const MerLook& b) {
        return a.accent() == b.accent() && a.ground() == b.ground() && a.ink() == b.ink() && a.tile() == b.tile();
    };
    // The map is compared by pointer, so new content has to come as a new map object; a change
    // inside the old one is not noticed here.
    return o.map != map || !(o.scene == scene) || o.lines != lines || o.s != s || o.origin.x != origin.x || o.origin.y != origin.y ||
           !sameLook(o.look, look) || o.zoom != zoom || o.panX != panX || o.panY != panY;
}

QVariantMap WiringMapPainter::parameters() const {
    // Plain values of the painter's state. Numbers become texts such as "id:3", and a focus or
    // name that is not set becomes an empty string.
    QStringList lit(scene.lit.begin(), scene.lit.end());
    QStringList numbers;
    for (const auto& [id, n] : scene.numbers) numbers << id + u':' + QString::number(n);
    return {{QStringLiteral("s"), s},
            {QStringLiteral("originX"), origin.x},
            {QStringLiteral("originY"), origin.y},
            {QStringLiteral("lines"), lines},
            {QStringLiteral("lit"), lit},
            {QStringLiteral("numbers"), numbers},
            {QStringLiteral("focus"), scene.focus.value_or(QString())},
            {QStringLiteral("named"), scene.named.value_or(QString())},
            {QStringLiteral("zoom"), zoom}};
}

void WiringZonePainter::paint(tk::Canvas& canvas, tk::Size size) const {
    // The inset of 1 keeps the outline inside the box, as half of the 1.8 stroke lies outside the
    // rectangle.
    const QRectF r(1, 1, size.width - 2, size.height - 2);
    canvas.drawRRect(r, 5, tk::Paint::fill(colour.withOpacity(0.18)));
    // Solid or dashed in the same way as the zones on the map.
    if (solid) {
        canvas.drawRRect(r, 5, tk::Paint::stroke(colour, 1.8));
    } else {
        QPainterPath outlinePath;
        outlinePath.addRoundedRect(r, 5, 5);
        wiringDashed(canvas, tk::Path(outlinePath), tk::Paint::stroke(colour, 1.8));
    }
}

bool WiringZonePainter::shouldRepaint(const tk::CustomPainter& old) const {
    const auto& o = static_cast<const WiringZonePainter&>(old);
    return o.colour != colour || o.solid != solid;
}

void WiringLinePainter::paint(tk::Canvas& canvas, tk::Size size) const {
    // The round caps reach 1 pixel past either end of the box.
    canvas.drawLine(0, size.height / 2, size.width, size.height / 2, tk::Paint::stroke(colour, 2, tk::StrokeCap::round));
}

bool WiringLinePainter::shouldRepaint(const tk::CustomPainter& old) const { return static_cast<const WiringLinePainter&>(old).colour != colour; }

// Finds the parts near a point given in drawing pixels, with pan and zoom already undone. The
// limits are divided by zoom so that the reach stays the same on the screen: 26 becomes 13 at zoom
// 2. Nothing within reach gives nullopt.
std::optional<WiringHit> wiringHitTest(const WiringMap& map, const WiringSpots& spots, const WiringScene& scene, double x, double y, WiringPoint origin,
                                       double s, double zoom) {
    struct Candidate {
        QString id;
        double distance;
        std::size_t index;
    };
    std::vector<Candidate> candidates;
    for (const auto& [id, points] : spots) {
        // A part enters once, with its nearest point, so one with several places cannot fill the
        // list.
        std::optional<Candidate> best;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double d = std::hypot((points[i].x - origin.x) * s - x, (points[i].y - origin.y) * s - y);
            if (!best || d < best->distance) best = Candidate{id, d, i};
        }
        if (best && best->distance < 26 / zoom) candidates.push_back(*best);
    }
    if (candidates.empty()) return std::nullopt;
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    const Candidate& q = candidates.front();

    QString zone;
    // The index of the nearest point is turned into a zone by listing the places in the painter's
    // way, without those whose zone is missing. An index past the list falls back to the first
    // zone; an unknown part leaves the zone empty.
    if (const wiring::WiringPart* part = map.part(q.id)) {
        QStringList zones;
        for (const wiring::WiringPlace& place : part->places)
            if (map.zone(place.zone)) zones << place.zone;
        if (!zones.isEmpty()) zone = q.index < std::size_t(zones.size()) ? zones[qsizetype(q.index)] : zones.front();
    }
    int closeMarked = 0;
    for (const Candidate& c : candidates)
        if (c.distance < 12 / zoom && scene.marked(c.id)) ++closeMarked;
    // A clear hit gives one id: the nearest part is marked, lies within 12 screen pixels and no
    // other marked part is that close.
    if (scene.marked(q.id) && closeMarked == 1 && q.distance < 12 / zoom) return WiringHit{{q.id}, zone};
    // Otherwise the caller gets all candidates, marked ones first and by distance within each
    // group. With A unmarked at 5 and B marked at 8 the list is B, A, while the zone is still that
    // of A, the nearest.
    QStringList marked, others;
    for (const Candidate& c : candidates) (scene.marked(c.id) ? marked : others) << c.id;
    return WiringHit{marked + others, zone};
}

WiringMapFit wiringWholeFit(const WiringMap& map, double maxWidth, double screenHeight) {
    // Aims at 58% of the screen height, held within 320..620, then lets the width limit the scale.
    // Screen 1000 gives 580; a 100 by 200 map would take s = 2.9, but a maximum width of 200 holds
    // it at 2, so it is drawn 200 by 400. A map without a size gets scale 1.
    const double target = std::clamp(0.58 * screenHeight, 320.0, 620.0);
    const double s = map.height > 0 && map.width > 0 ? std::clamp(target / map.height, 0.0, std::max(0.0, maxWidth) / map.width) : 1;
    return {map.width * s, map.height * s, s, {0, 0}};
}

WiringMapFit wiringWindowFit(const WiringMap& map, const wiring::WiringView& view, double width, double height) {
    const double aspect = height > 0 ? width / height : 1;
    const wiring::WiringView shown = wiring::wiringFit(view, map, aspect);
    // The scale comes from the width alone: 400 pixels for a view 80 units wide give 5. The height
    // matters only through the aspect passed to wiringFit. Zero height or an empty view falls back
    // to 1.
    const double s = shown.width() > 0 ? width / shown.width() : 1;
    return {width, height, s, {shown.left, shown.top}};
}

namespace wiring_car_map_detail {

bool sameView(const std::optional<wiring::WiringView>& a, const std::optional<wiring::WiringView>& b) {
    // Two absent views are the same, one absent and one present are not.
    if (!a || !b) return !a && !b;
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// Holds zoom and pan across rebuilds. The layout stores fit_, spots_ and window_, and the input
// handlers work from those stored values, so they answer for the last layout.
class CarMapState : public tk::State<CarMap> {
public:
    void didUpdateWidget(const CarMap& old) override {
        // Zoom and pan belong to the old window and would show the wrong place in a new one. Other
        // changes, such as a new scene, leave them alone.
        if (!sameView(old.args.view, widget().args.view)) reset();
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const CarMapArgs& a = widget().args;
        if (!a.map) return tk::SizedBox({});
        const MerLook look = MerLook::of(ctx);
        const double screenHeight = tk::MediaQuery::of(ctx).height;
        std::shared_ptr<const WiringSpots> spots = a.map->keptSpots();

        // The picture has no text a screen reader could use, so the names of the marked parts, in
        // map order, serve as its label.
        QStringList names;
        for (const wiring::WiringPart& p : a.map->parts)
            if (a.scene.marked(p.id)) names << p.name;

        // The drawing is laid out left to right whatever the page does; the caller's direction
        // reaches the painter as a field of its own.
        return tk::Semantics({.label = names.join(QStringLiteral(", ")),
                              .child = tk::Directionality({.textDirection = tk::TextDirection::ltr,
                                                           .child = tk::LayoutBuilder([this, spots, look, screenHeight](tk::BuildContext& c, const tk::BoxConstraints& box) {
                                                               return drawing(c, box, spots, look, screenHeight);
                                                           })}),
                              .key = tk::Key(QStringLiteral("wir-map"))});
    }

    tk::WidgetPtr drawing(tk::BuildContext& ctx, const tk::BoxConstraints& box, std::shared_ptr<const WiringSpots> spots, const MerLook& look,
                          double screenHeight) {
        const CarMapArgs& a = widget().args;
        const bool window = a.view.has_value();
        // A window takes the given height, else that of the box, else 300. Without a view the
        // height comes from wiringWholeFit.
        const double height = window ? a.height.value_or(box.maxHeight > 0 ? box.maxHeight : 300) : 0;
        fit_ = window ? wiringWindowFit(*a.map, *a.view, box.maxWidth, height) : wiringWholeFit(*a.map, box.maxWidth, screenHeight);
        spots_ = spots;
        window_ = window;
        auto painter = std::make_shared<WiringMapPainter>(look);
        painter->map = a.map;
        painter->spots = spots;
        painter->scene = a.scene;
        painter->lines = a.lines;
        painter->s = fit_.s;
        painter->origin = fit_.origin;
        painter->base = tk::Theme::of(ctx).textTheme.labelSmall;
        painter->front = a.front;
        painter->direction = a.direction;
        // The whole map keeps the painter's own zoom and pan; tapAt makes the same distinction.
        if (window) {
            painter->zoom = zoom_;
            painter->panX = panX_;
            painter->panY = panY_;
        }
        tk::WidgetPtr paint = tk::CustomPaint({.painter = painter,
                                                   .width = fit_.width,
                                                   .height = fit_.height,
                                                   // The picture is kept between paints: it is drawn
                                                   // again only when the painter asks for it.
                                                   .isComplex = true,
                                                   .key = tk::Key(QStringLiteral("wir-map-paint"))});
        // Needed for the whole map as well, since taps are recognised from the drag events.
        tk::WidgetPtr drag = tk::DragDetector({.onStart = [this](const tk::DragDetails& d) { start(d); },
                                               .onUpdate = [this](const tk::DragDetails& d) { move(d); },
                                               .onEnd = [this](const tk::DragDetails& d) { end(d); },
                                               .assumedWidth = fit_.width,
                                               .assumedHeight = fit_.height,
                                               .child = paint,
                                               .key = tk::Key(QStringLiteral("wir-map-touch"))});
        // Wheel and keys are attached only to a window, as the whole map does not zoom.
        if (window) {
            drag = tk::WheelDetector({.onWheel = [this](const tk::WheelDetails& d) { return onWheel(d); },
                                      .assumedWidth = fit_.width,
                                      .assumedHeight = fit_.height,
                                      .child = drag,
                                      .key = tk::Key(QStringLiteral("wir-map-wheel"))});
            drag = tk::KeyHandler({.onKey = [this](int key) { return onKey(key); }, .child = drag, .key = tk::Key(QStringLiteral("wir-map-keys"))});
        }
        return tk::Center(drag);
    }

    // Zoom and pan of the window, from the keyboard and tests.
    bool onKey(int key) {
        if (!window_) return false;
        const double step = 40;
        switch (key) {
        case Qt::Key_Plus:
        // Plus shares its key with the equals sign on many keyboards, so zooming in works without
        // Shift.
        case Qt::Key_Equal:
            zoomBy(1.25);
            return true;
        case Qt::Key_Minus:
            // 0.8 is the inverse of 1.25, so one press undoes the other unless a limit or the pan
            // clamp came between.
            zoomBy(0.8);
            return true;
        case Qt::Key_0:
            // reset() only sets the fields, so the redraw has to be asked for here.
            setState([this] { reset(); });
            return true;
        case Qt::Key_Left:
            // The keys move the view, so the drawing goes the other way: Right shifts it by -40.
            panBy(step, 0);
            return true;
        case Qt::Key_Right:
            panBy(-step, 0);
            return true;
        case Qt::Key_Up:
            panBy(0, step);
            return true;
        case Qt::Key_Down:
            panBy(0, -step);
            return true;
        default:
            return false;
        }
    }

    // The wheel zooms about the pointer, a notch as much as a key press. A
    // turn that cannot change the zoom (out at 1, in at 3) is left to the
    // page, which then scrolls.
    bool onWheel(const tk::WheelDetails& d) {
        if (!window_ || d.notches == 0) return false;
        const double z = std::clamp(zoom_ * std::pow(1.25, d.notches), 1.0, 3.0);
        // At a limit the clamp returns the very value zoom_ already has, so an exact comparison is
        // enough.
        if (z == zoom_) return false;
        zoomAt(d.x, d.y, z / zoom_);
        return true;
    }

    // Keys zoom about the centre of the window.
    void zoomBy(double factor) { zoomAt(fit_.width / 2, fit_.height / 2, factor); }

    // Zooms by `factor` (held to 1..3 in all) keeping the drawing's point
    // under (cx, cy) in place.
    void zoomAt(double cx, double cy, double factor) {
        const double z = std::clamp(zoom_ * factor, 1.0, 3.0);
        // The drawing's point under (cx, cy), worked out with the old zoom and pan, so it must
        // come before they change. From zoom 1 and pan 0, cx = 100 and factor 1.25 give panX = 100
        // - 125 = -25. The clamp afterwards may still move the point near an edge.
        const double dx = (cx - panX_) / zoom_, dy = (cy - panY_) / zoom_;
        setState([&] {
            zoom_ = z;
            panX_ = cx - dx * z;
            panY_ = cy - dy * z;
            clampPan();
        });
    }

    void panBy(double dx, double dy) {
        setState([&] {
            panX_ += dx;
            panY_ += dy;
            clampPan();
        });
    }

    void clampPan() {
        // Keeps the drawing covering the window: width 400 at zoom 2 allows -400..0, and zoom 1
        // allows only 0, so there is nothing to pan. A zoom below 1 would put the bounds in the
        // wrong order for std::clamp.
        panX_ = std::clamp(panX_, fit_.width - fit_.width * zoom_, 0.0);
        panY_ = std::clamp(panY_, fit_.height - fit_.height * zoom_, 0.0);
    }

    void reset() {
        zoom_ = 1;
        panX_ = panY_ = 0;
    }

    void start(const tk::DragDetails& d) {
        pressX_ = d.x;
        pressY_ = d.y;
        moved_ = false;
    }
    void move(const tk::DragDetails& d) {
        // Once past 3 pixels, across and down added together, the gesture stays a drag, even if
        // the pointer comes back to where it was pressed. On the whole map it pans nothing but
        // still does not count as a tap.
        if (std::abs(d.x - pressX_) + std::abs(d.y - pressY_) > 3) moved_ = true;
        if (moved_ && window_) panBy(d.dx, d.dy);
    }
    void end(const tk::DragDetails& d) {
        // The distance is measured again because the end may lie further off than the last move
        // reported.
        if (moved_ || std::abs(d.x - pressX_) + std::abs(d.y - pressY_) > 3) return;
        tapAt(d.x, d.y);
    }

public:
    // A tap at a point of the view's area.
    void tapAt(double x, double y) {
        const CarMapArgs& a = widget().args;
        // Before the first layout there are no spots, and a tap does nothing.
        if (!a.map || !spots_ || !a.onTap) return;
        const double z = window_ ? zoom_ : 1;
        // Takes the tap back to drawing pixels: x = 300 with pan -100 and zoom 2 is 200. The
        // origin is left to the hit test.
        const double px = window_ ? (x - panX_) / z : x, py = window_ ? (y - panY_) / z : y;
        // A tap with no part in reach makes no call to onTap.
        if (auto hit = wiringHitTest(*a.map, *spots_, a.scene, px, py, fit_.origin, fit_.s, z)) a.onTap(hit->parts, hit->zone);
    }

    // zoom_ stays within 1..3. The pan is in widget pixels and zero or negative after clampPan.
    double zoom_ = 1, panX_ = 0, panY_ = 0;
    WiringMapFit fit_;
    std::shared_ptr<const WiringSpots> spots_;
    bool window_ = false;
    double pressX_ = 0, pressY_ = 0;
    bool moved_ = false;
};

}  // namespace wiring_car_map_detail

std::unique_ptr<tk::StateBase> CarMap::createState() const { return std::make_unique<wiring_car_map_detail::CarMapState>(); }

}  // namespace mer
