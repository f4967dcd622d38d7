// The lazy list on the Qt renderer with rows that take their own height:
// rows are measured and placed by their height, a jump puts a row at the top
// of the view, and scrolling back up keeps the top row where it is.
#include "tests/toolkit_render/settle_window.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/tk.h"

#include <QApplication>
#include <QLayout>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace lazy_list_render_test {

double rowHeight(int i) { return i % 3 == 0 ? 90.0 : 30.0; }

using render_settle::settle;

TEST(LazyListRender, RowsOfTheirOwnHeightArePlacedByItAndTheTopRowStaysPut) {
    auto c = std::make_shared<tk::ScrollController>();
    rt::FakeClock clock;
    tk::qt::Host host(tk::Directionality({.child = tk::ListView::builder(
                                              {.itemCount = 600,
                                               .itemBuilder = [](tk::BuildContext&, int i) -> tk::WidgetPtr {
                                                   return tk::SizedBox({.height = rowHeight(i), .child = tk::Text(QStringLiteral("row %1").arg(i)),
                                                                        .key = tk::Key(QStringLiteral("row-%1").arg(i))});
                                               },
                                               .itemExtent = 50,
                                               .measureRows = true,
                                               .controller = c,
                                               .cacheExtent = 0})}),
                      clock);
    render_settle::showOffscreen(host, QSize(300, 400));
    settle(host);

    auto* list = [&]() -> tk::LazyListElement* {
        tk::LazyListElement* found = nullptr;
        std::function<void(tk::Element*)> go = [&](tk::Element* e) {
            if (auto* l = dynamic_cast<tk::LazyListElement*>(e)) found = l;
            if (!found) e->visitChildren(go);
        };
        go(host.binding().rootElement());
        return found;
    }();
    ASSERT_TRUE(list);
    auto* view = dynamic_cast<tk::qt::LazyListView*>(host.viewOf(list));
    ASSERT_TRUE(view);
    // The view's y of a built row.
    auto rowY = [&](int i) -> int {
        const auto& items = list->items();
        auto it = items.find(i);
        if (it == items.end()) return -100000;
        std::function<QWidget*(tk::Element*)> viewBelow = [&](tk::Element* e) -> QWidget* {
            if (QWidget* v = host.viewOf(e)) return v;
            QWidget* r = nullptr;
            e->visitChildren([&](tk::Element* x) {
                if (!r) r = viewBelow(x);
            });
            return r;
        };
        QWidget* v = viewBelow(it->second.get());
        return v ? v->geometry().y() : -100000;
    };

    // From the top: rows lie one under the other by their own heights.
    EXPECT_EQ(rowY(0), 0);
    EXPECT_EQ(rowY(1), 90);
    EXPECT_EQ(rowY(2), 120);
    EXPECT_EQ(rowY(3), 150);
    EXPECT_EQ(rowY(4), 240);
    EXPECT_DOUBLE_EQ(list->itemExtentAt(3), 90.0);

    // A jump far down: the row is at the top of the view once measured.
    c->jumpToIndex(400);
    settle(host);
    EXPECT_EQ(rowY(400), 0);
    EXPECT_EQ(rowY(401), 30);
    EXPECT_EQ(view->verticalScrollBar()->value(), int(c->offset()));

    // Back up 60 px at a time: rows above come in and get measured, and the
    // rows already on the screen move by the scroll only (give or take the
    // rounding to whole pixels).
    for (int step = 0; step < 2000 && c->offset() > 0; ++step) {
        const int top = list->visibleRange().first;
        const int before = rowY(top);
        c->jumpTo(std::max(0.0, c->offset() - 60));
        settle(host);
        if (c->offset() > 0) EXPECT_NEAR(rowY(top), before + 60, 1) << "row " << top << " at offset " << c->offset();
        if (HasFailure()) break;
    }
    EXPECT_EQ(c->offset(), 0.0);
    EXPECT_EQ(rowY(0), 0);
    EXPECT_EQ(rowY(3), 150);
}

}  // namespace lazy_list_render_test

namespace lazy_list_fixed_rows_test {

// Rows whose height a box of set height fixes, inside paddings, next to rows
// that size themselves: each takes the padding plus the box, whatever its
// content would ask for, and the others their content's height.
TEST(LazyListFixedRows, APaddedBoxOfSetHeightGivesTheRowItsHeight) {
    rt::FakeClock clock;
    const auto texts = [](int n) {
        std::vector<tk::WidgetPtr> out;
        for (int k = 0; k < n; ++k) out.push_back(tk::Text(QStringLiteral("line %1").arg(k)));
        return tk::Column({.mainAxisSize = tk::MainAxisSize::min, .children = std::move(out)});
    };
    // The row of item i, and the height it must get (none: its content's).
    struct Case {
        tk::WidgetPtr row;
        std::optional<double> height;
    };
    const auto rowOf = [&](int i) -> Case {
        switch (i % 4) {
        case 0:  // content far taller than the box
            return {tk::Padding({.padding = tk::EdgeInsets{.top = 10, .bottom = 4}, .child = tk::SizedBox({.height = 60, .child = texts(12)})}), 74};
        case 1:  // content shorter than the box, two paddings deep
            return {tk::Padding({.padding = tk::EdgeInsets::all(5),
                                 .child = tk::Padding({.padding = tk::EdgeInsets{.top = 3}, .child = tk::SizedBox({.height = 40, .child = texts(1)})})}),
                    53};
        case 2:  // no set height: as tall as its texts
            return {tk::Padding({.padding = tk::EdgeInsets{.top = 6}, .child = texts(3)}), std::nullopt};
        default:  // two boxes in a column: measured through its content
            return {tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                                .children = {tk::SizedBox({.height = 20}), tk::SizedBox({.height = 25})}}),
                    45};
        }
    };
    tk::qt::Host host(tk::Directionality({.child = tk::ListView::builder({.itemCount = 40,
                                                                          .itemBuilder = [&](tk::BuildContext&, int i) { return rowOf(i).row; },
                                                                          .itemExtent = 50,
                                                                          .measureRows = true,
                                                                          .cacheExtent = 0})}),
                      clock);
    render_settle::showOffscreen(host, QSize(300, 600));
    lazy_list_render_test::settle(host);

    tk::LazyListElement* list = nullptr;
    std::function<void(tk::Element*)> go = [&](tk::Element* e) {
        if (auto* l = dynamic_cast<tk::LazyListElement*>(e)) list = l;
        if (!list) e->visitChildren(go);
    };
    go(host.binding().rootElement());
    ASSERT_TRUE(list);
    ASSERT_GE(list->items().size(), 8u);
    for (const auto& [i, item] : list->items()) {
        const Case c = rowOf(i);
        if (c.height) EXPECT_DOUBLE_EQ(list->itemExtentAt(i), *c.height) << "row " << i;
        else EXPECT_GT(list->itemExtentAt(i), 6 + 3 * 10.0) << "row " << i;  // three lines of text under the padding
    }
}

}  // namespace lazy_list_fixed_rows_test

namespace lazy_list_bar_room_test {

// A list that keeps the scroll bar's room gives its rows one width whether
// they fill the view or not; one that does not gives the bar's room to the
// rows while nothing scrolls.
TEST(LazyListBarRoom, RowsKeepTheirWidthAsTheListGrowsAndShrinks) {
    const auto rowWidths = [](bool keep) {
        rt::FakeClock clock;
        auto count = std::make_shared<tk::ValueNotifier<int>>(3);
        tk::qt::Host host(tk::Directionality({.child = std::make_shared<tk::ListenableBuilder>(tk::ListenableBuilder::Args{
                                                  .listenable = count,
                                                  .builder = [count, keep](tk::BuildContext&, const tk::WidgetPtr&) -> tk::WidgetPtr {
                                                      return tk::ListView::builder({.itemCount = count->value(),
                                                                                    .itemBuilder = [](tk::BuildContext&, int i) -> tk::WidgetPtr {
                                                                                        return tk::Text(QStringLiteral("row %1").arg(i));
                                                                                    },
                                                                                    .itemExtent = 40,
                                                                                    .keepBarRoom = keep});
                                                  }})}),
                          clock);
        render_settle::showOffscreen(host, QSize(300, 400));
        std::vector<int> widths;
        for (int n : {3, 40, 3}) {
            count->setValue(n);
            lazy_list_render_test::settle(host);
            QWidget* first = nullptr;
            std::function<void(tk::Element*)> go = [&](tk::Element* e) {
                if (first) return;
                if (const auto* t = dynamic_cast<const tk::Text*>(&e->widget()); t && t->data == QStringLiteral("row 0")) first = host.viewOf(e);
                e->visitChildren(go);
            };
            go(host.binding().rootElement());
            widths.push_back(first ? first->width() : -1);
        }
        return widths;
    };
    const std::vector<int> kept = rowWidths(true);
    EXPECT_GT(kept[0], 0);
    EXPECT_EQ(kept, (std::vector<int>{kept[0], kept[0], kept[0]}));
    const std::vector<int> given = rowWidths(false);
    EXPECT_EQ(given[1], kept[0]);
    EXPECT_GT(given[0], given[1]);
    EXPECT_EQ(given[2], given[0]);
}

}  // namespace lazy_list_bar_room_test
