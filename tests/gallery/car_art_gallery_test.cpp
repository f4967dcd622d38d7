// The drawn cars (sedan and SUV, in two body colours) rendered in English and
// in Arabic to car-art-*.png in this test's build folder, to be looked at.
// The drawing must face the same way in both directions.
#include "lib/ui/kit/car_art.h"
#include "toolkit/testing/pixels.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace car_art_gallery_test {

tk::WidgetPtr page() {
    auto car = [](const char* style, quint32 colour) {
        return tk::SizedBox({.width = 400, .height = 170,
                             .child = mer::CarArt({.bodyStyle = QString::fromLatin1(style), .color = colour,
                                                   .label = QString::fromLatin1(style)})});
    };
    return tk::Container({.color = 0xFFF3F0EB,
                          .child = tk::Column({.children = {car("sedan", 0xFFC62828), car("suv", 0xFF1565C0),
                                                            car("sedan", 0xFF000000), car("suv", 0xFFE6BE84)}})});
}

TEST(CarArtGallery, SedanAndSuvInBothDirections) {
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/renders");
    QDir().mkpath(dir);
    QImage images[2];
    for (bool ar : {false, true}) {
        const QImage img = tk::testing::render(page(), {400, 680}, {.locale = {ar ? "ar" : "en"}});
        const QString path = QStringLiteral("%1/car-art-%2.png").arg(dir, ar ? "ar" : "en");
        ASSERT_TRUE(img.save(path)) << path.toStdString();
        images[ar] = img;
        // The drawing sits at the bottom of its 170-high box, 10 down. The
        // red sedan's body is red, its rear tyre dark; the blue SUV's body blue.
        const QColor body = tk::testing::pixel(img, 200, 105);
        EXPECT_GT(body.red(), 2 * body.blue()) << path.toStdString();
        EXPECT_LT(tk::testing::pixel(img, 93, 129).lightness(), 40);
        const QColor suv = tk::testing::pixel(img, 200, 170 + 105);
        EXPECT_GT(suv.blue(), 2 * suv.red());
    }
    // Arabic lays the car out left to right too: the same picture.
    EXPECT_EQ(images[0], images[1]);
}

}  // namespace car_art_gallery_test
