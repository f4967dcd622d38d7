// The lazy list on the Qt renderer with rows that take their own height:
// rows are measured and placed by their height, a jump puts a row at the top
// of the view, and scrolling back up keeps the top row where it is.
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/tk.h"

#include <QApplication>
#include <QLayout>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace lazy_list_render_test {

double rowHeight(int i) { return i % 3 == 0 ? 90.0 : 30.0; }

void settle(tk::qt::Host& h) {
    for (int i = 0; i < 4; ++i) {
        h.drawFrame();
        if (h.layout()) h.layout()->activate();
        QCoreApplication::processEvents();
    }
}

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
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(300, 400);
    host.show();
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
