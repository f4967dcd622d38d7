// The monthly summary screen: stepping between months, when there is a card
// at all, and the card shared as a PNG named after its month.
#include "lib/ui/owner/reports/monthly_summary_screen.h"
#include "tests/support/png_bytes.h"
#include "tests/ui/owner/forms/forms_fixture.h"
#include "toolkit/qt/renderer.h"

#include <QImage>

using namespace tk::testing;

namespace forms_test {
namespace {

class SummaryTest : public FormsTest {
public:
    // The card picture function is set for the whole program, not for one screen. Clearing it
    // keeps it from reaching the next test; the failing share below counts on starting without
    // one.
    ~SummaryTest() override { mer::setCardPicture({}); }
    // Saves a service with no amount and no currency for v1, so the car has to be there first. The
    // id is fixed, which suits one call in a test.
    void unpricedService(const char* day) {
        mer::ServiceRecord r;
        r.id = QStringLiteral("r1");
        r.vehicleId = QStringLiteral("v1");
        r.performedOn = QString::fromLatin1(day);
        r.title = QStringLiteral("Look-over");
        h.run(owner().records().save(r));
    }
    // Draws cards with the Qt renderer, as the program's window layer does.
    static void drawWithQt() {
        mer::setCardPicture([](const mer::CardToDraw& c) -> std::optional<QByteArray> {
            // The card is drawn in an app of its own with the theme and language it was handed, so
            // nothing is taken from the screen under test. Its height is fixed at 520 points; the
            // width and the pixel ratio come from the card.
            const QImage img = tk::qt::renderToImage(
                tk::App({.home = tk::Scaffold({.body = c.card}), .theme = c.theme, .locale = tk::Locale{c.lang},
                         .localizationsDelegates = {mer::appLocalizationsDelegate()}}),
                QSize(int(c.width), 520), c.ratio);
            QByteArray bytes = mtest::pngBytes(img);
            // No bytes means that no picture could be made, and the caller is told so by nullopt
            // instead of being given an empty file.
            if (bytes.isEmpty()) return std::nullopt;
            return bytes;
        });
    }
};

TEST_F(SummaryTest, TheMonthAfterIsOfferedOnlyBeforeTheCurrentMonth) {
    // Set before the screen is made: without arguments it opens on the clock's month, here
    // January, which makes stepping back cross into 2024.
    t.clock().setNow(rt::utcTime(2025, 1, 15, 12));
    startWithCar();
    mount(std::make_shared<mer::MonthlySummaryScreen>());
    t.pump();
    EXPECT_EQ(t.text(find::byKey("sum-month")), QStringLiteral("January 2025"));
    EXPECT_FALSE(t.enabled(find::byKey("sum-next")));
    t.tap(find::byKey("sum-prev"));
    t.pump();
    EXPECT_EQ(t.text(find::byKey("sum-month")), QStringLiteral("December 2024")) << "back over the year";
    EXPECT_TRUE(t.enabled(find::byKey("sum-next")));
    t.tap(find::byKey("sum-next"));
    t.pump();
    EXPECT_FALSE(t.enabled(find::byKey("sum-next")));
    // The car has no entries, so the month shows the empty text.
    EXPECT_TRUE(t.exists(find::byKey("sum-empty")));
}

TEST_F(SummaryTest, AnUnpricedServiceIsActivityAndTheCardIsSharedAsAPicture) {
    t.clock().setNow(rt::utcTime(2025, 4, 2, 12));
    startWithCar();
    h.service.offline = true;
    unpricedService("2025-03-08");
    drawWithQt();
    // March is asked for by argument while the clock stands in April.
    mount(std::make_shared<mer::MonthlySummaryScreen>(mer::MonthlySummaryArgs{.year = 2025, .month = 3}));
    t.pump();
    EXPECT_EQ(t.text(find::byKey("sum-month")), QStringLiteral("March 2025"));
    ASSERT_TRUE(t.exists(find::byKey("sum-card")));
    t.tap(find::byKey("sum-share"));
    t.pumpAndSettle();
    // An ASSERT, since the next line reads the first file and must not run without one.
    ASSERT_EQ(platform->share->files.size(), 1u);
    const auto& file = platform->share->files[0];
    EXPECT_EQ(file.name, QStringLiteral("mervane-2025-03.png"));
    EXPECT_EQ(file.mimeType, QStringLiteral("image/png"));
    const QImage img = QImage::fromData(file.bytes, "PNG");
    // The card is 420 points wide, so the picture has 1,260 pixels across.
    EXPECT_EQ(img.width(), 420 * 3) << "drawn at three pixels a point";
    EXPECT_FALSE(t.snackShown());
    EXPECT_TRUE(t.enabled(find::byKey("sum-share")));
}

TEST_F(SummaryTest, AShareThatCannotBeDrawnOrSentSaysSo) {
    t.clock().setNow(rt::utcTime(2025, 4, 2, 12));
    startWithCar();
    h.service.offline = true;
    unpricedService("2025-04-01");
    mount(std::make_shared<mer::MonthlySummaryScreen>());
    t.pump();
    // No picture function is set yet, so this first share fails at the drawing. The second one can
    // draw, but the platform refuses to send. Both end in the same message, with the button ready
    // for another try.
    t.tap(find::byKey("sum-share"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), QStringLiteral("The card could not be shared. Try again."));
    drawWithQt();
    platform->share->succeed = false;
    t.tap(find::byKey("sum-share"));
    t.pumpAndSettle();
    EXPECT_EQ(t.snackText(), QStringLiteral("The card could not be shared. Try again."));
    EXPECT_TRUE(t.enabled(find::byKey("sum-share")));
}

TEST_F(SummaryTest, WithoutACarOnlyTheMonthRowAndTheEmptyText) {
    start();
    mount(std::make_shared<mer::MonthlySummaryScreen>());
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("sum-month")));
    EXPECT_TRUE(t.exists(find::byKey("sum-empty")));
    EXPECT_FALSE(t.exists(find::byKey("sum-share")));
    // The month is padded to two digits: 3 becomes "03".
    EXPECT_EQ(mer::summaryFileName(2025, 3), QStringLiteral("mervane-2025-03.png"));
}

}  // namespace
}  // namespace forms_test
