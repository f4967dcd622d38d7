// A wrap places an item lower than its run at the run's top, middle or
// bottom as its cross alignment asks, in both directions; the runs below
// start where they did.
#include "tests/toolkit_render/settle_window.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/tk.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace wrap_render_test {

using render_settle::settle;

struct Case {
    tk::CrossAxisAlignment cross;
    int down;  // where the low item's top sits below the run's top
};

TEST(WrapRender, AnItemLowerThanItsRunSitsWhereTheCrossAlignmentPutsIt) {
    for (const tk::TextDirection dir : {tk::TextDirection::ltr, tk::TextDirection::rtl})
        for (const Case c : {Case{tk::CrossAxisAlignment::start, 0}, Case{tk::CrossAxisAlignment::center, 15}, Case{tk::CrossAxisAlignment::end, 30},
                             Case{tk::CrossAxisAlignment::stretch, 0}}) {
            SCOPED_TRACE(testing::Message() << "direction " << int(dir) << " cross " << int(c.cross));
            rt::FakeClock clock;
            // 100 wide: the tall box and the low one share the first run; the
            // third box wraps onto a run of its own.
            tk::qt::Host host(tk::Directionality({.textDirection = dir,
                                                  .child = tk::Align({.alignment = tk::Alignment::topLeft(),
                                                                      .child = tk::SizedBox({.width = 100,
                                                                                             .child = tk::Wrap({.spacing = 10,
                                                                                                                .runSpacing = 5,
                                                                                                                .crossAxisAlignment = c.cross,
                                                                                                                .children = {
                                                                                                                    tk::SizedBox({.width = 40, .height = 40, .key = "tall"}),
                                                                                                                    tk::SizedBox({.width = 20, .height = 10, .key = "low"}),
                                                                                                                    tk::SizedBox({.width = 60, .height = 10, .key = "next"}),
                                                                                                                }})})})}),
                              clock);
            render_settle::showOffscreen(host, QSize(300, 200));
            settle(host);
            std::function<QWidget*(tk::Element*, const QString&)> find = [&](tk::Element* e, const QString& key) -> QWidget* {
                if (e->widget().key().value() == key) return host.viewOf(e);
                QWidget* found = nullptr;
                e->visitChildren([&](tk::Element* ch) {
                    if (!found) found = find(ch, key);
                });
                return found;
            };
            QWidget* tall = find(host.binding().rootElement(), QStringLiteral("tall"));
            QWidget* low = find(host.binding().rootElement(), QStringLiteral("low"));
            QWidget* next = find(host.binding().rootElement(), QStringLiteral("next"));
            ASSERT_TRUE(tall && low && next);
            ASSERT_EQ(tall->parentWidget(), low->parentWidget());
            EXPECT_EQ(low->y() - tall->y(), c.down);
            EXPECT_EQ(next->y() - tall->y(), 45) << "the next run starts below the tall item";
            // The low item follows the tall one along the run.
            if (dir == tk::TextDirection::ltr) EXPECT_EQ(low->x(), tall->x() + 50);
            else EXPECT_EQ(low->x() + low->width() + 10, tall->x());
        }
}

}  // namespace wrap_render_test
