// The theme maker drawn offscreen in English and Arabic to PNG files in this
// test's build folder (theme-maker-*.png), to be looked at.
#include "lib/core/looks/theme_recipe.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/looks/theme_maker.h"
#include "tests/ui/looks/looks_test_support.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/motion.h"

#include <QCoreApplication>
#include <QImage>
#include <QSet>
#include <gtest/gtest.h>

namespace mer {
namespace {

TEST(ThemeMakerRender, EnglishAndArabic) {
    const tk::testing::ReducedMotion still;  // every animation at its end
    for (const char* lang : {"en", "ar"}) {
        for (const bool editing : {false, true}) {
            tk::testing::WidgetTester t{looks_test::options(lang)};
            mtest::AppHarness h{t.clock()};
            h.start();
            const ThemeDef& base = ThemeDef::builtIn();
            ThemeRecipe recipe;
            recipe.name = QString::fromUtf8(std::string_view(lang) == "ar" ? "ليل بغداد" : "Baghdad night");
            recipe.accent = 0xFF1F3A5F;
            recipe.lightGround = QStringLiteral("white");
            recipe.darkGround = QStringLiteral("black");
            recipe.shape = QStringLiteral("leaf");
            recipe.pattern = QStringLiteral("waves");
            ThemeMakerScreen::Args args;
            if (editing) {
                args.recipe = recipe;
                args.editId = QStringLiteral("a1");
            }
            const tk::WidgetPtr root = h.wrap(tk::App({.home = std::make_shared<ThemeMakerScreen>(args),
                                                       .theme = buildTheme(base.light, tk::Brightness::light, MerStyle::from(base)),
                                                       .locale = tk::Locale{lang},
                                                       .localizationsDelegates = appDelegates()}));
            const QImage img = tk::qt::renderToImage(root, {420, 1640});
            const QString path = QStringLiteral("%1/theme-maker-%2-%3.png")
                                     .arg(QCoreApplication::applicationDirPath(), QString::fromLatin1(lang),
                                          editing ? QStringLiteral("edit") : QStringLiteral("new"));
            ASSERT_TRUE(img.save(path)) << path.toStdString();
            QSet<QRgb> colours;
            for (int y = 0; y < img.height(); y += 4)
                for (int x = 0; x < img.width(); x += 4) colours.insert(img.pixel(x, y));
            EXPECT_GT(colours.size(), 60) << path.toStdString();
            // The two previews side by side: the light look on the start side,
            // the dark one on the end side (mirrored in Arabic), their ground
            // tinted by the recipe's colour when one is edited.
            const bool rtl = std::string_view(lang) == "ar";
            const QColor start = img.pixelColor(rtl ? 380 : 40, 150), end = img.pixelColor(rtl ? 40 : 380, 150);
            EXPECT_GT(start.lightness(), 200) << path.toStdString() << ": the light preview";
            EXPECT_LT(end.lightness(), 40) << path.toStdString() << ": the dark preview";
            const int off = std::abs(start.hue() - QColor::fromRgba(recipe.accent).hue());
            if (editing)
                EXPECT_LT(off, 15) << path.toStdString() << ": the preview takes the recipe's colour";
            else
                EXPECT_GT(off, 15) << path.toStdString() << ": the preview keeps the theme's own colour";
        }
    }
}

}  // namespace
}  // namespace mer
