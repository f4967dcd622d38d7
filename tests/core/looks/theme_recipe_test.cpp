// Theme recipes: the palettes, the way back from a theme, the stored body,
// the suggestions and the dominant colour of a photo.
#include "lib/core/look/look.h"
#include "lib/core/looks/theme_recipe.h"
#include "tests/support/qt_printers.h"

#include <QByteArray>
#include <QString>
#include <cmath>
#include <gtest/gtest.h>

namespace theme_recipe_test {

using mer::ThemeRecipe;
using mer::contrast;
using mer::Hsl;
using mer::luminance;

// An opaque colour from HSL parts, the lightness clamped.
quint32 hslColour(double h, double s, double l) { return Hsl(h, s, 0).at({.l = l}).argb(); }

ThemeRecipe recipe(quint32 accent, const char* light, const char* dark, std::optional<quint32> action = {}) {
    ThemeRecipe r;
    r.name = QStringLiteral("Mine");
    r.accent = accent;
    r.action = action;
    r.lightGround = QString::fromLatin1(light);
    r.darkGround = QString::fromLatin1(dark);
    return r;
}

quint32 evenMix(quint32 x, quint32 y) {
    quint32 out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const int a = int((x >> shift) & 0xFF), b = int((y >> shift) & 0xFF);
        out |= quint32((a + b + 1) / 2) << shift;
    }
    return out;
}

TEST(ColourMaths, ConversionAndContrastFollowTheWcagFormulas) {
    EXPECT_DOUBLE_EQ(contrast(0xFF000000u, 0xFFFFFFFFu), 21.0);
    EXPECT_DOUBLE_EQ(contrast(0xFF777777u, 0xFF777777u), 1.0);
    EXPECT_NEAR(luminance(0xFFFF0000u), 0.2126, 1e-12);
    const Hsl red = Hsl::of(0xFFFF0000u);
    EXPECT_EQ(red.h, 0);
    EXPECT_EQ(red.s, 1);
    EXPECT_EQ(red.l, 0.5);
    const Hsl lav = Hsl::of(0xFFC7C2FFu);
    EXPECT_NEAR(lav.h, 244.918, 1e-3);
    // Every 8-bit colour survives the round trip.
    for (quint32 c : {0xFFC7C2FFu, 0xFF123456u, 0xFF808080u, 0xFFFDFDFCu, 0xFF0B0C10u, 0xFFE6BE84u})
        EXPECT_EQ(Hsl::of(c).argb(), c) << std::hex << c;
    // Lightness is clamped; hue may leave 0..360 and wraps when drawn.
    EXPECT_EQ(Hsl::of(0xFF336699u).at({.l = 1.4}).argb(), 0xFFFFFFFFu);
    EXPECT_EQ(hslColour(-120, 1, 0.5), hslColour(240, 1, 0.5));
}

TEST(ThemeRecipe, LavenderOnWhiteAndBlack) {
    const quint32 accent = 0xFFC7C2FFu;
    const ThemeRecipe r = recipe(accent, "white", "black");

    const mer::ThemePalette light = r.palette(false);
    EXPECT_EQ(light.background, 0xFFFDFDFCu);
    // The action is the accent darkened in steps of 0.02 until it reads at
    // 4.6 on the ground, and no further.
    const Hsl a = Hsl::of(accent);
    int steps = 0;
    quint32 expected = accent;
    while (contrast(expected, light.background) < 4.6) expected = a.at({.l = a.l - 0.02 * ++steps}).argb();
    EXPECT_GT(steps, 5);
    EXPECT_EQ(light.action, expected);
    EXPECT_GT(luminance(light.onAction), 0.85);  // a near-white
    EXPECT_GE(contrast(light.action, light.onAction), 4.5);
    EXPECT_EQ(light.accentSurface, accent);
    EXPECT_GE(contrast(light.text, light.background), 7);
    EXPECT_EQ(light.divider, evenMix(light.text, light.background));

    const mer::ThemePalette dark = r.palette(true);
    EXPECT_EQ(dark.background, 0xFF000000u);
    EXPECT_EQ(dark.action, accent);  // already reads at 4.6 on black
    const Hsl on = Hsl::of(dark.onAction);
    EXPECT_NEAR(on.l, 0.12, 0.01);  // a deep tone of the accent
    EXPECT_NEAR(on.h, a.h, 2);
    EXPECT_EQ(dark.accentSurface, accent);
    EXPECT_EQ(dark.onAccentSurface, dark.onAction);
    EXPECT_GE(contrast(dark.text, dark.background), 7);
    EXPECT_EQ(dark.divider, evenMix(dark.text, dark.background));
}

TEST(ThemeRecipe, GroundsByWordAndAccent) {
    struct Case {
        const char* light;
        const char* dark;
        quint32 day;
        quint32 night;
    } cases[] = {
        {"paper", "navy", 0xFFF3F0EBu, 0xFF23273Bu},
        {"Paper", "NAVY", 0xFFF3F0EBu, 0xFF23273Bu},  // unknown words read as the first
        {"", "", 0xFFF3F0EBu, 0xFF23273Bu},
        {"white", "charcoal", 0xFFFDFDFCu, 0xFF1B1C1Fu},
        {"cool", "black", 0xFFEEF2F6u, 0xFF000000u},
    };
    for (const Case& c : cases) {
        const ThemeRecipe r = recipe(0xFF2E7D32u, c.light, c.dark);
        EXPECT_EQ(r.palette(false).background, c.day) << c.light;
        EXPECT_EQ(r.palette(true).background, c.night) << c.dark;
    }
    // Unknown ground words derive the same palettes as paper and navy.
    EXPECT_EQ(recipe(0xFF2E7D32u, "sand", "night").palette(false), recipe(0xFF2E7D32u, "paper", "navy").palette(false));
    EXPECT_EQ(recipe(0xFF2E7D32u, "sand", "night").palette(true), recipe(0xFF2E7D32u, "paper", "navy").palette(true));

    // Tinted grounds take the accent's hue with a capped saturation.
    const quint32 accent = 0xFFE6BE84u;
    const Hsl a = Hsl::of(accent);
    const ThemeRecipe t = recipe(accent, "tinted", "tinted");
    EXPECT_EQ(t.palette(false).background, hslColour(a.h, std::min(a.s, 0.5), 0.95));
    EXPECT_EQ(t.palette(true).background, hslColour(a.h, std::min(a.s, 0.38), 0.11));
}

TEST(ThemeRecipe, SearchesStopAtTheirBounds) {
    // A near-white explicit action on white runs to a dark tone that reads.
    const mer::ThemePalette p = recipe(0xFFC7C2FFu, "white", "black", 0xFFFFFFF0u).palette(false);
    EXPECT_GE(contrast(p.action, p.background), 4.6);
    // Yellow on black can never darken into reading on black; when dark,
    // steps go up in lightness and stop once white is reached.
    const mer::ThemePalette d = recipe(0xFF111111u, "white", "black").palette(true);
    EXPECT_GE(contrast(d.action, d.background), 4.6);
    // On a mid grey ground nothing reaches 4.6: the light action runs down
    // to black and stops there, its on-colour chosen by the fallback.
    ThemeRecipe grey = recipe(0xFF777777u, "white", "black");
    const mer::ThemePalette g = grey.palette(false);
    EXPECT_GE(contrast(g.action, g.onAction), 4.5);
    // Transparent colours enter the palette opaque.
    const mer::ThemePalette o = recipe(0x40C7C2FFu, "white", "black", 0x00112233u).palette(false);
    for (quint32 c : {o.background, o.text, o.action, o.onAction, o.accentSurface, o.onAccentSurface, o.divider})
        EXPECT_EQ(c >> 24, 0xFFu);
    EXPECT_EQ(o.accentSurface, 0xFFC7C2FFu);
}

TEST(ThemeRecipe, CopyWithKeepsOrClearsTheAction) {
    const ThemeRecipe r = recipe(0xFF336699u, "white", "black", 0xFF112233u);
    EXPECT_EQ(r.copyWith({.accent = 0xFFAA0000u}).action, 0xFF112233u);
    EXPECT_EQ(r.copyWith({.accent = 0xFFAA0000u}).accent, 0xFFAA0000u);
    EXPECT_FALSE(r.copyWith({.action = std::optional<quint32>()}).action);
    EXPECT_EQ(r.copyWith({.action = 0xFF445566u}).action, 0xFF445566u);
    const ThemeRecipe named = r.copyWith({.name = QStringLiteral("B"), .shape = QStringLiteral("leaf")});
    EXPECT_EQ(named.name, "B");
    EXPECT_EQ(named.shape, "leaf");
    EXPECT_EQ(named.lightGround, "white");
    EXPECT_EQ(named.action, r.action);
}

TEST(ThemeRecipe, HexBodyAndTheme) {
    EXPECT_EQ(mer::hexOf(0x80C7C2FFu), "#C7C2FF");
    EXPECT_EQ(mer::hexOf(0xFF00000Au), "#00000A");

    ThemeRecipe r = recipe(0xFFC7C2FFu, "white", "black");
    r.shape = QStringLiteral("cut");
    r.pattern = QStringLiteral("dunes");
    r.motion = QStringLiteral("lively");
    const rt::Json body = r.toBody();
    std::vector<std::string> keys;
    for (const auto& [k, v] : body.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "light", "dark", "shape", "pattern", "motion"}));
    EXPECT_EQ(body["light"]["background"], "#FDFDFC");
    EXPECT_EQ(body["dark"]["action"], "#C7C2FF");
    EXPECT_EQ(body["light"].size(), 7u);

    const mer::ThemeDef def = r.toTheme(QStringLiteral("my_a1"));
    EXPECT_EQ(def.id, "my_a1");
    EXPECT_FALSE(def.isDefault);
    EXPECT_EQ(def.names.of(u"ar"), "Mine");
    EXPECT_EQ(def.names.of(u"en"), "Mine");
    EXPECT_EQ(def.light, r.palette(false));
    EXPECT_EQ(def.dark, r.palette(true));
    EXPECT_EQ(def.cardOrder, (QStringList{"reading", "alerts", "maintenance", "reminder"}));
    EXPECT_EQ(def.appliesTo, (QStringList{"phone", "car_app", "simulator"}));
    EXPECT_EQ(def.shape, "cut");
    EXPECT_EQ(def.pattern, "dunes");
    EXPECT_EQ(def.motion, "lively");

    // The body parses back as a theme once it carries an id.
    rt::Json stored = body;
    stored["id"] = "my_a1";
    const auto parsed = mer::ThemeDef::tryParse(stored);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->light, def.light);
    EXPECT_EQ(parsed->dark, def.dark);
}

TEST(ThemeRecipe, ReadGivesBackTheRecipe) {
    struct Case {
        const char* light;
        const char* dark;
    } cases[] = {{"white", "charcoal"}, {"cool", "black"}, {"white", "black"}, {"paper", "navy"}, {"tinted", "tinted"}};
    for (const Case& c : cases) {
        ThemeRecipe r = recipe(0xFFE6BE84u, c.light, c.dark);
        r.shape = QStringLiteral("round");
        r.pattern = QStringLiteral("stars");
        r.motion = QStringLiteral("calm");
        const ThemeRecipe back = ThemeRecipe::read(r.toTheme(QStringLiteral("x")), QStringLiteral("Back"));
        EXPECT_EQ(back.lightGround, c.light);
        EXPECT_EQ(back.darkGround, c.dark);
        EXPECT_EQ(back.accent, r.accent);
        EXPECT_FALSE(back.action) << c.light;
        EXPECT_EQ(back.name, "Back");
        EXPECT_EQ(back.shape, "round");
        EXPECT_EQ(back.pattern, "stars");
        EXPECT_EQ(back.motion, "calm");
        EXPECT_EQ(back.palette(false), r.palette(false));
    }
    // A theme whose action the recipe would not derive keeps it explicitly.
    mer::ThemeDef def = recipe(0xFFE6BE84u, "white", "black").toTheme(QStringLiteral("x"));
    def.light.action = 0xFF0D47A1u;
    EXPECT_EQ(ThemeRecipe::read(def, {}).action, 0xFF0D47A1u);
    // Ties keep the earlier word: #FAF7F1 is 20 from both paper (#F3F0EB)
    // and white (#FDFDFC), farther from cool and from the green tint.
    def.light.accentSurface = 0xFF22AA22u;
    def.light.background = 0xFFFAF7F1u;
    EXPECT_EQ(ThemeRecipe::read(def, {}).lightGround, "paper");
    def.light.background = 0xFFFBF8F2u;  // one step nearer white on each channel
    EXPECT_EQ(ThemeRecipe::read(def, {}).lightGround, "white");
}

TEST(SuggestThemes, ListsPhotoBodyPowertrainAndModel) {
    auto ids = [](const std::vector<mer::ThemeSuggestion>& list) {
        QStringList out;
        for (const auto& s : list) out.append(s.id);
        return out;
    };
    EXPECT_EQ(ids(mer::suggestThemes(QStringLiteral("coupe"), std::nullopt, std::nullopt, QStringLiteral("ice"))),
              (QStringList{"body_sedan", "power_ice"}));
    EXPECT_EQ(ids(mer::suggestThemes(std::nullopt, QString(), std::nullopt, std::nullopt)), (QStringList{"body_sedan"}));
    EXPECT_EQ(ids(mer::suggestThemes(QStringLiteral("suv"), QStringLiteral("rav4"), 0xFF102030u, QStringLiteral("phev"))),
              (QStringList{"photo", "body_suv", "power_hybrid", "model"}));
    EXPECT_EQ(ids(mer::suggestThemes(QStringLiteral("pickup"), std::nullopt, std::nullopt, QStringLiteral("bev"))),
              (QStringList{"body_pickup", "power_bev"}));
    EXPECT_EQ(ids(mer::suggestThemes(QStringLiteral("hatchback"), std::nullopt, std::nullopt, QStringLiteral("hev"))),
              (QStringList{"body_hatchback", "power_hybrid"}));

    const auto list =
        mer::suggestThemes(QStringLiteral("hatchback"), QStringLiteral("golf"), 0xFF884422u, QStringLiteral("diesel"));
    ASSERT_EQ(list.size(), 3u);
    const ThemeRecipe& photo = list[0].recipe;
    EXPECT_EQ(photo.accent, 0xFF884422u);
    EXPECT_EQ(photo.lightGround, "tinted");
    EXPECT_EQ(photo.darkGround, "tinted");
    EXPECT_EQ(photo.shape, "round");  // the body recipe's
    EXPECT_EQ(photo.pattern, "waves");
    EXPECT_EQ(photo.motion, "standard");
    const ThemeRecipe& body = list[1].recipe;
    EXPECT_EQ(body.accent, 0xFFFF9E8Au);
    EXPECT_EQ(body.lightGround, "white");
    EXPECT_EQ(body.darkGround, "navy");
    EXPECT_EQ(body.motion, "lively");
    for (const auto& s : list) {
        EXPECT_TRUE(s.recipe.name.isEmpty());
        EXPECT_FALSE(s.recipe.action);
    }
}

TEST(SuggestThemes, ModelRecipeComesFromTheFnvHashOfTheText) {
    // FNV-1a over UTF-16 units, worked by hand for "a" (0x61):
    // (2166136261 ^ 0x61) * 16777619 mod 2^32 = 0xE40C292C.
    const quint32 h = 0xE40C292Cu;
    const auto list = mer::suggestThemes(std::nullopt, QStringLiteral("a"), std::nullopt, std::nullopt);
    ASSERT_EQ(list.back().id, "model");
    const ThemeRecipe& m = list.back().recipe;
    EXPECT_EQ(m.accent, hslColour(double(h % 360), 0.62, 0.74));
    const char* shapes[] = {"soft", "round", "leaf", "cut"};
    const char* patterns[] = {"waves", "trace", "weave", "stars", "dunes"};
    EXPECT_EQ(m.shape, shapes[(h >> 9) % 4]);
    EXPECT_EQ(m.pattern, patterns[(h >> 13) % 5]);
    EXPECT_EQ(m.lightGround, "tinted");
    EXPECT_EQ(m.motion, "standard");
    // Whole UTF-16 units are hashed, so Arabic texts differ from their low bytes.
    const auto arabic = mer::suggestThemes(std::nullopt, QStringLiteral("\u0643\u0627\u0645\u0631\u064A"), {}, {});
    const auto again = mer::suggestThemes(std::nullopt, QStringLiteral("\u0643\u0627\u0645\u0631\u064A"), {}, {});
    const auto lowBytes = mer::suggestThemes(std::nullopt, QStringLiteral("\u0043\u0027\u0045\u0031\u004A"), {}, {});
    EXPECT_EQ(arabic.back().recipe, again.back().recipe);
    EXPECT_NE(arabic.back().recipe.accent, lowBytes.back().recipe.accent);
}

QByteArray pixels(std::initializer_list<std::array<unsigned char, 4>> list, int repeat = 1) {
    QByteArray out;
    for (int i = 0; i < repeat; ++i)
        for (const auto& p : list) out.append(reinterpret_cast<const char*>(p.data()), 4);
    return out;
}

TEST(DominantColor, Table) {
    struct Case {
        const char* what;
        QByteArray bytes;
        std::optional<quint32> expected;
    } cases[] = {
        {"pure red", pixels({{255, 0, 0, 255}}, 10), hslColour(7.5, 0.8, 0.55)},
        {"transparent", pixels({{255, 0, 0, 0}, {0, 0, 255, 127}}, 4), std::nullopt},
        {"too light and too dark", pixels({{250, 250, 250, 255}, {5, 5, 5, 255}}, 4), std::nullopt},
        {"grey only", pixels({{128, 128, 128, 255}}, 4), hslColour(225, 0.12, 0.62)},
        {"pale grey", pixels({{200, 200, 200, 255}}, 4), hslColour(225, 0.12, 200.0 / 255)},
        {"light grey, clamped", pixels({{220, 220, 220, 255}}, 4), hslColour(225, 0.12, 0.82)},
        {"empty", QByteArray(), std::nullopt},
        // The incomplete last pixel (three bytes of red) is not read.
        {"partial pixel", pixels({{128, 128, 128, 255}}) + QByteArray("\xff\x00\x00", 3), hslColour(225, 0.12, 0.62)},
    };
    for (const Case& c : cases) EXPECT_EQ(mer::dominantColor(c.bytes), c.expected) << c.what;

    // A little colour among much grey loses to the grey: red weighs 1 a
    // pixel and needs 2% of the grey count.
    EXPECT_EQ(mer::dominantColor(pixels({{255, 0, 0, 255}}) + pixels({{128, 128, 128, 255}}, 51)),
              hslColour(225, 0.12, 0.62));
    EXPECT_EQ(mer::dominantColor(pixels({{255, 0, 0, 255}}) + pixels({{128, 128, 128, 255}}, 50)),
              hslColour(7.5, 0.8, 0.55));
    // Equal weights: the first bucket wins.
    EXPECT_EQ(mer::dominantColor(pixels({{0, 0, 255, 255}, {255, 0, 0, 255}})), hslColour(7.5, 0.8, 0.55));
    // Pure blue: bucket 16, centre 247.5.
    EXPECT_EQ(mer::dominantColor(pixels({{0, 0, 255, 255}})), hslColour(247.5, 0.8, 0.55));
}

}  // namespace theme_recipe_test
