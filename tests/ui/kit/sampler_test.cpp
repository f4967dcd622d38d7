// A sampler of the kit's parts drawn offscreen in English and Arabic, light
// and dark, to PNG files in this test's build folder (kit-sampler-*.png), to
// be looked at. Each render also checks that the look's colours arrived and
// that the parts show their words.
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/dialogs.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/loads.h"
#include "lib/ui/kit/look_parts.h"
#include "lib/ui/kit/style.h"
#include "runtime/time.h"
#include "tests/support/offscreen_render.h"
#include "toolkit/animation/controller.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/motion.h"
#include "toolkit/tk.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QSet>
#include <gtest/gtest.h>

namespace mer {
namespace sampler_test {

// One flag picks the language of every pair given to tr(); the literals are read as UTF-8. The
// test builds its expected words from the same pairs, so a text changed in samplerPage() has to
// change in the expectShows() call too.
struct Lang {
    bool ar;
    QString tr(const char* en, const char* arText) const { return QString::fromUtf8(ar ? arText : en); }
};

// Takes up height only. The test reads fixed pixel rows of the finished picture, so a gap changed
// above the card or the gauges shifts what those rows hold.
tk::WidgetPtr gap(double h) { return tk::SizedBox({.height = h}); }

// A figure as the formatting functions hand it over: isolated left to right.
QString ltr(const char* s) { return QChar(0x2066) + QString::fromUtf8(s) + QChar(0x2069); }

// Builds the whole page for one language and leaves the text direction alone; the app's locale is
// what differs between the two. The order and the heights of the parts matter, because the test
// looks for the stat card and the gauges at fixed rows. The third gauge gets the fraction 1.7, so
// a value above 1 is drawn as well, and it has no unit.
tk::WidgetPtr samplerPage(const Lang& l) {
    // Six labels for the six chart values further down; the two lists are kept equally long.
    const QStringList months = l.ar ? QStringList{"كانون٢", "شباط", "آذار", "نيسان", "أيار", "حزيران"}
                                    : QStringList{"Jan", "Feb", "Mar", "Apr", "May", "Jun"};
    // The list keeps 16 free at the left and the bottom, so the ground itself shows at the pixel
    // the test reads near the bottom left corner.
    return Ground({.child = tk::ListView(
                       {.padding = tk::EdgeInsets{.left = 16, .top = 12, .right = 16, .bottom = 16},
                        .children = {
                            Panel({.child = tk::SizedBox({.height = 96,
                                                          .child = ThemePattern({.color = tk::Color(0xFF6C5CE7).withAlpha(40),
                                                                                 .child = tk::Center(tk::Text(l.tr("Good morning", "صباح الخير"),
                                                                                                              {.style = {.fontSize = 22, .fontWeight = 700}}))})})}),
                            gap(8),
                            SectionCard({.child = tk::Column(
                                             {.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                              .children = {CardTitle({.icon = merIcon(glyph::directions_car), .title = l.tr("Oil service", "تبديل الدهن"), .trailing = Pill({.text = l.tr("Due", "مستحق")})}),
                                                           gap(8),
                                                           LabeledValue({.label = l.tr("Fault code", "رمز العطل"), .value = CodeLabel("P0301")}),
                                                           LabeledValue({.label = l.tr("Cost", "الكلفة"), .value = LtrText("61,000 IQD")}),
                                                           gap(6),
                                                           tk::Row({.spacing = 6,
                                                                    .children = {TagChip({.label = l.tr("Diesel", "ديزل"), .selected = true}),
                                                                                 TagChip({.label = l.tr("Petrol", "بانزين")}),
                                                                                 StateChip({.text = l.tr("Open", "مفتوح"), .colour = 0xFF2F855A}),
                                                                                 RatingBadge({.average = 4.26, .count = 12})}}),
                                                           gap(6),
                                                           tk::Row({.spacing = 6,
                                                                    .children = {UrgencyChip({.urgency = "urgent"}), UrgencyChip({.urgency = "info"})}}),
                                                           gap(6),
                                                           tk::Row({.children = {SimBadge()}})}})}),
                            tk::Row({.spacing = 10,
                                     .children = {tk::Expanded(InfoTile({.icon = merIcon(glyph::local_gas_station), .label = l.tr("Fuel", "البانزين"), .value = ltr("42 L")})),
                                                  tk::Expanded(InfoTile({.icon = merIcon(glyph::battery_full), .label = l.tr("Battery", "البطارية"), .value = ltr("12.6 V")}))}}),
                            gap(10),
                            StatCard({.rows = {{l.tr("This month", "هذا الشهر"), ltr("184,500 IQD")}, {l.tr("Trips", "المشاوير"), "23"}}}),
                            gap(10),
                            tk::Row({.mainAxisAlignment = tk::MainAxisAlignment::spaceAround,
                                     .crossAxisAlignment = tk::CrossAxisAlignment::start,
                                     .children = {Gauge({.fraction = 0.72, .value = "72", .label = l.tr("Health", "الصحة"), .unit = QStringLiteral("%"), .size = 88}),
                                                  Gauge({.fraction = 0.3, .value = "12.1", .label = l.tr("Battery", "البطارية"), .unit = QStringLiteral("V"), .size = 88}),
                                                  Gauge({.fraction = 1.7, .value = "9", .label = l.tr("Codes", "الرموز"), .size = 88})}}),
                            gap(10),
                            SectionCard({.child = AreaChart({.values = {3, 7, 4, 9, 6, 9}, .labels = months})}),
                            tk::Row({.mainAxisAlignment = tk::MainAxisAlignment::spaceAround,
                                     .children = {Orb({.icon = merIcon(glyph::devices), .label = "Scan", .size = 64}), GlowDisc({.size = 64}),
                                                  RingIcon({.icon = merIcon(glyph::directions_car)}), StepDisc({.number = 2}), StepDisc({.number = 3, .done = true})}}),
                            gap(10),
                            NumberedSteps({.steps = {l.tr("Open the bonnet", "افتح الكبوت"), l.tr("Check the level", "افحص المستوى")}}),
                            DeskStaleNote({.time = rt::utcTime(2026, 3, 2, 11, 5)}),
                            EmptyNote(merIcon(glyph::description), l.tr("No bills yet", "ماكو فواتير بعد")),
                        }})});
}

// The "leaf" shape has unequal corners that mirror with the text direction, so the Arabic pictures
// differ from the English ones in outline as well as in words. "standard" motion has no endless
// drift.
tk::ThemeData themeFor(bool dark) {
    tk::ThemeData t = dark ? tk::ThemeData::dark() : tk::ThemeData::light();
    // MerStyle travels as a theme extension; a theme without it would give the parts the default
    // style and not these three words.
    t.withExtension(MerStyle{.shape = QStringLiteral("leaf"), .pattern = QStringLiteral("waves"), .motion = QStringLiteral("standard")});
    return t;
}

// Needs a living QCoreApplication, since the folder is that of the running test program.
QString outDir() {
    const QString d = QCoreApplication::applicationDirPath();
    // mkpath() also succeeds when the folder is already there. Its result is not looked at here; a
    // folder that can't be written to shows up when the picture is saved.
    QDir().mkpath(d);
    return d;
}

TEST(KitSampler, RendersInBothDirectionsAndBrightnesses) {
    // Declared outside the loops so that it holds for all four renders. The pixel counts below
    // need fully drawn arcs, which a picture taken in mid-animation would not have.
    const tk::testing::ReducedMotion still;  // every animation at its end
    for (bool ar : {false, true}) {
        for (bool dark : {false, true}) {
            const Lang l{ar};
            // The same theme goes in as both the light and the dark one, so the app finds this
            // look whichever of the two it picks; themeMode is set to match.
            const tk::ThemeData theme = themeFor(dark);
            const tk::Locale locale{ar ? "ar" : "en"};
            tk::WidgetPtr app = tk::App({.home = samplerPage(l),
                                         .theme = theme,
                                         .darkTheme = theme,
                                         .themeMode = dark ? tk::ThemeMode::dark : tk::ThemeMode::light,
                                         .locale = locale,
                                         .localizationsDelegates = {appLocalizationsDelegate()}});
            // Each render starts with its own clock. It is declared before the window and so is
            // destroyed after it.
            rt::FakeClock clock;
            // The row numbers checked below belong to this width and height. Another width can
            // wrap texts differently and move the parts up or down.
            mtest::offscreen::Page window(app, {420, 1400}, clock);
            const QImage img = window.picture();
            // The three values are filled in by one arg() call, so a percent sign with a digit in
            // the folder's name is not taken for a place marker. Arabic in the dark look ends in
            // kit-sampler-ar-dark.png.
            const QString path = QStringLiteral("%1/kit-sampler-%2-%3.png").arg(outDir(), ar ? "ar" : "en", dark ? "dark" : "light");
            // Saved before the colours are checked, so a picture that fails them can still be
            // looked at. A failed save ends the whole test, including the renders still to come.
            ASSERT_TRUE(img.save(path)) << path.toStdString();
            // Reads each fifth pixel in both directions, which is 84 by 280 samples for a picture
            // of 420 by 1400 pixels. An evenly filled picture would give a single colour, far from
            // the more than 30 asked for.
            QSet<QRgb> colours;
            for (int y = 0; y < img.height(); y += 5)
                for (int x = 0; x < img.width(); x += 5) colours.insert(img.pixel(x, y));
            EXPECT_GT(colours.size(), 30) << path.toStdString();
            // The three texts come from the numbered steps, from the note that ends the list, and
            // from the stat card.
            mtest::offscreen::expectShows(window.host, {l.tr("Open the bonnet", "افتح الكبوت"), l.tr("No bills yet", "ماكو فواتير بعد"), l.tr("This month", "هذا الشهر")}, path);
            // The gauges' arcs and the inverted card are in the look's loud
            // colour: black in the light look, white in the dark one (the
            // band of the three gauges and the band of the card).
            const auto loudIn = [&](int top, int bottom) {
                // Counts exact matches only, so the blended pixels at smooth edges are left out.
                // Anything else in these rows with exactly this colour counts too.
                int n = 0;
                // The row `bottom` itself is not read: 655 to 745 means 90 rows over the full
                // width.
                for (int y = top; y < bottom; ++y)
                    for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == (dark ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
                return n;
            };
            // The band has 90 x 420 = 37,800 pixels, so a little over 5 percent must be loud: arcs
            // are thin lines.
            EXPECT_GT(loudIn(655, 745), 2000) << path.toStdString() << ": the gauge arcs";
            // Here nearly half of the 100 x 420 = 42,000 pixels must match, as the card is a
            // filled area and not an outline.
            EXPECT_GT(loudIn(540, 640), 20000) << path.toStdString() << ": the inverted card";
            // The ground: black in the dark look, white in the light one (bottom corner, under no card).
            const QColor corner = img.pixelColor(2, img.height() - 2);
            // Lightness runs from 0 to 255, and both limits lie 40 from their end. That leaves
            // room for a ground that is slightly tinted, yet a ground of the wrong look fails
            // clearly.
            if (dark)
                EXPECT_LT(corner.lightness(), 40) << path.toStdString();
            else
                EXPECT_GT(corner.lightness(), 215) << path.toStdString();
        }
    }
}

}  // namespace sampler_test
}  // namespace mer
