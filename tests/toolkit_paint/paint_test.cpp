// Paths, canvases and shapes, checked on offscreen renders (pixel probes).
#include "toolkit/testing/pixels.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QToolTip>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

using tk::testing::pixel;
using tk::testing::render;

namespace {

tk::WidgetPtr painted(std::function<void(tk::Canvas&, tk::Size)> fn, double w = 200, double h = 100) {
    return tk::Align({.alignment = tk::Alignment::topLeft(),
                      .child = tk::CustomPaint({.painter = std::make_shared<tk::FunctionPainter>(std::move(fn), QVariantMap{}), .width = w, .height = h})});
}

QImage draw(std::function<void(tk::Canvas&, tk::Size)> fn, std::optional<tk::TextDirection> dir = std::nullopt) {
    return render(painted(std::move(fn)), {200, 100}, {.textDirection = dir});
}

}  // namespace

TEST(Path, ReadsSvgPathData) {
    struct Case {
        const char* data;
        QRectF bounds;
    };
    const Case cases[] = {
        {"M10 10 h 20 v 20 H 10 Z", QRectF(10, 10, 20, 20)},
        {"m10,10 l20,0 l0,20 z", QRectF(10, 10, 20, 20)},
        {"M0 0 L10 0 10 10", QRectF(0, 0, 10, 10)},  // implicit line-to after a move
        {"M0 0C0 10 10 10 10 0", QRectF(0, 0, 10, 7.5)},
        {"M0 0Q5 10 10 0T20 0", QRectF(0, -5, 20, 10)},  // the reflected control goes below
        {"M0 5A5 5 0 0 0 10 5", QRectF(0, 5, 10, 5)},  // a half circle below (sweep 0, y down)
        {"M1e1 0L2E1 0", QRectF(10, 0, 10, 0)},
        {"M0 0 L10 0 L", QRectF(0, 0, 10, 0)},  // a cut-off command ends the path
    };
    for (const auto& c : cases) {
        const QRectF b = tk::Path::fromSvg(QString::fromLatin1(c.data)).qt().controlPointRect();
        const QRectF r = tk::Path::fromSvg(QString::fromLatin1(c.data)).bounds();
        EXPECT_NEAR(r.left(), c.bounds.left(), 0.3) << c.data;
        EXPECT_NEAR(r.top(), c.bounds.top(), 0.3) << c.data;
        EXPECT_NEAR(r.width(), c.bounds.width(), 0.3) << c.data;
        EXPECT_NEAR(r.height(), c.bounds.height(), 0.3) << c.data;
        (void)b;
    }
    EXPECT_TRUE(tk::Path::fromSvg("garbage").isEmpty());
    EXPECT_TRUE(tk::Path::fromSvg("10 10 L 20 20").isEmpty());
}

TEST(Path, TrimsByAFractionOfItsLength) {
    const tk::Path p = tk::Path().moveTo(0, 0).lineTo(100, 0).moveTo(0, 10).lineTo(100, 10);
    EXPECT_NEAR(p.length(), 200, 1e-6);
    const tk::Path half = p.trimmed(0.5);
    EXPECT_NEAR(half.length(), 100, 0.5);
    EXPECT_NEAR(half.bounds().height(), 0, 1e-6);  // only the first line
    EXPECT_NEAR(p.trimmed(0.75).bounds().right(), 100, 1e-6);
    EXPECT_NEAR(p.trimmed(0.75).length(), 150, 0.5);
    EXPECT_TRUE(p.trimmed(0).isEmpty());
    EXPECT_EQ(p.trimmed(1.5).length(), p.length());
}

TEST(Pixels, LinearGradientStopsLandWhereTheyShould) {
    const QImage img = draw([](tk::Canvas& c, tk::Size s) {
        tk::Paint p;
        p.gradient = tk::Gradient::linear(tk::Alignment::centerLeft(), tk::Alignment::centerRight(), {0xFFFF0000, 0xFF0000FF, 0xFF0000FF}, {0, 0.5, 1});
        c.drawRect(QRectF(0, 0, s.width, s.height), p);
    });
    EXPECT_GT(pixel(img, 1, 50).red(), 240);
    EXPECT_NEAR(pixel(img, 50, 50).red(), 128, 8);  // half way to the first stop
    EXPECT_NEAR(pixel(img, 50, 50).blue(), 128, 8);
    EXPECT_LT(pixel(img, 150, 50).red(), 8);  // past the stop: blue only
    EXPECT_GT(pixel(img, 150, 50).blue(), 245);
}

TEST(Pixels, DirectionalGradientsMirrorInRightToLeft) {
    auto fn = [](tk::Canvas& c, tk::Size s) {
        tk::Paint p;
        p.gradient = tk::Gradient::linear(tk::Alignment::centerStart(), tk::Alignment::centerEnd(), {0xFFFF0000, 0xFF0000FF});
        c.drawRect(QRectF(0, 0, s.width, s.height), p);
    };
    const QImage ltr = draw(fn), rtl = draw(fn, tk::TextDirection::rtl);
    EXPECT_GT(pixel(ltr, 2, 50).red(), 230);
    EXPECT_GT(pixel(rtl, 2, 50).blue(), 230);
    EXPECT_GT(pixel(rtl, 197, 50).red(), 230);
}

TEST(Pixels, RadialGradientWithAFocalOffset) {
    const QImage img = draw([](tk::Canvas& c, tk::Size s) {
        tk::Paint p;
        p.gradient = tk::Gradient::radial(tk::Alignment::center(), 0.5, {0xFFFFFFFF, 0xFF000000}, {}, tk::Alignment{-0.5, 0});
        c.drawRect(QRectF(0, 0, s.width, s.height), p);
    });
    // The bright focus sits left of the centre.
    EXPECT_GT(pixel(img, 50, 50).red(), pixel(img, 150, 50).red() + 40);
}

TEST(Pixels, AClipCutsWithASmoothEdge) {
    const QImage img = draw([](tk::Canvas& c, tk::Size) {
        c.fill(0xFFFFFFFF);
        c.save();
        c.clipPath(tk::Path().addOval(QRectF(50, 0, 100, 100)));
        c.fill(0xFF000000);
        c.restore();
        c.drawRect(QRectF(0, 0, 10, 10), tk::Paint::fill(0xFFFF0000));  // after restore: no clip
    });
    EXPECT_LT(pixel(img, 100, 50).red(), 10);  // inside
    EXPECT_GT(pixel(img, 52, 5).red(), 245);  // outside the circle
    EXPECT_GT(pixel(img, 5, 5).red(), 245);
    EXPECT_LT(pixel(img, 5, 5).green(), 10);
    // Along the edge some pixels are neither black nor white.
    int between = 0;
    for (int x = 50; x < 100; ++x) {
        const int v = pixel(img, x, 20).red();
        if (v > 20 && v < 235) ++between;
    }
    EXPECT_GE(between, 1);
}

TEST(Pixels, ABlurredHaloIsBrighterThanTheBackground) {
    const QImage img = draw([](tk::Canvas& c, tk::Size) {
        c.fill(0xFF101010);
        tk::Paint glow = tk::Paint::stroke(0xFFFFFFFF, 4, tk::StrokeCap::round);
        glow.blurSigma = 6;
        c.drawLine(20, 50, 180, 50, glow);
    });
    const int bg = pixel(img, 100, 5).red();
    const int halo = pixel(img, 100, 58).red();
    const int core = pixel(img, 100, 50).red();
    EXPECT_NEAR(bg, 16, 3);
    EXPECT_GT(halo, bg + 15);
    EXPECT_GT(core, halo);
    EXPECT_LT(core, 255);  // blurred, so not the full stroke colour
}

TEST(Pixels, AShadowThatSlidesByFractionsOfAPixelReusesItsBlur) {
    // A painter that slides what it draws by fractions of a pixel each frame.
    const std::uint64_t before = tk::blursMade();
    for (int i = 0; i < 20; ++i) {
        const double x = 10 + i * 0.05;
        (void)draw([x](tk::Canvas& c, tk::Size) {
            c.fill(0xFFFFFFFF);
            c.translate(x, 0);
            c.drawShadow(tk::Path().addRect(QRectF(0, 20, 120, 60)), 0x66000000, 6, 0, 3);
        });
    }
    EXPECT_LE(tk::blursMade() - before, 5u);
}

TEST(Pixels, AShadowIsBlurredOnceForBothDirectionsAndAGradientByItsStartTurns) {
    const auto shadow = [](tk::Canvas& c, tk::Size) {
        c.fill(0xFFFFFFFF);
        c.drawShadow(tk::Path().addRect(QRectF(30, 20, 120, 60)), 0x66000000, 6, 2, 3);
    };
    const QImage ltr = draw(shadow);
    const std::uint64_t before = tk::blursMade();
    EXPECT_EQ(draw(shadow, tk::TextDirection::rtl), ltr);
    EXPECT_EQ(tk::blursMade() - before, 0u);

    // A blurred fill whose gradient runs from its start is blurred anew, mirrored.
    const auto glow = [](tk::Canvas& c, tk::Size) {
        c.fill(0xFFFFFFFF);
        tk::Paint p = tk::Paint::fill(0xFF000000);
        p.gradient = tk::Gradient::linear(tk::Alignment::centerStart(), tk::Alignment::centerEnd(), {0xFFFF0000, 0xFF0000FF});
        p.blurSigma = 3;
        c.drawRect(QRectF(20, 20, 160, 60), p);
    };
    const QImage glowLtr = draw(glow), glowRtl = draw(glow, tk::TextDirection::rtl);
    EXPECT_GT(pixel(glowLtr, 30, 50).red(), 150);
    EXPECT_GT(pixel(glowRtl, 30, 50).blue(), 150);
}

TEST(Pixels, ALayerIsCompositedThroughARadialMask) {
    const QImage img = draw([](tk::Canvas& c, tk::Size s) {
        c.fill(0xFFFFFFFF);
        tk::Gradient fade = tk::Gradient::radial(tk::Alignment::center(), 0.5, {0xFF000000, 0xFF000000, 0x00000000}, {0, 0.35, 1});
        fade.stretch = true;
        c.saveLayer({}, 1.0, fade);
        c.fill(0xFF0000FF);
        c.restore();
        (void)s;
    });
    EXPECT_GT(pixel(img, 100, 50).blue(), 250);
    EXPECT_LT(pixel(img, 100, 50).red(), 5);  // the centre shows the layer fully
    EXPECT_GT(pixel(img, 1, 1).red(), 245);  // the corners show none of it
    const int mid = pixel(img, 170, 50).red();  // the stretched ellipse fades toward the sides
    EXPECT_GT(mid, 40);
    EXPECT_LT(mid, 235);
}

TEST(Pixels, ShapesBevelRoundAndFollowTheDirection) {
    // On the app's page ground (light), a black shape.
    auto box = [](tk::ShapeBorder shape) {
        return tk::Align({.alignment = tk::Alignment::topLeft(),
                          .child = tk::SizedBox({.width = 100, .height = 100,
                                                 .child = tk::ShapedBox({.shape = shape, .color = 0xFF000000})})});
    };
    const QImage bevel = render(box(tk::ShapeBorder::bevelled(20)), {120, 120});
    EXPECT_GT(pixel(bevel, 4, 4).red(), 200);  // the cut corner
    EXPECT_LT(pixel(bevel, 15, 15).red(), 10);  // inside the cut line
    EXPECT_LT(pixel(bevel, 50, 1).red(), 10);
    EXPECT_GT(pixel(bevel, 96, 96).red(), 200);

    const tk::ShapeBorder leaf = tk::ShapeBorder::rounded(tk::Radii{.topStart = 30});
    const QImage ltr = render(box(leaf), {120, 120});
    const QImage rtl = render(box(leaf), {120, 120}, {.textDirection = tk::TextDirection::rtl});
    EXPECT_GT(pixel(ltr, 2, 2).red(), 200);  // rounded top-left
    EXPECT_LT(pixel(ltr, 98, 1).red(), 10);
    EXPECT_LT(pixel(rtl, 1, 1).red(), 10);  // in right-to-left the top-right is the start
    EXPECT_GT(pixel(rtl, 97, 2).red(), 200);

    const QImage ring = render(box(tk::ShapeBorder::circle(tk::BorderSide{0xFFFF0000, 4})), {120, 120});
    EXPECT_GT(pixel(ring, 50, 1).red(), 200);  // the border on the circle's top
    EXPECT_LT(pixel(ring, 50, 1).green(), 60);
    EXPECT_GT(pixel(ring, 3, 3).green(), 200);  // outside the circle
}

// A child that fills a round box is cut to its corners; one held well inside
// by the box's padding needs no cut, and is drawn whole.
TEST(Shapes, ChildrenAreCutToTheOutlineOnlyWhereTheyReachIt) {
    auto box = [](tk::EdgeInsets padding, tk::Color inner) {
        return tk::Align({.alignment = tk::Alignment::topLeft(),
                          .child = tk::SizedBox({.width = 100,
                                                 .height = 100,
                                                 .child = tk::ShapedBox({.shape = tk::ShapeBorder::rounded(24),
                                                                         .color = 0xFF000000,
                                                                         .padding = padding,
                                                                         .child = tk::ColoredBox(inner)})})});
    };
    const QImage full = render(box(tk::EdgeInsets::all(0), 0xFFFF0000), {120, 120});
    EXPECT_GT(pixel(full, 1, 1).green(), 200);  // the cut corner shows the ground behind
    EXPECT_GT(pixel(full, 50, 50).red(), 200);
    EXPECT_LT(pixel(full, 50, 50).green(), 10);
    // Inset by 8 the child's corner (8, 8) lies within the 24 px round.
    const QImage inset = render(box(tk::EdgeInsets::all(8), 0xFFFF0000), {120, 120});
    EXPECT_GT(pixel(inset, 8, 8).red(), 200);
    EXPECT_LT(pixel(inset, 8, 8).green(), 10);
    EXPECT_GT(pixel(inset, 91, 91).red(), 200);
    EXPECT_GT(pixel(inset, 1, 1).green(), 200);
    EXPECT_LT(pixel(inset, 4, 50).red(), 10);  // the box's own ground round the child
}

TEST(Paths, ShapeOutlinesLerpAndClampTheirRadii) {
    const tk::ShapeBorder a = tk::ShapeBorder::rounded(10), b = tk::ShapeBorder::rounded(30);
    EXPECT_DOUBLE_EQ(a.lerp(b, 0.5).radii.topStart, 20);
    // Radii larger than the box are scaled so the corners meet, not overlap.
    const QRectF r = tk::ShapeBorder::rounded(500).outerPath(QRectF(0, 0, 100, 40), tk::TextDirection::ltr).bounds();
    EXPECT_NEAR(r.width(), 100, 0.01);
    EXPECT_NEAR(r.height(), 40, 0.01);
    EXPECT_TRUE(tk::ShapeBorder::stadium().outerPath(QRectF(0, 0, 100, 40), tk::TextDirection::ltr).contains(50, 1));
    EXPECT_FALSE(tk::ShapeBorder::stadium().outerPath(QRectF(0, 0, 100, 40), tk::TextDirection::ltr).contains(1, 1));
}

namespace {
class CountingPainter : public tk::CustomPainter {
public:
    CountingPainter(int value, std::shared_ptr<int> paints) : value(value), paints(std::move(paints)) {}
    void paint(tk::Canvas& c, tk::Size s) const override {
        ++*paints;
        c.drawRect(QRectF(0, 0, s.width, s.height), tk::Paint::fill(0xFF00FF00));
    }
    bool shouldRepaint(const tk::CustomPainter& old) const override { return static_cast<const CountingPainter&>(old).value != value; }
    int value;
    std::shared_ptr<int> paints;
};
}  // namespace

TEST(CustomPaint, RepaintsOnlyWhenItsInputsChangeAndABoundaryKeepsThePicture) {
    auto paints = std::make_shared<int>(0);
    auto same = std::make_shared<CountingPainter>(1, paints);
    EXPECT_FALSE(tk::painterChanged(same, std::make_shared<CountingPainter>(1, paints)));
    EXPECT_TRUE(tk::painterChanged(same, std::make_shared<CountingPainter>(2, paints)));
    EXPECT_TRUE(tk::painterChanged(same, nullptr));

    rt::FakeClock clock;
    tk::qt::Host host(tk::RepaintBoundary(tk::CustomPaint({.painter = same, .width = 50, .height = 50})), clock);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(50, 50);
    host.show();
    host.drawFrame();
    QImage img(50, 50, QImage::Format_ARGB32_Premultiplied);
    host.render(&img);
    host.render(&img);
    EXPECT_EQ(*paints, 1);  // the second draw used the kept picture
    EXPECT_GT(img.pixelColor(25, 25).green(), 250);
    host.setRoot(tk::RepaintBoundary(tk::CustomPaint({.painter = std::make_shared<CountingPainter>(1, paints), .width = 50, .height = 50})));
    host.drawFrame();
    host.render(&img);
    EXPECT_EQ(*paints, 1);  // equal inputs: not drawn again
    host.setRoot(tk::RepaintBoundary(tk::CustomPaint({.painter = std::make_shared<CountingPainter>(2, paints), .width = 50, .height = 50})));
    host.drawFrame();
    host.render(&img);
    EXPECT_EQ(*paints, 2);
}

namespace {
// Two marks side by side: "left" and "right" (plain text, angle brackets and all).
class HalvesPainter : public tk::CustomPainter {
public:
    void paint(tk::Canvas&, tk::Size) const override {}
    QString tooltipAt(tk::Size s, double x, double) const override { return x < s.width / 2 ? QStringLiteral("<b>left</b>") : QString(); }
};
}  // namespace

TEST(CustomPaint, AHoverTellsTheMarkThePainterFindsUnderThePointer) {
    rt::FakeClock clock;
    tk::qt::Host host(tk::Align({.alignment = tk::Alignment::topLeft(),
                                 .child = tk::CustomPaint({.painter = std::make_shared<HalvesPainter>(), .width = 100, .height = 40})}),
                      clock);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(200, 100);
    host.show();
    host.drawFrame();
    QWidget* view = nullptr;
    std::function<void(tk::Element*)> walk = [&](tk::Element* e) {
        if (!e || view) return;
        if (dynamic_cast<const tk::CustomPaint*>(&e->widget())) view = host.viewOf(e);
        e->visitChildren(walk);
    };
    walk(host.binding().rootElement());
    ASSERT_TRUE(view);
    ASSERT_EQ(view->size(), QSize(100, 40));
    // Whether the view took the hover.
    auto hover = [&](QPoint at) {
        QHelpEvent e(QEvent::ToolTip, at, view->mapToGlobal(at));
        QApplication::sendEvent(view, &e);
        return e.isAccepted();
    };
    ASSERT_TRUE(hover(QPoint(10, 20)));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("&lt;b&gt;left&lt;/b&gt;"))) << QToolTip::text().toStdString();
    // No mark there: the tip goes and the hover is left to the views below.
    EXPECT_FALSE(hover(QPoint(90, 20)));
    QToolTip::hideText();
}

TEST(Pixels, APathDrawnAgainFromItsCachedPictureLooksTheSame) {
    // Drawn every frame, a path comes from a picture from its second drawing
    // on: the pixels are those of the first drawing, at a fractional place
    // too, and a gradient that follows the direction is kept per direction.
    const struct {
        const char* name;
        std::function<void(tk::Canvas&, tk::Size)> fn;
    } cases[] = {
        {"gradient rounded fill", [](tk::Canvas& c, tk::Size) {
             tk::Paint p;
             p.gradient = tk::Gradient::linear(tk::Alignment::topStart(), tk::Alignment::bottomEnd(), {0xFFFF0000, 0xFF0000FF});
             c.drawPath(tk::ShapeBorder::rounded(tk::Radii{22, 6, 6, 22}).outerPath(QRectF(3.5, 3.25, 150, 60), c.direction()), p);
         }},
        {"wide stroke with caps", [](tk::Canvas& c, tk::Size) {
             c.drawPath(tk::Path().moveTo(20.3, 80).cubicTo(60, 0, 120, 100, 180, 20), tk::Paint::stroke(0xC0208040, 9, tk::StrokeCap::round));
         }},
    };
    for (const auto& k : cases)
        for (auto dir : {tk::TextDirection::ltr, tk::TextDirection::rtl}) {
            const QImage first = draw(k.fn, dir);
            const QImage second = draw(k.fn, dir);
            const QImage third = draw(k.fn, dir);
            EXPECT_EQ(second, first) << k.name;
            EXPECT_EQ(third, first) << k.name;
        }
    const QImage ltr = draw(cases[0].fn, tk::TextDirection::ltr), rtl = draw(cases[0].fn, tk::TextDirection::rtl);
    EXPECT_NE(ltr, rtl);
    EXPECT_GT(pixel(ltr, 8, 8).red(), 200);
    EXPECT_GT(pixel(rtl, 8, 8).blue(), 100);
}

namespace paint_blur_test {

// The blur written the plain way: three box passes over each plane, every
// value outside a line read as the line's nearest end.
QImage plainBlur(const QImage& src, double sigma) {
    QImage img = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = img.width(), h = img.height();
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0) --wl;
    const int wu = wl + 2;
    const int m = int(std::lround((12 * sigma * sigma - 3 * wl * wl - 12 * wl - 9) / (-4.0 * wl - 4)));
    std::vector<std::vector<int>> planes(4, std::vector<int>(std::size_t(w * h)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = reinterpret_cast<const QRgb*>(img.constScanLine(y))[x];
            const int v[4] = {qAlpha(p), qRed(p), qGreen(p), qBlue(p)};
            for (int c = 0; c < 4; ++c) planes[std::size_t(c)][std::size_t(y * w + x)] = v[c];
        }
    for (int pass = 0; pass < 3; ++pass) {
        const int r = ((pass < m ? wl : wu) - 1) / 2;
        if (r <= 0) continue;
        for (auto& plane : planes)
            for (const bool across : {true, false}) {
                const std::vector<int> in = plane;
                const int len = across ? w : h, lines = across ? h : w;
                for (int line = 0; line < lines; ++line)
                    for (int k = 0; k < len; ++k) {
                        int sum = 0;
                        for (int d = -r; d <= r; ++d) {
                            const int at = std::clamp(k + d, 0, len - 1);
                            sum += in[std::size_t(across ? line * w + at : at * w + line)];
                        }
                        plane[std::size_t(across ? line * w + k : k * w + line)] = sum / (2 * r + 1);
                    }
            }
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y * w + x);
            const int a = planes[0][i];
            reinterpret_cast<QRgb*>(out.scanLine(y))[x] =
                qRgba(std::min(planes[1][i], a), std::min(planes[2][i], a), std::min(planes[3][i], a), a);
        }
    return out;
}

// Sizes smaller than the blur's reach, lines of one value and a square,
// with a soft and a wide blur: every pixel as the plain blur gives it.
TEST(PaintGaussianBlur, MatchesThePlainBlurAtEveryPixel) {
    for (const QSize size : {QSize(1, 1), QSize(3, 40), QSize(40, 2), QSize(37, 29)})
        for (const double sigma : {0.6, 2.0, 6.0}) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " sigma " << sigma);
            QImage src(size, QImage::Format_ARGB32_Premultiplied);
            src.fill(Qt::transparent);
            {
                QPainter p(&src);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(QPen(QColor(200, 40, 90, 220), 2));
                p.setBrush(QColor(20, 160, 60, 140));
                p.drawEllipse(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -size.width() / 3.0, -0.5));
            }
            const QImage want = plainBlur(src, sigma);
            const QImage got = tk::gaussianBlur(src, sigma);
            ASSERT_EQ(got.size(), want.size());
            int differ = 0;
            for (int y = 0; y < want.height(); ++y)
                for (int x = 0; x < want.width(); ++x)
                    differ += reinterpret_cast<const QRgb*>(got.constScanLine(y))[x] != reinterpret_cast<const QRgb*>(want.constScanLine(y))[x];
            EXPECT_EQ(differ, 0);
        }
}

}  // namespace paint_blur_test

TEST(Pixels, ATallCachedPictureDrawnThroughARegionLooksAsDrawnDirectly) {
    // A card-sized fill, drawn through a clip of two rectangles (as a widget
    // partly covered is painted), at 1x and 2x: from its second drawing on it
    // comes from its picture, drawn in bands of rows; no band edge may show.
    for (const double dpr : {1.0, 2.0}) {
        const auto drawn = [dpr] {
            QImage img(int(260 * dpr), int(300 * dpr), QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(dpr);
            img.fill(Qt::white);
            QPainter q(&img);
            QRegion clip(QRect(0, 0, 260, 150));
            clip += QRect(0, 150, 130, 150);
            q.setClipRegion(clip);
            tk::Canvas c(q, tk::Size{260, 300}, tk::TextDirection::ltr);
            c.drawPath(tk::ShapeBorder::rounded(tk::Radii::all(22)).outerPath(QRectF(10.5, 10.25, 210, 244), tk::TextDirection::ltr),
                       tk::Paint::fill(0xFF6750A4));
            q.end();
            return img;
        };
        const QImage first = drawn(), second = drawn(), third = drawn();
        EXPECT_EQ(second, first) << dpr;
        EXPECT_EQ(third, first) << dpr;
        EXPECT_EQ(first.pixel(int(100 * dpr), int(200 * dpr)), QColor(0xFF6750A4u).rgba()) << dpr;  // inside the clip
        EXPECT_EQ(first.pixel(int(200 * dpr), int(200 * dpr)), QColor(Qt::white).rgba()) << dpr;   // cut away by it
    }
}

TEST(Pixels, AKeptPictureIsPutDownWithoutWaitingForOtherThreads) {
    // A card-tall see-through picture through a clip of two rectangles: drawn
    // at once, the painter shares its rows out to the shared pool and waits
    // for it. With the pool's only thread held, such a drawing cannot end
    // until the thread is let go.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore holding, letGo;
    pool->start([&] {
        holding.release();
        letGo.acquire();
    });
    holding.acquire();

    QImage picture(200, 400, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(20, 40, 200, 120));
    QImage target(300, 500, QImage::Format_RGB32);
    target.fill(Qt::white);
    std::atomic<bool> done = false;
    std::thread painting([&] {
        QPainter q(&target);
        QRegion clip(QRect(0, 0, 300, 250));
        clip += QRect(0, 250, 150, 250);
        q.setClipRegion(clip);
        tk::drawPicture(q, QPointF(10, 20), picture);
        q.end();
        done = true;
    });
    for (int i = 0; i < 2000 && !done; ++i) QThread::msleep(10);  // at most 20 s: a loaded machine is slow to start a thread
    const bool finished = done;
    letGo.release();
    painting.join();
    pool->waitForDone();
    pool->setMaxThreadCount(threads);

    EXPECT_TRUE(finished);
    QImage alone(300, 500, QImage::Format_RGB32);
    alone.fill(Qt::white);
    {
        QPainter q(&alone);
        q.drawImage(QPointF(10, 20), picture);
    }
    for (const QPoint at : {QPoint(100, 100), QPoint(100, 400), QPoint(12, 22), QPoint(209, 249), QPoint(149, 419)})
        EXPECT_EQ(target.pixel(at), alone.pixel(at)) << at.x() << "," << at.y();  // inside the clip: as drawn whole
    EXPECT_EQ(target.pixel(180, 400), QColor(Qt::white).rgb());  // cut away by the clip
}

TEST(Pixels, AKeptPictureWithAPlainMiddleIsPutDownAsBlendedWhole) {
    // Pictures whose middle is one colour (a card's ground, the inside of a
    // border) have that part filled or left out after their first putting
    // down. Every way of putting one down gives the pixels the whole picture
    // blended at once gives, over a ground that shows what was left out.
    const auto picture = [](QSize size, double dpr, const std::function<void(QPainter&, QRectF)>& paint) {
        QImage p(size * dpr, QImage::Format_ARGB32_Premultiplied);
        p.setDevicePixelRatio(dpr);
        p.fill(Qt::transparent);
        QPainter q(&p);
        q.setRenderHint(QPainter::Antialiasing);
        paint(q, QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1.5, 1.5, -1.5, -1.5));
        return p;
    };
    const auto card = [](QColor fill) {
        return [fill](QPainter& q, QRectF r) {
            q.setPen(QPen(QColor(90, 90, 90), 1));
            q.setBrush(fill);
            q.drawRoundedRect(r, 22, 22);
        };
    };
    const auto ring = [](QPainter& q, QRectF r) {
        q.setPen(QPen(QColor(20, 120, 60, 200), 2));
        q.drawRoundedRect(r, 12, 12);
    };
    const auto graded = [](QPainter& q, QRectF r) {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, QColor(250, 240, 230));
        g.setColorAt(1, QColor(230, 240, 250));
        q.setPen(Qt::NoPen);
        q.setBrush(g);
        q.drawRoundedRect(r, 22, 22);
    };
    struct Placement {
        const char* what;
        QPointF at;
        QPointF moved;  // the painter's own translation
        double opacity = 1;
        bool clipped = false;
    };
    const Placement placements[] = {
        {"at a whole point", QPointF(10, 20), QPointF()},
        {"through a moved painter", QPointF(3, 4), QPointF(7, 9)},
        {"between pixels", QPointF(10.5, 20.25), QPointF()},
        {"half seen", QPointF(10, 20), QPointF(), 0.5},
        {"through a clip of two rectangles", QPointF(10, 20), QPointF(), 1, true},
    };
    for (const double dpr : {1.0, 2.0}) {
        struct Kind {
            const char* what;
            QImage picture;
        };
        const Kind kinds[] = {
            {"opaque card", picture(QSize(206, 244), dpr, card(QColor(240, 239, 254)))},
            {"another card of that size", picture(QSize(206, 244), dpr, card(QColor(30, 40, 200)))},
            {"see-through ring", picture(QSize(180, 90), dpr, ring)},
            {"gradient card", picture(QSize(206, 244), dpr, graded)},
        };
        for (const Kind& k : kinds)
            for (const Placement& at : placements) {
                const auto drawn = [&](bool whole) {
                    QImage target(QSize(260, 300) * dpr, QImage::Format_ARGB32_Premultiplied);
                    target.setDevicePixelRatio(dpr);
                    {
                        QPainter q(&target);
                        QLinearGradient g(0, 0, 260, 300);
                        g.setColorAt(0, QColor(200, 30, 30));
                        g.setColorAt(1, QColor(30, 30, 200));
                        q.fillRect(QRectF(0, 0, 260, 300), g);
                        q.translate(at.moved);
                        q.setOpacity(at.opacity);
                        if (at.clipped) {
                            QRegion clip(QRect(0, 0, 260, 150));
                            clip += QRect(0, 150, 130, 150);
                            q.setClipRegion(clip);
                        }
                        if (whole) q.drawImage(at.at, k.picture);
                        else tk::drawPicture(q, at.at, k.picture);
                    }
                    return target;
                };
                const QImage expected = drawn(true);
                // The second putting down looks the picture through; the third uses what it found.
                for (int time = 1; time <= 3; ++time)
                    EXPECT_TRUE(drawn(false) == expected) << k.what << ", " << at.what << ", ratio " << dpr << ", time " << time;
            }
    }
}

TEST(Pixels, ABoxTurnedToTheOtherDirectionMirrorsOnlyWhatTurnsWithTheText) {
    // Each box drawn left to right first, then right to left.
    const auto box = [](tk::ShapeBorder shape, tk::Gradient g, tk::TextDirection dir) {
        return tk::Directionality(
            {.textDirection = dir,
             .child = tk::Align({.alignment = tk::Alignment::topLeft(),
                                 .child = tk::Padding({.padding = tk::EdgeInsets::all(20),
                                                       .child = tk::SizedBox({.width = 160,
                                                                              .height = 60,
                                                                              .child = tk::ShapedBox({.shape = shape,
                                                                                                      .gradient = g,
                                                                                                      .shadows = {{.blurSigma = 2, .dx = 0, .dy = 2}}})})})})});
    };
    const tk::Color red = 0xFFFF0000, blue = 0xFF0000FF;
    const tk::Gradient byStart = tk::Gradient::linear(tk::Alignment::centerStart(), tk::Alignment::centerEnd(), {red, blue});
    const tk::Gradient byLeft = tk::Gradient::linear(tk::Alignment::centerLeft(), tk::Alignment::centerRight(), {red, blue});
    const tk::ShapeBorder round = tk::ShapeBorder::rounded(12), leaf = tk::ShapeBorder::rounded(tk::Radii{.topStart = 24, .bottomEnd = 24});
    struct Case {
        const char* what;
        tk::ShapeBorder shape;
        tk::Gradient gradient;
        bool redAtTheStart;  // else red stays on the left
    };
    for (const Case& c : {Case{"round, by its start", round, byStart, true}, Case{"round, by its left", round, byLeft, false},
                          Case{"a leaf, by its start", leaf, byStart, true}, Case{"a leaf, by its left", leaf, byLeft, false}})
        for (const auto dir : {tk::TextDirection::ltr, tk::TextDirection::rtl}) {
            const QImage img = render(box(c.shape, c.gradient, dir), {220, 100});
            const bool redLeft = dir == tk::TextDirection::ltr || !c.redAtTheStart;
            const std::string where = std::string(c.what) + (dir == tk::TextDirection::rtl ? ", right to left" : ", left to right");
            EXPECT_GT(pixel(img, redLeft ? 30 : 170, 50).red(), 200) << where;
            EXPECT_GT(pixel(img, redLeft ? 170 : 30, 50).blue(), 200) << where;
            // The leaf's round corners are at its start and its end.
            if (c.shape.radii.topStart != c.shape.radii.topEnd) {
                const bool startLeft = dir == tk::TextDirection::ltr;
                EXPECT_GT(pixel(img, startLeft ? 21 : 178, 21).red(), 200) << where << ": a round corner shows the ground";
                EXPECT_LT(pixel(img, startLeft ? 178 : 21, 21).green(), 60) << where << ": a square corner is filled";
            }
        }
}

TEST(Pixels, BoxesWithAGradientDrawTheirOwnLookAtTheirOwnSize) {
    // Boxes of one size and shape that differ in colours, direction or size,
    // side by side in one window: each shows its own.
    const auto box = [](tk::Color from, tk::Color to, double w, std::optional<tk::TextDirection> dir = std::nullopt) -> tk::WidgetPtr {
        tk::WidgetPtr b = tk::SizedBox({.width = w,
                                        .height = 40,
                                        .child = tk::ShapedBox({.shape = tk::ShapeBorder::rounded(8),
                                                                .gradient = tk::Gradient::linear(tk::Alignment::centerStart(), tk::Alignment::centerEnd(), {from, to})})});
        if (dir) b = tk::Directionality({.textDirection = *dir, .child = b});
        return b;
    };
    const tk::Color red = 0xFFFF0000, blue = 0xFF0000FF;
    const QImage img = render(tk::Align({.alignment = tk::Alignment::topLeft(),
                                         .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                              .children = {box(red, red, 100), box(blue, blue, 100), box(red, blue, 100),
                                                                           box(red, blue, 100, tk::TextDirection::rtl), box(red, red, 160)}})}),
                              {200, 220});
    EXPECT_GT(pixel(img, 50, 20).red(), 245);
    EXPECT_GT(pixel(img, 50, 60).blue(), 245);
    EXPECT_LT(pixel(img, 50, 60).red(), 10);
    EXPECT_GT(pixel(img, 5, 100).red(), 230);  // left to right: red at the start
    // Right to left (the box stands at the column's right, 60 to 160): the start is on the right.
    EXPECT_GT(pixel(img, 65, 140).blue(), 230);
    EXPECT_GT(pixel(img, 155, 140).red(), 230);
    EXPECT_GT(pixel(img, 150, 180).red(), 245);  // the wider box is drawn to its own width
    EXPECT_LT(pixel(img, 150, 180).green(), 10);
    EXPECT_GT(pixel(img, 190, 180).green(), 200);  // past it the window's ground
}
