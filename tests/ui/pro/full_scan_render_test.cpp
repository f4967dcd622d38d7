// The full scan view of a scan with several modules drawn offscreen in
// English and Arabic to PNG files in this test's build folder
// (full-scan-*.png), to be looked at.
#include "lib/core/catalog/catalog.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/pro/full_scan_view.h"
#include "tests/ui/pro/pro_fixture.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/motion.h"

#include <QCoreApplication>
#include <QImage>
#include <QSet>
#include <gtest/gtest.h>

namespace pro_test {
namespace {

// Draws the full scan page offscreen once per language and saves each picture beside the test
// program for a person to look at. The theme built here comes from the empty catalog bundle, so no
// stored catalog is needed. The automatic check is coarse: it counts colours to catch a page that
// came out blank, and says nothing about layout.
tk::ThemeData appTheme() {
    const mer::ThemeDef& def = mer::CatalogBundle::empty().defaultTheme();
    return mer::buildTheme(def.light, tk::Brightness::light, mer::MerStyle::from(def));
}

TEST(FullScanRender, EnglishAndArabic) {
    const tk::testing::ReducedMotion still;  // every animation at its end
    FullScan scan = richScan();
    // Set before the loop, so both pictures show the scan as a simulated one.
    scan.simulated = true;
    for (const char* lang : {"en", "ar"}) {
        const tk::WidgetPtr home = tk::Scaffold(
            {.appBar = tk::AppBar({.title = tk::Text(texts(lang).oxReportTitle(QStringLiteral("Golf 2010")))}),
             .body = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                   .children = {mer::ProUntriedNote(), mer::FullScanView({.scan = scan})}})});
        const tk::WidgetPtr root = tk::App({.home = home,
                                            .theme = appTheme(),
                                            .themeMode = tk::ThemeMode::light,
                                            .locale = tk::Locale{lang},
                                            .localizationsDelegates = mer::appDelegates()});
        // The picture has a fixed size; whatever reaches below 4600 is not in it.
        const QImage img = tk::qt::renderToImage(root, {420, 4600});
        const QString path = QStringLiteral("%1/full-scan-%2.png").arg(QCoreApplication::applicationDirPath(), QString::fromLatin1(lang));
        // Saved before the colours are counted, so the picture is there to look at even when that
        // check fails.
        ASSERT_TRUE(img.save(path)) << path.toStdString();
        QSet<QRgb> colours;
        // Samples each fourth pixel both ways, 105 × 1150 points, which is plenty for telling a
        // drawn page from an empty one.
        for (int y = 0; y < img.height(); y += 4)
            for (int x = 0; x < img.width(); x += 4) colours.insert(img.pixel(x, y));
        EXPECT_GT(colours.size(), 40) << path.toStdString();
    }
}

}  // namespace
}  // namespace pro_test
