/*
 * Turns a recipe into palettes, a theme or a JSON body, reads a recipe back from a theme, and
 * suggests recipes for a car or a colour for a photo. palette() is the centre: accent and ground
 * word give the ground, the ground gives the text, and accent surface and action are then shifted
 * in lightness until they meet their contrast. read() runs the same ground and palette functions
 * to find the choices that come closest, so a change to their constants also changes what it
 * recovers from existing themes. The functions keep no state between calls.
 */
#include "lib/core/looks/theme_recipe.h"

#include "lib/core/base/localized_text.h"
#include "lib/core/look/look.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace mer {


namespace theme_recipe_impl {

constexpr quint32 kBlack = 0xFF000000u;
constexpr quint32 kWhite = 0xFFFFFFFFu;

// An opaque colour from HSL parts, the lightness clamped to 0..1.
quint32 hslColour(double h, double s, double l) { return Hsl(h, s, 0).at({.l = l}).argb(); }

quint32 opaque(quint32 argb) { return argb | 0xFF000000u; }

// The last return serves "paper" and also an unknown word; nightGround() does the same with
// "navy".
quint32 dayGround(const QString& kind, quint32 accent) {
    if (kind == u"white") return 0xFFFDFDFCu;
    if (kind == u"cool") return 0xFFEEF2F6u;
    if (kind == u"tinted") {
        const Hsl a = Hsl::of(accent);
        // Keeps the accent's hue but caps its saturation, so that a strong accent gives a pale
        // ground and not a glaring one.
        return hslColour(a.h, std::min(a.s, 0.5), 0.95);
    }
    return 0xFFF3F0EBu;
}

quint32 nightGround(const QString& kind, quint32 accent) {
    if (kind == u"charcoal") return 0xFF1B1C1Fu;
    if (kind == u"black") return 0xFF000000u;
    if (kind == u"tinted") {
        const Hsl a = Hsl::of(accent);
        return hslColour(a.h, std::min(a.s, 0.38), 0.11);
    }
    return 0xFF23273Bu;
}

// The first tint of the accent's hue in `lightness` order that reads at 7:1
// on the ground; else black or white.
quint32 ink(quint32 accent, quint32 ground, const std::array<double, 3>& lightness) {
    // The saturation cap leaves a hint of the accent. Callers list the most coloured lightness
    // first and end at 0 or 1, which is plain black or white for any hue.
    const Hsl a = Hsl::of(accent);
    const double s = std::min(a.s, 0.28);
    for (double l : lightness) {
        const quint32 c = hslColour(a.h, s, l);
        if (contrast(c, ground) >= 7) return c;
    }
    return luminance(ground) > 0.4 ? kBlack : kWhite;
}

// Picks the better of a dark and a light tint of the colour's own hue, the dark one on a tie. It
// promises no minimum ratio, so palette() checks the result.
quint32 bestInk(quint32 x) {
    const Hsl h = Hsl::of(x);
    const quint32 dark = hslColour(h.h, std::min(h.s, 0.3), 0.12);
    const quint32 light = hslColour(h.h, std::min(h.s, 0.2), 0.97);
    return contrast(dark, x) >= contrast(light, x) ? dark : light;
}

// Channel-wise even mix, halves rounded up.
quint32 mix(quint32 x, quint32 y) {
    quint32 out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const double a = double((x >> shift) & 0xFFu), b = double((y >> shift) & 0xFFu);
        // Bytes 0x00 and 0xFF average 127.5, which becomes 128, so 0x80.
        out |= quint32(std::floor(a * 0.5 + b * 0.5 + 0.5)) << shift;
    }
    return out;
}

// Sum of the three channel differences, 0 to 765; alpha does not count.
int distance(quint32 x, quint32 y) {
    int d = 0;
    for (int shift : {16, 8, 0}) d += std::abs(int((x >> shift) & 0xFFu) - int((y >> shift) & 0xFFu));
    return d;
}

rt::Json coloursOf(const ThemePalette& p) {
    return rt::Json{{"background", hexOf(p.background).toStdString()},
                    {"text", hexOf(p.text).toStdString()},
                    {"action", hexOf(p.action).toStdString()},
                    {"onAction", hexOf(p.onAction).toStdString()},
                    {"accentSurface", hexOf(p.accentSurface).toStdString()},
                    {"onAccentSurface", hexOf(p.onAccentSurface).toStdString()},
                    {"divider", hexOf(p.divider).toStdString()}};
}

ThemeRecipe recipe(quint32 accent, const char* light, const char* dark, const char* shape, const char* pattern,
                   const char* motion) {
    ThemeRecipe r;
    r.accent = accent;
    r.lightGround = QString::fromLatin1(light);
    r.darkGround = QString::fromLatin1(dark);
    r.shape = QString::fromLatin1(shape);
    r.pattern = QString::fromLatin1(pattern);
    r.motion = QString::fromLatin1(motion);
    return r;
}

}  // namespace theme_recipe_impl

ThemeRecipe ThemeRecipe::copyWith(const Changes& c) const {
    using namespace theme_recipe_impl;
    ThemeRecipe r = *this;
    if (c.name) r.name = *c.name;
    if (c.accent) r.accent = *c.accent;
    if (c.action) r.action = *c.action;
    if (c.shape) r.shape = *c.shape;
    if (c.pattern) r.pattern = *c.pattern;
    if (c.motion) r.motion = *c.motion;
    return r;
}

ThemePalette ThemeRecipe::palette(bool dark) const {
    using namespace theme_recipe_impl;
    const quint32 a = opaque(accent);
    const quint32 ground = dark ? nightGround(darkGround, a) : dayGround(lightGround, a);
    const quint32 text =
        dark ? ink(a, ground, {0.95, 0.98, 1.0}) : ink(a, ground, {0.14, 0.08, 0.0});

    // The accent surface steps away from its ink until the pair reads at 4.6.
    quint32 surface = a;
    // The HSL form is carried through the rounds and not read back from the packed colour, so byte
    // rounding does not add up.
    Hsl surfaceHsl = Hsl::of(a);
    quint32 surfaceInk = bestInk(surface);
    // A light ink darkens the surface and a dark ink lightens it, and the ink is chosen anew after
    // each step. Accent 0xFF808080 gets ink 0xFF1F1F1F at about 4.2; two steps take the lightness
    // from 0.50 to 0.54 and the ratio to about 4.8, giving 0xFF8A8A8A.
    for (int round = 0; contrast(surface, surfaceInk) < 4.6 && round < 40; ++round) {
        surfaceHsl = surfaceHsl.at({.l = surfaceHsl.l + (luminance(surfaceInk) > 0.5 ? -0.02 : 0.02)});
        surface = surfaceHsl.argb();
        surfaceInk = bestInk(surface);
    }

    // The action steps away from the ground until it reads at 4.6 on it, or
    // its lightness runs into its bound.
    quint32 act = opaque(action.value_or(a));
    Hsl actHsl = Hsl::of(act);
    for (int round = 0; contrast(act, ground) < 4.6 && round < 50; ++round) {
        const Hsl next = actHsl.at({.l = actHsl.l + (dark ? 0.02 : -0.02)});
        const quint32 nextArgb = next.argb();
        // Once the lightness is clamped at 0 or 1 the colour stops changing, and further rounds
        // would do nothing.
        if (nextArgb == act) break;
        actHsl = next;
        act = nextArgb;
    }
    // The action is already fitted to the ground, so here the ink gives way and not the colour.
    // Black and white contrast equally at a luminance of about 0.179, each near 4.58, so choosing
    // by 0.18 reaches 4.5 on either side.
    quint32 onAction = bestInk(act);
    if (contrast(act, onAction) < 4.5)
        onAction = luminance(act) > 0.18 ? theme_recipe_impl::kBlack : theme_recipe_impl::kWhite;

    ThemePalette p;
    p.background = ground;
    p.text = text;
    p.action = act;
    p.onAction = onAction;
    p.accentSurface = surface;
    p.onAccentSurface = surfaceInk;
    p.divider = mix(text, ground);
    return p;
}

ThemeDef ThemeRecipe::toTheme(const QString& id) const {
    using namespace theme_recipe_impl;
    ThemeDef def;
    def.id = id;
    def.isDefault = false;
    def.names = LocalizedText({{QStringLiteral("ar"), name}, {QStringLiteral("en"), name}});
    def.light = palette(false);
    def.dark = palette(true);
    def.highContrast = false;
    def.backgroundAssetId.reset();
    def.tapSound.reset();
    def.cardOrder = ThemeDef::defaultCardOrder();
    def.appliesTo = ThemeDef::allSurfaces();
    def.shape = shape;
    def.pattern = pattern;
    def.motion = motion;
    return def;
}

// Only derived colours are written, not the accent or the ground words; read() has to work those
// out again.
rt::Json ThemeRecipe::toBody() const {
    using namespace theme_recipe_impl;
    return rt::Json{{"name", name.toStdString()},
                    {"light", coloursOf(palette(false))},
                    {"dark", coloursOf(palette(true))},
                    {"shape", shape.toStdString()},
                    {"pattern", pattern.toStdString()},
                    {"motion", motion.toStdString()}};
}

ThemeRecipe ThemeRecipe::read(const ThemeDef& def, const QString& name) {
    using namespace theme_recipe_impl;
    ThemeRecipe r;
    r.name = name;
    // This is the accent after palette() may have shifted it for contrast, so it can differ from
    // the one the user picked. A surface that already reads at 4.6 is left as it is when the
    // palette is derived again.
    r.accent = opaque(def.light.accentSurface);
    // Needs r.accent set, because the tinted candidates depend on it. A tie keeps the earlier
    // word. For a background of 0xFFFDFDFC, "paper" is 40 away, "cool" 32 and "white" 0, so
    // "white" wins.
    auto nearest = [&](std::initializer_list<const char*> words, quint32 target, bool dark) {
        QString best;
        int bestDistance = 0;
        for (const char* w : words) {
            const QString word = QString::fromLatin1(w);
            const int d = distance(dark ? nightGround(word, r.accent) : dayGround(word, r.accent), target);
            if (best.isEmpty() || d < bestDistance) {
                best = word;
                bestDistance = d;
            }
        }
        return best;
    };
    r.lightGround = nearest({"paper", "white", "cool", "tinted"}, def.light.background, false);
    r.darkGround = nearest({"navy", "charcoal", "black", "tinted"}, def.dark.background, true);
    r.shape = def.shape;
    r.pattern = def.pattern;
    r.motion = def.motion;
    // With no action set, palette(false) shows what the accent alone would give on the ground just
    // found. Only a different light action is kept as an explicit one; the dark action is not
    // consulted.
    r.action.reset();
    if (r.palette(false).action != def.light.action) r.action = def.light.action;
    return r;
}

QString hexOf(quint32 colour) {
    using namespace theme_recipe_impl;
    // The mask drops alpha and the zero padding keeps six digits: 0xFF0000FF gives "#0000FF".
    return QStringLiteral("#%1").arg(colour & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

std::vector<ThemeSuggestion> suggestThemes(const std::optional<QString>& bodyStyle,
                                           const std::optional<QString>& modelText,
                                           std::optional<quint32> photoColor,
                                           const std::optional<QString>& powertrain) {
    using namespace theme_recipe_impl;
    // Chosen before the photo recipe, which borrows its shape and pattern, though it is added
    // after it. The last branch also serves a missing or unknown body style.
    ThemeSuggestion body;
    const QString style = bodyStyle.value_or(QString());
    if (style == u"suv")
        body = {QStringLiteral("body_suv"), recipe(0xFFE6BE84u, "tinted", "tinted", "cut", "dunes", "standard")};
    else if (style == u"pickup")
        body = {QStringLiteral("body_pickup"), recipe(0xFFE08A52u, "paper", "charcoal", "sharp", "bricks", "standard")};
    else if (style == u"hatchback")
        body = {QStringLiteral("body_hatchback"), recipe(0xFFFF9E8Au, "white", "navy", "round", "waves", "lively")};
    else
        body = {QStringLiteral("body_sedan"), recipe(0xFFA9C1E8u, "cool", "navy", "soft", "trace", "calm")};

    std::vector<ThemeSuggestion> out;
    if (photoColor) {
        ThemeRecipe r = recipe(opaque(*photoColor), "tinted", "tinted", "", "", "standard");
        r.shape = body.recipe.shape;
        r.pattern = body.recipe.pattern;
        out.push_back({QStringLiteral("photo"), r});
    }
    out.push_back(body);

    // A missing or unknown powertrain adds no suggestion.
    const QString power = powertrain.value_or(QString());
    if (power == u"bev")
        out.push_back({QStringLiteral("power_bev"), recipe(0xFF6BE6E0u, "cool", "black", "round", "stars", "lively")});
    else if (power == u"hev" || power == u"phev")
        out.push_back(
            {QStringLiteral("power_hybrid"), recipe(0xFF9FD9A6u, "tinted", "tinted", "leaf", "reeds", "calm")});
    else if (power == u"ice")
        out.push_back({QStringLiteral("power_ice"), recipe(0xFFF0A35Eu, "paper", "charcoal", "sharp", "weave", "standard")});

    if (modelText && !modelText->isEmpty()) {
        // An FNV-1a style hash over UTF-16 units, wrapping at 32 bits, so the same text gives the
        // same suggestion on each run. Hue, shape and pattern are taken from it separately: a hash
        // of 1000000 gives hue 280, "round" and "weave". Reordering the word lists would change
        // the results.
        quint32 hash = 2166136261u;
        for (QChar unit : *modelText) hash = (hash ^ quint32(unit.unicode())) * 16777619u;
        static const char* const shapes[] = {"soft", "round", "leaf", "cut"};
        static const char* const patterns[] = {"waves", "trace", "weave", "stars", "dunes"};
        out.push_back({QStringLiteral("model"),
                       recipe(hslColour(double(hash % 360u), 0.62, 0.74), "tinted", "tinted", shapes[(hash >> 9) % 4u],
                              patterns[(hash >> 13) % 5u], "standard")});
    }
    return out;
}

std::optional<quint32> dominantColor(const QByteArray& rgba) {
    using namespace theme_recipe_impl;
    struct Bucket {
        double weight = 0, saturation = 0, lightness = 0;
    };
    // One bucket for each 15 degrees of hue: hue 200 falls in bucket 13, whose centre is 202.5.
    std::array<Bucket, 24> buckets{};
    qint64 greyCount = 0;
    double greyLightness = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(rgba.constData());
    for (qsizetype at = 0; at + 3 < rgba.size(); at += 4) {
        if (bytes[at + 3] < 128) continue;
        const quint32 argb =
            0xFF000000u | (quint32(bytes[at]) << 16) | (quint32(bytes[at + 1]) << 8) | quint32(bytes[at + 2]);
        const Hsl h = Hsl::of(argb);
        // Nearly white and nearly black pixels count neither as colour nor as grey.
        if (h.l > 0.93 || h.l < 0.07) continue;
        if (h.s < 0.16) {
            greyLightness += h.l;
            ++greyCount;
            continue;
        }
        Bucket& b = buckets[std::size_t(int(std::floor(h.h / 15)) % 24)];
        // Vivid pixels of middle lightness weigh most: lightness 0.75 with saturation 0.4 gives
        // 0.5 × 0.4 = 0.2. The two sums below carry the same weight, so dividing by it later gives
        // averages.
        const double w = (1 - std::abs(2 * h.l - 1)) * h.s;
        b.weight += w;
        b.saturation += h.s * w;
        b.lightness += h.l * w;
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < buckets.size(); ++i)
        if (buckets[i].weight > buckets[best].weight) best = i;
    const Bucket& b = buckets[best];
    // The first test keeps an empty bucket from being a divisor, which the second would let
    // through when there are no greys. The second wants some real colour among the greys: 1000
    // grey pixels call for a weight of 20, such as 100 pixels of weight 0.2.
    if (b.weight >= 0.000001 && b.weight >= 0.02 * double(greyCount))
        return hslColour(double(best) * 15 + 7.5, std::clamp(b.saturation / b.weight, 0.35, 0.8),
                         std::clamp(b.lightness / b.weight, 0.55, 0.78));
    // A pixel that reached a bucket weighs more than the first limit above, so with no greys
    // either, no pixel counted.
    if (greyCount == 0) return std::nullopt;
    // A mostly grey photo gives a faint tint of one fixed hue, and only its lightness follows the
    // photo.
    return hslColour(225, 0.12, std::clamp(greyLightness / double(greyCount), 0.62, 0.82));
}

}  // namespace mer
