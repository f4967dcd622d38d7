// Wrapped text in columns sized to their children (list tiles, list views):
// every line of a wrapped text gets its room once the width is known, and a
// scrolling page starts right below its app bar. A spacer takes the free room
// of its row, so a bar without a title keeps its leading button at the start.
#include "tests/toolkit_render/settle_window.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/qt/views.h"
#include "toolkit/scaffold.h"
#include "toolkit/tk.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLayout>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

namespace wrapped_text_render_test {

using render_settle::settle;

TEST(WrappedTextRender, TileSubtitlesAndRowTextsGetEveryLineAndTheListStartsBelowTheBar) {
    const QString longText = QStringLiteral("Short films, and how to use every part of the app, one step at a time");
    std::vector<tk::WidgetPtr> rows;
    for (int i = 0; i < 3; ++i)
        rows.push_back(tk::Card({.child = tk::ListTile({.leading = tk::SizedBox({.width = 24, .height = 24}),
                                                        .title = tk::Text(QStringLiteral("Tile %1").arg(i)),
                                                        .subtitle = tk::Text(longText),
                                                        .trailing = tk::SizedBox({.width = 24, .height = 24}),
                                                        .onTap = [] {}})}));
    rows.push_back(tk::Row({.children = {tk::Expanded(tk::Text(longText + u' ' + longText)), tk::Text("end")}}));
    rt::FakeClock clock;
    tk::qt::Host host(tk::App({.home = tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text("Title")}),
                                                     .body = tk::ListView({.padding = tk::EdgeInsets::all(16),
                                                                           .children = rows})})}),
                      clock);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    for (const int width : {420, 300}) {
        SCOPED_TRACE(width);
        host.resize(width, 900);
        host.show();
        settle(host);
        int wrapped = 0;
        int firstTileTop = 100000;
        for (QWidget* w : host.findChildren<QWidget*>()) {
            auto* text = dynamic_cast<tk::qt::TextView*>(w);  // the views carry no meta-object of their own
            if (!text || !text->isVisible()) continue;
            if (text->text() == longText || text->text().startsWith(longText + QStringLiteral(" "))) {
                EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
                if (text->heightForWidth(text->width()) > text->fontMetrics().height() * 3 / 2) ++wrapped;
            }
            if (text->text() == u"Tile 0") firstTileTop = text->mapTo(&host, QPoint(0, 0)).y();
        }
        EXPECT_EQ(wrapped, 4) << "the texts wrap at this width";
        // App bar (56), list padding (16), card margin (4), tile padding (8).
        EXPECT_LE(firstTileTop, 56 + 16 + 4 + 8 + 4);
    }
}

// A text with line breaks shows one line per part, however wide its room.
TEST(WrappedTextRender, ALineBreakStartsANewLine) {
    for (const int width : {900, 300}) {
        SCOPED_TRACE(width);
        const auto view = [](const QString& text) {
            auto v = std::make_unique<tk::qt::TextView>();
            v->setContent(text, QApplication::font(), Qt::black, Qt::AlignLeft, Qt::LeftToRight, 0, false, true, 0);
            return v;
        };
        const auto one = view(QStringLiteral("First part"));
        const auto three = view(QStringLiteral("First part\nSecond part\nThird"));
        EXPECT_GE(three->heightForWidth(width), one->heightForWidth(width) * 5 / 2);
        const auto blank = view(QStringLiteral("Above\n\nBelow"));
        EXPECT_GE(blank->heightForWidth(width), one->heightForWidth(width) * 5 / 2) << "an empty line keeps its room";
    }
}

// A wrapping text's smallest size is three average characters wide and a
// line tall in its own font: a view given another font (a style change)
// reports that font's, and a view of the font measured before the same.
TEST(WrappedTextRender, TheSmallestSizeFollowsTheFont) {
    tk::qt::installFonts();
    const auto expected = [](const QFont& f) {
        const QFontMetricsF fm(f);
        return QSize(int(std::ceil(fm.averageCharWidth() * 3)), int(std::ceil(fm.height())));
    };
    QFont small = QApplication::font(), large = QApplication::font();
    small.setPixelSize(12);
    large.setPixelSize(40);
    large.setWeight(QFont::Bold);
    ASSERT_NE(expected(small), expected(large));
    tk::qt::TextView v;
    v.setContent(QStringLiteral("Oil change due"), small, Qt::black, Qt::AlignLeft, Qt::LeftToRight, 0, false, true, 0);
    EXPECT_EQ(v.minimumSizeHint(), expected(small));
    v.setContent(QStringLiteral("Oil change due"), large, Qt::black, Qt::AlignLeft, Qt::LeftToRight, 0, false, true, 0);
    EXPECT_EQ(v.minimumSizeHint(), expected(large));
    tk::qt::TextView again;
    again.setContent(QStringLiteral("Tyres"), small, Qt::black, Qt::AlignLeft, Qt::LeftToRight, 0, false, true, 0);
    EXPECT_EQ(again.minimumSizeHint(), expected(small));
}

// In a right-to-left view a text without any right-to-left letter (an
// amount with its sign, a distance with its unit) keeps its own order: the
// sign stays before the number and the unit after it.
TEST(WrappedTextRender, ALatinTextInARightToLeftViewKeepsItsOrder) {
    tk::qt::installFonts();
    QFont font = QApplication::font();
    font.setPixelSize(20);
    const auto drawn = [&](const QString& text, Qt::LayoutDirection dir) {
        tk::qt::TextView v;
        v.setContent(text, font, Qt::black, Qt::AlignRight, dir, 0, false, true, 0);
        v.resize(300, 40);
        QImage image(v.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        v.render(&image);
        return image;
    };
    for (const char* text : {"+28", "-$0.5", "600 km"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(drawn(QString::fromLatin1(text), Qt::RightToLeft), drawn(QString::fromLatin1(text), Qt::LeftToRight));
    }
    // A text with an Arabic letter is laid out right to left.
    const QString mixed = QString::fromUtf8("km \u0627\u0644\u0645\u0633\u0627\u0641\u0629");
    EXPECT_NE(drawn(mixed, Qt::RightToLeft), drawn(mixed, Qt::LeftToRight));
}

TEST(WrappedTextRender, ASpacerTakesTheFreeRoomSoTheLeadingButtonStaysAtTheStart) {
    for (const tk::TextDirection dir : {tk::TextDirection::ltr, tk::TextDirection::rtl}) {
        SCOPED_TRACE(int(dir));
        rt::FakeClock clock;
        tk::qt::Host host(tk::Directionality({.textDirection = dir,
                                              .child = tk::Scaffold({.appBar = tk::AppBar({.leading = tk::Text(QStringLiteral("back"))}),
                                                                     .body = tk::Text(QStringLiteral("body"))})}),
                          clock);
        render_settle::showOffscreen(host, QSize(1000, 300));
        settle(host);
        int x = -1;
        for (QWidget* w : host.findChildren<QWidget*>())
            if (auto* text = dynamic_cast<tk::qt::TextView*>(w); text && text->text() == u"back")
                x = text->mapTo(&host, QPoint(text->width() / 2, 0)).x();
        ASSERT_GE(x, 0);
        // The leading box is 56 wide at the start edge.
        if (dir == tk::TextDirection::ltr) EXPECT_LE(x, 56);
        else EXPECT_GE(x, 1000 - 56);
    }
}

}  // namespace wrapped_text_render_test
