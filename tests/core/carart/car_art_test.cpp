// The drawn side view: the layer tables and the SVG document made from them.
#include "lib/core/carart/car_art.h"
#include "tests/support/qt_printers.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <gtest/gtest.h>

namespace car_art_test {

using mer::carArtHex;
using mer::carArtMix;
using mer::carArtSvg;

// Compares the layer tables, the colour helpers and the SVG text with exact expected values, then
// draws that text with Qt to see that it works as a picture. A body style picks a table, the body
// colour is mixed into its paints, and carArtSvg writes both out as one document. Tables are
// compared by address, so a missing style, an unknown one or one in the wrong case must yield the
// very sedan table and not an equal copy. The tests share no state.
TEST(CarArt, SedanAndSuvHaveTablesAndOthersFallBackToSedan) {
    EXPECT_EQ(mer::carArtStyles(), (std::vector<QString>{"sedan", "suv"}));
    const auto& sedan = mer::carArtLayers(QStringLiteral("sedan"));
    EXPECT_EQ(&mer::carArtLayers(std::nullopt), &sedan);
    EXPECT_EQ(&mer::carArtLayers(QStringLiteral("pickup")), &sedan);
    EXPECT_EQ(&mer::carArtLayers(QStringLiteral("SUV")), &sedan);
    EXPECT_NE(&mer::carArtLayers(QStringLiteral("suv")), &sedan);
    EXPECT_EQ(carArtSvg(QStringLiteral("van"), 0xFF3366AAu), carArtSvg(std::nullopt, 0xFF3366AAu));
    EXPECT_NE(carArtSvg(QStringLiteral("suv"), 0xFF3366AAu), carArtSvg(std::nullopt, 0xFF3366AAu));

    // Stops the test if the table is too short, since the indexing below would read past its end.
    ASSERT_GE(sedan.size(), 3u);
    EXPECT_EQ(sedan[0].kind, "shadow");
    EXPECT_EQ(sedan[0].path, "M30 138 C30 133 372 133 372 138 C372 144 30 144 30 138 Z");
    EXPECT_EQ(sedan[1].kind, "well");
    EXPECT_EQ(sedan[1].path, "M121.1 122 A29.5 29.5 0 1 0 64.9 122 Z");
    bool doorLine = false;
    for (const auto& l : sedan) doorLine |= l.kind == u"line" && l.path == u"M181 76 C183 92 183 104 180 114" && l.stroke == 1.1;
    EXPECT_TRUE(doorLine);
}

TEST(CarArt, ColoursMixAndPrintInLowerCase) {
    EXPECT_EQ(carArtHex(0xFFABCDEFu), "#abcdef");
    // Alpha is not printed, and each channel keeps its leading zero: 0A becomes 0a, not a.
    EXPECT_EQ(carArtHex(0x00000A0Bu), "#000a0b");
    EXPECT_EQ(carArtMix(0xFF000000u, 0xFFFFFFFFu, 0.45), 0xFF737373u);  // 114.75 -> 115
    EXPECT_EQ(carArtMix(0xFF102030u, 0xFF102030u, 0.3), 0xFF102030u);
    // Each channel is rounded by itself: red 11 + 244 × 0.06 = 25.64 gives 1A, green 12 × 0.94 =
    // 11.28 gives 0B, blue 16 × 0.94 = 15.04 gives 0F.
    EXPECT_EQ(carArtMix(0xFF0B0C10u, 0xFFFF0000u, 0.06), 0xFF1A0B0Fu);
}

TEST(CarArt, DocumentStructure) {
    const QString svg = carArtSvg(std::nullopt, 0xFF000000u);
    EXPECT_TRUE(svg.startsWith(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 400 160\">")));
    EXPECT_TRUE(svg.endsWith(QStringLiteral("</svg>")));
    // A black body: the gradient runs from a mid grey through black.
    EXPECT_TRUE(svg.contains(QStringLiteral(
        "<linearGradient id=\"b\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"34\" x2=\"0\" y2=\"122\">"
        "<stop offset=\"0.0\" stop-color=\"#737373\"/><stop offset=\"0.42\" stop-color=\"#000000\"/>"
        "<stop offset=\"0.7\" stop-color=\"#000000\"/><stop offset=\"1.0\" stop-color=\"#000000\"/>"
        "</linearGradient>")))
        << svg.toStdString();
    EXPECT_TRUE(svg.contains(QStringLiteral(
        "<linearGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"36\" x2=\"0\" y2=\"80\">"
        "<stop offset=\"0.0\" stop-color=\"#000000\"/><stop offset=\"1.0\" stop-color=\"#000000\"/>")));

    const QString red = carArtSvg(QStringLiteral("sedan"), 0xFFC62828u);
    // Filled and stroked layers, attributes in order.
    const QString wellFill = carArtHex(carArtMix(0xFF17191Fu, 0xFFC62828u, 0.08));
    // The well takes a little of the body colour: red 23 + 175 × 0.08 = 37, green 26.2 and blue
    // 31.72 give #251a20. Starting at the end of the defs also pins the drawing order: shadow
    // first, well straight after it.
    const QString start =
        QStringLiteral("</defs><path d=\"M30 138 C30 133 372 133 372 138 C372 144 30 144 30 138 Z\" fill=\"#000000\" "
                       "fill-opacity=\"0.34\"/><path d=\"M121.1 122 A29.5 29.5 0 1 0 64.9 122 Z\" fill=\"%1\" "
                       "fill-opacity=\"1.0\"/>")
            .arg(wellFill);
    EXPECT_TRUE(red.contains(start)) << red.toStdString();
    EXPECT_TRUE(red.contains(QStringLiteral("<path d=\"M181 76 C183 92 183 104 180 114\" fill=\"none\" stroke=\"#000000\" "
                                            "stroke-opacity=\"0.3\" stroke-width=\"1.1\" stroke-linecap=\"round\"/>")));
    EXPECT_TRUE(red.contains(QStringLiteral("fill=\"url(#b)\" fill-opacity=\"1.0\"")));
    EXPECT_TRUE(red.contains(QStringLiteral("fill=\"url(#g)\" fill-opacity=\"1.0\"")));
    EXPECT_TRUE(red.contains(QStringLiteral("fill=\"#0b0b0e\"")));
    EXPECT_TRUE(red.contains(QStringLiteral("fill=\"#fff4cf\"")));
    EXPECT_TRUE(red.contains(QStringLiteral("fill=\"#ff3b3b\"")));
    // Kinds outside the table take the body colour.
    EXPECT_TRUE(red.contains(QStringLiteral("fill=\"#c62828\" fill-opacity=\"1.0\"")));
    // Every number carries a digit after the point.
    static const QRegularExpression number(QStringLiteral("(?:opacity|width|offset)=\"([^\"]*)\""));
    int numbers = 0;
    for (auto it = number.globalMatch(carArtSvg(QStringLiteral("suv"), 0xFF123456u)); it.hasNext(); ++numbers)
        EXPECT_TRUE(it.next().captured(1).contains(u'.'));
    // Without this count the loop would also pass on a document where the pattern matched nothing.
    EXPECT_GT(numbers, 30);
}

TEST(CarArt, RendersWithTheSvgRenderer) {
    for (const char* style : {"sedan", "suv"}) {
        QSvgRenderer renderer(carArtSvg(QString::fromLatin1(style), 0xFF1565C0u).toUtf8());
        ASSERT_TRUE(renderer.isValid()) << style;
        EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, 400, 160));
        QImage img(400, 160, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, and the alpha check needs a clear start. The
        // shadow's lowest point is at y = 0.25 × 138 + 0.75 × 144 = 142.5, so row 155 must stay
        // clear.
        img.fill(Qt::transparent);
        QPainter painter(&img);
        renderer.render(&painter);
        painter.end();
        // Nothing below the shadow; the body colour in the middle of the car;
        // a dark tyre where the rear wheel stands.
        EXPECT_EQ(qAlpha(img.pixel(200, 155)), 0) << style;
        // The body colour 1565C0 has far more blue than red, so comparing the two channels allows
        // for shading without fixing an exact pixel.
        const QColor middle = img.pixelColor(200, 95);
        EXPECT_GT(middle.blue(), middle.red()) << style;
        // The second letter tells the styles apart, u in suv and e in sedan, because the sampled
        // wheel stands at a different x in each.
        EXPECT_LT(QColor(img.pixel(style[1] == 'u' ? 95 : 93, 119)).lightness(), 40) << style;
    }
}

}  // namespace car_art_test
