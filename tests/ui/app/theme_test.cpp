/*
 * Builds themes from the two built-in palettes and compares them with the Look derived from the
 * same palette, so many expected colours move with the palette instead of being copied here. The
 * theme tests call mer::buildTheme, then read the ThemeData itself or the extensions attached to
 * it. themeModeOf is checked as a plain mapping from an optional string to a mode. The language
 * test goes further and mounts a whole tk::App for each locale, with a Builder under it that
 * records what a widget there sees.
 */
#include "lib/core/look/look.h"
#include "lib/l10n/app_localizations.h"
#include "lib/l10n/languages.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/look.h"
#include "lib/ui/kit/look_parts.h"
#include "toolkit/scopes.h"
#include "toolkit/testing/tester.h"
#include "toolkit/themes/component_themes.h"
#include "toolkit/widgets.h"

#include <gtest/gtest.h>

namespace {

// Sets the shape alone, so the other fields of the style keep their defaults. The name is not
// checked here; buildTheme and the style decide what an unfamiliar shape means.
mer::MerStyle style(const char* shape) {
    mer::MerStyle s;
    s.shape = QString::fromUtf8(shape);
    return s;
}

}  // namespace

TEST(BuildTheme, ColourSchemeFollowsTheLook) {
    for (const bool dark : {false, true}) {
        for (const bool hc : {false, true}) {
            const mer::ThemePalette& pal = dark ? mer::builtInDarkPalette() : mer::builtInLightPalette();
            const auto b = dark ? tk::Brightness::dark : tk::Brightness::light;
            const tk::ThemeData t = mer::buildTheme(pal, b, style("soft"), hc);
            // The look needs the same palette, darkness and contrast as the theme above; with one
            // of them different the comparisons below would be against another look.
            const mer::Look look = mer::Look::of(pal, dark, hc);
            const tk::ColorScheme& cs = t.colorScheme;
            SCOPED_TRACE(testing::Message() << "dark " << dark << " high contrast " << hc);
            EXPECT_EQ(cs.brightness, b);
            EXPECT_EQ(cs.primary, look.accent);
            EXPECT_EQ(cs.secondary, look.accent);
            EXPECT_EQ(cs.onPrimary, look.onAccent);
            EXPECT_EQ(cs.primaryContainer, look.raised);
            EXPECT_EQ(cs.onSecondaryContainer, look.title);
            EXPECT_EQ(cs.tertiary, look.accent2);
            EXPECT_EQ(cs.onTertiary, look.ground);
            // The error pair is not taken from the look. It depends on brightness alone, so both
            // contrast runs expect the same two colours.
            EXPECT_EQ(cs.error, dark ? tk::Color(0xFFFFB4A9) : tk::Color(0xFFB42318));
            EXPECT_EQ(cs.onError, dark ? tk::Color(0xFF5B1008) : tk::Color(0xFFFFFFFF));
            EXPECT_EQ(cs.surface, look.ground);
            EXPECT_EQ(cs.surfaceContainerLowest, look.ground);
            EXPECT_EQ(cs.onSurface, look.ink);
            EXPECT_EQ(cs.surfaceContainerHigh, look.tile);
            EXPECT_EQ(cs.surfaceContainerHighest, look.raised);
            EXPECT_EQ(cs.onSurfaceVariant, look.muted);
            // High contrast uses the muted colour undiluted; otherwise it is mixed with the ground
            // at 0.25.
            EXPECT_EQ(cs.outline, hc ? look.muted : mer::mixColor(look.muted, look.ground, 0.25));
            EXPECT_EQ(cs.outlineVariant, look.divider);
            EXPECT_EQ(cs.inverseSurface, look.loud);
            EXPECT_EQ(cs.onInverseSurface, look.onLoud);
            EXPECT_EQ(cs.surfaceTint, tk::colors::transparent);
            EXPECT_EQ(t.fontFamily, u"IBMPlexSansArabic");
            EXPECT_EQ(t.scaffoldBackground, tk::colors::transparent);
            // ASSERT, because the next line dereferences the pointer. A failure here leaves the
            // whole test, so the remaining combinations do not run.
            ASSERT_NE(t.extension<mer::MerLook>(), nullptr);
            EXPECT_EQ(t.extension<mer::MerLook>()->look(), look);
            ASSERT_NE(t.extension<mer::MerStyle>(), nullptr);
        }
    }
}

TEST(BuildTheme, TextStyles) {
    // Contrast is left to its default here and in the look below, so the two defaults have to
    // agree.
    const tk::ThemeData t = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style("soft"));
    const mer::Look look = mer::Look::of(mer::builtInLightPalette(), false);
    const tk::TextTheme& tt = t.textTheme;
    // One style each from the display, headline and title groups: headings share a weight, the
    // title colour and a tight line height, while the body styles below have looser heights of
    // their own.
    for (const tk::TextStyle* s : {&tt.displayLarge, &tt.headlineMedium, &tt.titleSmall}) {
        EXPECT_EQ(s->fontWeight, 600);
        EXPECT_EQ(s->color, tk::Color(look.title));
        EXPECT_EQ(s->height, 1.25);
    }
    EXPECT_EQ(tt.bodyLarge.height, 1.55);
    EXPECT_EQ(tt.bodyMedium.color, tk::Color(look.ink));
    EXPECT_EQ(tt.bodySmall.height, 1.45);
    EXPECT_EQ(tt.bodySmall.color, tk::Color(look.muted));
    EXPECT_EQ(tt.labelLarge.color, tk::Color(look.ink));
    EXPECT_EQ(tt.bodyLarge.fontFamily, u"IBMPlexSansArabic");
}

TEST(BuildTheme, ShapesAndHighContrastBorders) {
    struct Case {
        const char* shape;
        double fieldRadius;
    };
    // The radius is compared exactly, so the theme's arithmetic has to land on the same double as
    // the literal 8.1. "leaf" expects the same 18 as "soft", which is why the card, button and
    // chip shapes are compared too.
    for (const Case& c : {Case{"round", 27}, Case{"sharp", 8.1}, Case{"cut", 3}, Case{"soft", 18}, Case{"leaf", 18},
                          Case{"", 18}}) {
        const tk::ThemeData t = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style(c.shape));
        const auto* comp = t.extension<mer::AppComponentThemes>();
        ASSERT_NE(comp, nullptr);
        EXPECT_EQ(comp->field.radius, c.fieldRadius) << c.shape;
        // The expected shape comes from the style's own box and pill, so these lines pin the sizes
        // 22, 56 and 34 and the choice of box or pill. A change inside those two methods moves
        // both sides together.
        EXPECT_EQ(comp->card.shape, style(c.shape).box(22)) << c.shape;
        EXPECT_EQ(comp->filled.shape, style(c.shape).pill(56)) << c.shape;
        EXPECT_EQ(t.extension<tk::ChipTheme>()->shape, style(c.shape).pill(34)) << c.shape;
    }

    // From here the shape stays "soft" and only the contrast varies, on the dark palette.
    for (const bool hc : {false, true}) {
        const tk::ThemeData t = mer::buildTheme(mer::builtInDarkPalette(), tk::Brightness::dark, style("soft"), hc);
        const mer::Look look = mer::Look::of(mer::builtInDarkPalette(), true, hc);
        const auto& comp = *t.extension<mer::AppComponentThemes>();
        const auto& chip = *t.extension<tk::ChipTheme>();
        SCOPED_TRACE(hc ? "high contrast" : "normal");
        EXPECT_EQ(comp.field.border, hc ? (tk::BorderSide{look.ink, 1.5}) : (tk::BorderSide{look.divider, 1}));
        // Focus has one border for both contrasts. At 2 it stays wider than the unfocused 1 and
        // 1.5.
        EXPECT_EQ(comp.field.focusedBorder, (tk::BorderSide{look.accent, 2}));
        // Without high contrast the card has no side at all, which is not the same as a side of
        // zero width.
        EXPECT_EQ(comp.card.shape.side, hc ? std::optional<tk::BorderSide>(tk::BorderSide{look.ink, 1.5}) : std::nullopt);
        // The kit's own cards read their border from the theme too.
        ASSERT_NE(t.extension<mer::MerCardTheme>(), nullptr);
        EXPECT_EQ(t.extension<mer::MerCardTheme>()->side, comp.card.shape.side);
        EXPECT_EQ(chip.side, hc ? (tk::BorderSide{look.ink, 1.5}) : (tk::BorderSide{look.divider, 1}));
        // The outlined button keeps its colour and changes only in width, unlike the field and the
        // chip, which switch from divider to ink.
        EXPECT_EQ(comp.outlined.side, (tk::BorderSide{look.hair, hc ? 1.5 : 1.0}));
        EXPECT_EQ(comp.outlined.background, hc ? tk::colors::transparent : tk::Color(look.tile));
        EXPECT_EQ(comp.text.foreground, tk::Color(hc ? look.ink : look.accent));
        // Dark sheets and dialogs sit between tile and ground.
        EXPECT_EQ(comp.bottomSheet.background, tk::Color(mer::mixColor(look.tile, look.ground, 0.45)));
        // Neither mix looks at the contrast flag, so both runs expect the same backgrounds. The
        // sheet and the dialog differ only in the amount, 0.45 against 0.25.
        EXPECT_EQ(comp.dialog.background, tk::Color(mer::mixColor(look.tile, look.ground, 0.25)));
    }
    const tk::ThemeData light = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style("soft"));
    const mer::Look look = mer::Look::of(mer::builtInLightPalette(), false);
    // The light theme does no mixing: sheet and dialog are both plain ground.
    EXPECT_EQ(light.extension<mer::AppComponentThemes>()->bottomSheet.background, tk::Color(look.ground));
    EXPECT_EQ(light.extension<mer::AppComponentThemes>()->dialog.background, tk::Color(look.ground));
}

TEST(ThemeMode, OnlyLightAndDarkAreFixed) {
    EXPECT_EQ(mer::themeModeOf(QStringLiteral("light")), tk::ThemeMode::light);
    EXPECT_EQ(mer::themeModeOf(QStringLiteral("dark")), tk::ThemeMode::dark);
    // The match is exact and case-sensitive: "Dark" is not "dark" and falls back to the system
    // mode, as a missing value does.
    for (const std::optional<QString>& s : {std::optional<QString>(), std::optional<QString>(QStringLiteral("system")),
                                            std::optional<QString>(QStringLiteral("Dark")),
                                            std::optional<QString>(QString())})
        EXPECT_EQ(mer::themeModeOf(s), tk::ThemeMode::system);
}

// ------------------------------------------------------------- languages

TEST(AppLanguages, KurdishIsRightToLeftWithArabicToolkitLabels) {
    // Filled in while the app builds. If no AppLocalizations is found, appTag stays empty and the
    // comparison with the expected tag fails.
    struct Seen {
        tk::TextDirection direction = tk::TextDirection::ltr;
        QString ok, appTag;
    };
    // For "ckb" the two label sources differ: the app's own texts are looked up as "ckb", while
    // the toolkit's labels are those of "ar". In the other rows both are the language itself.
    struct Case {
        const char* lang;
        tk::TextDirection direction;
        const char* okOfLanguage;  // whose toolkit labels
        const char* appTag;
    };
    for (const Case& c : {Case{"ckb", tk::TextDirection::rtl, "ar", "ckb"}, Case{"ar", tk::TextDirection::rtl, "ar", "ar"},
                          Case{"en", tk::TextDirection::ltr, "en", "en"}, Case{"fr", tk::TextDirection::ltr, "fr", "fr"},
                          Case{"es", tk::TextDirection::ltr, "es", "es"}}) {
        tk::testing::WidgetTester tester;
        Seen seen;
        tk::AppArgs args;
        args.locale = tk::Locale{QString::fromUtf8(c.lang), {}};
        args.supportedLocales = mer::supportedLocales();
        args.localizationsDelegates = mer::appDelegates();
        // The Builder supplies a context below the app, so these lookups find the direction and
        // the localizations that the app installed for the locale.
        args.home = std::make_shared<tk::Builder>([&seen](tk::BuildContext& ctx) -> tk::WidgetPtr {
            seen.direction = tk::Directionality::of(ctx);
            seen.ok = tk::ToolkitLabels::of(ctx).okButtonLabel;
            if (const auto* l = tk::Localizations::of<mer::AppLocalizations>(ctx)) seen.appTag = l->localeTag();
            return std::make_shared<tk::Text>(QStringLiteral("x"));
        });
        tester.pumpBare(std::make_shared<tk::App>(std::move(args)));
        EXPECT_EQ(seen.direction, c.direction) << c.lang;
        EXPECT_EQ(seen.ok, tk::ToolkitLabels::forLanguage(QString::fromUtf8(c.okOfLanguage)).okButtonLabel) << c.lang;
        EXPECT_EQ(seen.appTag, QString::fromUtf8(c.appTag)) << c.lang;
        // The plain function has to agree with the direction a widget really gets.
        EXPECT_EQ(mer::textDirectionOf(QString::fromUtf8(c.lang)), c.direction);
    }
    // Order counts in this comparison: the codes are expected alphabetically.
    EXPECT_EQ(mer::appLanguages(), (QStringList{"ar", "ckb", "en", "es", "fr"}));
}
