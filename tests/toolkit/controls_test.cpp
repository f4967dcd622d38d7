// Controls and scopes read through the tester: text fields, formatters,
// direction and locales, themes, the lazy list, buttons, images, tooltips.
#include "tests/support/png_bytes.h"
#include "toolkit/testing/tester.h"
#include "toolkit/testing/wheel.h"
#include "toolkit/controls/wheel.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace tk::testing;

namespace controls_test {

// ------------------------------------------------------------- text fields

// A form whose label changes on every rebuild while the field keeps its own controller.
class Form : public tk::StatefulWidget {
public:
    std::unique_ptr<tk::StateBase> createState() const override;
};

class FormState : public tk::State<Form> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override {
        // The field is given no controller, so text and selection survive a rebuild only if the
        // field's own state is kept.
        return tk::Column({.children = {tk::Text(QStringLiteral("rebuilt %1").arg(rebuilds)),
                                        tk::TextField({.decoration = {.labelText = QStringLiteral("Name %1").arg(rebuilds),
                                                                      .errorText = error},
                                                       .key = "name"})}});
    }
    // Called without an argument it clears the error, since the default replaces whatever was set
    // before.
    void again(std::optional<QString> e = std::nullopt) {
        setState([&] {
            ++rebuilds;
            error = e;
        });
    }
    int rebuilds = 0;
    std::optional<QString> error;
};

std::unique_ptr<tk::StateBase> Form::createState() const { return std::make_unique<FormState>(); }

TEST(TextField, KeepsTextAndSelectionAcrossRebuilds) {
    WidgetTester t;
    t.pumpWidget(Form{});
    t.enterText(find::byKey("name"), "Layla Hassan");
    auto controller = t.controller(find::byKey("name"));
    // Selects "yla H", a range inside the text, so that a reset to either end or to the whole text
    // would be noticed.
    controller->setSelection({2, 7});
    // The focus node is an argument of the inner EditableText, so it is read from that widget
    // below the keyed field.
    auto focus = static_cast<const tk::EditableText&>(
                     t.first(find::descendant(find::byKey("name"), find::byType<tk::EditableText>())).widget())
                     .args.focusNode;
    EXPECT_TRUE(focus->hasFocus()) << "typing focuses the field";

    auto& form = t.state<FormState>(find::byType<Form>());
    form.again("Too short");
    t.pump();
    // The second rebuild carries the same error, so the label is what differs: "Name 1" becomes
    // "Name 2".
    form.again("Too short");
    t.pump();
    EXPECT_TRUE(t.exists(find::text("Name 2")));
    EXPECT_EQ(t.text(find::byKey("name")), "Layla Hassan");
    // Compares the pointers. Equal text alone would not show that the controller had survived.
    EXPECT_EQ(t.controller(find::byKey("name")), controller) << "the same controller, not a copy";
    EXPECT_EQ(controller->selection(), (tk::TextSelection{2, 7}));
    EXPECT_TRUE(focus->hasFocus());
    EXPECT_EQ(t.errorText(find::byKey("name")), std::optional<QString>("Too short"));
    EXPECT_TRUE(t.exists(find::text("Too short")));

    // No argument: the error goes away while the field stays.
    form.again();
    t.pump();
    EXPECT_EQ(t.errorText(find::byKey("name")), std::nullopt);
}

TEST(TextField, FormattersShapeWhatIsTyped) {
    // The numeric field of the screens: digits (and a point when decimal), at most 13.
    auto decimalField = [](std::shared_ptr<tk::TextEditingController> c, QStringList* changes) {
        // The filter stands before the length limit, so rejected characters should not use up the
        // 13 places.
        return tk::TextField({.controller = c,
                              .keyboardType = tk::TextInputType::numberDecimal,
                              .inputFormatters = {tk::formatters::allow(QRegularExpression("[0-9.]")),
                                                  tk::formatters::lengthLimit(13)},
                              .onChanged = [changes](const QString& s) { changes->append(s); },
                              .key = "n"});
    };
    // `before` fills the controller, `typed` is entered, and `after` is what the formatters should
    // leave.
    struct Case {
        QString before, typed, after;
    };
    const Case cases[] = {
        {"", "12a3", "123"},
        {"", "1.5", "1.5"},
        {"", "12345678901234", "1234567890123"},  // a long paste keeps the first 13
        {"1234567890123", "12345678901234", "1234567890123"},  // typing at the limit changes nothing
        {"", "abc", ""},
    };
    for (const auto& c : cases) {
        // A new tester, controller and change list for each case, so no text or callback carries
        // over.
        WidgetTester t;
        auto controller = std::make_shared<tk::TextEditingController>(c.before);
        QStringList changes;
        t.pumpWidget(decimalField(controller, &changes));
        t.enterText(find::byKey("n"), c.typed);
        EXPECT_EQ(controller->text(), c.after) << c.typed.toStdString();
        // One entry at most. "12a3" reports "123" once; "abc" is filtered down to the empty text
        // that was already there and reports nothing, and neither does the case that starts at the
        // limit.
        EXPECT_EQ(changes, c.after == c.before ? QStringList{} : QStringList{c.after}) << "onChanged only on a change";
    }

    // The selection follows what the filter kept.
    auto f = tk::formatters::deny(QRegularExpression("-"));
    // The caret at 5 stands before the second dash. One dash to its left is removed, so it moves
    // to 4, after "0770".
    auto v = f->formatEditUpdate({}, {"07-70-123", {5, 5}});
    EXPECT_EQ(v.text, "0770123");
    EXPECT_EQ(v.selection, tk::TextSelection::collapsed(4));
}

TEST(TextField, DisabledFieldTakesNoInput) {
    WidgetTester t;
    auto c = std::make_shared<tk::TextEditingController>("kept");
    t.pumpWidget(tk::TextField({.controller = c, .enabled = false, .key = "f"}));
    // Entering text in a disabled field is not an error for the tester; the text just does not
    // arrive.
    t.enterText(find::byKey("f"), "changed");
    EXPECT_EQ(c->text(), "kept");
    EXPECT_FALSE(t.enabled(find::byKey("f")));
}

// ------------------------------------------------------- direction, locale

TEST(Direction, StartEndPaddingAndAlignmentMirrorUnderRightToLeft) {
    // Start and end differ (16 and 2), so a missing mirror would show. The same widget is pumped
    // into both testers.
    auto screen = tk::Padding({.padding = tk::EdgeInsetsDirectional{.start = 16, .top = 4, .end = 2},
                               .child = tk::Text("x"),
                               .key = "p"});
    WidgetTester ltr({.textDirection = tk::TextDirection::ltr});
    ltr.pumpWidget(screen);
    EXPECT_EQ(ltr.resolvedPadding(find::byKey("p")), (tk::Insets{.left = 16, .top = 4, .right = 2}));

    WidgetTester rtl({.textDirection = tk::TextDirection::rtl});
    rtl.pumpWidget(screen);
    // Start is now the right side: 16 moves to the right and 2 to the left, while the top stays.
    EXPECT_EQ(rtl.resolvedPadding(find::byKey("p")), (tk::Insets{.left = 2, .top = 4, .right = 16}));

    // These resolve functions take the direction as an argument, so they are checked without a
    // widget tree.
    EXPECT_EQ(tk::Alignment::centerStart().resolve(tk::TextDirection::rtl), tk::Alignment::centerRight());
    EXPECT_EQ(tk::resolveTextAlign(tk::TextAlign::end, tk::TextDirection::rtl), tk::TextAlign::left);
    const auto pos = tk::Positioned({.top = 0, .start = 8, .child = tk::Text("x")}).resolve(tk::TextDirection::rtl);
    EXPECT_EQ(pos.right, 8);
    // The left side must stay unset, not become 0: an unset side and a side at 0 are different
    // values here.
    EXPECT_FALSE(pos.left.has_value());
}

TEST(Direction, LocaleSetsDirectionAndLabelsAndForcedIslandsStayLeftToRight) {
    // The labels are plain UTF-8 literals, hence the fromUtf8 where the tooltip is looked up.
    struct Case {
        const char* lang;
        tk::TextDirection dir;
        const char* back;
    };
    const Case cases[] = {
        {"en", tk::TextDirection::ltr, "Back"},
        {"ar", tk::TextDirection::rtl, "رجوع"},
        {"ckb", tk::TextDirection::rtl, "رجوع"},  // Central Kurdish takes the Arabic labels
        {"fr", tk::TextDirection::ltr, "Retour"},
        {"es", tk::TextDirection::ltr, "Atrás"},
    };
    for (const auto& c : cases) {
        WidgetTester t({.locale = {c.lang}});
        // The inner Directionality overrides the direction that comes from the locale, so the code
        // reads left to right even on a right-to-left page.
        t.pumpWidget(tk::Column({.children = {tk::Text("page", {.key = "page"}),
                                              tk::Directionality({.textDirection = tk::TextDirection::ltr,
                                                                  .child = tk::Text("VIN 1HG", {.key = "code"})}),
                                              tk::BackButton()}}));
        EXPECT_EQ(t.directionAt(find::byKey("page")), c.dir) << c.lang;
        EXPECT_EQ(t.directionAt(find::byKey("code")), tk::TextDirection::ltr) << c.lang;
        EXPECT_TRUE(t.exists(find::byTooltip(QString::fromUtf8(c.back)))) << c.lang;
    }
}

TEST(Direction, TextFollowsTheTextScaleButNotTheWindowSize) {
    WidgetTester t;
    t.pumpWidget(tk::Column({.children = {tk::Text("a"), tk::Text("b")}}));
    auto& media = static_cast<tk::InheritedElement&>(t.first(find::byType<tk::MediaQuery>()));
    auto& scale = static_cast<tk::InheritedElement&>(t.first(find::byType<tk::TextScale>()));
    // Inherited elements count who depends on them. No dependents on the media query means that a
    // change of size alone has no text to rebuild.
    EXPECT_EQ(media.dependentCount(), 0u) << "a window resize rebuilds no text";
    // One for each of the two texts.
    EXPECT_EQ(scale.dependentCount(), 2u);

    // A copy of the current window data, so the scale is the one thing that changes.
    tk::MediaQueryData m = t.binding().window();
    m.textScaleFactor = 1.5;
    t.binding().setWindow(m);
    t.pump();
    tk::Element& a = t.first(find::text("a"));
    // Resolved against the element's own context after the pump, so the value has come down
    // through the tree.
    EXPECT_EQ(static_cast<const tk::Text&>(a.widget()).resolve(a).textScale, 1.5);
}

// An app text table handed in through a delegate, found by its type.
struct Texts {
    QString hello;
};

TEST(Localizations, AppTablesAreLookedUpByTypeAndFollowTheLocale) {
    // The first function tells which languages the table covers, the second builds it. Central
    // Kurdish is not among them, so it depends on the borrowed delegate below.
    auto delegate = std::make_shared<tk::FunctionDelegate<Texts>>(
        [](const tk::Locale& l) { return l.languageCode == "en" || l.languageCode == "ar"; },
        [](const tk::Locale& l) { return std::make_shared<const Texts>(Texts{l.languageCode == "ar" ? "مرحبا" : "Hello"}); });
    auto hello = tk::Builder([](tk::BuildContext& c) {
        // Null when no table of this type is found; "none" makes that visible as a test failure
        // instead of a crash.
        const Texts* texts = tk::Localizations::of<Texts>(c);
        return tk::Text(texts ? texts->hello : QString("none"));
    });
    WidgetTester t({.locale = {"ar"}, .delegates = {delegate, tk::borrowLanguage(delegate, "ckb", "ar")}});
    t.pumpWidget(hello);
    EXPECT_TRUE(t.exists(find::text("مرحبا")));

    // The first delegate does not accept "ckb", so the text comes through the borrowing one, which
    // uses the Arabic table.
    WidgetTester k({.locale = {"ckb"}, .delegates = {delegate, tk::borrowLanguage(delegate, "ckb", "ar")}});
    k.pumpWidget(hello);
    EXPECT_TRUE(k.exists(find::text("مرحبا")));

    // The order of the supported locales matters: "ar" stands first, so French ends in Arabic.
    // With "en" first the text would be "Hello".
    WidgetTester f({.locale = {"fr"}, .delegates = {delegate}, .supportedLocales = {{"ar"}, {"en"}}});
    f.pumpWidget(hello);
    EXPECT_TRUE(f.exists(find::text("مرحبا"))) << "an unsupported locale falls back to the first supported";
}

// ------------------------------------------------------------------- theme

struct Look {
    tk::Color accent;
    // Compares the colour, not the object. The theme comparison below needs it: `a` and `b` hold
    // separate Look objects.
    bool operator==(const Look&) const = default;
};

TEST(Theme, ExtensionsAreFoundByTypeAndCompareByValue) {
    tk::ThemeData a = tk::ThemeData::light();
    a.withExtension(Look{0xFF112233});
    tk::ThemeData b = tk::ThemeData::light();
    b.withExtension(Look{0xFF112233});
    EXPECT_EQ(a.extension<Look>()->accent, tk::Color(0xFF112233));
    // A plain light theme has no Look, and the lookup says so with null. Callers must check before
    // they dereference, as the builder below does.
    EXPECT_EQ(tk::ThemeData::light().extension<Look>(), nullptr);
    EXPECT_TRUE(a == b);
    b.withExtension(Look{0xFF000000});
    EXPECT_FALSE(a == b);

    WidgetTester t({.theme = a});
    t.pumpWidget(tk::Builder([](tk::BuildContext& c) {
        const auto* look = tk::Theme::of(c).extension<Look>();
        // Written in hexadecimal, and QString::number uses lower-case digits, hence "ff112233".
        return tk::Text(look ? QString::number(look->accent.argb, 16) : QString("none"));
    }));
    EXPECT_TRUE(t.exists(find::text("ff112233")));
}

// -------------------------------------------------------------- lazy list

TEST(LazyList, BuildsOnlyTheRowsInViewAndKeepsTheirState) {
    WidgetTester t({.media = {.width = 400, .height = 800}});
    // Counts calls of the item builder, so building a row again would show up as well as building
    // too many.
    int built = 0;
    t.pumpWidget(tk::ListView::builder({.itemCount = 5000,
                                        .itemBuilder = [&](tk::BuildContext&, int i) {
                                            ++built;
                                            return tk::Text(QStringLiteral("row %1").arg(i), {.key = tk::Key(QString::number(i))});
                                        },
                                        .itemExtent = 50,
                                        .key = "list"}));
    // 800 px of view plus 250 px of cache below: rows 0..20.
    EXPECT_TRUE(t.exists(find::text("row 0")));
    EXPECT_TRUE(t.exists(find::text("row 20")));
    EXPECT_FALSE(t.exists(find::text("row 21")));
    // (800 + 250) / 50 = 21, each row built once.
    EXPECT_EQ(built, 21);

    t.scroll(find::byKey("list"), 100000);  // 2000 rows down
    t.pump();
    EXPECT_TRUE(t.exists(find::text("row 2000")));
    // Row 1990 ends at 99550, 450 px above the view that starts at 100000, and so lies beyond a
    // 250 px cache.
    EXPECT_FALSE(t.exists(find::text("row 1990")));
    // The content is 5000 × 50 = 250000 px high, so the last offset is 250000 - 800 = 249200.
    t.scroll(find::byKey("list"), 1e9);  // clamped to the end
    t.pump();
    EXPECT_TRUE(t.exists(find::text("row 4999")));
    EXPECT_FALSE(t.exists(find::text("row 0")));
    // 16 rows fill the view, and a cache of 250 px adds 5 on a side, so 30 leaves some room while
    // still showing that passed rows are dropped.
    EXPECT_LT(t.count(find::byType<tk::Text>()), 30);

    const int before = built;
    t.scroll(find::byKey("list"), -50);
    t.pump();
    // The other rows in range are kept and not built again; the one that comes in at the top is
    // the difference.
    EXPECT_EQ(built, before + 1) << "a scroll by one row builds one row";
}

// ------------------------------------------------------ buttons and tiles

TEST(Controls, TapsReachEnabledControlsOnlyAndValuesAreReadable) {
    WidgetTester t;
    int pressed = 0;
    std::optional<bool> checked = false;
    bool on = false;
    QString language = "en";
    // Reads the locals each time it is called. The callbacks change those locals without asking
    // for a rebuild, so the controls keep their old values until the screen is pumped again.
    auto screen = [&]() -> tk::WidgetPtr {
        return tk::Column({.children = {
                               tk::FilledButton({.onPressed = [&] { ++pressed; }, .child = tk::Text("Save"), .key = "save"}),
                               tk::OutlinedButton({.child = tk::Text("Disabled"), .key = "off"}),
                               tk::Checkbox({.value = checked, .onChanged = [&](std::optional<bool> v) { checked = v; }, .tristate = true, .key = "box"}),
                               tk::SwitchListTile({.value = on, .onChanged = [&](bool v) { on = v; }, .title = tk::Text("Share usage"), .key = "usage"}),
                               tk::RadioListTile<QString>({.value = "ar", .groupValue = language, .onChanged = [&](const QString& v) { language = v; }, .title = tk::Text("العربية"), .key = "lang-ar"}),
                               tk::RadioListTile<QString>({.value = "en", .groupValue = language, .onChanged = [&](const QString& v) { language = v; }, .title = tk::Text("English"), .key = "lang-en"}),
                               tk::LinearProgressIndicator({.value = 0.25, .key = "progress"}),
                           }});
    };
    t.pumpWidget(tk::Builder([&](tk::BuildContext&) { return screen(); }));

    t.tap(find::text("Save"));  // the label inside the button
    // This button has no onPressed, which is what disables it. The tap raises no error and
    // `pressed` stays at 1.
    t.tap(find::byKey("off"));
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(t.enabled(find::byKey("save")));
    EXPECT_FALSE(t.enabled(find::byKey("off")));
    EXPECT_EQ(t.text(find::byKey("save")), "Save");

    t.tap(find::byKey("box"));
    EXPECT_EQ(checked, std::optional<bool>(true));
    t.tap(find::text("Share usage"));
    EXPECT_TRUE(on);
    t.tap(find::byKey("lang-ar"));
    EXPECT_EQ(language, "ar");
    // Pumped again so that the controls get the changed values. Without it the checkbox would
    // still hold false, and the next tap would give true instead of mixed.
    t.pumpWidget(tk::Builder([&](tk::BuildContext&) { return screen(); }));
    t.tap(find::byKey("box"));
    EXPECT_EQ(checked, std::nullopt) << "tristate: true goes to mixed";
    EXPECT_EQ(t.selected(find::byKey("usage")), std::optional<bool>(true));
    EXPECT_EQ(t.selected(find::byKey("lang-ar")), std::optional<bool>(true));
    EXPECT_EQ(t.selected(find::byKey("lang-en")), std::optional<bool>(false));
    EXPECT_EQ(t.value(find::byKey("progress")), std::optional<double>(0.25));
    // A finder without a match throws, so a misspelt label cannot pass as a tap without effect.
    EXPECT_THROW(t.tap(find::text("Nowhere")), TesterError);
}

TEST(Controls, TheTestersWheelReachesTheWheelAreaAroundOrInsideAFinder) {
    WidgetTester t;
    std::vector<tk::WheelDetails> turns;
    // The callback records each turn before it answers. Its result tells whether the turn was
    // taken: 2 notches are, -1 is not.
    t.pumpWidget(tk::Column({.children = {tk::WheelDetector({.onWheel = [&](const tk::WheelDetails& d) {
                                                                 turns.push_back(d);
                                                                 return d.notches > 0;
                                                             },
                                                             .assumedWidth = 200,
                                                             .assumedHeight = 100,
                                                             .child = tk::Text("map", {.key = "inside"}),
                                                             .key = "area"}),
                                          tk::WheelDetector({.child = tk::Text("plain"), .key = "plain"})}}));
    // The finder names the text, and the turn goes to the wheel area around it; the next call
    // names the area itself.
    EXPECT_TRUE(wheel(t, find::byKey("inside"), 20, 30, 2));
    EXPECT_FALSE(wheel(t, find::byKey("area"), 5, 6, -1)) << "a turn the area refuses goes on";
    // The refused turn is here too: refusing comes after the callback has seen it.
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_EQ(turns[0].x, 20);
    EXPECT_EQ(turns[0].y, 30);
    EXPECT_EQ(turns[0].notches, 2);
    // Width and height are the assumed sizes given to the detector above.
    EXPECT_EQ(turns[0].width, 200);
    EXPECT_EQ(turns[0].height, 100);
    EXPECT_FALSE(wheel(t, find::byKey("plain"), 1, 1, 1)) << "no callback: nothing taken";
    EXPECT_THROW(wheel(t, find::text("nowhere"), 1, 1, 1), TesterError);
}

TEST(Controls, IconsTooltipsAndSemanticsAreFindable) {
    WidgetTester t;
    int synced = 0;
    t.pumpWidget(tk::Row({.children = {
                              tk::IconButton({.icon = tk::Icon(tk::IconData{0xE627}), .onPressed = [&] { ++synced; }, .tooltip = "Sync now", .key = "sync-now"}),
                              tk::Tooltip({.message = "Code copied", .child = tk::Icon(tk::IconData{0xE14D})}),
                              tk::Semantics({.label = "Switch car", .button = true, .child = tk::Text("Golf")}),
                          }}));
    EXPECT_EQ(t.count(find::byTooltip("Sync now")), 1);
    EXPECT_EQ(t.count(find::byIcon(0xE627)), 1);
    // The tooltip and the icon both lead to the same button, so two taps by different finders make
    // two calls.
    t.tap(find::byTooltip("Sync now"));
    t.tap(find::byIcon(0xE627));
    EXPECT_EQ(synced, 2);
    EXPECT_EQ(t.count(find::bySemanticsLabel("Switch car")), 1);
    EXPECT_EQ(t.count(find::descendant(find::bySemanticsLabel("Switch car"), find::text("Golf"))), 1);
    EXPECT_EQ(t.count(find::ancestor(find::text("Golf"), find::byType<tk::Row>())), 1);

    // Until the long press the message exists as a tooltip and not as a text widget, so finding it
    // by text shows that the bubble is open.
    t.longPress(find::byTooltip("Code copied"));
    t.pump();
    EXPECT_EQ(t.count(find::text("Code copied")), 1);
    // The bubble closes by itself: time passes on the tester's clock and nothing is tapped.
    t.pump(rt::milliseconds(1600));
    EXPECT_EQ(t.count(find::text("Code copied")), 0);
}

TEST(Controls, TextIsNeverReadAsMarkup) {
    WidgetTester t;
    // Tags and the entity must come back character for character; a label that read markup would
    // show "bold &".
    t.pumpWidget(tk::Text("<b>bold</b> &amp;"));
    EXPECT_TRUE(t.exists(find::text("<b>bold</b> &amp;")));
}

// ------------------------------------------------------------------ images

QByteArray tinyPng() { return mtest::pngBytes({4, 3}, Qt::red, QImage::Format_ARGB32); }

TEST(Image, DecodesBytesAndAssetsAndFallsBackOnError) {
    auto assets = std::make_shared<tk::MemoryAssetBundle>();
    // The same bytes under an asset name, so both ways of loading should give the same picture.
    assets->add("assets/brand/mark.png", tinyPng());
    WidgetTester t({.assets = assets});
    auto fallback = [](tk::BuildContext&) -> tk::WidgetPtr { return tk::Text("no picture"); };
    t.pumpWidget(tk::Column({.children = {
                                 tk::Image::memory(tinyPng(), {.key = "good"}),
                                 tk::Image::asset("assets/brand/mark.png", {.key = "asset"}),
                                 tk::Image::memory("not a picture", {.errorBuilder = fallback, .key = "bad"}),
                                 tk::Image::asset("assets/missing.png", {.errorBuilder = fallback, .key = "missing"}),
                             }}));
    for (const char* k : {"good", "asset"}) {
        // The decoded picture is held by the RawImage below the keyed Image, so the size is read
        // there.
        const auto& raw = t.widget<tk::RawImage>(find::descendant(find::byKey(k), find::byType<tk::RawImage>()));
        EXPECT_EQ(raw.image->size(), QSize(4, 3)) << k;
    }
    // One for bytes that are no picture and one for a name that is not in the bundle; the two good
    // images show no fallback.
    EXPECT_EQ(t.count(find::text("no picture")), 2);

    tk::FileAssetBundle files(QDir::tempPath());
    // If the temporary directory is /tmp, this path leads to a file that Linux systems have, so
    // the empty result means that leaving the root was refused, not that a file was missing.
    EXPECT_EQ(files.load("../etc/passwd"), std::nullopt);
    // An absolute path must not replace the root either.
    EXPECT_EQ(files.load("/etc/passwd"), std::nullopt);
}

}  // namespace controls_test
