// The "looking this code up" row follows the controller's set of codes whose
// note is being asked, by base code.
#include "lib/ui/diagnosis/code_looking_up.h"

#include "lib/controller/app_controller.h"
#include "tests/support/app_harness.h"
#include "tests/ui/kit/kit_test_support.h"
#include "toolkit/testing/tester.h"
#include "toolkit/tk.h"

#include <gtest/gtest.h>

namespace {

using namespace tk::testing;

TEST(CodeLookingUp, ShowsWhileTheBaseCodeIsLookedUpAndTakesNoRoomOtherwise) {
    WidgetTester t(mer::kit_test::withTexts());
    // The harness runs on the tester's clock, so pumping the tester also moves the app's time.
    mtest::AppHarness h(t.clock());
    h.start();
    // The first code has spaces, small letters and a suffix, and must still be matched to P0420.
    // The second widget waits for P0301, which is never added, so it has to stay empty throughout.
    t.pumpWidget(h.wrap(tk::Column({.children = {mer::CodeLookingUp({.code = QStringLiteral(" p0420-1b ")}),
                                                 mer::CodeLookingUp({.code = QStringLiteral("P0301"), .key = tk::Key("other")})}})));
    const auto row = find::byKey("code-looking-up");
    EXPECT_FALSE(t.exists(row));

    // This is the controller's own set, held by reference. Adding or removing a code notifies the
    // rows, so a pump alone brings them up to date.
    mer::NotifiedSet& codes = h.app->codesLookingUp();
    codes.add(QStringLiteral("P0171"));
    t.pump();
    EXPECT_FALSE(t.exists(row)) << "another code";

    codes.add(QStringLiteral("P0420"));
    t.pump();
    ASSERT_EQ(t.count(row), 1) << "the base code of P0420-1B, and only under its own code";
    EXPECT_EQ(t.text(row), "Looking this code up…");

    codes.remove(QStringLiteral("P0420"));
    t.pump();
    EXPECT_FALSE(t.exists(row));
    EXPECT_EQ(t.count(find::byType<tk::Icon>()), 0);
}

}  // namespace
