#pragma once
// The drawn side view of a body style: an ordered table of layers per body
// style code, turned into one SVG document coloured from a body colour.
#include <QString>
#include <optional>
#include <vector>

namespace mer {

struct CarArtLayer {
    QString kind;         // body, glass, dark, well, tire, rim, lamp, tail, hi, shine, line, shadow, ...
    QString path;         // SVG path data in the 400 × 160 view box
    double stroke = 0;    // 0: a filled shape
};

// The layers of a body style, back to front; "sedan" for an absent or
// unknown code.
const std::vector<CarArtLayer>& carArtLayers(const std::optional<QString>& bodyStyle);
// The body style codes with a drawing of their own.
std::vector<QString> carArtStyles();

// "#" and six lower-case hexadecimal digits.
QString carArtHex(quint32 colour);
// The colour a mixed by t toward b, each channel rounded to the nearest step.
quint32 carArtMix(quint32 a, quint32 b, double t);

// The whole SVG document of a body style in a body colour.
QString carArtSvg(const std::optional<QString>& bodyStyle, quint32 bodyColour);

}  // namespace mer
