/*
 * Checks how a palette is turned into the colours that the screens draw with. The first tests
 * cover the arithmetic: luminance, contrast, mixing, HSL and the search for a readable lightness.
 * The next ones pass palettes through Look::of, with its dark and high-contrast flags, and check
 * the resulting roles against contrast targets, hues and saturations. The last ones cover MerLook,
 * which wraps a look so that a theme can carry, compare and blend it. Later expectations are
 * themselves computed with contrast, mixColor and Hsl, so when several tests fail, start with the
 * arithmetic.
 */
#include "lib/core/look/look.h"
#include "lib/ui/kit/look.h"
#include "toolkit/testing/tester.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace mer;

namespace look_test {

// Lets a test state its input as hue, saturation and lightness. The result is rounded to 8-bit
// channels, so reading it back gives slightly different numbers; tests that sit near a limit check
// this first.
quint32 hslArgb(double h, double s, double l) { return Hsl(h, s, l).argb(); }

// Starts from the built-in light palette and changes just two fields; the dark looks in these
// tests are built from it too. The default action is a pure grey, so it cannot supply a hue and
// the surface alone decides.
ThemePalette paletteWith(quint32 accentSurface, quint32 action = 0xFF202020) {
    ThemePalette p = builtInLightPalette();
    p.accentSurface = accentSurface;
    p.action = action;
    return p;
}

// Every role of a look, by name, for messages and sweeps.
std::vector<std::pair<const char*, quint32>> roles(const Look& k) {
    return {{"ground", k.ground}, {"ink", k.ink},         {"title", k.title},     {"muted", k.muted},
            {"accent", k.accent}, {"onAccent", k.onAccent}, {"vivid", k.vivid},   {"onVivid", k.onVivid},
            {"accent2", k.accent2}, {"tile", k.tile},     {"raised", k.raised},   {"hair", k.hair},
            {"divider", k.divider}, {"loud", k.loud},     {"onLoud", k.onLoud}};
}


TEST(LookMaths, LuminanceContrastAndMix) {
    EXPECT_DOUBLE_EQ(luminance(0xFF000000), 0.0);
    EXPECT_DOUBLE_EQ(luminance(0xFFFFFFFF), 1.0);
    EXPECT_DOUBLE_EQ(luminance(0x00FFFFFF), 1.0);  // alpha plays no part
    // 0x0A / 255 = 0.0392 is at most 0.03928: the straight part of the curve.
    EXPECT_NEAR(luminance(0xFF0A0A0A), (10 / 255.0) / 12.92, 1e-12);
    // 128 / 255 = 0.502 lies on the curved part: ((0.502 + 0.055) / 1.055) ^ 2.4 = 0.2159.
    EXPECT_NEAR(luminance(0xFF808080), 0.2158605, 1e-6);
    // (1 + 0.05) / (0 + 0.05) = 21, the largest ratio there is. The order of the two colours does
    // not matter.
    EXPECT_DOUBLE_EQ(contrast(0xFF000000, 0xFFFFFFFF), 21.0);
    EXPECT_DOUBLE_EQ(contrast(0xFFFFFFFF, 0xFF000000), 21.0);
    EXPECT_DOUBLE_EQ(contrast(0xFF336699, 0xFF336699), 1.0);
    EXPECT_NEAR(contrast(0xFF777777, 0xFFFFFFFF), 4.48, 0.01);

    // The third argument is the share of the second colour: 0 gives the first unchanged, 1 the
    // second.
    EXPECT_EQ(mixColor(0xFF102030, 0xFFF0E0D0, 0), 0xFF102030u);
    EXPECT_EQ(mixColor(0xFF102030, 0xFFF0E0D0, 1), 0xFFF0E0D0u);
    // 0.5 · 0 + 0.5 · 1 = 0.5 rounds up; the alpha of the result is always 0xFF.
    EXPECT_EQ(mixColor(0x00000000, 0x00010101, 0.5), 0xFF010101u);
    EXPECT_EQ(mixColor(0xFF000000, 0xFFFFFFFF, 0.3), 0xFF4D4D4Du);  // 76.5 -> 77
}

TEST(LookMaths, HslBothWays) {
    struct Case {
        quint32 argb;
        double h, s, l;
    };
    // The greys, black and white have no hue and must give 0 for hue and saturation instead of
    // dividing by a zero range. In magenta and 0xFFFF0080 blue exceeds green under a red maximum,
    // which makes the raw hue negative: -60 becomes 300 and -30.12 becomes 329.88.
    const Case cases[] = {
        {0xFFFF0000, 0, 1, 0.5},       {0xFF00FF00, 120, 1, 0.5},  {0xFF0000FF, 240, 1, 0.5},
        {0xFFFF00FF, 300, 1, 0.5},     {0xFF808080, 0, 0, 128 / 255.0}, {0xFF000000, 0, 0, 0},
        {0xFFFFFFFF, 0, 0, 1},         {0xFFFF0080, 329.88, 1, 0.5},
    };
    for (const Case& c : cases) {
        const Hsl h = Hsl::of(c.argb);
        SCOPED_TRACE(c.argb);
        EXPECT_NEAR(h.h, c.h, 0.01);
        EXPECT_NEAR(h.s, c.s, 1e-9);
        EXPECT_NEAR(h.l, c.l, 1e-9);
        EXPECT_GE(h.h, 0);
        EXPECT_LT(h.h, 360);
        // The way back must be exact to the bit, or a colour would drift each time it passed
        // through HSL.
        EXPECT_EQ(h.argb(), c.argb);
    }
    // Hue outside 0..360 wraps; lightness is clamped by at() only.
    EXPECT_EQ(Hsl(-120, 1, 0.5).argb(), 0xFF0000FFu);
    EXPECT_EQ(Hsl(480, 1, 0.5).argb(), 0xFF00FF00u);
    // at() replaces the fields it is given and keeps the others. Hue and saturation come back as
    // passed in, so a hue of 400 stays 400 until argb() wraps it.
    const Hsl moved = Hsl(10, 0.5, 0.5).at({.l = 1.7});
    EXPECT_DOUBLE_EQ(moved.l, 1.0);
    EXPECT_DOUBLE_EQ(Hsl(10, 0.5, 0.5).at({.l = -0.2}).l, 0.0);
    EXPECT_DOUBLE_EQ(Hsl(10, 0.5, 0.5).at({.h = 400, .s = 1.5}).h, 400);  // not clamped
    EXPECT_DOUBLE_EQ(Hsl(10, 0.5, 0.5).at({.h = 400, .s = 1.5}).s, 1.5);
    // #C7C2FF, the lavender of the built-in theme.
    EXPECT_NEAR(Hsl::of(0xFFC7C2FF).h, 244.92, 0.01);
}

TEST(LookMaths, TextSearchStopsAtSevenOrAfterFortySteps) {
    // Reaches 7 against white before the rounds run out.
    const quint32 onWhite = look_detail::reads(Hsl(220, 0.5, 0.5), 0xFFFFFFFF, false);
    EXPECT_GE(contrast(onWhite, 0xFFFFFFFF), 7);
    // The search moves lightness by 0.01 a step, down when the last argument is false and up when
    // it is true. It stops at the first colour that reaches 7, and the tolerance of half a step
    // catches a search that goes one too far.
    EXPECT_NEAR(Hsl::of(onWhite).l, 0.41, 0.005);  // nine steps down from 0.5
    // Against mid grey no colour reaches 7: forty steps from 0.9 stop at 0.5.
    const quint32 grey = look_detail::reads(Hsl(0, 0, 0.9), 0xFF777777, false);
    // Against this grey white gives 4.48 and black about 4.69, so the step limit is what ends the
    // search: 0.9 - 40 * 0.01 = 0.5. The caller gets the last colour tried, not an error.
    EXPECT_NEAR(Hsl::of(grey).l, 0.5, 1 / 255.0);
    EXPECT_LT(contrast(grey, 0xFF777777), 7);
    // Steps never leave 0..1.
    EXPECT_EQ(look_detail::reads(Hsl(0, 0, 0.99), 0xFFFFFFFF, true), 0xFFFFFFFFu);
}

// The reading rules of the look for both built-in palettes, with and without
// high contrast.
TEST(Look, BuiltInPalettesMeetTheirContrastTargets) {
    struct Case {
        const char* name;
        bool dark;
        bool high;
    };
    const Case cases[] = {{"light", false, false}, {"dark", true, false}, {"light high", false, true},
                          {"dark high", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Look k = Look::of(c.dark ? builtInDarkPalette() : builtInLightPalette(), c.dark, c.high);
        // Luminance ignores alpha, so a translucent role could pass every contrast check below;
        // this line is what catches it.
        for (auto [name, v] : roles(k)) EXPECT_EQ(v >> 24, 0xFFu) << name;
        EXPECT_EQ(k.ground, c.dark ? 0xFF000000u : 0xFFFFFFFFu);
        EXPECT_EQ(k.loud, c.dark ? 0xFFFFFFFFu : 0xFF000000u);
        // The loud surface is the page inverted, so what stands on it takes the page's own ground
        // colour.
        EXPECT_EQ(k.onLoud, k.ground);
        EXPECT_EQ(MerLook(k).dark(), c.dark);

        EXPECT_GE(contrast(k.vivid, k.onVivid), 4.5);
        EXPECT_GE(contrast(k.accent, k.raised), 4.5);
        EXPECT_GE(contrast(k.accent, k.ground), 4.5);
        EXPECT_GE(contrast(k.accent, k.onAccent), 4.5);
        EXPECT_GE(contrast(k.ink, k.raised), 7);
        EXPECT_GE(contrast(k.title, k.raised), 7);
        EXPECT_GE(contrast(k.ink, k.tile), 7);
        EXPECT_GE(contrast(k.ink, k.ground), 7);
        if (c.high) {
            // High contrast gives up the shades: text and lines all take the loud colour, and the
            // tile merges with the ground.
            for (quint32 v : {k.ink, k.title, k.muted, k.hair, k.divider}) EXPECT_EQ(v, k.loud);
            EXPECT_EQ(k.tile, k.ground);
        } else {
            EXPECT_GE(contrast(k.muted, k.tile), 4.5);
            // The number is the share of the ground, so a light look keeps 70% of the ink in muted
            // text. Dividers take more ground than hairlines (0.8 against 0.68) and come out
            // fainter.
            EXPECT_EQ(k.muted, mixColor(k.ink, k.ground, c.dark ? 0.34 : 0.3));
            EXPECT_EQ(k.hair, mixColor(k.accent, k.ground, c.dark ? 0.66 : 0.68));
            EXPECT_EQ(k.divider, mixColor(k.accent, k.ground, c.dark ? 0.78 : 0.8));
        }
        // Everything but the text and line roles is the same with high contrast.
        const Look other = Look::of(c.dark ? builtInDarkPalette() : builtInLightPalette(), c.dark, !c.high);
        EXPECT_EQ(k.vivid, other.vivid);
        EXPECT_EQ(k.accent, other.accent);
        EXPECT_EQ(k.raised, other.raised);
        EXPECT_EQ(k.accent2, other.accent2);
    }
}

TEST(Look, BuiltInPalettesGiveTheLavenderLooks) {
    const Look light = Look::of(builtInLightPalette(), false);
    const Hsl vivid = Hsl::of(light.vivid);
    EXPECT_NEAR(vivid.h, 245, 2);     // the lavender hue
    EXPECT_GT(vivid.s, 0.6);          // a strong fill
    EXPECT_EQ(light.onVivid, 0xFFFFFFFFu);
    EXPECT_LT(Hsl::of(light.ink).l, 0.15);
    EXPECT_LT(Hsl::of(light.title).l, 0.25);
    // Very dark colours have few channel levels left, so rounding shifts their hue more; hence 3
    // degrees here and 2 for the vivid fill.
    EXPECT_NEAR(Hsl::of(light.ink).h, 245, 3);

    const Look dark = Look::of(builtInDarkPalette(), true);
    EXPECT_NEAR(Hsl::of(dark.vivid).h, 245, 2);
    EXPECT_GT(Hsl::of(dark.vivid).l, 0.6);  // a light violet
    EXPECT_NE(dark.onVivid, 0xFFFFFFFFu);   // the deep tone
    EXPECT_LT(Hsl::of(dark.onVivid).l, 0.1);
    EXPECT_GT(Hsl::of(dark.ink).l, 0.9);
    // The tile keeps 11% of the vivid colour over black and the raised surface 22%, which is what
    // sets the two apart on a black page.
    EXPECT_EQ(dark.tile, mixColor(dark.vivid, 0xFF000000, 0.89));
    EXPECT_EQ(dark.raised, mixColor(dark.vivid, 0xFF000000, 0.78));
}

TEST(Look, NeutralPalettesStayGrey) {
    struct Case {
        const char* name;
        quint32 accentSurface;
        quint32 action;
        bool neutral;
    };
    // Saturation alone cannot tell a grey: hue 120 at lightness 0.99 is about (250, 255, 250),
    // fully saturated by the formula yet white to the eye. Bases that close to white or black
    // count as neutral. A grey surface still gives a coloured look if the action has enough
    // saturation: 0.6 does, 0.2 does not.
    const Case cases[] = {
        {"grey surface, grey action", 0xFF8A8A8E, 0xFF333336, true},
        {"grey surface, action s=0.2 is not enough", hslArgb(30, 0.05, 0.5), hslArgb(200, 0.2, 0.5), true},
        {"grey surface, coloured action", hslArgb(30, 0.05, 0.5), hslArgb(200, 0.6, 0.5), false},
        {"near-white saturated base", hslArgb(120, 1.0, 0.99), 0xFF333336, true},
        {"near-black saturated base", hslArgb(120, 1.0, 0.015), 0xFF333336, true},
        {"coloured surface", hslArgb(10, 0.5, 0.5), 0xFF333336, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool dark : {false, true}) {
            const Look k = Look::of(paletteWith(c.accentSurface, c.action), dark);
            // The second accent shows which way the look went: saturation 0.1 for a neutral
            // palette, 0.72 for a coloured one.
            const double accent2Sat = Hsl::of(k.accent2).s;
            if (c.neutral) {
                EXPECT_NEAR(accent2Sat, 0.1, 0.01);
                // Rounding to 8-bit channels moves the saturation of very dark
                // or very light colours a little; the colours stay grey.
                for (auto [name, v] : roles(k)) {
                    const Hsl h = Hsl::of(v);
                    // Chroma is the spread between the largest and smallest channel. The colour
                    // (2, 1, 1) has a saturation of 0.33 but a chroma of 1/255, so the limit of
                    // 0.1 plus two channel steps passes such rounding and still rejects a visible
                    // tint.
                    const double chroma = (1 - std::abs(2 * h.l - 1)) * h.s;
                    EXPECT_LE(chroma, 0.1 + 2 / 255.0) << name;
                }
            } else {
                EXPECT_NEAR(accent2Sat, 0.72, 0.01);
            }
        }
    }
    // The coloured action gives the hue.
    const Look k = Look::of(paletteWith(hslArgb(30, 0.05, 0.5), hslArgb(200, 0.6, 0.5)), false);
    EXPECT_NEAR(Hsl::of(k.accent).h, 200, 2);
}

TEST(Look, WorkingSaturationAndSecondHue) {
    // Saturation below 0.24 gains 0.08; from 0.24 on it is held in 0.62..0.88.
    // The accent carries the working saturation (within 8-bit rounding).
    struct Sat {
        double in, out;
    };
    // 0.23 + 0.08 = 0.31, 0.245 is lifted to 0.62, 0.7 stays and 0.95 is cut to 0.88. The jump at
    // 0.24 is intended, so inputs on either side of it give very different accents.
    for (const Sat& c : {Sat{0.23, 0.31}, Sat{0.245, 0.62}, Sat{0.7, 0.7}, Sat{0.95, 0.88}}) {
        SCOPED_TRACE(c.in);
        const quint32 surface = hslArgb(200, c.in, 0.5);
        // 8-bit rounding could carry an input across the limit. Within 0.004, 0.245 stays above
        // 0.24 and 0.23 below it, so each case tests the branch it is meant for.
        ASSERT_NEAR(Hsl::of(surface).s, c.in, 0.004);
        EXPECT_NEAR(Hsl::of(Look::of(paletteWith(surface), false).accent).s, c.out, 0.02);
    }
    // accent2: hues from 60 up to (not including) 240 move back 62 degrees,
    // others forward 58.
    struct Hue {
        double in, out;
    };
    // 60 - 62 wraps to 358 and 330 + 58 to 28. 59 and 239 sit just below the two limits and 60 and
    // 240 on them, which fixes which side each limit belongs to.
    for (const Hue& c : {Hue{60, 358}, Hue{240, 298}, Hue{59, 117}, Hue{239, 177}, Hue{330, 28}}) {
        SCOPED_TRACE(c.in);
        const quint32 surface = hslArgb(c.in, 0.8, 0.5);
        ASSERT_NEAR(Hsl::of(surface).h, c.in, 0.3);
        const Look k = Look::of(paletteWith(surface), false);
        const double h = Hsl::of(k.accent2).h;
        // Measures the shorter way round the circle: 1 against 358 is 3 degrees apart, not 357.
        EXPECT_LT(std::min(std::abs(h - c.out), 360 - std::abs(h - c.out)), 1.5) << h;
        // The lightness of the second accent does not follow the palette: 0.4 in a light look and
        // 0.66 in a dark one.
        EXPECT_NEAR(Hsl::of(k.accent2).l, 0.4, 0.01);
        EXPECT_NEAR(Hsl::of(Look::of(paletteWith(surface), true).accent2).l, 0.66, 0.01);
    }
}

// Themes of any hue: every search is bounded, every colour is opaque, and
// where the targets can be met the look meets them.
TEST(Look, AnyHueStaysReadable) {
    int checked = 0;
    for (int hue = 0; hue < 360; hue += 15)
        for (double s : {0.0, 0.15, 0.5, 1.0})
            for (double l : {0.0, 0.1, 0.5, 0.9, 1.0})
                for (bool dark : {false, true}) {
                    const Look k = Look::of(paletteWith(hslArgb(hue, s, l)), dark);
                    SCOPED_TRACE(testing::Message() << "h=" << hue << " s=" << s << " l=" << l << " dark=" << dark);
                    for (auto [name, v] : roles(k)) ASSERT_EQ(v >> 24, 0xFFu) << name;
                    EXPECT_GE(contrast(k.vivid, k.onVivid), 4.5);
                    EXPECT_GE(contrast(k.accent, k.ground), 4.5);
                    EXPECT_GE(contrast(k.accent, k.raised), 4.5);
                    EXPECT_GE(contrast(k.ink, k.raised), 7);
                    EXPECT_GE(contrast(k.title, k.raised), 7);
                    ++checked;
                }
    // 960 combinations; the count shows that no loop was cut short.
    EXPECT_EQ(checked, 24 * 4 * 5 * 2);
}

namespace {

// Hands the look in effect at its place in the tree to a callback. MerLook::of needs a build
// context, so the reading has to happen inside build; the empty box is there because build must
// return a widget.
class LookProbe : public tk::StatelessWidget {
public:
    explicit LookProbe(std::function<void(const MerLook&)> seen) : seen(std::move(seen)) {}
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        seen(MerLook::of(ctx));
        return tk::SizedBox({});
    }
    std::function<void(const MerLook&)> seen;
};

}  // namespace

TEST(MerLook, OfContextUsesTheThemeOrTheBuiltInPalette) {
    struct Case {
        const char* name;
        tk::ThemeData theme;
        Look expected;
    };
    ThemePalette red = paletteWith(0xFFD03030);
    tk::ThemeData carrying = tk::ThemeData::light();
    // The carried look is red and high contrast, unlike either built-in fallback, so a match
    // proves that it was taken from the theme and not worked out again.
    carrying.withExtension(MerLook(Look::of(red, false, true)));
    const Case cases[] = {
        {"light theme without a look", tk::ThemeData::light(), Look::of(builtInLightPalette(), false)},
        {"dark theme without a look", tk::ThemeData::dark(), Look::of(builtInDarkPalette(), true)},
        {"theme with its own look", carrying, Look::of(red, false, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays empty if the probe is never built, so the assertion below separates that from a
        // wrong look and guards the access after it.
        std::optional<MerLook> seen;
        tk::testing::WidgetTester t({.theme = c.theme});
        t.pumpWidget(LookProbe([&](const MerLook& l) { seen = l; }));
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->look(), c.expected);
    }
}

TEST(MerLook, EqualityHashAndBlend) {
    const MerLook light(Look::of(builtInLightPalette(), false));
    const MerLook dark(Look::of(builtInDarkPalette(), true));
    const MerLook high(Look::of(builtInLightPalette(), false, true));
    // Two looks built separately from the same palette must be equal and share a hash: equality
    // goes by the colours, not by the object.
    EXPECT_EQ(light, MerLook(Look::of(builtInLightPalette(), false)));
    EXPECT_EQ(light.hash(), MerLook(Look::of(builtInLightPalette(), false)).hash());
    EXPECT_NE(light, dark);
    EXPECT_NE(light, high);  // ink and tile differ
    EXPECT_EQ(std::hash<MerLook>{}(light), light.hash());
    EXPECT_EQ(light.ink(), tk::Color(light.look().ink));

    // Both ends must be exact, so that a finished theme change leaves precisely the target look.
    EXPECT_EQ(light.lerp(dark, 0).look(), light.look());
    EXPECT_EQ(light.lerp(dark, 1).look(), dark.look());
    const MerLook half = light.lerp(dark, 0.5);
    EXPECT_EQ(half.look().accent, mixColor(light.look().accent, dark.look().accent, 0.5));
    // Half way between white and black is 127.5, rounded up to 128, or 0x80. A look with this
    // ground still counts as light.
    EXPECT_EQ(half.look().ground, 0xFF808080u);
    EXPECT_FALSE(half.dark());
}

}  // namespace look_test
