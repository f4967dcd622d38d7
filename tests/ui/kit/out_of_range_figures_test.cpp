// The screens' figures worked out of outside readings too large for a whole
// number: each is shown as missing ("—"), never as a wrapped or a saturated
// number. Run under the sanitizers, a cast of a real past the range fails.
#include "lib/core/drive/drive_record.h"
#include "lib/ui/centers/center_parts.h"
#include "lib/ui/desk/job/live_card.h"
#include "lib/ui/diagnosis/outlook_cards.h"
#include "lib/ui/drive/monitor_words.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/owner/home_panel.h"
#include "tests/ui/kit/kit_test_support.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace out_of_range_figures_cases {

using namespace mer;
using kit_test::enTexts;

// NaN compares false with every number, so a range check that only asks whether a value is too
// large or too small would let it through to the cast.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(OutOfRangeFigures, ShowAsMissing) {
    const auto& l = enTexts();
    struct Site {
        const char* name;
        std::function<void()> check;
    };
    const std::vector<Site> sites{
        {"centre distance of 1e300 km", [&] {
             // This label has no dash: an unusable distance gives no label at all, and the caller
             // has to handle the nullopt. A usable one is rounded, 12.4 to "12".
             EXPECT_EQ(distanceLabel(l, RankedCenter{.km = 1e300}), std::nullopt);
             EXPECT_EQ(distanceLabel(l, RankedCenter{.km = 12.4}), l.centerKm("12"));
         }},
        {"a drive alert at 1e300 degrees", [&] {
             // In the title the dash takes the number's place and the unit stays, all in one
             // isolate. The second alert is negative, so the lower end of the range is tried too.
             const MonitorAlert hot{.kind = AlertKind::coolant, .value = Num(1e300)};
             EXPECT_EQ(alertWords(l, hot).title, l.monACoolant(ltrIsolate(noValueText() + QStringLiteral(" °C"))));
             const MonitorAlert fast{.kind = AlertKind::speed, .value = Num(-1e300)};
             EXPECT_EQ(alertWords(l, fast).spoken, l.monASpeed(noValueText()));
         }},
        {"a share of 1e300", [] {
             // The number form answers nullopt and the text form a dash. 0.125 is 12.5 percent, a
             // tie that goes up to 13.
             EXPECT_EQ(sharePercent(1e300), std::nullopt);
             EXPECT_EQ(sharePercentText(kNaN), noValueText());
             EXPECT_EQ(sharePercent(0.125), 13);
         }},
        {"a month total of 1e300", [] {
             EXPECT_EQ(compactNumber(1e300), noValueText());
             EXPECT_EQ(compactNumber(12500), ltrIsolate(QStringLiteral("12.5K")));
         }},
    };
    for (const Site& s : sites) {
        SCOPED_TRACE(s.name);
        s.check();
    }
}

TEST(OutOfRangeFigures, ALiveReadingTooLargeShowsAsMissing) {
    tk::testing::WidgetTester t(kit_test::withTexts());
    QString big, small;
    // lvFig needs a build context, so it is called inside a build and its results are carried out
    // through the captured strings. pumpWidget has run that build by the time they are compared.
    t.pumpWidget(tk::Builder([&](tk::BuildContext& ctx) -> tk::WidgetPtr {
        big = lvFig(ctx, 1e300, 0);
        small = lvFig(ctx, 812.6, 0);
        return tk::SizedBox({});
    }));
    EXPECT_EQ(big, noValueText());
    EXPECT_EQ(small, QStringLiteral("813"));
}

}  // namespace out_of_range_figures_cases
