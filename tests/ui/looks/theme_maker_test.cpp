/*
 * Opens the theme maker page on a fake clock, works its chips, bars and name field, and compares
 * what it shows with what the controller stores. The fixture pairs one tester with one harness,
 * and the harness runs on the tester's clock. Data the page depends on, a stored car or earlier
 * themes, goes in before the page is pushed. Saving and deleting are checked twice over: the
 * pushed page must be done, and the controller's own themes must hold the new state.
 */
#include "lib/controller/app_controller.h"
#include "lib/core/look/look.h"
#include "lib/core/looks/own_themes.h"
#include "lib/core/looks/theme_recipe.h"
#include "lib/core/records/garage.h"
#include "lib/ui/looks/maker_parts.h"
#include "lib/ui/looks/theme_maker.h"
#include "runtime/json.h"
#include "tests/support/png_bytes.h"
#include "tests/ui/looks/looks_test_support.h"
#include "toolkit/controls/choice.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace tk::testing;

namespace mer {
namespace {

using looks_test::mount;
using looks_test::options;

QByteArray png(const QImage& image) { return mtest::pngBytes(image); }

// A 160 x 120 photo: pure red in the middle, white along the edges.
QByteArray redCarPhoto() {
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Red covers rows 30 to 99 and columns 20 to 139, which leaves white bands of 30 rows above,
    // 20 below and 20 columns at each side.
    for (int y = 120 / 4; y < 120 * 5 / 6; ++y)
        for (int x = 160 / 8; x < 160 * 7 / 8; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
    return png(image);
}

// 64 characters, the length of a SHA-256 in hex. It is not computed from the photo, so it serves
// here purely as the key that ties the car's record to its photo.
const QString kSha = QString(64, QLatin1Char('a'));

// A garage of one car, with a photo kept under its hash when one is given.
void storeCar(mtest::AppHarness& h, const std::optional<QByteArray>& photo) {
    // Writes straight to the key-value store and the blobs, so callers run it before h.start() and
    // the controller finds the car when it starts.
    Vehicle v;
    v.id = QStringLiteral("car-1");
    v.unknownVariant = UnknownVariant{.makeText = QStringLiteral("Make"), .modelText = QStringLiteral("Model"), .year = 2020};
    if (photo) v.photoSha = kSha;
    rt::Json list = rt::Json::array();
    list.push_back(v.toLocalJson());
    h.run(h.kv.setJson(QStringLiteral("garage.vehicles"), list));
    // The blob's name must end in the same hash that the record carries in photoSha, or the photo
    // is not found for this car.
    if (photo) h.run(h.blobs.write(QStringLiteral("vphoto-") + kSha, *photo));
}

// Tests that need nothing but a stored car call open(). Those that need saved themes first start
// the harness and push the page themselves, because open() already does both.
class ThemeMaker : public ::testing::Test {
protected:

    // Starts the controller, mounts the app and opens the maker above the first page.
    void open(ThemeMakerScreen::Args args = {}) {
        h.start();
        mount(t, h);
        // Keeps the pending result of the push, so a test can ask with page->done() whether the
        // maker closed itself.
        page.emplace(tk::Navigator::push(t.first(find::byKey("home")), tk::pageRoute(ThemeMakerScreen(std::move(args)))));
        t.pumpAndSettle();
    }

    // Has to come before open(), which starts the controller.
    void carWithPhoto(const std::optional<QByteArray>& photo) { storeCar(h, photo); }

    // Themes are stored under "my_" plus the id given to put(), so "id3" is looked up as "my_id3".
    rt::Json storedTheme(const QString& id) const { return h.app->ownThemes().themes().at(("my_" + id).toStdString()); }

    // Returns the widget as it is built now. After a pump the old copy is stale, so ask again for
    // each check.
    tk::Slider slider(const char* key) { return t.widget<tk::Slider>(find::byKey(key)); }

    // Must stay declared above h: members are initialised in order of declaration, and h takes its
    // clock from t.
    WidgetTester t{options()};
    mtest::AppHarness h{t.clock()};
    std::optional<Pending<std::optional<tk::NoResult>>> page;
};

TEST_F(ThemeMaker, OpensEmptyOnTheDefaultRecipe) {
    open();
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Design your theme"))));
    // selected() gives an optional, so comparing with true or false also fails when the widget has
    // no selected state at all.
    EXPECT_EQ(t.selected(find::byKey("maker-accent-#C7C2FF")), true);
    EXPECT_EQ(t.selected(find::byKey("maker-accent-#A9C1E8")), false);
    for (const char* key : {"maker-shape-soft", "maker-pattern-trace", "maker-motion-standard"}) EXPECT_EQ(t.selected(find::byKey(key)), true) << key;
    for (const char* key : {"maker-shape-leaf", "maker-pattern-none", "maker-motion-calm"}) EXPECT_EQ(t.selected(find::byKey(key)), false) << key;
    EXPECT_EQ(t.controller(find::byKey("maker-name"))->text(), QString());
    // With nothing typed, both previews show this placeholder while the field itself stays empty.
    for (const char* stage : {"stage-light", "stage-dark"})
        EXPECT_TRUE(t.exists(find::descendant(find::byKey(stage), find::text(QStringLiteral("Theme name"))))) << stage;
    EXPECT_TRUE(t.exists(find::byKey("maker-save")));
    EXPECT_FALSE(t.exists(find::byKey("maker-delete")));
    EXPECT_FALSE(t.exists(find::byKey("maker-photo")));  // no car, no photo chip
}

TEST_F(ThemeMaker, NameIsCutAt40AndShowsInBothPanels) {
    open();
    const QString forty(40, QLatin1Char('n'));
    t.enterText(find::byKey("maker-name"), forty);
    t.pump();
    EXPECT_EQ(t.controller(find::byKey("maker-name"))->text(), forty);
    // 41 characters go in and the first 40 stay. The run of exactly 40 above shows that the limit
    // itself is allowed.
    t.enterText(find::byKey("maker-name"), forty + QStringLiteral("x"));
    t.pump();
    EXPECT_EQ(t.controller(find::byKey("maker-name"))->text(), forty);
    // The previews show the name without its outer spaces.
    t.enterText(find::byKey("maker-name"), QStringLiteral("  Night drive "));
    t.pump();
    for (const char* stage : {"stage-light", "stage-dark"})
        EXPECT_TRUE(t.exists(find::descendant(find::byKey(stage), find::text(QStringLiteral("Night drive"))))) << stage;
}

TEST_F(ThemeMaker, SavingABlankNameStoresTheDefaultNameSelectsItAndCloses) {
    open();
    // Three spaces count as no name, so the save below falls back to "My theme".
    t.enterText(find::byKey("maker-name"), QStringLiteral("   "));
    t.tap(find::byKey("maker-shape-leaf"));
    t.tap(find::byKey("maker-accent-#8A1F2D"));
    t.pump();
    t.tap(find::byKey("maker-save"));
    t.pumpAndSettle();
    ASSERT_TRUE(page->done());
    // One route left means the maker was popped and the first page is on top again.
    EXPECT_EQ(t.routes().size(), 1);
    EXPECT_EQ(t.snackText(), QStringLiteral("Your theme is saved"));
    const auto& themes = h.app->ownThemes().list();
    ASSERT_EQ(themes.size(), 1u);
    // Asked for in Arabic, the theme still gives the text it got while the app ran in English.
    EXPECT_EQ(themes[0].names.of(u"ar"), QStringLiteral("My theme"));
    EXPECT_EQ(themes[0].shape, QStringLiteral("leaf"));
    // Saving also selects: the chosen id and the theme in use must both be the new one.
    EXPECT_EQ(h.app->themeId(), themes[0].id);
    EXPECT_EQ(h.app->activeTheme().id, themes[0].id);
    EXPECT_TRUE(themes[0].id.startsWith(QStringLiteral("my_")));
}

TEST_F(ThemeMaker, SlidersClampAndLiftGreys) {
    ThemeRecipe grey;
    grey.accent = 0xFF808080;
    open({.recipe = grey});
    // Each bar sits on the accent's own hue, strength or brightness, so after
    // a drag it shows what the maker made of the position.
    auto position = [&](const char* key) { return slider(key).args.value; };
    // Calls the bar's callback directly with a position instead of moving a pointer. The pump
    // rebuilds the page, so the next position() reads the corrected value.
    auto drag = [&](const char* key, double v) {
        slider(key).args.onChanged(v);
        t.pump();
    };
    EXPECT_NEAR(position("slider-sat"), 0.0, 1e-9);
    // Without that strength a grey would stay grey whatever its hue, and the bar would seem dead.
    // Here strength goes from 0 to about 0.12.
    drag("slider-hue", 0.5);  // a hue on a grey gets some strength
    EXPECT_NEAR(position("slider-sat"), 0.12, 0.006);
    // The tolerances allow for the rounding of colours to 8 bits a channel.
    EXPECT_NEAR(position("slider-hue"), 0.5, 0.01);
    drag("slider-sat", 0.0);  // never fully grey
    EXPECT_NEAR(position("slider-sat"), 0.02, 0.006);
    drag("slider-light", 1.0);  // never white
    EXPECT_NEAR(position("slider-light"), 0.94, 0.004);
    drag("slider-light", 0.0);  // never black
    EXPECT_NEAR(position("slider-light"), 0.06, 0.004);
    EXPECT_FALSE(t.selected(find::byKey("maker-accent-#C7C2FF")).value());

    // Positions outside 0..1 are clamped, never wrapped; results are opaque.
    struct Case {
        quint32 (*fn)(quint32, double);
        double outside, inside;
    };
    // A position of 2 must act like 1 and one of -1 like 0. The input's alpha is 0x80, so the
    // check for 0xFF shows that alpha is replaced, not carried over.
    for (const Case& c : {Case{withHue, -1, 0}, Case{withHue, 2, 1}, Case{withStrength, -3, 0}, Case{withBrightness, 7, 1}}) {
        EXPECT_EQ(c.fn(0x80336699, c.outside), c.fn(0x80336699, c.inside));
        EXPECT_EQ(c.fn(0x80336699, c.outside) >> 24, 0xFFu);
    }
    // The hue bar also keeps the brightness within 0.12..0.92.
    EXPECT_NEAR(Hsl::of(withHue(0xFFFFFFFF, 0.3)).l, 0.92, 0.004);
}

TEST_F(ThemeMaker, SurpriseKeepsTheTypedNameAndSetsWhiteAndBlackGrounds) {
    ThemeRecipe paper;  // paper and navy grounds
    paper.name = QStringLiteral("Old");
    open({.recipe = paper});
    t.enterText(find::byKey("maker-name"), QStringLiteral("Mine"));
    t.pump();
    // Several rounds in a row, as each one changes the recipe and the typed name has to outlive
    // them all.
    for (int i = 0; i < 5; ++i) {
        t.tap(find::byKey("maker-surprise"));
        t.pump();
        EXPECT_EQ(t.controller(find::byKey("maker-name"))->text(), QStringLiteral("Mine"));
    }
    t.tap(find::byKey("maker-save"));
    t.pumpAndSettle();
    const auto& themes = h.app->ownThemes().list();
    ASSERT_EQ(themes.size(), 1u);
    EXPECT_EQ(themes[0].names.of(u"en"), QStringLiteral("Mine"));
    EXPECT_EQ(themes[0].light.background, 0xFFFDFDFCu);  // "white"
    EXPECT_EQ(themes[0].dark.background, 0xFF000000u);   // "black"
}

TEST_F(ThemeMaker, ARedCarPhotoGivesTheChipItsColour) {
    // Pure red has hue 0, strength 1 and brightness 0.5, yet the expected accent is 7.5, 0.8 and
    // 0.55: the photo's colour is adjusted before it is offered.
    const quint32 want = Hsl(7.5, 0.8, 0.55).argb();
    EXPECT_EQ(photoColor(redCarPhoto()), want);
    EXPECT_EQ(photoColor(QByteArray("not a picture")), std::nullopt);

    carWithPhoto(redCarPhoto());
    open();
    ASSERT_TRUE(t.exists(find::byKey("maker-photo")));
    EXPECT_EQ(t.selected(find::byKey("maker-photo")), false);
    t.tap(find::byKey("maker-photo"));
    t.pump();
    EXPECT_EQ(t.selected(find::byKey("maker-photo")), true);
    // The accents form one choice, so taking the photo's colour clears the default chip.
    EXPECT_EQ(t.selected(find::byKey("maker-accent-#C7C2FF")), false);
}

// Each round needs a fresh tester and harness, so this stays outside the fixture. It has its own
// suite name because googletest does not let TEST and TEST_F share one.
TEST(ThemeMakerPhoto, ACarWithoutAPhotoOrAnUnreadableOneGivesNoChip) {
    for (const std::optional<QByteArray>& photo : {std::optional<QByteArray>(), std::optional<QByteArray>(QByteArray("garbage"))}) {
        WidgetTester t{options()};
        mtest::AppHarness h{t.clock()};
        storeCar(h, photo);
        h.start();
        // Makes sure the car was loaded, so a missing chip comes from the photo and not from a
        // missing car.
        ASSERT_TRUE(h.app->currentVehicle());
        mount(t, h, std::make_shared<ThemeMakerScreen>());
        t.pumpAndSettle();
        EXPECT_FALSE(t.exists(find::byKey("maker-photo"))) << photo.has_value();
    }
}

TEST_F(ThemeMaker, TwelveOwnThemesBlockANewOneButNotAChange) {
    h.start();
    for (int i = 0; i < 12; ++i) {
        ThemeRecipe r;
        r.name = QStringLiteral("T%1").arg(i);
        h.run(h.app->ownThemes().put(QStringLiteral("id%1").arg(i), r));
    }
    mount(t, h);
    page.emplace(tk::Navigator::push(t.first(find::byKey("home")), tk::pageRoute(ThemeMakerScreen())));
    t.pumpAndSettle();
    EXPECT_EQ(t.text(find::byKey("maker-full")), QStringLiteral("You have 12 themes. Delete one to save a new one."));
    EXPECT_FALSE(t.exists(find::byKey("maker-save")));
    t.back();
    t.pumpAndSettle();

    // The recipe passed in is a plain default one. What makes this a change is editId, which names
    // the stored theme to overwrite.
    page.emplace(tk::Navigator::push(t.first(find::byKey("home")),
                                     tk::pageRoute(ThemeMakerScreen({.recipe = ThemeRecipe{}, .editId = QStringLiteral("id3")}))));
    t.pumpAndSettle();
    EXPECT_TRUE(t.exists(find::text(QStringLiteral("Change your theme"))));
    EXPECT_FALSE(t.exists(find::byKey("maker-full")));
    ASSERT_TRUE(t.enabled(find::byKey("maker-save")));
    t.enterText(find::byKey("maker-name"), QStringLiteral("Renamed"));
    t.tap(find::byKey("maker-save"));
    t.pumpAndSettle();
    // Still 12: the save replaced id3 instead of adding a thirteenth.
    EXPECT_EQ(h.app->ownThemes().themes().size(), 12u);
    EXPECT_EQ(QString::fromStdString(storedTheme(QStringLiteral("id3"))["name"].get<std::string>()), QStringLiteral("Renamed"));
}

TEST_F(ThemeMaker, DeleteRemovesTheThemeAndCloses) {
    h.start();
    ThemeRecipe r;
    r.name = QStringLiteral("Gone soon");
    h.run(h.app->ownThemes().put(QStringLiteral("a1"), r));
    mount(t, h);
    page.emplace(tk::Navigator::push(t.first(find::byKey("home")),
                                     tk::pageRoute(ThemeMakerScreen({.recipe = r, .editId = QStringLiteral("a1")}))));
    t.pumpAndSettle();
    t.tap(find::byKey("maker-delete"));
    t.pumpAndSettle();
    EXPECT_TRUE(page->done());
    EXPECT_TRUE(h.app->ownThemes().themes().empty());
    // The deleted id is remembered without the "my_" prefix, just as it was given to put().
    EXPECT_EQ(h.app->ownThemes().deletes(), QStringList{QStringLiteral("a1")});
}

}  // namespace
}  // namespace mer
