/*
 * Turns a body style code and a body colour into an SVG document. Each drawing is an ordered list
 * of layers held in a table that is built once. A layer names only its kind, and the kind becomes
 * a fill and an opacity when the document is written, so one drawing serves every body colour. The
 * document starts with two gradients that the paints refer to by id, followed by one path per
 * layer in list order, so later layers cover earlier ones.
 */
#include "lib/core/carart/car_art.h"

#include "runtime/numbers.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>

namespace mer {
namespace car_art_impl {

QString num(double v) { return rt::formatReal(v); }

// A full circle as path data.
QString circle(double cx, double cy, double r) {
    // Two half arcs are needed because SVG draws nothing for an arc that ends where it starts.
    // With cx 93 and r 18 the path runs from x 75 to x 111 and back again.
    return QStringLiteral("M%1 %2 A%3 %3 0 1 0 %4 %2 A%3 %3 0 1 0 %1 %2 Z")
        .arg(num(cx - r), num(cy), num(r), num(cx + r));
}

// Tyre, hub, cap and spokes of a wheel standing on the ground line.
void addWheel(std::vector<CarArtLayer>& layers, double cx, double cy, double r) {
    // The discs are pushed from largest to smallest so that each stays visible on the one before.
    // A wheel of radius 18 gets discs of 18, 11.16 and 3.6, and its spokes run from 4.32 to 10.08
    // from the centre, inside the edge of the rim.
    layers.push_back({QStringLiteral("tire"), circle(cx, cy, r), 0});
    layers.push_back({QStringLiteral("rim"), circle(cx, cy, r * 0.62), 0});
    layers.push_back({QStringLiteral("dark"), circle(cx, cy, r * 0.2), 0});
    const double inner = r * 0.24, outer = r * 0.56;
    for (int i = 0; i < 5; ++i) {
        // Y grows downward, so -90 degrees points the first spoke straight up, and steps of 72
        // degrees spread five spokes evenly. The ends are rounded to one decimal to keep the path
        // text short: for a wheel at 93, 104 with radius 18, the first spoke goes from (93, 99.7)
        // to (93, 93.9).
        const double a = (-90.0 + 72.0 * i) * 3.14159265358979323846 / 180.0;
        const QString spoke = QStringLiteral("M%1 %2 L%3 %4")
                                  .arg(num(std::round((cx + inner * std::cos(a)) * 10) / 10),
                                       num(std::round((cy + inner * std::sin(a)) * 10) / 10),
                                       num(std::round((cx + outer * std::cos(a)) * 10) / 10),
                                       num(std::round((cy + outer * std::sin(a)) * 10) / 10));
        // The stroke above 0 makes carArtSvg draw the spoke as a line; as a filled shape, two
        // points would enclose no area.
        layers.push_back({QStringLiteral("dark"), spoke, 1.6});
    }
}

CarArtLayer layer(const char* kind, const char* path, double stroke = 0) {
    return {QString::fromLatin1(kind), QString::fromLatin1(path), stroke};
}

std::vector<CarArtLayer> sedan() {
    // The order is the stacking order: shadow and wheel wells first, then the body, whose outline
    // is cut out in an arc over each wheel so that the wells show through, then the details that
    // lie on the body.
    std::vector<CarArtLayer> l = {
        layer("shadow", "M30 138 C30 133 372 133 372 138 C372 144 30 144 30 138 Z"),
        layer("well", "M121.1 122 A29.5 29.5 0 1 0 64.9 122 Z"),
        layer("well", "M335.1 122 A29.5 29.5 0 1 0 278.9 122 Z"),
        layer("body",
              "M36 112 C28 104 27 94 30 88 C33 82 44 78 60 76 L104 72 C124 62 140 50 158 46 "
              "C184 40 222 40 240 44 C254 48 266 60 278 70 C312 74 346 78 362 84 C372 88 376 98 372 108 "
              "L366 112 L336.5 112 A29.5 29.5 0 1 0 277.5 112 L122.5 112 A29.5 29.5 0 1 0 63.5 112 Z"),
        layer("dark", "M124 107 L276 107 L274 113 L126 113 Z"),
        layer("glass",
              "M112 72 C128 62 142 52 160 49 C184 45 214 45 234 48 C248 52 258 62 266 71 Z"),
        layer("shine", "M60 80 L104 76 L266 74 L350 82 L350 86 L266 79 L104 81 L60 86 Z"),
        layer("dark", "M177 47 L185 47 L183 72 L175 72 Z"),
        layer("hi", "M168 52 L204 50", 2.0),
        layer("line", "M181 76 C183 92 183 104 180 114", 1.1),
        layer("line", "M250 74 C252 90 252 100 250 107", 1.1),
        layer("line", "M122 76 C119 88 119 98 122 106", 1.1),
        layer("hi", "M64 86 C140 81 260 79 350 87", 1.2),
        layer("hi", "M160 84 L172 84", 2.2),
        layer("hi", "M228 84 L240 84", 2.2),
        layer("mirror", "M262 66 L276 63 L279 72 L264 73 Z"),
        layer("dark", "M359 102 L374 101 L372 109 L357 110 Z"),
        layer("dark", "M30 98 L42 98 L42 107 L34 108 Z"),
        layer("lamp", "M354 84 C362 85 369 88 372 93 L358 92 Z"),
        layer("tail", "M30 87 C33 82 40 79 47 79 L45 88 L31 91 Z"),
    };
    // The wheel centres must stay in line with the arcs in the body and well paths: the front body
    // arc spans x 277.5 to 336.5, with its middle at 307. Centre 104 plus radius 18 puts the
    // tyre's lowest point at y 122, where the well paths close.
    addWheel(l, 93, 104, 18);
    addWheel(l, 307, 104, 18);
    return l;
}

std::vector<CarArtLayer> suv() {
    std::vector<CarArtLayer> l = {
        layer("shadow", "M30 138 C30 133 372 133 372 138 C372 144 30 144 30 138 Z"),
        layer("well", "M122.4 122 A31 31 0 1 0 67.6 122 Z"),
        layer("well", "M332.4 122 A31 31 0 1 0 277.6 122 Z"),
        layer("body",
              "M40 110 C32 102 30 90 32 76 C34 66 40 58 50 56 L68 54 C84 38 100 30 120 28 L246 28 "
              "C262 30 274 42 288 56 C318 60 350 64 364 70 C374 76 378 92 374 106 L370 110 "
              "L335.9 110 A31 31 0 1 0 274.1 110 L125.9 110 A31 31 0 1 0 64.1 110 Z"),
        layer("dark", "M116 25 L250 25 L248 29 L118 29 Z"),
        layer("dark", "M128 103 L272 103 L270 110 L130 110 Z"),
        layer("glass", "M80 56 C94 42 106 34 122 33 L240 33 C254 35 266 46 278 57 Z"),
        layer("shine", "M50 62 L288 60 L362 72 L362 76 L288 66 L50 68 Z"),
        layer("dark", "M164 33 L172 33 L171 57 L163 57 Z"),
        layer("dark", "M222 33 L229 33 L231 57 L223 57 Z"),
        layer("hi", "M130 37 L160 36", 2.0),
        layer("line", "M170 60 C172 80 172 96 170 106", 1.1),
        layer("line", "M230 60 C232 80 232 96 230 104", 1.1),
        layer("line", "M128 60 C125 76 125 92 127 102", 1.1),
        layer("hi", "M50 74 C150 70 280 68 360 80", 1.2),
        layer("hi", "M146 72 L158 72", 2.2),
        layer("hi", "M206 72 L218 72", 2.2),
        layer("mirror", "M276 50 L290 47 L293 58 L278 59 Z"),
        layer("dark", "M361 97 L376 96 L374 107 L359 108 Z"),
        layer("dark", "M32 95 L45 95 L45 106 L36 107 Z"),
        layer("lamp", "M350 70 C360 71 368 74 372 80 L354 78 Z"),
        layer("tail", "M32 62 C36 58 42 56 50 56 L48 70 L32 72 Z"),
    };
    // Larger wheels sit on a higher centre, so 102 plus 20 again gives 122 and both styles stand
    // on the same ground line above the same shadow.
    addWheel(l, 95, 102, 20);
    addWheel(l, 305, 102, 20);
    return l;
}

// Built on the first call and unchanged afterwards, so the references that carArtLayers returns
// stay valid until the program ends. A style added here is at once both drawable and listed by
// carArtStyles.
const std::map<QString, std::vector<CarArtLayer>>& table() {
    static const std::map<QString, std::vector<CarArtLayer>> t = {
        {QStringLiteral("sedan"), sedan()},
        {QStringLiteral("suv"), suv()},
    };
    return t;
}

// The opacity is kept apart from the fill because carArtHex writes no alpha. For a stroked layer,
// carArtSvg uses the same two values for the line.
struct Paint {
    QString fill;
    double opacity = 1.0;
};

Paint paintOf(const QString& kind, quint32 body) {
    // The ids b and g must match the gradients that carArtSvg defines; a reference to an unknown
    // id would leave the shape without its paint.
    if (kind == u"body") return {QStringLiteral("url(#b)"), 1.0};
    if (kind == u"glass") return {QStringLiteral("url(#g)"), 1.0};
    // Mixing in a little of the body colour tints the neutral parts. With a white body the red
    // channel goes from 11 to 11 + 244 * 0.06 = 25.64, rounded to 26.
    if (kind == u"dark") return {carArtHex(carArtMix(0xFF0B0C10u, body, 0.06)), 1.0};
    if (kind == u"well") return {carArtHex(carArtMix(0xFF17191Fu, body, 0.08)), 1.0};
    if (kind == u"tire") return {QStringLiteral("#0b0b0e"), 1.0};
    if (kind == u"rim") return {carArtHex(carArtMix(0xFFD6D8E0u, body, 0.12)), 1.0};
    if (kind == u"lamp") return {QStringLiteral("#fff4cf"), 1.0};
    if (kind == u"tail") return {QStringLiteral("#ff3b3b"), 1.0};
    if (kind == u"hi") return {QStringLiteral("#ffffff"), 0.55};
    if (kind == u"shine") return {QStringLiteral("#ffffff"), 0.16};
    if (kind == u"line") return {QStringLiteral("#000000"), 0.3};
    if (kind == u"shadow") return {QStringLiteral("#000000"), 0.34};
    // A kind not named above, such as "mirror", gets the flat body colour without the gradient.
    return {carArtHex(body), 1.0};
}

QString stop(double offset, quint32 colour) {
    return QStringLiteral("<stop offset=\"%1\" stop-color=\"%2\"/>").arg(num(offset), carArtHex(colour));
}

}  // namespace car_art_impl

const std::vector<CarArtLayer>& carArtLayers(const std::optional<QString>& bodyStyle) {
    using namespace car_art_impl;
    const auto& t = table();
    if (bodyStyle) {
        // The match is exact, so "SUV" finds nothing and falls through to the sedan. That entry
        // must stay in the table, since at() throws for a missing key.
        const auto it = t.find(*bodyStyle);
        if (it != t.end()) return it->second;
    }
    return t.at(QStringLiteral("sedan"));
}

std::vector<QString> carArtStyles() {
    using namespace car_art_impl;
    std::vector<QString> out;
    // The map iterates in key order, so the codes come out sorted, whatever the order of the
    // table's entries.
    for (const auto& [code, layers] : table()) out.push_back(code);
    return out;
}

QString carArtHex(quint32 colour) {
    using namespace car_art_impl;
    // The mask drops the alpha byte, and the padding keeps leading zeros: 0xFF00000A becomes
    // #00000a.
    return QStringLiteral("#%1").arg(colour & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

quint32 carArtMix(quint32 a, quint32 b, double t) {
    using namespace car_art_impl;
    // The result is opaque whatever alpha the two inputs carry; only the three colour channels are
    // mixed.
    quint32 out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const double x = double((a >> shift) & 0xFFu), y = double((b >> shift) & 0xFFu);
        // Clamping keeps a t outside 0 to 1 from spilling into the neighbouring channel. Black
        // mixed halfway to white gives 127.5 per channel, rounded to 128, so 0xFF808080.
        out |= quint32(std::clamp(std::round(x + (y - x) * t), 0.0, 255.0)) << shift;
    }
    return out;
}

QString carArtSvg(const std::optional<QString>& bodyStyle, quint32 bodyColour) {
    using namespace car_art_impl;
    constexpr quint32 kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;
    const quint32 body = bodyColour | 0xFF000000u;
    QString svg;
    svg.reserve(8192);
    svg += QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 400 160\"><defs>");
    // User space coordinates tie the shading to the view box and not to the outline of each shape,
    // so the styles are lit alike. The stop at 0.42 falls at y 34 + 0.42 * 88, about 71: there the
    // body has its exact colour, with lighter tones above and darker ones below.
    svg += QStringLiteral("<linearGradient id=\"b\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"34\" x2=\"0\" y2=\"122\">");
    svg += stop(0.0, carArtMix(body, kWhite, 0.45));
    svg += stop(0.42, body);
    svg += stop(0.7, carArtMix(body, kBlack, 0.14));
    svg += stop(1.0, carArtMix(body, kBlack, 0.5));
    svg += QStringLiteral("</linearGradient>");
    svg += QStringLiteral("<linearGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"36\" x2=\"0\" y2=\"80\">");
    svg += stop(0.0, carArtMix(kBlack, body, 0.1));
    svg += stop(1.0, carArtMix(kBlack, body, 0.34));
    svg += QStringLiteral("</linearGradient></defs>");
    for (const CarArtLayer& l : carArtLayers(bodyStyle)) {
        const Paint p = paintOf(l.kind, body);
        // A stroked layer must say fill="none", because SVG otherwise fills even an open path with
        // black.
        if (l.stroke > 0)
            svg += QStringLiteral("<path d=\"%1\" fill=\"none\" stroke=\"%2\" stroke-opacity=\"%3\" stroke-width=\"%4\" "
                                  "stroke-linecap=\"round\"/>")
                       .arg(l.path, p.fill, num(p.opacity), num(l.stroke));
        else
            svg += QStringLiteral("<path d=\"%1\" fill=\"%2\" fill-opacity=\"%3\"/>").arg(l.path, p.fill, num(p.opacity));
    }
    svg += QStringLiteral("</svg>");
    return svg;
}

}  // namespace mer
