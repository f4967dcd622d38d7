// A button given a box of its own (a key of a pad, a slot of a grid) fills
// it, and what it shows stands in its middle in either direction: a short
// label is laid out no wider than itself, so its digit is not set against
// the start of a wider line.
#include "tests/toolkit_render/settle_window.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <QDir>
#include <cmath>
#include <gtest/gtest.h>

namespace button_fill_render_test {

// The middle of the box around the dark ink inside `r` of `img` (its
// border left out).
std::optional<QPointF> inkMiddle(const QImage& img, const QRect& r) {
    // The edges start crossed over: for a box from 10 to 109, left starts at 109 and right at 10.
    // The first dark pixel then sets them all, and a box without ink leaves left greater than
    // right.
    int left = r.right(), right = r.left(), top = r.bottom(), bottom = r.top();
    // Four pixels are skipped on each side so that a dark border isn't taken for ink. The box must
    // lie within the picture, as pixels are read by its coordinates directly. Pale edge pixels of
    // a glyph, at a grey of 110 or more, don't count.
    for (int j = r.top() + 4; j <= r.bottom() - 4; ++j)
        for (int i = r.left() + 4; i <= r.right() - 4; ++i)
            if (qGray(img.pixel(i, j)) < 110) {
                left = std::min(left, i);
                right = std::max(right, i);
                top = std::min(top, j);
                bottom = std::max(bottom, j);
            }
    if (left > right) return std::nullopt;
    // A pixel covers the space from its number to the next, so ink in pixels 10 to 13 reaches from
    // 10 to 14 and its middle is (10 + 13 + 1) / 2 = 12. Without the one added, each middle would
    // be half a pixel short of the layout's centre.
    return QPointF((left + right + 1) / 2.0, (top + bottom + 1) / 2.0);
}

TEST(ButtonFill, AButtonFillsTheBoxItIsGivenWithItsFaceInTheMiddle) {
    // Fonts come before the first host, since the size of a label depends on the font it is
    // measured with.
    tk::qt::installFonts();
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        rt::FakeClock clock;
        // Black is given outright so that the faces fall under the grey limit of inkMiddle
        // whatever colour the theme gives a button's label.
        const tk::TextStyle ink{.fontSize = 22, .color = tk::Color(0xFF000000)};
        auto key = [&](const char* t) {
            // The key sits on the button itself, inside the padding of 3, so the rectangle found
            // later is the button's own and its height is the full 52.
            return tk::Expanded({.child = tk::Padding({.padding = tk::EdgeInsets::all(3),
                                                       .child = tk::SizedBox({.height = 52,
                                                                              .child = tk::OutlinedButton({.onPressed = [] {},
                                                                                                           .child = tk::Text(t, {.style = ink}),
                                                                                                           .style = {.padding = tk::EdgeInsets::all(4)},
                                                                                                           .key = QStringLiteral("key-%1").arg(t)})})})});
        };
        // A face of two lines, an icon over a word, in a taller slot.
        const tk::WidgetPtr big = tk::SizedBox(
            {.width = 160,
             .height = 76,
             .child = tk::OutlinedButton({.onPressed = [] {},
                                          .child = tk::Column({.mainAxisAlignment = tk::MainAxisAlignment::center,
                                                               .mainAxisSize = tk::MainAxisSize::min,
                                                               .spacing = 4,
                                                               .children = {tk::SizedBox({.width = 20, .height = 20, .child = tk::ColoredBox(tk::Color(0xFF000000))}),
                                                                            tk::Text("Fare", {.style = ink})}}),
                                          .key = "big"})});
        // The row is held to left-to-right, so the keys stand in the same order for both languages
        // while the page's language still changes.
        tk::qt::Host host(tk::App({.home = tk::Scaffold({.body = tk::Column({.children = {
                                                             tk::Row({.textDirection = tk::TextDirection::ltr, .children = {key("1"), key("7"), key("0")}}),
                                                             big}})}),
                                   .theme = tk::ThemeData::light(),
                                   .locale = {QString::fromLatin1(lang)}}),
                          clock);
        render_settle::showOffscreen(host, QSize(400, 300));
        render_settle::settle(host, 5, &clock);
        // A new QImage holds undefined pixels, so it is filled with white before drawing. It has
        // one pixel to each unit of the window, which lets layout rectangles be used on it
        // unscaled.
        QImage img(host.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        host.render(&img);
        // Leaves one picture per language in the working directory for looking at. The result of
        // the save isn't checked, so a folder that can't be written to doesn't fail the test.
        img.save(QDir::current().filePath(QStringLiteral("button-fill-%1.png").arg(QString::fromLatin1(lang))));
        for (const QString& k : {QStringLiteral("key-1"), QStringLiteral("key-7"), QStringLiteral("key-0"), QStringLiteral("big")}) {
            SCOPED_TRACE(k.toStdString());
            // The key must match exactly one element. This is asserted, not just expected, because
            // front() of an empty result would be undefined.
            const auto found = tk::testing::find::byKey(k).evaluate(host.binding().rootElement());
            ASSERT_EQ(found.size(), 1u);
            const std::optional<QRectF> at = host.binding().rectOf(*found.front());
            ASSERT_TRUE(at);
            EXPECT_EQ(int(at->height()), k == u"big" ? 76 : 52) << "the button takes its box's height";
            const std::optional<QPointF> middle = inkMiddle(img, at->toRect());
            ASSERT_TRUE(middle) << "the face is drawn";
            // Ink is seldom exactly centred in its line, hence the leeway, which is larger
            // downwards because a line keeps room above and below its digits. A label set at the
            // start is still caught: a digit 12 wide at the start of a line of 112 has its middle
            // 50 away from the line's.
            EXPECT_NEAR(middle->x(), at->center().x(), 2.0) << "across";
            EXPECT_NEAR(middle->y(), at->center().y(), 4.0) << "down";
        }
    }
}

// A segment of a segmented button sets its label in its middle, in either
// direction, however short the label is.
TEST(ButtonFill, ASegmentSetsItsLabelInItsMiddle) {
    tk::qt::installFonts();
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        rt::FakeClock clock;
        // The three labels differ in length, and "7" is the telling one, as a short label moves
        // furthest when it is set at the start. The prefix gives the segments the keys seg-0 to
        // seg-2 looked up below.
        tk::qt::Host host(tk::App({.home = tk::Scaffold({.body = tk::Padding(
                                                             {.padding = tk::EdgeInsets::all(20),
                                                              .child = tk::SegmentedButton<int>({.segments = {{.value = 0, .label = "7"},
                                                                                                              {.value = 1, .label = "Km"},
                                                                                                              {.value = 2, .label = "Fuel"}},
                                                                                                 .onSelectionChanged = [](const std::set<int>&) {},
                                                                                                 .keyPrefix = "seg"})})}),
                                   .theme = tk::ThemeData::light(),
                                   .locale = {QString::fromLatin1(lang)}}),
                          clock);
        render_settle::showOffscreen(host, QSize(640, 200));
        render_settle::settle(host, 5, &clock);
        QImage img(host.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        host.render(&img);
        for (int i = 0; i < 3; ++i) {
            const QString k = QStringLiteral("seg-%1").arg(i);
            SCOPED_TRACE(k.toStdString());
            const auto found = tk::testing::find::byKey(k).evaluate(host.binding().rootElement());
            ASSERT_EQ(found.size(), 1u);
            const std::optional<QRectF> at = host.binding().rectOf(*found.front());
            ASSERT_TRUE(at);
            // The padding leaves 600 of the 640, about 200 for each segment. A segment that merely
            // wrapped its label would be centred on it anyway, so the check on the middle means
            // something only when the segment is wide.
            ASSERT_GT(at->width(), 150) << "the segments share the row";
            const std::optional<QPointF> middle = inkMiddle(img, at->toRect());
            ASSERT_TRUE(middle) << "the label is drawn";
            // Only the place across is checked here, with one unit more leeway than for the keys
            // above.
            EXPECT_NEAR(middle->x(), at->center().x(), 3.0) << "across";
        }
    }
}

}  // namespace button_fill_render_test
