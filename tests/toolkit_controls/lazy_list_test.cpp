// Lazy lists whose rows differ in height: which rows are built while
// scrolling down and back up, jumping to a row, the extent of the content,
// and rows measured late keeping the view still.
#include "toolkit/testing/tester.h"

#include <gtest/gtest.h>
#include <set>

using namespace tk::testing;

namespace {

// Rows of 40, 100 and 160 px in turn.
double mixed(int i) { return 40.0 + 60.0 * (i % 3); }

// What the rows of the measured list turn out to take: 30 and 120 px in turn.
double measuredHeight(int i) { return i % 2 ? 120.0 : 30.0; }

// The content height above row i.
double topOf(int i) {
    double y = 0;
    for (int k = 0; k < i; ++k) y += mixed(k);
    return y;
}

struct ListProbe {
    WidgetTester& t;
    std::shared_ptr<tk::ScrollController> controller;
    tk::LazyListElement& element() const {
        return static_cast<tk::LazyListElement&>(t.first(find::byType<tk::LazyListViewport>()));
    }
    std::pair<int, int> built() const {
        const auto& items = element().items();
        return {items.begin()->first, items.rbegin()->first};
    }
};

tk::WidgetPtr mixedList(std::shared_ptr<tk::ScrollController> c, int count, bool measured = false) {
    return tk::ListView::builder({.itemCount = count,
                                  .itemBuilder = [](tk::BuildContext&, int i) { return tk::Text(QStringLiteral("row %1").arg(i)); },
                                  .itemExtent = 100,
                                  .itemExtentBuilder = measured ? std::function<double(int)>() : std::function<double(int)>(mixed),
                                  .measureRows = measured,
                                  .controller = std::move(c),
                                  .padding = tk::EdgeInsets{.top = 10, .bottom = 30},
                                  .cacheExtent = 0,
                                  .viewportHeight = 500});
}

}  // namespace

TEST(LazyListHeights, RowsOfMixedHeightAreBuiltWhereTheyLieScrollingDownAndUp) {
    WidgetTester t;
    auto c = std::make_shared<tk::ScrollController>();
    t.pumpWidget(mixedList(c, 3000));
    ListProbe p{t, c};
    EXPECT_DOUBLE_EQ(p.element().contentExtent(), 1000.0 * 300 + 40);
    EXPECT_DOUBLE_EQ(c->maxScrollExtent(), 1000.0 * 300 + 40 - 500);

    // Each offset shows exactly the rows that lie in the 500 px view (10 px of
    // padding above the first row), going down and back up again; the rows
    // are found by walking the heights one by one.
    auto expected = [](double offset) {
        const double from = offset - 10, to = offset - 10 + 500;
        int first = -1, last = -1;
        double y = 0;
        for (int i = 0; i < 3000; ++i) {
            const double bottom = y + mixed(i);
            if (first < 0 && bottom > from) first = i;
            if (y < to) last = i;
            y = bottom;
        }
        return std::make_pair(std::max(first, 0), last);
    };
    const double offsets[] = {0,
                              10 + topOf(300),
                              10 + topOf(1000) + mixed(1000) - 1,  // one pixel of row 1000 left
                              10 + topOf(1000) + mixed(1000),  // row 1000 just gone
                              10 + topOf(2999) + 40 + 30 - 500,  // the end
                              10 + topOf(1000) + mixed(1000),  // back up
                              10 + topOf(300) + 7,
                              3,
                              0};
    for (double offset : offsets) {
        c->jumpTo(offset);
        t.pump();
        const auto want = expected(offset);
        EXPECT_EQ(p.built(), want) << "offset " << offset;
        EXPECT_TRUE(t.exists(find::text(QStringLiteral("row %1").arg(want.first))));
        EXPECT_DOUBLE_EQ(p.element().itemTop(want.first), topOf(want.first));
    }
    EXPECT_EQ(expected(10 + topOf(1000) + mixed(1000)).first, 1001);
    // Past the end is clamped to the end.
    t.scroll(find::byType<tk::LazyList>(), 1e9);
    t.pump();
    EXPECT_DOUBLE_EQ(c->offset(), c->maxScrollExtent());
    EXPECT_EQ(p.built().second, 2999);
}

TEST(LazyListHeights, JumpToIndexPutsTheRowAtTheTopAsFarAsTheListScrolls) {
    WidgetTester t;
    auto c = std::make_shared<tk::ScrollController>();
    t.pumpWidget(mixedList(c, 3000));
    ListProbe p{t, c};
    const struct {
        int index;
        double offset;
    } jumps[] = {
        {1234, 10 + topOf(1234)},
        {0, 0},  // the first row: the top of the list, its padding too
        {5, 10 + topOf(5)},
        {2999, 1000.0 * 300 + 40 - 500},  // the last row cannot reach the top
        {99999, 1000.0 * 300 + 40 - 500},
    };
    for (const auto& j : jumps) {
        c->jumpToIndex(j.index);
        t.pump();
        EXPECT_DOUBLE_EQ(c->offset(), j.offset) << j.index;
        EXPECT_FALSE(c->pendingIndex().has_value());
        if (j.index < 2990) EXPECT_EQ(p.built().first, j.index);
    }
    // A jump asked for before the list is shown is taken when it is.
    auto early = std::make_shared<tk::ScrollController>();
    early->jumpToIndex(700);
    WidgetTester u;
    u.pumpWidget(mixedList(early, 3000));
    EXPECT_DOUBLE_EQ(early->offset(), 10 + topOf(700));
}

TEST(LazyListHeights, RowsMeasuredLateKeepTheTopRowInPlace) {
    WidgetTester t;
    auto c = std::make_shared<tk::ScrollController>();
    t.pumpWidget(mixedList(c, 1000, true));
    ListProbe p{t, c};
    auto& l = p.element();
    // Nothing measured: every row is the 100 px guess.
    EXPECT_DOUBLE_EQ(l.contentExtent(), 100.0 * 1000 + 40);
    c->jumpToIndex(500);
    t.pump();
    EXPECT_DOUBLE_EQ(c->offset(), 10 + 500 * 100.0);
    c->jumpTo(c->offset() + 30);  // 30 px into row 500
    t.pump();

    // The rows shown are measured (as the renderer does) at other heights:
    // the estimate follows them and row 500 stays 30 px above the view.
    std::set<int> measured;
    for (const auto& [i, e] : l.items()) {
        l.reportItemExtent(i, measuredHeight(i));
        measured.insert(i);
    }
    t.pump();
    const double est = l.estimatedExtent();
    EXPECT_NE(est, 100.0);
    EXPECT_DOUBLE_EQ(c->offset() - 10 - l.itemTop(500), 30.0);
    EXPECT_DOUBLE_EQ(l.itemTop(500), 500 * est);

    // Scrolling up brings rows above the view in with a guessed height; once
    // measured, the rows that were on the screen stay where the scroll put
    // them, and the top of the list is reached exactly.
    auto screenY = [&](int i) { return 10 + l.itemTop(i) - c->offset(); };
    auto measure = [&] {
        for (const auto& [i, e] : l.items()) {
            l.reportItemExtent(i, measuredHeight(i));
            measured.insert(i);
        }
        t.pump();
    };
    for (int guard = 0; guard < 2000 && c->offset() > 0; ++guard) {
        int seen = l.visibleRange().first;  // the first row on the screen measured already
        while (seen < 1000 && !measured.count(seen)) ++seen;
        ASSERT_LT(seen, 1000);
        const double before = screenY(seen);
        c->jumpTo(c->offset() - 120);
        t.pump();
        measure();
        if (c->offset() > 0) EXPECT_NEAR(screenY(seen), before + 120, 1e-6) << "row " << seen;
    }
    EXPECT_DOUBLE_EQ(c->offset(), 0.0);
    EXPECT_EQ(p.built().first, 0);
    EXPECT_TRUE(t.exists(find::text("row 0")));
    EXPECT_DOUBLE_EQ(l.itemTop(3), 30 + 120 + 30);

    // A fresh widget keeps what was measured; a shorter list drops the rest.
    t.pumpWidget(mixedList(c, 10, true));
    EXPECT_DOUBLE_EQ(p.element().itemTop(3), 30 + 120 + 30);
    EXPECT_LE(c->offset(), c->maxScrollExtent());
}

TEST(LazyListHeights, ANewWidgetPlacesRowsByItsOwnHeightsAndCount) {
    // A fresh widget of the same count keeps the row tops only while their
    // heights stand: other given heights, another guess or another count
    // place the rows anew.
    WidgetTester t;
    auto c = std::make_shared<tk::ScrollController>();
    const auto list = [&](int count, std::function<double(int)> heights, double guess) {
        return tk::ListView::builder({.itemCount = count,
                                      .itemBuilder = [](tk::BuildContext&, int i) { return tk::Text(QStringLiteral("row %1").arg(i)); },
                                      .itemExtent = guess,
                                      .itemExtentBuilder = std::move(heights),
                                      .measureRows = !heights,
                                      .controller = c,
                                      .padding = tk::EdgeInsets{.top = 10, .bottom = 30},
                                      .cacheExtent = 0,
                                      .viewportHeight = 500});
    };
    t.pumpWidget(list(3000, mixed, 100));
    ListProbe p{t, c};
    EXPECT_DOUBLE_EQ(p.element().itemTop(4), topOf(4));
    t.pumpWidget(list(3000, [](int) { return 50.0; }, 100));
    EXPECT_DOUBLE_EQ(p.element().itemTop(4), 200.0) << "other given heights, same count";
    EXPECT_DOUBLE_EQ(p.element().contentExtent(), 3000 * 50.0 + 40);

    WidgetTester u;
    auto d = std::make_shared<tk::ScrollController>();
    c = d;
    u.pumpWidget(list(3000, {}, 100));
    ListProbe q{u, d};
    EXPECT_DOUBLE_EQ(q.element().contentExtent(), 3000 * 100.0 + 40) << "nothing measured: the guess";
    u.pumpWidget(list(3000, {}, 60));
    EXPECT_DOUBLE_EQ(q.element().contentExtent(), 3000 * 60.0 + 40) << "another guess, same count";
    q.element().reportItemExtent(0, 20);
    u.pump();
    u.pumpWidget(list(3000, {}, 60));
    EXPECT_DOUBLE_EQ(q.element().itemTop(1), 20.0) << "the same widget again keeps what was measured";
    EXPECT_DOUBLE_EQ(q.element().contentExtent(), 3000 * 20.0 + 40) << "the guess follows the measure";
    u.pumpWidget(list(2000, {}, 60));
    EXPECT_DOUBLE_EQ(q.element().contentExtent(), 2000 * 20.0 + 40) << "a shorter list";
}

TEST(LazyListHeights, RowsPastTheLastMeasuredOneStandAtTheEstimate) {
    // A million rows of which a few near the top are measured: the rows up to
    // the last one measured lie by their heights (those not measured among
    // them at the estimate), every row after it at the estimate.
    WidgetTester t;
    auto c = std::make_shared<tk::ScrollController>();
    constexpr int kRows = 1'000'000;
    t.pumpWidget(mixedList(c, kRows, true));
    ListProbe p{t, c};
    auto& l = p.element();
    for (const auto& [i, h] : std::vector<std::pair<int, double>>{{0, 30}, {1, 120}, {2, 30}, {10, 45}}) l.reportItemExtent(i, h);
    t.pump();
    const double est = (30 + 120 + 30 + 45) / 4.0;
    ASSERT_DOUBLE_EQ(l.estimatedExtent(), est);
    const double after10 = 30 + 120 + 30 + 7 * est + 45;
    EXPECT_DOUBLE_EQ(l.itemTop(3), 180.0);
    EXPECT_DOUBLE_EQ(l.itemTop(10), after10 - 45);
    EXPECT_DOUBLE_EQ(l.itemTop(11), after10);
    EXPECT_DOUBLE_EQ(l.itemTop(500'000), after10 + (500'000 - 11) * est);
    EXPECT_DOUBLE_EQ(l.itemExtentAt(500'000), est);
    EXPECT_DOUBLE_EQ(l.contentExtent(), after10 + (kRows - 11) * est + 40);
    EXPECT_DOUBLE_EQ(c->maxScrollExtent(), l.contentExtent() - 500);

    // Scrolled deep, the view holds the rows that lie there, the row on
    // whose top it starts first.
    struct Case {
        double into;  // past the top of row 500,000
        int first, last;
    };
    for (const Case& k : std::vector<Case>{{0, 500'000, 500'008}, {est - 0.25, 500'000, 500'009}, {est, 500'001, 500'009}}) {
        c->jumpTo(10 + l.itemTop(500'000) + k.into);
        t.pump();
        EXPECT_EQ(l.visibleRange(), std::make_pair(k.first, k.last)) << k.into;
        EXPECT_EQ(p.built(), std::make_pair(k.first, k.last)) << k.into;
    }
    // Measured there, a row far down lays out the rows above it anew.
    l.reportItemExtent(500'000, 300);
    t.pump();
    const double est2 = (225 + 300) / 5.0;
    EXPECT_DOUBLE_EQ(l.itemTop(500'001) - l.itemTop(500'000), 300.0);
    EXPECT_DOUBLE_EQ(l.itemTop(500'000), 180 + 7 * est2 + 45 + (500'000 - 11) * est2);
    EXPECT_DOUBLE_EQ(l.contentExtent(), l.itemTop(500'001) + (kRows - 500'001) * est2 + 40);

    // A list too short for the rows measured last drops their heights.
    c->jumpTo(0);
    t.pumpWidget(mixedList(c, 5, true));
    EXPECT_DOUBLE_EQ(p.element().estimatedExtent(), 60.0);
    EXPECT_DOUBLE_EQ(p.element().contentExtent(), 30 + 120 + 30 + 2 * 60.0 + 40);
}
