// A plain box (a colour, no corners, no border) draws exactly the pixels of
// its outline filled as a path, opaque or see-through, at any pixel ratio:
// the quick fill of an opaque box changes nothing on the screen.
#include "toolkit/qt/renderer.h"
#include "toolkit/tk.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

namespace box_fill_render_test {

constexpr int kInset = 3;

// The box as the path fill draws it, on its ground: its outline traced
// corner to corner.
QImage tracedBox(QSize size, QColor ground, QColor colour, double dpr) {
    const QSize whole = size + QSize(2 * kInset, 2 * kInset);
    QImage img(whole * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(QPoint(0, 0), whole), ground);
    QPainterPath path;
    path.moveTo(kInset, kInset);
    path.lineTo(kInset + size.width(), kInset);
    path.lineTo(kInset + size.width(), kInset + size.height());
    path.lineTo(kInset, kInset + size.height());
    path.closeSubpath();
    p.fillPath(path, colour);
    return img;
}

TEST(PlainBoxFill, DrawsThePixelsOfItsTracedOutline) {
    const QSize size(37, 23);
    // The box on a ground it blends with: an opaque one, and a see-through
    // one (a box under an opacity layer is drawn into a clear picture first).
    for (const std::uint32_t kGround : {0xFFE8D4A0u, 0x66E8D4A0u}) {
        for (const std::uint32_t argb : {0xFF3366CCu, 0xFFFFFFFFu, 0x803366CCu, 0x14000000u}) {
            for (const double dpr : {1.0, 2.0}) {
                SCOPED_TRACE(QStringLiteral("colour %1 on %3 at %2x").arg(argb, 8, 16).arg(dpr).arg(kGround, 8, 16).toStdString());
                const tk::WidgetPtr box = std::make_shared<tk::DecoratedBox>(tk::DecoratedBoxArgs{.decoration = {.color = tk::Color(argb)}});
                const tk::WidgetPtr ground = std::make_shared<tk::DecoratedBox>(tk::DecoratedBoxArgs{
                    .decoration = {.color = tk::Color(kGround)},
                    .child = tk::Padding({.padding = tk::EdgeInsets::all(kInset),
                                          .child = tk::SizedBox({.width = double(size.width()), .height = double(size.height()), .child = box})}),
                    .key = tk::Key("ground")});
                const tk::WidgetPtr page = tk::Padding(
                    {.padding = tk::EdgeInsets::all(7), .child = tk::Align({.alignment = tk::Alignment::topLeft(), .child = ground})});
                const QImage drawn = tk::qt::renderSubtreeToImage(page, tk::Key("ground"), QSize(120, 80), dpr);
                ASSERT_EQ(drawn.size(), (size + QSize(2 * kInset, 2 * kInset)) * dpr);
                const QImage traced = tracedBox(size, QColor::fromRgba(kGround), QColor::fromRgba(argb), dpr);
                EXPECT_EQ(drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied), traced);
            }
        }
    }
}

}  // namespace box_fill_render_test
