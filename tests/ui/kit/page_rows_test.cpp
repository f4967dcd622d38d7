// The rows of a long page: given rows, runs made as they come into view and
// cards whose rows are rows of the list. A card's rows draw as the one card
// they stand for, each row keyed as the page needs, and only the rows in
// view are made.
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/page_rows.h"
#include "lib/ui/kit/style.h"
#include "tests/support/offscreen_render.h"
#include "tests/support/text_fit.h"
#include "tests/ui/kit/kit_test_support.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/motion.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <QImage>
#include <gtest/gtest.h>

namespace mer {
namespace {

using namespace tk::testing;

// A page of rows in a lazy list.
class RowsPage : public tk::StatelessWidget {
public:
    // Takes a function and not finished rows, because it is called on each build and the rows are
    // then made again from whatever it captured.
    explicit RowsPage(std::function<PageRows()> rows) : rows(std::move(rows)) {}
    tk::WidgetPtr build(tk::BuildContext& ctx) const override { return tk::Scaffold({.body = lazyPage(ctx, rows())}); }
    std::function<PageRows()> rows;
};

// Keys each line by its own text, so a test can find it as "line-" followed by that text.
tk::WidgetPtr line(const QString& text) { return tk::Text(text, {.key = tk::Key(QStringLiteral("line-") + text)}); }

TEST(PageRows, RowsRunsAndCardsStandInOrderWithTheirKeys) {
    std::vector<int> made;
    PageRows rows;
    rows.add(line(QStringLiteral("top")));
    // The null entry is dropped and takes no place: three entries give two rows, and b's key by
    // place is "#2". Its named key does not count as an identifying one, so the place is used.
    rows.add({line(QStringLiteral("a")), nullptr, tk::Text(QStringLiteral("b"), {.key = tk::Key::name(QStringLiteral("named"))})});
    rows.card({.head = {line(QStringLiteral("head"))},
               .count = 3,
               .row = [&made](tk::BuildContext&, int i) {
                   made.push_back(i);
                   return line(QStringLiteral("card %1").arg(i));
               },
               .tail = {line(QStringLiteral("tail"))},
               .key = "card"});
    // After the count and the builder come two functions of the index: the first gives an item's
    // key, the second its signature.
    rows.each(
        2, [](tk::BuildContext&, int i) { return line(QStringLiteral("item %1").arg(i)); }, [](int i) { return QStringLiteral("item-%1").arg(i); },
        [](int i) { return QString::number(i); });
    // One top line, two given rows, five card rows (head, three made rows, tail) and two items
    // make ten.
    ASSERT_EQ(rows.count(), 1 + 2 + 5 + 2);
    EXPECT_TRUE(rows.keepsRows());
    // Keys: a row's own identifying key, its item's, else its place.
    const QStringList keys{QStringLiteral("line-top"), QStringLiteral("line-a"), QStringLiteral("#2"), QStringLiteral("#3"), QStringLiteral("#4"),
                           QStringLiteral("#5"),       QStringLiteral("#6"),     QStringLiteral("#7"), QStringLiteral("item-0"), QStringLiteral("item-1")};
    for (int i = 0; i < rows.count(); ++i) EXPECT_EQ(rows.keyAt(i), keys[i]) << i;
    // Index 9 is the second item, whose signature function returns "1". Index 4 is a card row that
    // was given none, so its signature is empty.
    EXPECT_EQ(rows.signatureAt(9), QStringLiteral("1"));
    EXPECT_EQ(rows.signatureAt(4), QString());
    // A card starts one item: its other rows are not spaced from it.
    const std::vector<bool> starts{true, true, true, true, false, false, false, false, true, true};
    for (int i = 0; i < rows.count(); ++i) EXPECT_EQ(rows.startsItem(i), starts[std::size_t(i)]) << i;

    WidgetTester t(kit_test::withTexts());
    t.pumpWidget(std::make_shared<RowsPage>([&rows] { return rows; }));
    // The card's rows: its key on the first, each open where the next goes on.
    const std::vector<tk::Element*> parts = t.all(find::byType<SectionCard>());
    ASSERT_EQ(parts.size(), 5u);
    // Each pair says whether the slice is open at the top and at the bottom. The first is closed
    // above and the last closed below, so the five slices together have one outline.
    const std::vector<std::pair<bool, bool>> open{{false, true}, {true, true}, {true, true}, {true, true}, {true, false}};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto& card = static_cast<const SectionCard&>(parts[i]->widget());
        EXPECT_EQ(card.args.open.top, open[i].first) << i;
        EXPECT_EQ(card.args.open.bottom, open[i].second) << i;
        // Only the first slice has the card's key. With the key on all five, looking up "card"
        // would no longer point to one place.
        EXPECT_EQ(card.key().value(), i == 0 ? QStringLiteral("card") : QString()) << i;
    }
    EXPECT_TRUE(t.exists(find::descendant(find::byKey("card"), find::byKey("line-head"))));
    EXPECT_TRUE(t.exists(find::byKey("line-card 2")));
    EXPECT_TRUE(t.exists(find::byKey("line-item 1")));
}

TEST(PageRows, ACardOfThousandsOfRowsMakesOnlyThoseInView) {
    // An ordered set, so its first element is the lowest row made, however often a row is built.
    std::set<int> made;
    WidgetTester t(kit_test::withTexts());
    t.pumpWidget(std::make_shared<RowsPage>([&made] {
        PageRows rows;
        rows.card({.count = 100000, .row = [&made](tk::BuildContext&, int i) {
                       made.insert(i);
                       return line(QString::number(i));
                   }});
        return rows;
    }));
    ASSERT_FALSE(made.empty());
    // The bound is loose on purpose: it allows for rows made a little outside the view, but not
    // for a list that builds all 100000.
    EXPECT_LT(made.size(), 60u);
    EXPECT_EQ(*made.begin(), 0);
    // Emptied before the jump, so that what it holds afterwards was made at the new position.
    made.clear();
    // The jump is 2,800,000 long. The lowest row made after it must lie past 40000, which fails if
    // the list builds its way down through the rows it skips.
    t.scroll(find::byType<tk::LazyListViewport>(), 56.0 * 50000);
    t.pump();
    ASSERT_FALSE(made.empty());
    EXPECT_LT(made.size(), 60u);
    EXPECT_GT(*made.begin(), 40000) << "the rows scrolled to, not those above";
    EXPECT_TRUE(t.exists(find::byKey(QStringLiteral("line-%1").arg(*made.begin()))));
}

// In a look whose cards have no gradient (the high-contrast one), a card
// made of list rows draws the very pixels of the card it stands for.
TEST(PageRows, ACardsRowsDrawAsTheWholeCard) {
    tk::testing::ReducedMotion still;  // every animation at its end
    const MerStyle style;
    const tk::ThemeData theme = buildTheme(builtInLightPalette(), tk::Brightness::light, style, true);
    // Makes new widgets on each call, so the whole card and the sliced one have equal texts but
    // share no instances.
    const auto texts = [] {
        std::vector<tk::WidgetPtr> out;
        for (int i = 0; i < 4; ++i) out.push_back(tk::Text(QStringLiteral("Row %1 of the card").arg(i)));
        return out;
    };
    const auto page = [&](tk::WidgetPtr body, const char* lang) {
        return tk::App({.home = tk::Scaffold({.body = std::move(body)}),
                        .theme = theme,
                        .themeMode = tk::ThemeMode::light,
                        .locale = tk::Locale{QString::fromLatin1(lang)},
                        .localizationsDelegates = {appLocalizationsDelegate()}});
    };
    // Builds the same card from list rows. The first text is the head and row i is text i + 1, so
    // four texts give a count of 3. It needs at least one text, since front() on an empty vector
    // is undefined.
    class Sliced : public tk::StatelessWidget {
    public:
        explicit Sliced(std::vector<tk::WidgetPtr> rows) : rows(std::move(rows)) {}
        tk::WidgetPtr build(tk::BuildContext& ctx) const override {
            PageRows page;
            // The row builder is called as rows come into view, which can be after this build has
            // returned, so it holds the texts through a shared pointer and not by reference.
            auto kept = std::make_shared<const std::vector<tk::WidgetPtr>>(rows);
            page.card({.head = {kept->front()},
                       .count = int(kept->size()) - 1,
                       .row = [kept](tk::BuildContext&, int i) { return (*kept)[std::size_t(i) + 1]; },
                       .spacing = 6});
            return lazyPage(ctx, std::move(page));
        }
        std::vector<tk::WidgetPtr> rows;
    };
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        // The padding here has to equal what lazyPage puts around its rows, and the spacing of 6
        // the one given to the sliced card. A difference in either would shift the pixels and fail
        // the test without the slices being wrong.
        const tk::WidgetPtr whole = tk::ListView(
            {.padding = tk::EdgeInsets{.left = 16, .top = 4, .right = 16, .bottom = 28},
             .children = {SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                            .mainAxisSize = tk::MainAxisSize::min,
                                                            .spacing = 6,
                                                            .children = texts()})})}});
        const QImage a = tk::qt::renderToImage(page(whole, lang), {420, 400});
        const QImage b = tk::qt::renderToImage(page(std::make_shared<Sliced>(texts()), lang), {420, 400});
        // Asserted first, because the loop reads both images by the coordinates of the first.
        ASSERT_EQ(a.size(), b.size());
        // Counts differing pixels, as each comparison adds 0 or 1. The result must be exactly
        // zero, with no tolerance for smoothing at the seams.
        int differ = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) differ += a.pixel(x, y) != b.pixel(x, y);
        EXPECT_EQ(differ, 0);
        // Both pictures are written to the working directory, but only on a mismatch, so that the
        // seam can be looked at.
        if (differ) {
            a.save(QStringLiteral("page-rows-whole-%1.png").arg(QLatin1StringView(lang)));
            b.save(QStringLiteral("page-rows-sliced-%1.png").arg(QLatin1StringView(lang)));
        }
    }
}

// A card whose "Show more" row gives way to the rows it brought: the list
// keeps its count, and the row now in the button's place gets the room its
// lines need, in a real window.
TEST(PageRows, ARowThatTakesTheTailsPlaceGetsItsOwnHeight) {
    const MerStyle style;
    const tk::ThemeData theme = buildTheme(builtInLightPalette(), tk::Brightness::light, style);
    // Both calls used below give five rows. page(1, true) has top, head, one repair, the button
    // and the last line; page(2, false) has top, head, two repairs and the last line. The row at
    // index 3 thus changes from a button to four lines of text while the count stays the same.
    const auto page = [&](int shown, bool more) {
        PageRows rows;
        rows.add(line(QStringLiteral("top")));
        std::vector<tk::WidgetPtr> tail;
        if (more) tail.push_back(tk::TextButton({.onPressed = [] {}, .child = tk::Text(QStringLiteral("Show more"))}));
        rows.card({.head = {line(QStringLiteral("head"))},
                   .count = shown,
                   .row = [](tk::BuildContext&, int i) {
                       return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                          .mainAxisSize = tk::MainAxisSize::min,
                                          .spacing = 2,
                                          .children = {tk::Text(QStringLiteral("Repair %1").arg(i)), tk::Text(QStringLiteral("Its customer")),
                                                       tk::Text(QStringLiteral("Its figures")), tk::Text(QStringLiteral("Its note"))}});
                   },
                   .tail = std::move(tail),
                   .spacing = 6});
        rows.add(line(QStringLiteral("after")));
        // The rows are captured by value, since the local they come from is gone when the page is
        // built.
        return tk::App({.home = std::make_shared<RowsPage>([rows] { return rows; }),
                        .theme = theme,
                        .themeMode = tk::ThemeMode::light,
                        .localizationsDelegates = {appLocalizationsDelegate()}});
    };
    rt::FakeClock clock;
    mtest::offscreen::Page window(page(1, true), {600, 800}, clock, 10);
    // Nothing may be cut off before the change, so a clipped text found later is due to the swap.
    EXPECT_EQ(mtest::clippedTexts(window.host), QStringList());
    // The new page goes into the same window, so the list can carry over what it knew of the old
    // rows. A fresh window would measure every row anew and could not show a height kept from the
    // button.
    window.host.setRoot(page(2, false));
    window.settle(10);
    EXPECT_TRUE(mtest::clippedTexts(window.host).isEmpty()) << mtest::clippedTexts(window.host).join(u'\n').toStdString();
}

}  // namespace
}  // namespace mer
