/*
 * Turns a circuit's drawing, a list of JSON items, into a scaled picture, and draws the same
 * symbols and wires small for lists and legends. CircuitPicture::build fetches the drawing, works
 * out the pixel size from the room offered and the text scale, and gives the items and the book to
 * SheetPainter, which paints them in order by kind. The painters share the helpers for wires and
 * symbol strokes, so a legend sample follows the same rules as the sheet. Items use a grid 320
 * units wide, symbols one of 44.
 */
#include "lib/ui/wiring/circuit_picture.h"

#include "lib/core/base/json_read.h"
#include "lib/core/wiring/book_text.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace mer {
namespace circuit_picture_detail {

using wiring::CircuitBook;
using wiring::CircuitRole;

double num(const rt::Json& v) { return jReal(v).value_or(0); }

QColor qc(tk::Color c) { return QColor(c.red(), c.green(), c.blue(), c.alpha()); }

// Reads the item as a flat run of x, y pairs beginning at index `from`. The bound i + 1 < size
// drops a last x without a y: with from = 2 and seven entries, the pairs are (2,3) and (4,5), and
// entry 6 is ignored.
tk::Path pathOf(const rt::Json& item, std::size_t from) {
    tk::Path p;
    for (std::size_t i = from; i + 1 < item.size(); i += 2) {
        if (i == from)
            p.moveTo(num(item.at(i)), num(item.at(i + 1)));
        else
            p.lineTo(num(item.at(i)), num(item.at(i + 1)));
    }
    return p;
}

// A wire: solid drawn whole, dashed drawn piece by piece along each contour.
void wire(tk::Canvas& c, const tk::Path& path, tk::Color colour, const std::vector<double>& dash, double width) {
    // Round caps reach past the ends of a stroke and would eat into the gaps, so dashed wires get
    // butt caps.
    tk::Paint paint = tk::Paint::stroke(colour, width, dash.empty() ? tk::StrokeCap::round : tk::StrokeCap::butt);
    paint.join = tk::StrokeJoin::round;
    // Dashing needs both a dash and a gap length; with less, the wire is drawn solid. A dash above
    // 0 is also what moves the loop below forward when the gap is 0.
    if (dash.size() < 2 || dash[0] <= 0) {
        c.drawPath(path, paint);
        return;
    }
    const QPainterPath& q = path.qt();
    const double total = q.length();
    // With a dash of 6 and a gap of 4 on a path 20 long, pieces run from 0 to 6 and from 10 to 16;
    // the next start, 20, ends the loop. A piece that would pass the end is cut there.
    for (double at = 0; at < total; at += dash[0] + std::max(0.0, dash[1])) {
        const double end = std::min(total, at + dash[0]);
        tk::Path piece;
        piece.moveTo(q.pointAtPercent(q.percentAtLength(at)).x(), q.pointAtPercent(q.percentAtLength(at)).y());
        piece.lineTo(q.pointAtPercent(q.percentAtLength(end)).x(), q.pointAtPercent(q.percentAtLength(end)).y());
        c.drawPath(piece, paint);
    }
}

// Symbol strokes at an origin and a scale.
void strokes(tk::Canvas& c, const rt::Json& list, tk::Color colour, double x, double y, double scale, double width) {
    if (!list.is_array()) return;
    tk::Paint paint = tk::Paint::stroke(colour, width, tk::StrokeCap::round);
    paint.join = tk::StrokeJoin::round;
    // An entry holds one of three shapes: "l" is a line through x, y pairs, "c" a circle outline
    // and "d" a filled disc, the last two as centre x, centre y and radius. Points and radii
    // follow the scale but the stroke width doesn't, so a small symbol keeps its line weight.
    for (const rt::Json& s : list) {
        if (!s.is_object()) continue;
        if (s.contains("l") && s.at("l").is_array()) {
            const rt::Json& l = s.at("l");
            tk::Path p;
            for (std::size_t i = 0; i + 1 < l.size(); i += 2) {
                const double px = x + num(l.at(i)) * scale, py = y + num(l.at(i + 1)) * scale;
                if (i == 0)
                    p.moveTo(px, py);
                else
                    p.lineTo(px, py);
            }
            c.drawPath(p, paint);
            continue;
        }
        const bool filled = !s.contains("c");
        // An entry with neither key gives a null Json here, which the next check skips.
        const rt::Json& d = filled ? (s.contains("d") ? s.at("d") : rt::Json()) : s.at("c");
        if (!d.is_array() || d.size() < 3) continue;
        c.drawCircle(x + num(d.at(0)) * scale, y + num(d.at(1)) * scale, num(d.at(2)) * scale, filled ? tk::Paint::fill(colour) : paint);
    }
}

// A label fitted to its width and lines: from 11.5 down by 0.5 to 6.
void say(tk::Canvas& c, const QString& label, double x, double y, double width, int lines, tk::Color colour, bool bold,
         const tk::TextStyle& base) {
    if (label.isEmpty()) return;
    QPainter& p = c.painter();
    QFont font;
    if (base.fontFamily) font.setFamily(*base.fontFamily);
    font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    QRectF box;
    double size = 11.5;
    // The pixel size is a whole number, so 11.5 is tried as 12, and 11 and 10.5 both as 11. Size 6
    // ends the loop whether the label fits or not, and `font` and `box` keep the last size tried
    // for the drawing below.
    for (;; size -= 0.5) {
        font.setPixelSize(std::max(1, int(std::lround(size))));
        const QFontMetricsF fm(font);
        double widest = 0;
        // Wrapping happens between words, so a single long word could stick out while the line
        // count still fits; the widest word is therefore measured too.
        for (const QString& w : label.split(u' ', Qt::SkipEmptyParts)) widest = std::max(widest, fm.horizontalAdvance(w));
        box = fm.boundingRect(QRectF(0, 0, width, 1000), Qt::AlignHCenter | Qt::TextWordWrap, label);
        // The 0.01 absorbs rounding: a height of 1.005 line spacings gives ceil(0.995) = 1 line
        // rather than 2.
        const int used = int(std::ceil(box.height() / (fm.lineSpacing() * 1.0) - 0.01));
        if ((used <= lines && widest <= width) || size <= 6) break;
    }
    p.save();
    p.setFont(font);
    p.setPen(qc(colour));
    p.setLayoutDirection(c.direction() == tk::TextDirection::rtl ? Qt::RightToLeft : Qt::LeftToRight);
    const QRectF at(x - width / 2, y - box.height() / 2, width, box.height());
    p.drawText(at, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, label);
    p.restore();
}

// Paints the items in list order, so a later one covers an earlier one: a filled box or pin disc
// hides the end of a wire only if it comes after that line in the list.
class SheetPainter : public tk::CustomPainter {
public:
    SheetPainter(std::vector<rt::Json> items, CircuitBook::Ptr book, tk::TextStyle style, MerLook look, tk::TextDirection direction)
        : items(std::move(items)), book(std::move(book)), style(std::move(style)), look(look), direction(direction) {}

    tk::Color roleOf(const QString& role) const {
        if (role.isEmpty()) return look.ink();
        const auto it = book->roles().find(role);
        return it == book->roles().end() ? look.ink() : roleColour(it->second, look.dark());
    }

    void paint(tk::Canvas& c, tk::Size size) const override {
        c.save();
        // One factor serves both axes, so the caller must give a height in the same proportion, as
        // CircuitPicture::build does. At 480 px wide, k is 1.5 and a pin's radius of 10 becomes 15
        // px.
        const double k = size.width / 320;
        c.scale(k, k);
        const tk::Color ink = look.ink();
        tk::Color ink70 = ink;
        ink70.argb = (ink.argb & 0x00FFFFFFu) | (quint32(std::lround(ink.alpha() * 0.7)) << 24);
        for (const rt::Json& item : items) {
            if (!item.is_array() || item.empty()) continue;
            const QString kind = jText(item.at(0)).value_or(QString());
            // The size test in each branch below covers the entries that branch reads. An item
            // that is too short or of an unknown kind is passed over.
            const auto n = [&](std::size_t i) { return i < item.size() ? num(item.at(i)) : 0.0; };
            if (kind == u"box" && item.size() >= 6) {
                const QRectF r(n(1), n(2), n(3), n(4));
                c.drawRRect(r, 9, tk::Paint::fill(look.raised()));
                c.drawRRect(r, 9, tk::Paint::stroke(ink70, 1.4));
                say(c, book->drawn(jTextOrJson(item.at(5))), r.center().x(), r.center().y(), n(3) - 8, 2, ink, false, style);
            } else if (kind == u"line" && item.size() >= 6) {
                // Six entries are the least for a line: the kind, the role and two points. A role
                // the book doesn't list is drawn solid in ink, at the width of a role's wire.
                const QString role = jTextOrJson(item.at(1));
                if (role.isEmpty()) {
                    c.drawPath(pathOf(item, 2), tk::Paint::stroke(ink, 1.6));
                } else {
                    const auto it = book->roles().find(role);
                    wire(c, pathOf(item, 2), roleOf(role), it == book->roles().end() ? std::vector<double>{} : it->second.dash, 2.6);
                }
            } else if (kind == u"pin" && item.size() >= 4) {
                c.drawCircle(n(1), n(2), 10, tk::Paint::fill(look.ground()));
                c.drawCircle(n(1), n(2), 10, tk::Paint::stroke(ink, 1.4));
                say(c, jTextOrJson(item.at(3)), n(1), n(2), 17, 1, ink, true, style);
            } else if (kind == u"sym" && item.size() >= 5) {
                // Dividing the item's size by the symbol grid gives the scale, so a size of 22
                // draws the symbol at half scale.
                strokes(c, book->symbol(jTextOrJson(item.at(1))), ink, n(2), n(3), n(4) / 44, 1.6);
            } else if (kind == u"ground" && item.size() >= 3) {
                strokes(c, book->symbol(QStringLiteral("ground")), ink, n(1), n(2), 1, 1.8);
            } else if (kind == u"dot" && item.size() >= 3) {
                c.drawCircle(n(1), n(2), 3, tk::Paint::fill(ink));
            } else if (kind == u"fuse" && item.size() >= 3) {
                const QRectF r(n(1) - 13, n(2) - 5.5, 26, 11);
                c.drawRect(r, tk::Paint::fill(look.ground()));
                c.drawRect(r, tk::Paint::stroke(ink, 1.4));
                c.drawLine(n(1) - 13, n(2), n(1) + 13, n(2), tk::Paint::stroke(ink, 1.2));
            } else if (kind == u"ohm" && item.size() >= 4) {
                // The item gives the top point and the full length. The body leaves 5 units at
                // each end for the leads: for a length of 40 it is 30 high, from y + 5 to y + 35.
                const QRectF r(n(1) - 6, n(2) + 5, 12, n(3) - 10);
                c.drawRect(r, tk::Paint::fill(look.ground()));
                c.drawRect(r, tk::Paint::stroke(ink, 1.4));
                c.drawLine(n(1), n(2), n(1), n(2) + 5, tk::Paint::stroke(ink, 1.4));
                c.drawLine(n(1), n(2) + n(3) - 5, n(1), n(2) + n(3), tk::Paint::stroke(ink, 1.4));
            } else if (kind == u"text" && item.size() >= 5) {
                const QString raw = jTextOrJson(item.at(4));
                // A leading # names a role: the text goes on one bold line in that role's colour,
                // looked up without the #, while `drawn` gets the whole string.
                if (raw.startsWith(u'#'))
                    say(c, book->drawn(raw), n(1), n(2), n(3), 1, roleOf(raw.mid(1)), true, style);
                else
                    say(c, book->drawn(raw), n(1), n(2), n(3), 2, ink, false, style);
            }
        }
        c.restore();
    }

    bool shouldRepaint(const tk::CustomPainter& old) const override {
        const auto& o = static_cast<const SheetPainter&>(old);
        // Items are compared by value but the book by pointer, so another book object repaints
        // even if the items are equal. The cast needs `old` to be a SheetPainter.
        return o.items != items || !(o.look == look) || o.direction != direction || !(o.style == style) || o.book != book;
    }

    std::vector<rt::Json> items;
    CircuitBook::Ptr book;
    tk::TextStyle style;
    MerLook look;
    tk::TextDirection direction;
};

class SignPainter : public tk::CustomPainter {
public:
    SignPainter(rt::Json strokes, tk::Color colour) : list(std::move(strokes)), colour(colour) {}
    void paint(tk::Canvas& c, tk::Size size) const override { strokes(c, list, colour, 0, 0, size.width / 44, 1.8); }
    bool shouldRepaint(const tk::CustomPainter& old) const override {
        const auto& o = static_cast<const SignPainter&>(old);
        return o.list != list || o.colour.argb != colour.argb;
    }
    // A member named `strokes` would hide the free function that paint calls.
    rt::Json list;
    tk::Color colour;
};

class WirePainter : public tk::CustomPainter {
public:
    WirePainter(CircuitRole role, bool dark) : role(std::move(role)), dark(dark) {}
    void paint(tk::Canvas& c, tk::Size size) const override {
        tk::Path p;
        p.moveTo(0, size.height / 2).lineTo(size.width, size.height / 2);
        wire(c, p, roleColour(role, dark), role.dash, 3);
    }
    bool shouldRepaint(const tk::CustomPainter& old) const override {
        const auto& o = static_cast<const WirePainter&>(old);
        return o.dark != dark || o.role.onLight != role.onLight || o.role.onDark != role.onDark || o.role.dash != role.dash;
    }
    CircuitRole role;
    bool dark;
};

}  // namespace circuit_picture_detail


QString circuitPictureLabel(const AppLocalizations& l, const wiring::CircuitBook& book, const wiring::Circuit& circuit, const QString& lang) {
    QStringList parts{l.cirPicture(circuit.name)};
    // The two marks isolate the pin name as left-to-right text, so it keeps its order inside an
    // Arabic sentence.
    for (const auto& pin : circuit.pins)
        parts << QChar(0x2066) + pin.n + QChar(0x2069) + l.labelColon() + book.role(pin.role) + QStringLiteral("، ") +
                     book.goes(circuit, pin);
    QString label = parts.join(QStringLiteral(". "));
    if (lang != u"ar" && lang != u"ckb") label.replace(QChar(0x060C), u',');
    return label;
}

tk::WidgetPtr CircuitPicture::build(tk::BuildContext& context) const {
    const wiring::CircuitDrawing drawing = book->drawing(*circuit);
    const double zoom = std::clamp(tk::MediaQuery::of(context).textScaleFactor, 1.0, 2.2);
    const QString lang = L10nX::lang(context);
    const QString label = circuitPictureLabel(L10nX::l(context), *book, *circuit, lang);
    const MerLook look = MerLook::of(context);
    const tk::TextStyle style = tk::Theme::of(context).textTheme.bodySmall;
    const tk::TextDirection direction = textDirectionOf(lang);
    auto items = drawing.items;
    const double height = drawing.height;
    // The builder runs once the room is known, so it captures copies and the shared book instead
    // of references to build's locals.
    auto sheet = tk::LayoutBuilder([items, height, b = book, style, look, direction, zoom](tk::BuildContext&, const tk::BoxConstraints& c) -> tk::WidgetPtr {
        // Unbounded room falls back to the grid's 320. The cap of 560 applies before the zoom: 700
        // offered at zoom 1.5 gives w = 840, and a drawing 200 high gets h = 525.
        const double offered = std::isfinite(c.maxWidth) ? c.maxWidth : 320;
        const double w = std::clamp(offered, 0.0, 560.0) * zoom;
        const double h = height * w / 320;
        tk::WidgetPtr paint = tk::CustomPaint({.painter = std::make_shared<circuit_picture_detail::SheetPainter>(items, b, style, look, direction), .width = w, .height = h});
        // Wider than the room (large text): kept at its start; else centred.
        return tk::Align({.alignment = w > offered ? tk::Alignment::topLeft() : tk::Alignment::topCenter(), .child = paint});
    });
    // The label speaks for the whole picture, so its children are kept out of the semantics.
    return tk::Semantics({.label = label,
                          .excludeSemantics = true,
                          .child = tk::Directionality({.textDirection = tk::TextDirection::ltr, .child = sheet}),
                          .key = key().isNull() ? tk::Key("cir-picture") : key()});
}

tk::WidgetPtr circuitSign(const rt::Json& strokesList, tk::Color colour, double size) {
    return tk::Semantics({.excludeSemantics = true,
                          .child = tk::CustomPaint({.painter = std::make_shared<circuit_picture_detail::SignPainter>(strokesList, colour), .width = size, .height = size})});
}

tk::WidgetPtr wireSample(const wiring::CircuitRole& role, bool dark, double width, double height) {
    return tk::CustomPaint({.painter = std::make_shared<circuit_picture_detail::WirePainter>(role, dark), .width = width, .height = height});
}

}  // namespace mer
