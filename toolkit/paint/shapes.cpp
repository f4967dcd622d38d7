/*
 * Turns a shape and a box into an outline, widens the box of a slice, blends two shapes and picks
 * the splash colour of a press. Corners pass from start/end radii through resolve() to
 * outerPath(), which shrinks them to fit. openBox() only moves the top and bottom edges, so its
 * result still has to go through outerPath() to become an outline.
 */
#include "toolkit/paint/shapes.h"
#include "toolkit/render_equal.h"

#include "toolkit/theme.h"

#include <algorithm>

namespace tk {

std::array<double, 4> Radii::resolve(TextDirection d) const {
    // Both results run clockwise from the top left; in rtl a topStart of 8 lands in the second
    // slot, the top right.
    if (d == TextDirection::rtl) return {topEnd, topStart, bottomStart, bottomEnd};
    return {topStart, topEnd, bottomEnd, bottomStart};
}

Radii Radii::lerp(const Radii& o, double t) const {
    auto l = [t](double a, double b) { return a + (b - a) * t; };
    return {l(topStart, o.topStart), l(topEnd, o.topEnd), l(bottomStart, o.bottomStart), l(bottomEnd, o.bottomEnd)};
}

Path ShapeBorder::outerPath(const QRectF& box, TextDirection d) const {
    Path p;
    const double w = box.width(), h = box.height();
    const double x = box.left(), y = box.top();
    switch (kind) {
    case Kind::rectangle:
        p.addRect(box);
        return p;
    case Kind::circle: {
        const double r = std::min(w, h) / 2;
        p.addOval(QRectF(box.center().x() - r, box.center().y() - r, 2 * r, 2 * r));
        return p;
    }
    case Kind::stadium: {
        QPainterPath q;
        const double r = std::min(w, h) / 2;
        q.addRoundedRect(box, r, r);
        return Path(q);
    }
    case Kind::rounded:
    case Kind::bevelled: {
        auto r = radii.resolve(d);  // tl, tr, br, bl
        // Corners never overlap: scale all down when two meet.
        double f = 1;
        // One factor serves all four corners, so their proportions stay. In a 100 by 40 box with
        // radii of 30, the sides give 40 / 60, and each corner becomes 20.
        auto fit = [&](double a, double b, double side) {
            if (a + b > side && a + b > 0) f = std::min(f, side / (a + b));
        };
        fit(r[0], r[1], w);
        fit(r[3], r[2], w);
        fit(r[0], r[3], h);
        fit(r[1], r[2], h);
        for (double& v : r) v = std::max(0.0, v * f);
        const double tl = r[0], tr = r[1], br = r[2], bl = r[3];
        if (kind == Kind::bevelled) {
            p.moveTo(x + tl, y).lineTo(x + w - tr, y).lineTo(x + w, y + tr).lineTo(x + w, y + h - br)
                .lineTo(x + w - br, y + h).lineTo(x + bl, y + h).lineTo(x, y + h - bl).lineTo(x, y + tl).close();
            return p;
        }
        QPainterPath q;
        q.moveTo(x + tl, y);
        q.lineTo(x + w - tr, y);
        // Qt measures arc angles in degrees counter-clockwise, so -90 turns clockwise along the
        // outline. A zero radius skips its arc and leaves a square corner.
        if (tr > 0) q.arcTo(QRectF(x + w - 2 * tr, y, 2 * tr, 2 * tr), 90, -90);
        q.lineTo(x + w, y + h - br);
        if (br > 0) q.arcTo(QRectF(x + w - 2 * br, y + h - 2 * br, 2 * br, 2 * br), 0, -90);
        q.lineTo(x + bl, y + h);
        if (bl > 0) q.arcTo(QRectF(x, y + h - 2 * bl, 2 * bl, 2 * bl), 270, -90);
        q.lineTo(x, y + tl);
        if (tl > 0) q.arcTo(QRectF(x, y, 2 * tl, 2 * tl), 180, -90);
        q.closeSubpath();
        return Path(q);
    }
    }
    return p;
}

QRectF ShapeBorder::openBox(const QRectF& box, OpenEdges open) const {
    if (!open.any()) return box;
    // Twice the largest corner (so that corners meeting along the taller
    // box are never scaled down) and the border.
    const Radii& r = radii;
    double reach = 2 * std::max({r.topStart, r.topEnd, r.bottomStart, r.bottomEnd}) + (side ? side->width : 0) + 1;
    // These kinds take their radius from the box and ignore `radii`. At width 40 the radius is at
    // most 20, and the reach at least 41.
    if (kind == Kind::stadium || kind == Kind::circle) reach = std::max(reach, box.width() + 1);
    return box.adjusted(0, open.top ? -reach : 0, 0, open.bottom ? reach : 0);
}

ShapeBorder ShapeBorder::lerp(const ShapeBorder& to, double t) const {
    ShapeBorder out = t < 0.5 ? *this : to;
    // Rounded to bevelled fails this test, so its radii switch half way together with the kind.
    if (kind == to.kind || (kind != Kind::stadium && kind != Kind::circle && to.kind != Kind::stadium && to.kind != Kind::circle &&
                            (kind == Kind::rectangle || to.kind == Kind::rectangle)))
        out.radii = radii.lerp(to.radii, t);
    // A rectangle takes the other kind at once so that its corners can grow: towards rounded 8, t
    // = 0.25 gives rounded 2.
    if (kind == Kind::rectangle && to.kind != Kind::rectangle) out.kind = to.kind;
    if (to.kind == Kind::rectangle && kind != Kind::rectangle && t < 1) out.kind = kind;
    // With a side on one shape only, it appears or vanishes half way.
    if (side && to.side)
        out.side = BorderSide{lerpColor(side->color, to.side->color, t), side->width + (to.side->width - side->width) * t};
    return out;
}

void ShapedInk::addDependencies(Element& e) const { (void)Theme::of(e); }

Color ShapedInk::splash(Element& e) const {
    // A given colour is used with its own alpha; only the fallback gets 31 of 255, about 12%.
    if (args.splashColor) return *args.splashColor;
    const auto* t = e.read<Theme>();
    const Color on = t ? t->data().colorScheme.onSurface : Color(0xFF1B1B1F);
    return on.withAlpha(31);
}

}  // namespace tk

namespace tk {

bool ShapedBox::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &ShapedBox::args); }
bool ShapedInk::sameRender(const RenderWidget& old) const { return sameMembers(*this, old, &ShapedInk::args); }

}  // namespace tk
