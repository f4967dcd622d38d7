#pragma once
// The parts of the theme maker: the colour sliders, the swatches, the sample
// panel of a theme and the small preview of a style choice, and the colour of
// a car photo.
#include "lib/controller/facades/garage_facade.h"
#include "lib/ui/kit/car_art.h"  // carBody
#include "lib/core/looks/theme_recipe.h"
#include "lib/core/catalog/themes.h"
#include "toolkit/tk.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace mer {

class GarageFacade;
class MerLook;

// Items of one width in rows that wrap at the width the area has, `spacing`
// apart both ways.
tk::WidgetPtr wrapRows(std::vector<tk::WidgetPtr> items, double itemWidth, double spacing);

// The swatch colours, in the order shown.
inline constexpr std::array<quint32, 20> kMakerSwatches = {
    0xFFC7C2FF, 0xFFA9C1E8, 0xFF8FD3F4, 0xFF6BE6E0, 0xFF8FE0B0, 0xFF9FD9A6, 0xFFD3E07A,
    0xFFF6D860, 0xFFE6BE84, 0xFFF0A35E, 0xFFFF9E8A, 0xFFF28AA6, 0xFFE7A7E0, 0xFFB79CED,
    0xFFB8C0CC, 0xFF8A1F2D, 0xFF1F3A5F, 0xFF14532D, 0xFF5B2A86, 0xFF2B2B2F};

// The colour a slider gives for a position v (clamped to 0..1), from `colour`.
quint32 withHue(quint32 colour, double v);
quint32 withStrength(quint32 colour, double v);
quint32 withBrightness(quint32 colour, double v);

// The dominant colour of the middle of a photo: rows h/4 up to 5h/6, in each
// the pixels w/8 up to 7w/8; none when the bytes are no picture.
std::optional<quint32> photoColor(const QByteArray& bytes);
// The colour of the current car's photo; none without a car, a photo, or
// when the photo cannot be had or read.
rt::Task<std::optional<quint32>> carPhotoColor(GarageFacade& app);

// Three bars (hue, strength, brightness) over gradient strips; each change
// hands on the new opaque colour.
struct ColorSlidersArgs {
    quint32 colour = 0xFFC7C2FF;
    std::function<void(quint32)> onChanged;
    tk::Key key;
};
class ColorSliders : public tk::StatelessWidget {
public:
    explicit ColorSliders(ColorSlidersArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    ColorSlidersArgs args;
};

// The 20 swatch circles; the selected one is ringed.
struct SwatchesArgs {
    QString keyPrefix;
    quint32 selected = 0;
    std::function<void(quint32)> onPick;
    tk::Key key;
};
class Swatches : public tk::StatelessWidget {
public:
    explicit Swatches(SwatchesArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    SwatchesArgs args;
};

// A sample panel of a theme in its light or dark palette, drawn inside that
// theme: name, pattern strip with the car, a tile and a button.
struct ThemeStageArgs {
    ThemeDef theme;
    bool dark = false;
    std::optional<QString> bodyStyle;
    tk::Key key;
};
class ThemeStage : public tk::StatelessWidget {
public:
    explicit ThemeStage(ThemeStageArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    ThemeStageArgs args;
};

// A small card of a theme (84 by 62) in the current brightness: a gradient
// of its vivid colour over its ground, its pattern and a pill in its loud
// colour, in its box shape. Hidden from accessibility.
struct StylePreviewArgs {
    ThemeDef theme;
    tk::Key key;
};
class StylePreview : public tk::StatelessWidget {
public:
    explicit StylePreview(StylePreviewArgs a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    StylePreviewArgs args;
};

}  // namespace mer
