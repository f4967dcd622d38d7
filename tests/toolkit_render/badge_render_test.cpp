// A badge's count sits in a small round mark at the top-end corner of what
// it marks: one digit in a circle, the digits centred in the mark.
#include "tests/toolkit_render/settle_window.h"
#include "toolkit/controls/navigation.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/tk.h"

#include <QApplication>
#include <QLayout>
#include <gtest/gtest.h>

namespace badge_render_test {

using render_settle::settle;

// The mark of `label` on an icon in an app bar: the round mark and the
// count's text view, in window coordinates.
struct Mark {
    QRect box, text;
};

Mark markOf(const QString& label) {
    rt::FakeClock clock;
    tk::qt::Host host(tk::App({.home = tk::Scaffold({.appBar = tk::AppBar(
                                                         {.title = tk::Text("Title"),
                                                          .actions = {tk::IconButton({.icon = tk::Badge({.label = label, .child = tk::Icon(tk::IconData{0xE88A})}),
                                                                                      .onPressed = [] {}})}})})}),
                      clock);
    render_settle::showOffscreen(host, QSize(400, 300));
    settle(host);
    Mark m;
    for (QWidget* w : host.findChildren<QWidget*>()) {
        auto* text = dynamic_cast<tk::qt::TextView*>(w);  // the views carry no meta-object of their own
        if (!text || text->text() != label) continue;
        m.text = QRect(text->mapTo(&host, QPoint(0, 0)), text->size());
        // The mark is the text's nearest ancestor wider than it by its padding.
        for (QWidget* p = text->parentWidget(); p && p != &host; p = p->parentWidget())
            if (p->width() > text->width()) {
                m.box = QRect(p->mapTo(&host, QPoint(0, 0)), p->size());
                break;
            }
    }
    return m;
}

TEST(BadgeRender, TheCountIsCentredInItsMarkAndOneDigitMakesACircle) {
    for (const QString& label : {QStringLiteral("2"), QStringLiteral("12"), QStringLiteral("99+")}) {
        SCOPED_TRACE(label.toStdString());
        const Mark m = markOf(label);
        ASSERT_FALSE(m.text.isEmpty());
        ASSERT_FALSE(m.box.isEmpty());
        EXPECT_EQ(m.box.height(), 16);
        EXPECT_LE(std::abs(m.text.center().x() - m.box.center().x()), 1) << "the count is centred";
        EXPECT_LE(m.box.width(), m.text.width() + 8 + 1) << "the mark is as wide as its count and padding";
        if (label.size() == 1) EXPECT_EQ(m.box.width(), 16) << "one digit: a circle";
    }
}

}  // namespace badge_render_test
