// Component themes, nested overrides, light/dark pairs and text scaling.
#include "toolkit/testing/tester.h"

#include <gtest/gtest.h>

using namespace tk::testing;

namespace {
// Puts the selected chip colour in force at its place in the tree into text, so a test can read
// which theme reached it.
class ChipColour : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        // Base 16 gives lower-case digits with no prefix: 0xFF112233 reads "ff112233".
        return tk::Text(QString::number(tk::ChipTheme::of(ctx).selectedColor.argb, 16), {.key = "chip"});
    }
};
// Shows the text scale in force where it is built; a factor of 1.0 prints as "1", with no
// decimals.
class Scale : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext& ctx) const override { return tk::Text(QString::number(tk::TextScale::of(ctx))); }
};
}  // namespace

TEST(Themes, ComponentThemesComeFromTheSchemeOrTheExtensionAndOverridesNest) {
    tk::ThemeData theme = tk::ThemeData::light();
    WidgetTester plain({.theme = theme});
    plain.pumpWidget(ChipColour{});
    EXPECT_EQ(plain.text(find::byKey("chip")), QString::number(theme.colorScheme.secondaryContainer.argb, 16));

    tk::ChipTheme chips = tk::ChipTheme::defaults(theme);
    chips.selectedColor = 0xFF112233;
    // Changes the theme in place, so the tester built next sees the extension; the scheme fallback
    // had to be checked before this.
    theme.withExtension(chips);
    WidgetTester t({.theme = theme});
    t.pumpWidget(tk::Column({.children = {
                                 ChipColour{},
                                 tk::ThemeOverride({.apply = [](tk::ThemeData& d) {
                                                        tk::ChipTheme c = tk::ChipTheme::defaults(d);
                                                        c.selectedColor = 0xFF445566;
                                                        // Reaches only the override's child: the sibling
                                                        // chip still reads ff112233.
                                                        d.withExtension(c);
                                                    },
                                                    .child = ChipColour{}}),
                             }}));
    // Both chips carry the same key, so they are told apart by their order in the column.
    EXPECT_EQ(t.text(find::byKey("chip").first()), QStringLiteral("ff112233"));
    EXPECT_EQ(t.text(find::byKey("chip").last()), QStringLiteral("ff445566"));

    // Blending two component themes goes through the colours in between.
    tk::ChipTheme a = chips, b = chips;
    a.selectedColor = 0xFF000000;
    b.selectedColor = 0xFFFFFFFF;
    // Half way from 0 to 255 is 127.5, so the tolerance admits rounding either way.
    EXPECT_NEAR(a.lerp(b, 0.5).selectedColor.red(), 128, 1);
}

TEST(Themes, APairFollowsTheModeAndThePlatform) {
    const tk::ThemePair pair;
    // The platform brightness is the opposite of the mode here and in the next check, which shows
    // that an explicit mode wins.
    EXPECT_FALSE(pair.resolve(tk::ThemeMode::light, tk::Brightness::dark).isDark());
    EXPECT_TRUE(pair.resolve(tk::ThemeMode::dark, tk::Brightness::light).isDark());
    // In system mode the second argument decides.
    EXPECT_TRUE(pair.resolve(tk::ThemeMode::system, tk::Brightness::dark).isDark());
    EXPECT_FALSE(pair.resolve(tk::ThemeMode::system, tk::Brightness::light).isDark());
}

TEST(TextScale, ALabelCanOptOut) {
    WidgetTester t({.media = {.width = 400, .height = 800, .textScaleFactor = 1.6}});
    // One factor of 1.6 covers both probes, and only the wrapped one reads 1.
    t.pumpWidget(tk::Column({.children = {Scale{}, tk::NoTextScale(Scale{})}}));
    EXPECT_TRUE(t.exists(find::text("1.6")));
    EXPECT_TRUE(t.exists(find::text("1")));
    t.pumpWidget(tk::FittedText("A long label that shrinks"));
    EXPECT_TRUE(t.exists(find::text("A long label that shrinks")));  // found like any text
}
