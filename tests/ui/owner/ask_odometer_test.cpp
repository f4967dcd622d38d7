// The odometer question: its answer says whether the reading was saved; a
// failed save is told in a snack and answers no.
#include "lib/ui/owner/ask_odometer.h"
#include "tests/ui/shell/shell_fixture.h"

using namespace tk::testing;

namespace shell_test {
namespace {

// Asks once shown and keeps the answer.
class Asker : public tk::StatefulWidget {
public:
    // The pointer is shared with the test, which reads the answer after the widget has done its
    // work. An empty optional means not answered yet, which differs from an answer of no.
    explicit Asker(std::shared_ptr<std::optional<bool>> answer) : answer(std::move(answer)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    std::shared_ptr<std::optional<bool>> answer;
};
class AskerState : public tk::State<Asker> {
public:
    // The question waits for the end of the first frame, when this state has been built and its
    // context stands in a finished tree.
    void initState() override { addPostFrameCallback([this] { run(ask()); }); }
    tk::WidgetPtr build(tk::BuildContext&) override { return tk::Scaffold({.body = tk::SizedBox::shrink()}); }
    rt::Task<void> ask() {
        // The pointer is copied into the coroutine before it suspends, so storing the answer later
        // does not go through the widget.
        auto answer = widget().answer;
        auto asked = mer::askOdometer(context().ref());
        *answer = co_await std::move(asked);
    }
};
std::unique_ptr<tk::StateBase> Asker::createState() const { return std::make_unique<AskerState>(); }

TEST_F(ShellTest, TheOdometerQuestionAnswersWhetherTheReadingWasSaved) {
    struct Case {
        const char* name;
        int remindersStatus;
        bool answer;
        bool snack;
    };
    const Case cases[] = {{"saved", 200, true, false}, {"refused", 500, false, true}};
    for (const Case& c : cases) {
        // Each case has its own tester and harness, so no snack or reading carries over. The
        // tester comes first because the harness runs on its clock.
        WidgetTester tt;
        mtest::AppHarness hh(tt.clock());
        hh.withFeatures = true;
        ownerWithOneCar(hh);
        const int status = c.remindersStatus;
        // The two cases differ in this route alone: 200 with an empty list must end in yes, 500 in
        // no and a snack.
        hh.service.routes[QStringLiteral("GET /vehicles/v1/reminders")] = [status](const rt::HttpRequest&) {
            return status == 200 ? mtest::FakeAnswer::json(200, {{"data", rt::Json::array()}}) : mtest::FakeAnswer::status(status);
        };
        hh.start();
        auto answer = std::make_shared<std::optional<bool>>();
        tt.pumpBare(hh.wrap(tk::App({.home = std::make_shared<Asker>(answer), .localizationsDelegates = {mer::appLocalizationsDelegate()}})));
        tt.pump();
        ASSERT_TRUE(tt.exists(find::byKey("odometer-field"))) << c.name;
        tt.enterText(find::byKey("odometer-field"), QStringLiteral("12345"));
        tt.tap(find::byKey("odometer-save"));
        tt.pumpAndSettle();
        // An unanswered question stops the test here; the double dereference below goes through
        // the pointer and then the optional.
        ASSERT_TRUE(answer->has_value()) << c.name;
        EXPECT_EQ(**answer, c.answer) << c.name;
        EXPECT_EQ(tt.snackShown(), c.snack) << c.name;
    }
}

}  // namespace
}  // namespace shell_test
