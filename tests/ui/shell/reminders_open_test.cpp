// The reminders page opened before anything was fetched for the car: it asks
// the service itself and shows what came back, or says why it has nothing.
#include "lib/ui/owner/reminders_screen.h"
#include "tests/ui/shell/shell_fixture.h"

using namespace tk::testing;

namespace shell_test {
namespace {

TEST_F(ShellTest, RemindersOpenedBeforeAnyFetchShowWhatTheServiceGives) {
    struct Case {
        const char* name;
        int status;
        // True expects the reminder's title and no message; false expects the message and a retry
        // button instead.
        bool shown;
    };
    const Case cases[] = {{"answered", 200, true}, {"refused", 500, false}};
    for (const Case& c : cases) {
        // A tester and harness per case, not the fixture's own, so the refused case can't show
        // reminders stored by the answered one.
        WidgetTester tt;
        mtest::AppHarness hh(tt.clock());
        hh.withFeatures = true;
        ownerWithOneCar(hh);
        int asked = 0;
        const int status = c.status;
        hh.service.routes[QStringLiteral("GET /vehicles/v1/reminders")] = [status, &asked](const rt::HttpRequest&) {
            ++asked;
            if (status != 200) return mtest::FakeAnswer::status(status);
            // The numbers agree with the odometer sent below: 63000 due less 61250 driven leaves
            // 1750 km.
            const rt::Json reminders = rt::Json::array({{{"id", "oil_service"}, {"key", "oil_service"}, {"title", "Oil change"}, {"state", "due_soon"},
                                                         {"dueKm", 63000}, {"remainingKm", 1750}, {"basis", {{"type", "plan"}, {"intervalKm", 5000}}}}});
            return mtest::FakeAnswer::json(200, {{"data", reminders}, {"odometer", {{"km", 61250}, {"updatedAt", "2026-03-01T10:00:00Z"}}}, {"plan", rt::Json::object()}});
        };
        hh.start();
        // No ShellScope here: the page is mounted with the controller and the app frame alone.
        tt.pumpBare(hh.wrap(tk::App({.home = std::make_shared<mer::RemindersScreen>(), .localizationsDelegates = {mer::appLocalizationsDelegate()}})));
        tt.pumpAndSettle();
        // A lower bound, so asking again doesn't fail the test; zero would mean the page never
        // asked the service itself.
        EXPECT_GE(asked, 1) << c.name;
        EXPECT_EQ(tt.exists(find::text("Oil change")), c.shown) << c.name;
        EXPECT_EQ(tt.exists(find::byKey("online-message")), !c.shown) << c.name;
        // Checks the retry button only when refused; in the answered case c.shown makes this true
        // either way.
        EXPECT_TRUE(tt.exists(find::byKey("online-retry")) || c.shown) << c.name;
    }
}

}  // namespace
}  // namespace shell_test
