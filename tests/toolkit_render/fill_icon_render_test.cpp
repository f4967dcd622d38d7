// A filled icon box draws its glyph at a share of its shorter side within
// limits, sized from where the layout puts it (no second build), and looks
// exactly like a coloured box holding a centred icon of that size.
#include "tests/toolkit_render/settle_window.h"
#include "toolkit/fill_icon.h"
#include "toolkit/qt/fill_icon_view.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/tk.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

namespace fill_icon_render_test {

using render_settle::settle;

constexpr tk::Color kGround = 0xFFE8ECEF, kInk = 0xFF6B7280;
const tk::IconData kGlyph{0xE1A1};

struct Shown {
    QImage picture;
    double glyph = -1;  // the filled icon's glyph, when one is shown
    int builds = 0;  // of the page around it
};

// `box` in a window of 400 x 300 (top-left, so both pictures line up).
Shown show(const std::function<tk::WidgetPtr()>& box, QSize size) {
    rt::FakeClock clock;
    auto builds = std::make_shared<int>(0);
    tk::qt::Host host(tk::App({.home = tk::Align({.alignment = tk::Alignment::topLeft(),
                                                  .child = tk::Builder([box, size, builds](tk::BuildContext&) -> tk::WidgetPtr {
                                                      ++*builds;
                                                      return tk::SizedBox({.width = double(size.width()), .height = double(size.height()), .child = box()});
                                                  })})}),
                      clock);
    render_settle::showOffscreen(host, QSize(400, 300));
    settle(host);
    Shown s;
    s.picture = host.grab().toImage();
    for (QWidget* w : host.findChildren<QWidget*>())
        if (const double g = tk::qt::fillIconGlyphShown(w); g >= 0) s.glyph = g;
    s.builds = *builds;
    return s;
}

TEST(FillIconRender, TheGlyphFollowsTheBoxAndLooksLikeACentredIconOnAColouredBox) {
    const struct {
        QSize box;
        double glyph;
    } cases[] = {{{100, 100}, 40}, {{30, 30}, 18}, {{300, 200}, 72}, {{120, 61}, 24.4}, {{61, 90}, 24.4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.box.width()).arg(c.box.height()).toStdString());
        const Shown filled = show([]() -> tk::WidgetPtr { return std::make_shared<tk::FillIcon>(tk::FillIconArgs{.icon = kGlyph, .background = kGround, .color = kInk}); },
                                  c.box);
        EXPECT_DOUBLE_EQ(filled.glyph, c.glyph);
        EXPECT_EQ(filled.builds, 1) << "sized as it is laid out, not built again";
        const double glyph = c.glyph;
        const Shown plain = show(
            [glyph]() -> tk::WidgetPtr {
                return tk::Container({.color = kGround, .alignment = tk::Alignment::center(), .child = tk::Icon(kGlyph, {.size = glyph, .color = kInk})});
            },
            c.box);
        EXPECT_TRUE(filled.picture == plain.picture) << "the same pixels as an icon centred on a coloured box";
        // The box is filled, and the glyph drawn in its middle.
        const QImage& p = filled.picture;
        EXPECT_EQ(p.pixelColor(1, 1).rgba(), kGround.argb);
        EXPECT_EQ(p.pixelColor(c.box.width() - 2, c.box.height() - 2).rgba(), kGround.argb);
        int inked = 0;
        for (int y = 0; y < c.box.height(); ++y)
            for (int x = 0; x < c.box.width(); ++x)
                if (p.pixelColor(x, y).rgba() != kGround.argb) ++inked;
        EXPECT_GT(inked, 0) << "a glyph is drawn";
    }
}

TEST(FillIconRender, TheLimitsAndShareAreTheCallers) {
    const tk::FillIcon small({.fraction = 0.5, .minSize = 10, .maxSize = 20});
    EXPECT_DOUBLE_EQ(small.glyphSize(8, 100), 10);
    EXPECT_DOUBLE_EQ(small.glyphSize(30, 36), 15);
    EXPECT_DOUBLE_EQ(small.glyphSize(500, 500), 20);
    // Limits given the wrong way round: the lower one wins.
    EXPECT_DOUBLE_EQ(tk::FillIcon({.minSize = 30, .maxSize = 20}).glyphSize(500, 500), 30);
}

}  // namespace fill_icon_render_test
