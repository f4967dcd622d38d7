// The shared controls: badges and chips, the numeric field, left-to-right
// codes, the empty-list placeholder, sync lines and numbered steps.
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/form_bits.h"
#include "lib/ui/kit/format.h"
#include "tests/support/typing_language.h"
#include "tests/ui/kit/kit_test_support.h"
#include "lib/ui/kit/style.h"
#include "runtime/time.h"
#include "toolkit/testing/tester.h"
#include "toolkit/testing/tester_ext.h"
#include "toolkit/tk.h"

#include <gtest/gtest.h>

namespace mer {
namespace {

using namespace tk::testing;
using kit_test::enTexts;
using kit_test::withTexts;

// An average of 4.26 is drawn as 4.3, and the spoken label is built from the rounded value too, so
// what is read aloud matches what is seen.
TEST(RatingBadge, OneDecimalAndCountOrNothing) {
    WidgetTester t(withTexts());
    t.pumpWidget(RatingBadge({.average = 4.26, .count = 12, .key = "r"}));
    EXPECT_EQ(t.text(find::byKey("rating-average")), "4.3");
    EXPECT_EQ(t.text(find::byKey("rating-count")), "(12)");
    EXPECT_TRUE(t.exists(find::bySemantics("4.3 / 5, 12 ratings")));

    // Each pass lacks one half: a score with a count of 0, then a count with no score. The same
    // tester is pumped again, so the number and star of the badge before must also be gone, not
    // just left undrawn on a fresh page.
    for (const RatingBadgeArgs& a : {RatingBadgeArgs{.average = 4.5, .count = 0}, RatingBadgeArgs{.average = std::nullopt, .count = 3}}) {
        t.pumpWidget(RatingBadge(a));
        EXPECT_FALSE(t.exists(find::byKey("rating-average")));
        EXPECT_FALSE(t.exists(find::byType<tk::Icon>()));
    }
}

// Each row ties an urgency code to its fill, icon and label. "later" is a code the chip has no
// wording for: it must still draw, with the grey fill, the help icon and the unknown label, rather
// than come out blank.
TEST(UrgencyChip, FillIconAndLabelByUrgency) {
    struct Case {
        const char* urgency;
        std::uint32_t fill;
        char32_t icon;
        QString label;
    };
    const std::vector<Case> cases{{"info", 0xFF2B6CB0, glyph::info, enTexts().urgencyInfo()},
                                  {"check_soon", 0xFFB7791F, glyph::build, enTexts().urgencyCheckSoon()},
                                  {"urgent", 0xFFC2410C, glyph::warning, enTexts().urgencyUrgent()},
                                  {"stop_safely", 0xFFB42318, glyph::block, enTexts().urgencyStopSafely()},
                                  {"later", 0xFF5F6272, glyph::help_outline, enTexts().urgencyUnknown()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.urgency);
        WidgetTester t(withTexts());
        t.pumpWidget(UrgencyChip({.urgency = c.urgency, .key = "u"}));
        // The box is looked up below the chip's own key, so another ShapedBox on the page cannot
        // be taken for the chip's fill.
        EXPECT_EQ(t.widget<tk::ShapedBox>(find::descendant(find::byKey("u"), find::byType<tk::ShapedBox>())).args.color, tk::Color(c.fill));
        EXPECT_TRUE(t.exists(find::byIcon(merIcon(c.icon).codePoint)));
        EXPECT_TRUE(t.exists(find::descendant(find::byKey("u"), find::bySemantics(c.label))));
        // The icon is hidden from screen readers because the label beside it already says the
        // urgency.
        EXPECT_TRUE(semantics(t, find::byIcon(merIcon(c.icon).codePoint)).hidden);
    }
}

TEST(SimBadge, SaysSimulatedData) {
    WidgetTester t(withTexts());
    t.pumpWidget(SimBadge("sim"));
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("sim"), find::bySemantics(enTexts().simBadge()))));
    EXPECT_TRUE(t.exists(find::byIcon(merIcon(glyph::science).codePoint)));
}

// A character the rule does not take is never dropped to make a number: the
// text stays as typed, the line stays under the field while it does not
// read, and a reader of the field finds no number ("2.5" copies are not 25,
// "-3" is not 3, a year "20a" is not 20).
TEST(NumberField, KeepsWhatIsTypedAndRefusesItWhileItDoesNotRead) {
    const auto& l = enTexts();
    // `kept` is the text left in the controller, `read` is what the program's reader makes of it,
    // and `said` is the line under the field. An empty `read` means no number was found; an empty
    // `said` means no line is shown.
    struct Case {
        bool decimal;
        QString typed;
        QString kept;
        std::optional<double> read;
        std::optional<QString> said;
    };
    // A comma passes when three digits follow it, so "1,250" reads as 1250, while "12,5" gets the
    // comma line instead of the digits line. Arabic and Persian digits are the one thing
    // rewritten: they become 0 to 9 in the text itself. A minus sign and an exponent are refused
    // even in a decimal field, so "1e3" is not 1000.
    const std::vector<Case> cases{
        {false, "2.5", "2.5", std::nullopt, l.fieldDigitsOnly()},
        {false, "-3", "-3", std::nullopt, l.fieldDigitsOnly()},
        {false, "20a", "20a", std::nullopt, l.fieldDigitsOnly()},
        {false, "-7a b8", "-7a b8", std::nullopt, l.fieldDigitsOnly()},
        {false, "1,250", "1,250", 1250, std::nullopt},
        {false, "12,5", "12,5", std::nullopt, l.fieldCommaThousands()},
        {false, QString::fromUtf8("١٢٣٤"), "1234", 1234, std::nullopt},
        {true, "12.5", "12.5", 12.5, std::nullopt},
        {true, QString::fromUtf8("۴۵.۶"), "45.6", 45.6, std::nullopt},
        {true, "-12.5", "-12.5", std::nullopt, l.fieldNumberOnly()},
        {true, "1e3", "1e3", std::nullopt, l.fieldNumberOnly()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        WidgetTester t(withTexts());
        auto ctl = std::make_shared<tk::TextEditingController>();
        QString changed;
        t.pumpWidget(NumberField({.controller = ctl, .label = "Copies", .decimal = c.decimal, .onChanged = [&](const QString& v) { changed = v; }, .key = "n"}));
        t.enterText(find::byKey("n"), c.typed);
        t.pump();
        EXPECT_EQ(ctl->text(), c.kept);
        // The callback must hand over the same text the controller holds, with digits already
        // converted. A caller that stores the callback's value would otherwise differ from one
        // that reads the controller.
        EXPECT_EQ(changed, c.kept);
        // Whole-number fields go through intOf and decimal ones through numOf. The whole number is
        // widened to double so both kinds compare with one column, and it is dereferenced only
        // after the check that there is one.
        const std::optional<double> read = c.decimal ? numOf(*ctl) : (intOf(*ctl) ? std::optional<double>(double(*intOf(*ctl))) : std::nullopt);
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(t.errorText(find::byKey("n")), c.said);
    }
}

// Typed one key at a time, "2", "." and "5" stay "2.5" with the line under
// it, never "25" with nothing said; taking the point out reads again.
TEST(NumberField, TypingAPointIntoAWholeNumberStaysRefused) {
    WidgetTester t(withTexts());
    auto ctl = std::make_shared<tk::TextEditingController>();
    t.pumpWidget(NumberField({.controller = ctl, .label = "Copies", .key = "n"}));
    // enterText gives the field its whole new text, so the growing strings play the part of single
    // keys. The middle step matters: a field that dropped the point at "2." would hold "2", and
    // the next key would make it "25".
    for (const char* typed : {"2", "2.", "2.5"}) {
        t.enterText(find::byKey("n"), QString::fromLatin1(typed));
        t.pump();
    }
    EXPECT_EQ(ctl->text(), "2.5");
    EXPECT_EQ(intOf(*ctl), std::nullopt);
    EXPECT_EQ(t.errorText(find::byKey("n")), enTexts().fieldDigitsOnly());
    // The same field is corrected without being mounted again, so the line has to clear because of
    // the edit itself.
    t.enterText(find::byKey("n"), "25");
    t.pump();
    EXPECT_EQ(intOf(*ctl), 25);
    EXPECT_EQ(t.errorText(find::byKey("n")), std::nullopt);
}

// An edit past the length is not taken, never cut into a shorter number;
// the line says so until the next edit.
TEST(NumberField, AnEditPastTheLengthIsNotTaken) {
    WidgetTester t(withTexts());
    auto ctl = std::make_shared<tk::TextEditingController>();
    t.pumpWidget(NumberField({.controller = ctl, .label = "Year", .maxLength = 4, .key = "n"}));
    t.enterText(find::byKey("n"), "2019");
    t.pump();
    // Five characters against a maxLength of 4: the edit is turned down whole and the earlier
    // "2019" stays.
    t.enterText(find::byKey("n"), "20195");
    t.pump();
    EXPECT_EQ(ctl->text(), "2019");
    EXPECT_EQ(t.errorText(find::byKey("n")), enTexts().fieldAtMost("4"));
    // Eight characters arriving at once, as from a paste, follow the same rule; cutting them to
    // "1234" would put in a year nobody typed.
    t.enterText(find::byKey("n"), "12345678");
    t.pump();
    EXPECT_EQ(ctl->text(), "2019");
    // Deleting is an ordinary edit: "201" fits, so it is taken and the line about the length goes
    // away.
    t.enterText(find::byKey("n"), "201");
    t.pump();
    EXPECT_EQ(ctl->text(), "201");
    EXPECT_EQ(t.errorText(find::byKey("n")), std::nullopt);
}

// Where the language writes thousands with a point ("61.250 km" in
// Spanish), "25.000" is refused with a line saying how to write it, and the
// program's readers find no amount in it; elsewhere it is 25.
TEST(NumberField, APointThatCanGroupThousandsIsRefusedInSpanish) {
    struct Case {
        const char* lang;
        const char* typed;
        std::optional<double> read;
        bool refused;
    };
    // A point is doubtful in Spanish when it could mark a group of three. "12.5" has one digit
    // after it, "1.2500" has four, and "0.125" starts with a zero, which no grouped number does,
    // so these three are read as fractions. French and Arabic are listed to show that the refusal
    // does not spread to them.
    const Case cases[] = {
        {"es", "25.000", std::nullopt, true},   {"es", "1.250.000", std::nullopt, true}, {"es", "1.250,5", std::nullopt, true},
        {"es", "12.5", 12.5, false},            {"es", "0.125", 0.125, false},           {"es", "25000", 25000, false},
        {"es", "1.2500", 1.25, false},          {"en", "25.000", 25, false},             {"fr", "25.000", 25, false},
        {"ar", "25.000", 25, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.typed);
        const QString lang = QString::fromLatin1(c.lang);
        const auto texts = lookupAppLocalizations(QStringView(lang));
        // numOf is handed the controller and no language, so the language is set here as well as
        // in the tester's locale. The object lives for one pass of the loop, and each row
        // therefore starts with its own language.
        TypingLanguage typing(lang);
        WidgetTester t(withTexts({.locale = tk::Locale{lang, {}}}));
        auto ctl = std::make_shared<tk::TextEditingController>();
        t.pumpWidget(NumberField({.controller = ctl, .label = "Amount", .money = true, .key = "n"}));
        t.enterText(find::byKey("n"), QString::fromLatin1(c.typed));
        t.pump();
        EXPECT_EQ(numOf(*ctl), c.read);
        // The expected line comes from the texts of the row's own language; comparing with the
        // English ones would fail for Spanish.
        EXPECT_EQ(t.errorText(find::byKey("n")), c.refused ? std::optional<QString>(texts->fieldPointThousands()) : std::nullopt);
    }
}

// A money field keeps a comma as typed and says at once, under the field,
// when the comma cannot mark thousands: "12,5" is never taken as 125, and
// numOf reads it as no amount.
TEST(NumberField, AMoneyFieldRefusesADecimalCommaVisibly) {
    const auto& l = enTexts();
    struct Case {
        QString typed;
        std::optional<double> read;
        std::optional<QString> said;
    };
    // With a comma and a point together, the comma groups and the point starts the fraction:
    // "1,250.5" is 1250.5. Two points make no number at all, so "12.5.1" gets the general line and
    // not the one about commas. The Arabic thousands mark is accepted like the comma, giving
    // 12500.
    const std::vector<Case> cases{
        {"12,5", std::nullopt, l.fieldCommaThousands()},
        {"1,250", 1250, std::nullopt},
        {"1,250.5", 1250.5, std::nullopt},
        {"12.5.1", std::nullopt, l.fieldNumberOnly()},
        {QString::fromUtf8("١٢٬٥٠٠"), 12500, std::nullopt},
        {"12a,5", std::nullopt, l.fieldNumberOnly()},  // the letter is kept and said first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        WidgetTester t(withTexts());
        auto ctl = std::make_shared<tk::TextEditingController>();
        t.pumpWidget(NumberField({.controller = ctl, .label = "Amount", .money = true, .key = "n"}));
        t.enterText(find::byKey("n"), c.typed);
        t.pump();
        EXPECT_EQ(numOf(*ctl), c.read);
        EXPECT_EQ(t.errorText(find::byKey("n")), c.said);
    }
}

TEST(LtrText, KeepsCodesLeftToRightAtTheReadingStart) {
    for (auto dir : {tk::TextDirection::rtl, tk::TextDirection::ltr}) {
        WidgetTester t({.textDirection = dir});
        t.pumpWidget(tk::Column({.children = {CodeLabel("P0301", {.key = "code"})}}));
        const auto& text = t.widget<tk::Text>(find::text("P0301"));
        EXPECT_EQ(text.args.textDirection, std::optional<tk::TextDirection>(tk::TextDirection::ltr));
        // The side is set outright from the page's direction. The text itself runs left to right,
        // so aligning it to its own start would put the code on the left of an Arabic page, away
        // from where reading begins.
        EXPECT_EQ(text.args.textAlign, std::optional<tk::TextAlign>(dir == tk::TextDirection::rtl ? tk::TextAlign::right : tk::TextAlign::left));
        // Tabular figures give the digits equal width, so codes set under each other line up.
        EXPECT_EQ(text.args.style.tabularFigures, std::optional<bool>(true));
        EXPECT_EQ(text.args.style.fontWeight, std::optional<int>(600));
    }
}

TEST(EmptyState, ActionOnlyWithLabelAndCallback) {
    WidgetTester t(withTexts());
    // A label without a callback is not enough: no button may appear that would do nothing when
    // pressed.
    t.pumpWidget(EmptyState({.icon = merIcon(glyph::error), .message = "No bills yet", .messageKey = "empty-msg", .actionLabel = QStringLiteral("Add")}));
    EXPECT_EQ(t.text(find::byKey("empty-msg")), "No bills yet");
    EXPECT_FALSE(t.exists(find::byKey("empty-action")));
    int pressed = 0;
    t.pumpWidget(EmptyState({.icon = merIcon(glyph::error), .message = "No bills yet", .actionLabel = QStringLiteral("Add"), .onAction = [&] { ++pressed; }}));
    t.tap(find::byKey("empty-action"));
    EXPECT_EQ(pressed, 1);
}

// A sync source whose state the test sets by hand. Writing a field tells nobody; the widget hears
// of it through changed(), and the next pump draws it. Several fields can thus be set first and
// announced together, so no half-made state is drawn. The starting values describe an app that has
// never synced.
class FakeSync : public SyncStatusSource {
public:
    bool running = false;
    std::optional<rt::Instant> at;
    qint64 revision = 0;
    std::optional<SyncOutcome> failure;
    // An error code, not a sentence: the widget turns "offline" into the wording for the user.
    std::optional<QString> code;
    bool syncing() const override { return running; }
    std::optional<rt::Instant> catalogSyncedAt() const override { return at; }
    qint64 catalogRevision() const override { return revision; }
    std::optional<SyncOutcome> catalogFailure() const override { return failure; }
    std::optional<QString> syncErrorCode() const override { return code; }
    // Opens the base class's notifyListeners to the test. Call it after the fields are written,
    // since listeners read them through the getters.
    void changed() { notifyListeners(); }
};

TEST(SyncStatus, LinesFollowTheController) {
    auto src = std::make_shared<FakeSync>();
    WidgetTester t(withTexts());
    t.pumpWidget(SyncStatusScope(src, SyncStatus()));
    EXPECT_EQ(t.text(find::byKey("sync-when")), enTexts().syncNever());
    EXPECT_EQ(t.text(find::byKey("sync-catalog")), enTexts().syncNoCatalog());
    EXPECT_FALSE(t.exists(find::byKey("sync-error")));

    // The time is set while a sync is running, to show which one wins: the line says that syncing
    // is in progress and leaves the earlier time out.
    src->at = rt::utcTime(2026, 4, 2, 10, 0);
    src->revision = 42;
    src->running = true;
    src->changed();
    t.pump();
    EXPECT_EQ(t.text(find::byKey("sync-when")), enTexts().syncInProgress());
    EXPECT_TRUE(t.text(find::byKey("sync-catalog")).contains("42"));
    EXPECT_FALSE(t.exists(find::byKey("sync-error")));

    // The run ends with an error but the earlier time is still there. Both must show, the last
    // good sync on one line and the error on its own.
    src->running = false;
    src->code = QStringLiteral("offline");
    src->changed();
    t.pump();
    // The expected text is made with a blank time, so just the words before it are compared and
    // the test does not depend on how the time is written. This needs the English wording to put
    // the time last.
    EXPECT_TRUE(t.text(find::byKey("sync-when")).startsWith(enTexts().syncLast(QString())));
    EXPECT_EQ(t.text(find::byKey("sync-error")), enTexts().syncLastError(enTexts().errOffline()));
}

TEST(NumberedSteps, NumbersRowsInTheirOwnDirection) {
    WidgetTester t({.textDirection = tk::TextDirection::rtl});
    // The page runs right to left while the steps are English; the rows have to follow the
    // direction given to them, not the page's.
    t.pumpWidget(NumberedSteps({.steps = {"Open the bonnet", "Check the level"}, .direction = tk::TextDirection::ltr}));
    EXPECT_TRUE(t.exists(find::text("1.")));
    EXPECT_TRUE(t.exists(find::text("2.")));
    EXPECT_EQ(t.directionAt(find::text("Check the level")), tk::TextDirection::ltr);
}

TEST(Grow, RestartsWithANewKeyAndFollowsTheMotion) {
    std::vector<double> seen;
    // The two widgets differ in nothing but the key, so a restart can come from the key alone. The
    // builder notes the value of each build, which makes `seen.back()` the value drawn last.
    auto grow = [&](const QString& key) {
        return Grow({.animationKey = key, .duration = rt::milliseconds(1000), .curve = tk::curves::linear(), .builder = [&](tk::BuildContext&, double v) -> tk::WidgetPtr {
                         seen.push_back(v);
                         return tk::Text("x");
                     }});
    };
    tk::ThemeData theme = tk::ThemeData::light();
    // The motion setting travels in the theme, so it must be in place before the tester is made
    // with that theme.
    theme.withExtension(MerStyle{.motion = QStringLiteral("calm")});
    WidgetTester t({.theme = theme});
    t.pumpWidget(grow("a"));
    t.pump(rt::milliseconds(450));
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);  // 1000 ms played calm take 450 ms
    // No time passes here: the new key has to put the value back to 0 on its very first build, or
    // the finished bar would flash before growing again.
    t.pumpWidget(grow("b"));
    EXPECT_DOUBLE_EQ(seen.back(), 0.0);
    // Half of the shortened 450 ms, and the curve is linear, so about 0.5 is due. At the full 1000
    // ms the value would be near 0.23, well outside the tolerance.
    t.pump(rt::milliseconds(225));
    EXPECT_NEAR(seen.back(), 0.5, 0.05);
}

TEST(TagChip, SelectedUsesTheSecondaryContainer) {
    WidgetTester t;
    // The tester is made without a theme, so these expected colours hold as long as its default
    // uses the light colour scheme.
    const auto& s = tk::ThemeData::light().colorScheme;
    t.pumpWidget(tk::Column({.children = {TagChip({.label = "Diesel", .selected = true, .key = "on"}), TagChip({.label = "Petrol", .key = "off"})}}));
    const auto& on = t.widget<tk::ShapedBox>(find::descendant(find::byKey("on"), find::byType<tk::ShapedBox>()));
    EXPECT_EQ(on.args.color, std::optional<tk::Color>(s.secondaryContainer));
    const auto& off = t.widget<tk::ShapedBox>(find::descendant(find::byKey("off"), find::byType<tk::ShapedBox>()));
    // An unselected chip has no fill at all, not a pale one; its outline is what marks its edge.
    EXPECT_FALSE(off.args.color);
    EXPECT_EQ(off.args.shape.side->color, s.outline);
    // The choice is also reported to screen readers, which cannot tell it from the colour.
    EXPECT_EQ(t.selected(find::byKey("on")), std::optional<bool>(true));
}

}  // namespace
}  // namespace mer
