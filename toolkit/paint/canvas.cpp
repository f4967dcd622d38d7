#include "toolkit/paint/canvas.h"

#include <QFont>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <deque>
#include <functional>
#include <type_traits>
#include <unordered_map>
#include <cmath>
#include <numbers>
#include <optional>

namespace tk {

// ------------------------------------------------------------------ path

Path& Path::moveTo(double x, double y) {
    p_.moveTo(x, y);
    return *this;
}
Path& Path::lineTo(double x, double y) {
    p_.lineTo(x, y);
    return *this;
}
Path& Path::quadraticTo(double cx, double cy, double x, double y) {
    p_.quadTo(cx, cy, x, y);
    return *this;
}
Path& Path::cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    p_.cubicTo(c1x, c1y, c2x, c2y, x, y);
    return *this;
}
Path& Path::arcTo(const QRectF& oval, double startAngle, double sweepAngle, bool forceMoveTo) {
    // Qt counts degrees anticlockwise; the canvas counts radians clockwise.
    const double start = -startAngle * 180.0 / std::numbers::pi;
    const double sweep = -sweepAngle * 180.0 / std::numbers::pi;
    if (forceMoveTo || p_.elementCount() == 0) p_.arcMoveTo(oval, start);
    p_.arcTo(oval, start, sweep);
    return *this;
}
Path& Path::addRect(const QRectF& r) {
    p_.addRect(r);
    return *this;
}
Path& Path::addOval(const QRectF& r) {
    p_.addEllipse(r);
    return *this;
}
Path& Path::addPath(const Path& other) {
    p_.addPath(other.p_);
    return *this;
}
Path& Path::close() {
    p_.closeSubpath();
    return *this;
}

double Path::length() const { return p_.length(); }

namespace {

// Reads numbers and flags of SVG path data.
class SvgReader {
public:
    explicit SvgReader(const QString& s) : s_(s) {}
    void skipSeparators() {
        while (i_ < s_.size() && (s_[i_].isSpace() || s_[i_] == u',')) ++i_;
    }
    bool atEnd() {
        skipSeparators();
        return i_ >= s_.size();
    }
    bool atCommand() {
        skipSeparators();
        return i_ < s_.size() && s_[i_].isLetter() && s_[i_] != u'e' && s_[i_] != u'E';
    }
    QChar command() { return s_[i_++]; }
    std::optional<double> number() {
        skipSeparators();
        const qsizetype start = i_;
        if (i_ < s_.size() && (s_[i_] == u'+' || s_[i_] == u'-')) ++i_;
        bool digits = false, dot = false;
        while (i_ < s_.size()) {
            const QChar c = s_[i_];
            if (c.isDigit()) digits = true;
            else if (c == u'.' && !dot) dot = true;
            else break;
            ++i_;
        }
        if (digits && i_ < s_.size() && (s_[i_] == u'e' || s_[i_] == u'E')) {
            qsizetype j = i_ + 1;
            if (j < s_.size() && (s_[j] == u'+' || s_[j] == u'-')) ++j;
            if (j < s_.size() && s_[j].isDigit()) {
                i_ = j;
                while (i_ < s_.size() && s_[i_].isDigit()) ++i_;
            }
        }
        if (!digits) {
            i_ = start;
            return std::nullopt;
        }
        bool ok = false;
        const double v = s_.mid(start, i_ - start).toDouble(&ok);
        if (!ok) return std::nullopt;
        return v;
    }
    std::optional<bool> flag() {
        skipSeparators();
        if (i_ < s_.size() && (s_[i_] == u'0' || s_[i_] == u'1')) return s_[i_++] == u'1';
        return std::nullopt;
    }

private:
    const QString& s_;
    qsizetype i_ = 0;
};

// An SVG elliptical arc from the current point, as cubic pieces.
void svgArc(QPainterPath& p, QPointF from, double rx, double ry, double angleDeg, bool large, bool sweep, QPointF to) {
    if (from == to) return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0) {
        p.lineTo(to);
        return;
    }
    const double phi = angleDeg * std::numbers::pi / 180.0;
    const double cp = std::cos(phi), sp = std::sin(phi);
    const double dx = (from.x() - to.x()) / 2, dy = (from.y() - to.y()) / 2;
    const double x1 = cp * dx + sp * dy, y1 = -sp * dx + cp * dy;
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
    if (large == sweep) coef = -coef;
    const double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
    const double cx = cp * cxp - sp * cyp + (from.x() + to.x()) / 2;
    const double cy = sp * cxp + cp * cyp + (from.y() + to.y()) / 2;
    auto angle = [](double ux, double uy, double vx, double vy) {
        const double a = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
        return a;
    };
    const double th1 = angle(1, 0, (x1 - cxp) / rx, (y1 - cyp) / ry);
    double dth = angle((x1 - cxp) / rx, (y1 - cyp) / ry, (-x1 - cxp) / rx, (-y1 - cyp) / ry);
    if (!sweep && dth > 0) dth -= 2 * std::numbers::pi;
    if (sweep && dth < 0) dth += 2 * std::numbers::pi;
    const int segs = int(std::ceil(std::abs(dth) / (std::numbers::pi / 2)));
    const double step = dth / segs;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    double t = th1;
    for (int s = 0; s < segs; ++s) {
        const double c1 = std::cos(t), s1 = std::sin(t), c2 = std::cos(t + step), s2 = std::sin(t + step);
        auto map = [&](double ex, double ey) {
            return QPointF(cx + rx * ex * cp - ry * ey * sp, cy + rx * ex * sp + ry * ey * cp);
        };
        p.cubicTo(map(c1 - k * s1, s1 + k * c1), map(c2 + k * s2, s2 - k * c2), map(c2, s2));
        t += step;
    }
}

}  // namespace

Path Path::fromSvg(const QString& data) {
    QPainterPath p;
    SvgReader r(data);
    QPointF cur, start, lastCtrl;
    QChar cmd, prev;
    while (!r.atEnd()) {
        if (r.atCommand()) cmd = r.command();
        else if (cmd.isNull()) break;  // numbers before any command
        const bool rel = cmd.isLower();
        const QChar c = cmd.toUpper();
        const QPointF base = rel ? cur : QPointF();
        auto num = [&] { return r.number(); };
        bool ok = true;
        if (c == u'Z') {
            p.closeSubpath();
            cur = start;
            prev = c;
            cmd = QChar();  // a number after Z is malformed
            continue;
        }
        if (c == u'M' || c == u'L' || c == u'T') {
            auto x = num(), y = x ? num() : std::nullopt;
            if (!x || !y) break;
            const QPointF pt = base + QPointF(*x, *y);
            if (c == u'M') {
                p.moveTo(pt);
                start = pt;
                cmd = rel ? QChar(u'l') : QChar(u'L');  // further pairs are lines
            } else if (c == u'L') {
                p.lineTo(pt);
            } else {
                const QPointF ctrl = (prev == u'Q' || prev == u'T') ? 2 * cur - lastCtrl : cur;
                p.quadTo(ctrl, pt);
                lastCtrl = ctrl;
            }
            cur = pt;
        } else if (c == u'H' || c == u'V') {
            auto v = num();
            if (!v) break;
            if (c == u'H') cur.setX((rel ? cur.x() : 0) + *v);
            else cur.setY((rel ? cur.y() : 0) + *v);
            p.lineTo(cur);
        } else if (c == u'C' || c == u'S') {
            std::optional<double> v[6];
            const int n = c == u'C' ? 6 : 4;
            for (int i = 0; i < n && ok; ++i) ok = bool(v[i] = num());
            if (!ok) break;
            QPointF c1, c2, pt;
            if (c == u'C') {
                c1 = base + QPointF(*v[0], *v[1]);
                c2 = base + QPointF(*v[2], *v[3]);
                pt = base + QPointF(*v[4], *v[5]);
            } else {
                c1 = (prev == u'C' || prev == u'S') ? 2 * cur - lastCtrl : cur;
                c2 = base + QPointF(*v[0], *v[1]);
                pt = base + QPointF(*v[2], *v[3]);
            }
            p.cubicTo(c1, c2, pt);
            lastCtrl = c2;
            cur = pt;
        } else if (c == u'Q') {
            auto a = num(), b = a ? num() : std::nullopt, x = b ? num() : std::nullopt, y = x ? num() : std::nullopt;
            if (!y) break;
            const QPointF ctrl = base + QPointF(*a, *b), pt = base + QPointF(*x, *y);
            p.quadTo(ctrl, pt);
            lastCtrl = ctrl;
            cur = pt;
        } else if (c == u'A') {
            auto rx = num(), ry = rx ? num() : std::nullopt, rot = ry ? num() : std::nullopt;
            auto large = rot ? r.flag() : std::nullopt, sweep = large ? r.flag() : std::nullopt;
            auto x = sweep ? num() : std::nullopt, y = x ? num() : std::nullopt;
            if (!y) break;
            const QPointF pt = base + QPointF(*x, *y);
            svgArc(p, cur, *rx, *ry, *rot, *large, *sweep, pt);
            cur = pt;
        } else {
            break;  // an unknown command
        }
        prev = c;
    }
    return Path(p);
}

Path Path::trimmed(double fraction) const {
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction >= 1) return *this;
    QPainterPath out;
    if (fraction <= 0) return Path(out);
    double remaining = fraction * length();
    // Walk the path's flattened sub-paths segment by segment.
    const QList<QPolygonF> polys = p_.toSubpathPolygons();
    for (const QPolygonF& poly : polys) {
        if (poly.isEmpty()) continue;
        out.moveTo(poly.first());
        for (qsizetype i = 1; i < poly.size(); ++i) {
            const QPointF a = poly[i - 1], b = poly[i];
            const double seg = std::hypot(b.x() - a.x(), b.y() - a.y());
            if (seg >= remaining) {
                const double t = seg == 0 ? 0 : remaining / seg;
                out.lineTo(a + (b - a) * t);
                return Path(out);
            }
            out.lineTo(b);
            remaining -= seg;
        }
    }
    return Path(out);
}

// -------------------------------------------------------------- gradient

Color lerpColor(Color a, Color b, double t) {
    auto ch = [t](int x, int y) { return std::clamp(int(std::lround(x + (y - x) * t)), 0, 255); };
    return Color((std::uint32_t(ch(a.alpha(), b.alpha())) << 24) | (std::uint32_t(ch(a.red(), b.red())) << 16) |
                 (std::uint32_t(ch(a.green(), b.green())) << 8) | std::uint32_t(ch(a.blue(), b.blue())));
}

Gradient Gradient::linear(Alignment begin, Alignment end, std::vector<Color> colors, std::vector<double> stops) {
    Gradient g;
    g.kind = Kind::linear;
    g.begin = begin;
    g.end = end;
    g.colors = std::move(colors);
    g.stops = std::move(stops);
    return g;
}

Gradient Gradient::radial(Alignment center, double radius, std::vector<Color> colors, std::vector<double> stops,
                          std::optional<Alignment> focal) {
    Gradient g;
    g.kind = Kind::radial;
    g.center = center;
    g.radius = radius;
    g.colors = std::move(colors);
    g.stops = std::move(stops);
    g.focal = focal;
    return g;
}

namespace {
std::vector<double> stopsOf(const Gradient& g) {
    if (g.stops.size() == g.colors.size()) return g.stops;
    std::vector<double> s;
    const std::size_t n = g.colors.size();
    for (std::size_t i = 0; i < n; ++i) s.push_back(n == 1 ? 0 : double(i) / double(n - 1));
    return s;
}
}  // namespace

Color Gradient::colorAt(double t) const {
    if (colors.empty()) return colors::transparent;
    const auto s = stopsOf(*this);
    if (t <= s.front()) return colors.front();
    for (std::size_t i = 1; i < s.size(); ++i)
        if (t <= s[i]) return lerpColor(colors[i - 1], colors[i], s[i] == s[i - 1] ? 1 : (t - s[i - 1]) / (s[i] - s[i - 1]));
    return colors.back();
}

Gradient Gradient::lerp(const Gradient& to, double t) const {
    if (kind != to.kind || colors.size() != to.colors.size()) return t < 0.5 ? *this : to;
    Gradient g = t < 0.5 ? *this : to;
    for (std::size_t i = 0; i < colors.size(); ++i) g.colors[i] = lerpColor(colors[i], to.colors[i], t);
    return g;
}

QBrush gradientBrush(const Gradient& g, const QRectF& box, TextDirection d) {
    auto at = [&](Alignment a) {
        a = a.resolve(d);
        return QPointF(box.center().x() + a.x * box.width() / 2, box.center().y() + a.y * box.height() / 2);
    };
    const auto s = stopsOf(g);
    QGradientStops qs;
    for (std::size_t i = 0; i < g.colors.size(); ++i) {
        const Color c = g.colors[i];
        qs.append({std::clamp(s[i], 0.0, 1.0), QColor(c.red(), c.green(), c.blue(), c.alpha())});
    }
    if (g.kind == Gradient::Kind::linear) {
        QLinearGradient lg(at(g.begin), at(g.end));
        lg.setStops(qs);
        return QBrush(lg);
    }
    const double shortest = std::min(box.width(), box.height());
    const QPointF c = at(g.center);
    const QPointF f = g.focal ? at(*g.focal) : c;
    QRadialGradient rg(c, g.radius * shortest, f);
    rg.setStops(qs);
    QBrush b(rg);
    if (g.stretch && shortest > 0) {
        QTransform t;
        t.translate(c.x(), c.y());
        t.scale(box.width() / shortest, box.height() / shortest);
        t.translate(-c.x(), -c.y());
        b.setTransform(t);
    }
    return b;
}

// ------------------------------------------------------------------ blur

namespace blur_count_impl {
thread_local std::uint64_t made = 0;
}

std::uint64_t blursMade() { return blur_count_impl::made; }

QImage gaussianBlur(const QImage& src, double sigma) {
    if (sigma <= 0 || src.isNull()) return src;
    ++blur_count_impl::made;
    QImage img = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = img.width(), h = img.height();
    // Three box blurs approximate a Gaussian (box widths from sigma).
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0) --wl;
    const int wu = wl + 2;
    const int m = int(std::lround((12 * sigma * sigma - 3 * wl * wl - 12 * wl - 9) / (-4.0 * wl - 4)));
    const std::size_t n = std::size_t(w) * std::size_t(h);
    // Scratch planes kept between calls: a blur a frame allocates nothing.
    thread_local std::vector<std::uint8_t> planes[4], scratch;
    auto& ch = planes;
    for (auto& c : ch) c.resize(n);
    std::uint8_t* const alpha = ch[0].data();
    std::uint8_t* const red = ch[1].data();
    std::uint8_t* const green = ch[2].data();
    std::uint8_t* const blue = ch[3].data();
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        const std::size_t row = std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x) {
            const QRgb px = line[x];
            alpha[row + std::size_t(x)] = std::uint8_t(qAlpha(px));
            red[row + std::size_t(x)] = std::uint8_t(qRed(px));
            green[row + std::size_t(x)] = std::uint8_t(qGreen(px));
            blue[row + std::size_t(x)] = std::uint8_t(qBlue(px));
        }
    }
    auto& tmp = scratch;
    tmp.resize(n);
    // One box pass along lines of `len` values `stride` apart, `count` lines
    // `step` apart; a value before the line's start or past its end is the
    // line's first or last. Plain indices and pointers: this runs for every
    // value of every plane three times over.
    auto box = [&](std::vector<std::uint8_t>& data, int r, int len, int count, std::size_t stride, std::size_t step) {
        const int span = 2 * r + 1;
        const int last = len - 1;
        for (int line = 0; line < count; ++line) {
            const std::uint8_t* in = data.data() + std::size_t(line) * step;
            std::uint8_t* out = tmp.data() + std::size_t(line) * step;
            int sum = 0;
            for (int k = -r; k <= r; ++k) sum += in[std::size_t(k < 0 ? 0 : k > last ? last : k) * stride];
            for (int k = 0; k < len; ++k) {
                out[std::size_t(k) * stride] = std::uint8_t(sum / span);
                const int enter = k + r + 1, leave = k - r;
                sum += int(in[std::size_t(enter > last ? last : enter) * stride]) - int(in[std::size_t(leave < 0 ? 0 : leave) * stride]);
            }
        }
        std::swap(data, tmp);
    };
    for (int pass = 0; pass < 3; ++pass) {
        const int r = ((pass < m ? wl : wu) - 1) / 2;
        if (r <= 0) continue;
        for (auto& c : ch) {
            box(c, r, w, h, 1, std::size_t(w));
            box(c, r, h, w, std::size_t(w), 1);
        }
    }
    // The passes swapped each plane with the scratch: read them afresh.
    const std::uint8_t* const a0 = ch[0].data();
    const std::uint8_t* const r0 = ch[1].data();
    const std::uint8_t* const g0 = ch[2].data();
    const std::uint8_t* const b0 = ch[3].data();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        const std::size_t row = std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x) {
            const std::size_t i = row + std::size_t(x);
            const int a = a0[i];
            // Premultiplied: no colour above its alpha.
            line[x] = qRgba(r0[i] < a ? r0[i] : a, g0[i] < a ? g0[i] : a, b0[i] < a ? b0[i] : a, a);
        }
    }
    return img;
}

// ---------------------------------------------------------------- canvas

struct Canvas::Layer {
    bool isLayer = false;
    QImage image;
    std::unique_ptr<QPainter> painter;
    QPainter* parent = nullptr;
    double opacity = 1;
    Gradient mask;
    QRectF bounds;
    QTransform transform;  // at saveLayer (moved to the layer's origin), for the mask's box
    QPoint origin;  // where the layer's image sits on the device
    std::optional<QPainterPath> clip;  // an anti-aliased clip: goes with the entry below it
};

Canvas::Canvas(QPainter& painter, Size size, TextDirection direction)
    : cur_(&painter), root_(painter), size_(size), dir_(direction) {
    root_.setRenderHint(QPainter::Antialiasing, true);
    root_.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

Canvas::~Canvas() {
    while (!stack_.empty()) restore();
}

QPainter& Canvas::painter() { return *cur_; }

void Canvas::save() {
    cur_->save();
    stack_.push_back(std::make_unique<Layer>());
}

void Canvas::saveLayer(QRectF bounds, double opacity, Gradient mask) {
    auto l = std::make_unique<Layer>();
    l->isLayer = true;
    l->parent = cur_;
    l->opacity = opacity;
    l->mask = std::move(mask);
    l->bounds = bounds.isEmpty() ? QRectF(0, 0, size_.width, size_.height) : bounds;
    l->transform = cur_->worldTransform();
    QPaintDevice* dev = cur_->device();
    const double dpr = dev ? dev->devicePixelRatioF() : 1.0;
    // The layer covers only what its bounds reach on the device.
    QRect area = l->transform.mapRect(l->bounds).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (dev) area &= QRect(0, 0, dev->width(), dev->height());
    if (area.isEmpty()) area = QRect(0, 0, 1, 1);
    l->origin = area.topLeft();
    l->image = QImage(QSize(int(std::ceil(area.width() * dpr)), int(std::ceil(area.height() * dpr))), QImage::Format_ARGB32_Premultiplied);
    l->image.setDevicePixelRatio(dpr);
    l->image.fill(Qt::transparent);
    l->painter = std::make_unique<QPainter>(&l->image);
    l->painter->setRenderHints(cur_->renderHints());
    l->transform = l->transform * QTransform::fromTranslate(-area.left(), -area.top());
    l->painter->setTransform(l->transform);
    if (cur_->hasClipping()) l->painter->setClipPath(cur_->clipPath());
    cur_ = l->painter.get();
    stack_.push_back(std::move(l));
}

void Canvas::restore() {
    while (!stack_.empty()) {
        const bool clipOnly = bool(stack_.back()->clip);
        popEntry();
        if (!clipOnly) return;
    }
}

void Canvas::popEntry() {
    std::unique_ptr<Layer> l = std::move(stack_.back());
    stack_.pop_back();
    if (!l->isLayer) {
        cur_->restore();
        return;
    }
    // What lies outside the clip (smooth edges) or the mask goes: the layer
    // keeps its pixels by the alpha of a mask drawn once over all of it.
    auto keepBy = [&l](const std::function<void(QPainter&)>& drawMask) {
        QImage mask(l->image.size(), QImage::Format_ARGB32_Premultiplied);
        mask.setDevicePixelRatio(l->image.devicePixelRatio());
        mask.fill(Qt::transparent);
        {
            QPainter m(&mask);
            m.setRenderHint(QPainter::Antialiasing, true);
            m.setTransform(l->transform);
            drawMask(m);
        }
        l->painter->save();
        l->painter->resetTransform();
        l->painter->setClipping(false);
        l->painter->setOpacity(1);
        l->painter->setCompositionMode(QPainter::CompositionMode_DestinationIn);
        l->painter->drawImage(QPointF(0, 0), mask);
        l->painter->restore();
    };
    if (l->clip) keepBy([&l](QPainter& m) { m.fillPath(*l->clip, Qt::black); });
    if (l->mask.isSet()) {
        // Outside the mask's box nothing of the layer shows.
        const QBrush brush = gradientBrush(l->mask, l->bounds, dir_);
        keepBy([&l, &brush](QPainter& m) { m.fillRect(l->bounds, brush); });
    }
    l->painter->end();
    cur_ = l->parent;
    cur_->save();
    cur_->resetTransform();
    cur_->setOpacity(cur_->opacity() * l->opacity);
    cur_->drawImage(QPointF(l->origin), l->image);
    cur_->restore();
}

void Canvas::translate(double dx, double dy) { cur_->translate(dx, dy); }
void Canvas::scale(double sx, double sy) { cur_->scale(sx, sy); }
void Canvas::rotate(double radians) { cur_->rotate(radians * 180.0 / std::numbers::pi); }

void Canvas::clipPath(const Path& p, bool antiAlias) {
    if (!antiAlias) {
        cur_->setClipPath(p.qt(), Qt::IntersectClip);
        return;
    }
    // QPainter clips are aliased; an anti-aliased clip is a layer whose
    // outside is cut away with smooth edges when the enclosing save() is restored.
    saveLayer(p.bounds());
    stack_.back()->clip = p.qt();
}

void Canvas::clipRect(const QRectF& r) { cur_->setClipRect(r, Qt::IntersectClip); }

QBrush Canvas::brushFor(const Paint& paint, const QRectF& box) const {
    if (paint.gradient.isSet()) return gradientBrush(paint.gradient, box, dir_);
    const Color c = paint.color;
    return QBrush(QColor(c.red(), c.green(), c.blue(), c.alpha()));
}

namespace {

// Blurred drawings keyed by what they look like; a shadow or a glow that does
// not change is blurred once, not every frame.
struct BlurKey {
    QByteArray bytes;
    bool operator==(const BlurKey&) const = default;
};
struct BlurKeyHash {
    std::size_t operator()(const BlurKey& k) const { return qHash(k.bytes); }
};
struct BlurCache {
    std::unordered_map<BlurKey, QImage, BlurKeyHash> images;
    std::deque<BlurKey> order;
    std::size_t capacity = 128;
    std::size_t maxBytes = std::size_t(32) << 20;
    std::size_t bytes = 0;
    const QImage* find(const BlurKey& k) {
        auto it = images.find(k);
        if (it == images.end()) return nullptr;
        // The most recently used last: a shadow drawn every frame is not pushed
        // out by pictures that change every frame.
        if (!order.empty() && !(order.back() == k)) {
            if (auto pos = std::find(order.begin(), order.end(), k); pos != order.end()) {
                order.erase(pos);
                order.push_back(k);
            }
        }
        return &it->second;
    }
    void put(BlurKey k, QImage img) {
        const auto size = std::size_t(img.sizeInBytes());
        while (!order.empty() && (images.size() >= capacity || bytes + size > maxBytes)) {
            if (auto it = images.find(order.front()); it != images.end()) {
                bytes -= std::size_t(it->second.sizeInBytes());
                images.erase(it);
            }
            order.pop_front();
        }
        bytes += size;
        order.push_back(k);
        images[std::move(k)] = std::move(img);
    }
};
BlurCache& blurCache() {
    thread_local BlurCache c;
    return c;
}

// Pictures of paths drawn again and again (a card's background every frame):
// drawing a picture is a plain copy, where a path is rasterised anew. A path
// is kept only from its second drawing on, so one that changes every frame
// costs no more than a look-up.
struct PathCache {
    BlurCache pictures{.images = {}, .order = {}, .capacity = 96, .maxBytes = std::size_t(16) << 20, .bytes = 0};
    std::unordered_map<std::size_t, int> seen;  // hashes of paths drawn once
};
PathCache& pathCache() {
    thread_local PathCache c;
    return c;
}

// The key is only compared, never read back: the raw bytes of each value,
// written straight into one buffer (a stream with its byte order and checks
// cost more than the look-up it keys, on every paint of a card).
class CanvasKeyWriter {
public:
    explicit CanvasKeyWriter(QByteArray& out) : out_(out) {}
    template <typename T>
    CanvasKeyWriter& operator<<(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        out_.append(reinterpret_cast<const char*>(&v), qsizetype(sizeof v));
        return *this;
    }

private:
    QByteArray& out_;
};

BlurKey blurKey(const QPainterPath& p, const Paint& paint, const QTransform& t, double dpr, TextDirection dir) {
    BlurKey k;
    const Gradient& g = paint.gradient;
    const int n = p.elementCount();
    k.bytes.reserve(qsizetype(n) * qsizetype(sizeof(int) + 2 * sizeof(double)) + 160 +
                    qsizetype(g.colors.size() * sizeof(std::uint32_t) + g.stops.size() * sizeof(double)));
    CanvasKeyWriter out(k.bytes);
    out << n << int(p.fillRule());
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        out << int(e.type) << e.x << e.y;
    }
    out << paint.color.argb << int(paint.style) << paint.strokeWidth << int(paint.cap) << int(paint.join) << paint.blurSigma << t.m11() << t.m12()
        << t.m21() << t.m22() << t.dx() << t.dy() << dpr << int(g.kind);
    out << g.colors.size() << g.stops.size();
    for (Color c : g.colors) out << c.argb;
    for (double v : g.stops) out << v;
    // Where the gradient runs (directional alignments follow the direction).
    auto align = [&out](const Alignment& a) { out << a.x << a.y << a.directional; };
    align(g.begin);
    align(g.end);
    align(g.center);
    out << g.radius << g.focal.has_value() << g.stretch;
    if (g.focal) align(*g.focal);
    // The path is in the key as drawn, so the direction tells only where a
    // gradient placed by its start or end runs: any other blur (a card's
    // shadow) is the same in both, and a language switch makes none again.
    const bool turns = g.isSet() && (g.begin.directional || g.end.directional || g.center.directional || (g.focal && g.focal->directional));
    out << int(turns ? dir : TextDirection::ltr);
    return k;
}

}  // namespace

void Canvas::drawBlurred(const Path& p, const Paint& paint) {
    QPaintDevice* dev = cur_->device();
    const double dpr = dev ? dev->devicePixelRatioF() : 1.0;
    const QTransform world = cur_->worldTransform();
    const QRectF mapped = world.mapRect(p.bounds());
    const double pad = paint.blurSigma * 3 + paint.strokeWidth + 2;
    // Whole device pixels for the image's corner; the fraction goes into the drawing.
    const QPointF corner(std::floor(mapped.left() - pad), std::floor(mapped.top() - pad));
    const QRectF area(corner, QSizeF(std::ceil(mapped.width() + 2 * pad) + 1, std::ceil(mapped.height() + 2 * pad) + 1));
    // The same shape at another place is the same picture: key by the shape
    // relative to its corner. Under a blur a quarter pixel is not seen, so the
    // rest of the position is kept to quarter pixels: a shape that slides by
    // (a page coming in) draws the pictures it drew before.
    QTransform local = world * QTransform::fromTranslate(-corner.x(), -corner.y());
    local.setMatrix(local.m11(), local.m12(), local.m13(), local.m21(), local.m22(), local.m23(), std::round(local.dx() * 4) / 4,
                    std::round(local.dy() * 4) / 4, local.m33());
    // A wide blur is made at half the resolution and drawn at full size: a
    // quarter of the pixels, half the reach, and no difference to be seen.
    const double sigma = paint.blurSigma * dpr;
    const double scale = sigma >= 4 ? dpr / 2 : dpr;
    BlurCache& cache = blurCache();
    BlurKey key = blurKey(p.qt(), paint, local, scale, dir_);
    const QImage* hit = cache.find(key);
    QImage img;
    if (hit) {
        img = *hit;
    } else {
        img = QImage(QSize(int(std::ceil(area.width() * scale)), int(std::ceil(area.height() * scale))), QImage::Format_ARGB32_Premultiplied);
        if (img.isNull()) return;
        img.fill(Qt::transparent);
        {
            QPainter q(&img);
            q.setRenderHint(QPainter::Antialiasing, paint.antiAlias);
            q.scale(scale, scale);
            q.setTransform(local, true);
            Paint sharp = paint;
            sharp.blurSigma = 0;
            Canvas inner(q, size_, dir_);
            inner.drawDirect(p, sharp);
        }
        img = gaussianBlur(img, paint.blurSigma * scale);
        img.setDevicePixelRatio(scale);
        cache.put(std::move(key), img);
    }
    cur_->save();
    cur_->resetTransform();
    if (scale != dpr) cur_->setRenderHint(QPainter::SmoothPixmapTransform);
    cur_->drawImage(QRectF(area.topLeft(), QSizeF(img.width() / scale, img.height() / scale)), img);
    cur_->restore();
}

namespace {

// The part of a picture that is one colour throughout, opaque or clear: a
// card's ground inside its corners, the inside of a border. Put down as a
// fill, or left out, instead of blended pixel by pixel: a card's picture is
// larger than the processor's nearest caches, and reading it back on every
// paint cost more than all else the card draws.
struct Solid {
    QRect rect;      // in the picture's pixels; empty: none worth it
    QRgb color = 0;  // premultiplied, opaque or clear
};

// The rectangle around the middle pixel that has its colour throughout: as
// wide as the middle row has it, as high as every row has it over that width.
// Only worth it for most of a picture.
Solid solidPartOf(const QImage& picture) {
    const int w = picture.width(), h = picture.height();
    if (w < 16 || h < 16 || picture.format() != QImage::Format_ARGB32_Premultiplied) return {};
    const auto row = [&picture](int y) { return reinterpret_cast<const QRgb*>(picture.constScanLine(y)); };
    const int cx = w / 2, cy = h / 2;
    const QRgb* middle = row(cy);
    const QRgb c = middle[cx];
    if (c != 0 && qAlpha(c) != 255) return {};
    int x0 = cx, x1 = cx + 1;
    while (x0 > 0 && middle[x0 - 1] == c) --x0;
    while (x1 < w && middle[x1] == c) ++x1;
    const auto uniform = [&](int y) {
        const QRgb* r = row(y);
        return std::all_of(r + x0, r + x1, [c](QRgb p) { return p == c; });
    };
    int y0 = cy, y1 = cy + 1;
    while (y0 > 0 && uniform(y0 - 1)) --y0;
    while (y1 < h && uniform(y1)) ++y1;
    const QRect r(x0, y0, x1 - x0, y1 - y0);
    if (qint64(r.width()) * r.height() * 2 < qint64(w) * h) return {};
    return {r, c};
}

// What was found of the pictures put down more than once, by their key (a
// picture changed or made anew has another). A picture is looked through on
// its second putting down: one drawn once costs no more than before.
struct SolidParts {
    std::unordered_map<qint64, std::optional<Solid>> byKey;  // nullopt: seen once
    const Solid* of(const QImage& picture) {
        if (byKey.size() > 2048) byKey.clear();
        auto [it, fresh] = byKey.try_emplace(picture.cacheKey());
        if (fresh) return nullptr;
        if (!it->second) it->second = solidPartOf(picture);
        return &*it->second;
    }
};
SolidParts& solidParts() {
    thread_local SolidParts s;
    return s;
}

}  // namespace

void drawPicture(QPainter& painter, QPointF at, const QImage& picture) {
    // Rows of a picture drawn at once: under the hundred from which the
    // painter shares a blend out to other threads.
    constexpr int kBandRows = 32;
    const double dpr = picture.devicePixelRatio();
    // Bands start on whole logical pixels only at a whole ratio.
    if (picture.height() <= kBandRows || dpr != std::floor(dpr)) {
        painter.drawImage(at, picture);
        return;
    }
    const int ratio = int(dpr);
    const int step = kBandRows - kBandRows % ratio;
    // Puts down the part `src` of the picture (in its pixels), band by band.
    const auto put = [&](const QRect& src) {
        for (int y = src.top(); y <= src.bottom(); y += step)
            painter.drawImage(at + QPointF(src.left() / dpr, y / dpr), picture, QRect(src.left(), y, src.width(), std::min(step, src.bottom() + 1 - y)));
    };
    // The solid part is filled or left out only where that gives the very
    // pixels a blend would: the picture on whole pixels at its own scale,
    // blended as it is.
    const QTransform& t = painter.worldTransform();
    const QPointF origin = t.map(at);
    const QPaintDevice* device = painter.device();
    const bool plain = device && device->devicePixelRatio() == dpr && painter.opacity() == 1.0 &&
                       painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                       t.type() <= QTransform::TxTranslate && origin.x() == std::round(origin.x()) && origin.y() == std::round(origin.y());
    const Solid* solid = plain ? solidParts().of(picture) : nullptr;
    if (!solid || solid->rect.isEmpty()) {
        put(picture.rect());
        return;
    }
    // In whole logical pixels.
    const auto down = [ratio](int v) { return v / ratio * ratio; };
    const auto up = [ratio](int v) { return (v + ratio - 1) / ratio * ratio; };
    const QRect& s = solid->rect;
    const int x0 = up(s.left()), x1 = down(s.right() + 1), y0 = up(s.top()), y1 = down(s.bottom() + 1);
    if (x0 >= x1 || y0 >= y1) {
        put(picture.rect());
        return;
    }
    const int w = picture.width(), h = picture.height();
    if (y0 > 0) put(QRect(0, 0, w, y0));
    if (x0 > 0) put(QRect(0, y0, x0, y1 - y0));
    if (x1 < w) put(QRect(x1, y0, w - x1, y1 - y0));
    if (y1 < h) put(QRect(0, y1, w, h - y1));
    if (qAlpha(solid->color) == 255) {
        const QColor color = QColor::fromRgba(solid->color);
        for (int y = y0; y < y1; y += step)
            painter.fillRect(QRectF(at + QPointF(x0 / dpr, y / dpr), QSizeF((x1 - x0) / dpr, std::min(step, y1 - y) / dpr)), color);
    }
}

bool Canvas::drawCached(const Path& p, const Paint& paint) {
    if (cur_->compositionMode() != QPainter::CompositionMode_SourceOver) return false;
    QPaintDevice* dev = cur_->device();
    const double dpr = dev ? dev->devicePixelRatioF() : 1.0;
    const QTransform world = cur_->worldTransform();
    const double pad = paint.style == PaintStyle::stroke ? paint.strokeWidth * 2 + 2 : 2;
    const QRectF mapped = world.mapRect(p.bounds()).adjusted(-pad, -pad, pad, pad);
    // Large pictures are not worth their memory; tiny ones not the look-up.
    const double pixels = mapped.width() * mapped.height() * dpr * dpr;
    if (!(pixels >= 256 && pixels <= 400000)) return false;
    const QPointF corner(std::floor(mapped.left()), std::floor(mapped.top()));
    const QRectF area(corner, QSizeF(std::ceil(mapped.width()) + 1, std::ceil(mapped.height()) + 1));
    const QTransform local = world * QTransform::fromTranslate(-corner.x(), -corner.y());
    PathCache& cache = pathCache();
    BlurKey key = blurKey(p.qt(), paint, local, dpr, dir_);
    key.bytes.append(char(paint.antiAlias));
    const QImage* hit = cache.pictures.find(key);
    QImage img;
    if (hit) {
        img = *hit;
    } else {
        const std::size_t h = qHash(key.bytes);
        if (cache.seen.size() > 4096) cache.seen.clear();
        if (cache.seen[h]++ == 0) return false;  // the first time: drawn as it is
        img = QImage(QSize(int(std::ceil(area.width() * dpr)), int(std::ceil(area.height() * dpr))), QImage::Format_ARGB32_Premultiplied);
        if (img.isNull()) return false;
        img.fill(Qt::transparent);
        {
            QPainter q(&img);
            q.scale(dpr, dpr);
            q.setTransform(local, true);
            Canvas inner(q, size_, dir_);
            inner.drawDirect(p, paint);
        }
        img.setDevicePixelRatio(dpr);
        cache.seen.erase(h);
        cache.pictures.put(std::move(key), img);
    }
    cur_->save();
    cur_->resetTransform();
    drawPicture(*cur_, area.topLeft(), img);
    cur_->restore();
    return true;
}

void Canvas::drawPath(const Path& p, const Paint& paint) {
    if (paint.blurSigma > 0) {
        drawBlurred(p, paint);
        return;
    }
    if (drawCached(p, paint)) return;
    drawDirect(p, paint);
}

void Canvas::drawDirect(const Path& p, const Paint& paint) {
    cur_->save();
    cur_->setRenderHint(QPainter::Antialiasing, paint.antiAlias);
    const QRectF box = p.bounds();
    if (paint.style == PaintStyle::fill) {
        cur_->fillPath(p.qt(), brushFor(paint, box));
    } else {
        QPen pen(brushFor(paint, box), paint.strokeWidth);
        pen.setCapStyle(paint.cap == StrokeCap::round ? Qt::RoundCap : paint.cap == StrokeCap::square ? Qt::SquareCap : Qt::FlatCap);
        pen.setJoinStyle(paint.join == StrokeJoin::round ? Qt::RoundJoin : paint.join == StrokeJoin::bevel ? Qt::BevelJoin : Qt::MiterJoin);
        cur_->strokePath(p.qt(), pen);
    }
    cur_->restore();
}

void Canvas::drawRect(const QRectF& r, const Paint& paint) { drawPath(Path().addRect(r), paint); }

void Canvas::drawRRect(const QRectF& r, double radius, const Paint& paint) {
    QPainterPath q;
    q.addRoundedRect(r, radius, radius);
    drawPath(Path(q), paint);
}

void Canvas::drawCircle(double cx, double cy, double radius, const Paint& paint) {
    drawPath(Path().addOval(QRectF(cx - radius, cy - radius, 2 * radius, 2 * radius)), paint);
}

void Canvas::drawLine(double x1, double y1, double x2, double y2, const Paint& paint) {
    Paint s = paint;
    s.style = PaintStyle::stroke;
    drawPath(Path().moveTo(x1, y1).lineTo(x2, y2), s);
}

void Canvas::drawImage(const QImage& img, const QRectF& target) { cur_->drawImage(target, img); }

void Canvas::drawText(const QString& text, const QPointF& at, const TextStyle& style) {
    QFont f;
    if (style.fontFamily) f.setFamily(*style.fontFamily);
    f.setPixelSize(std::max(1, int(std::lround(style.fontSize.value_or(14)))));
    f.setWeight(QFont::Weight(style.fontWeight.value_or(400)));
    cur_->save();
    cur_->setFont(f);
    const Color c = style.color.value_or(colors::black);
    cur_->setPen(QColor(c.red(), c.green(), c.blue(), c.alpha()));
    cur_->setLayoutDirection(dir_ == TextDirection::rtl ? Qt::RightToLeft : Qt::LeftToRight);
    cur_->drawText(at, text);
    cur_->restore();
}

void Canvas::drawShadow(const Path& p, Color color, double sigma, double dx, double dy) {
    Paint s = Paint::fill(color);
    s.blurSigma = sigma;
    drawPath(p.translated(dx, dy), s);
}

void Canvas::fill(Color c) {
    cur_->fillRect(QRectF(0, 0, size_.width, size_.height), QColor(c.red(), c.green(), c.blue(), c.alpha()));
}

}  // namespace tk
