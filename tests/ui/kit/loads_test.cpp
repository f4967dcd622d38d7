// The load frame of server-backed screens: spinner, error card with retry,
// content, the offline note and its removal, and what a closed screen gets.
#include "lib/core/service/desk_entry.h"
#include "lib/core/service/api_errors.h"
#include "lib/ui/kit/format.h"
#include "tests/ui/kit/kit_test_support.h"
#include "lib/ui/kit/loads.h"
#include "runtime/time.h"
#include "toolkit/testing/tester.h"
#include "toolkit/testing/tester_ext.h"
#include "toolkit/tk.h"

#include <gtest/gtest.h>

#include <deque>

namespace mer {
namespace {

using namespace tk::testing;
using kit_test::enTexts;
using kit_test::withTexts;

// One scripted answer of the host's load.
struct Step {
    // Counted on the screen's own clock, so the answer comes only when the test pumps this much
    // time. The default second leaves room to look at the screen while the load is still running.
    rt::Micros wait = rt::seconds(1);
    std::optional<QString> data;            // stored on success
    std::exception_ptr fail;                // thrown after the wait
    std::vector<rt::Instant> cachedAnswers;  // times the desk served from its cache
};

// Shared by the test and the screen, so the counts can still be read after the screen has been
// closed.
struct Script {
    std::deque<Step> steps;
    int loads = 0;
    std::vector<std::shared_ptr<DeskStale>> markers;  // the marker of each run, in order
};

// The smallest screen over the frame under test; it only carries the script to its state.
// createState() is defined further down because make_unique needs the complete HostState.
class HostScreen : public tk::StatefulWidget {
public:
    explicit HostScreen(std::shared_ptr<Script> s) : tk::StatefulWidget(tk::Key()), script(std::move(s)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    std::shared_ptr<Script> script;
};

// Supplies what the frame asks of a screen: load() does the work and build() wraps the content in
// body(). The tests read busy, error and staleSince straight from this state.
class HostState : public Loads<HostScreen> {
public:
    std::optional<QString> data;

    rt::Task<void> load(RunContext run) override {
        auto script = widget().script;
        // A script that has run out answers "default" instead of reading an empty deque. An
        // unplanned load then shows up in the content or in the count of loads.
        Step step = script->steps.empty() ? Step{.data = QStringLiteral("default")} : script->steps.front();
        if (!script->steps.empty()) script->steps.pop_front();
        ++script->loads;
        // Recorded when the run starts, not when it ends, so the markers keep the order of
        // starting even if a later run finishes first.
        script->markers.push_back(run.deskStale);
        return answer(this, token(), &context().clock(), std::move(step), std::move(run));
    }

    // An action that fails with `e` after a second.
    rt::Task<bool> act(std::exception_ptr e) {
        // The action ignores its RunContext, so it reports no cached answers, and failLater gets
        // the clock and the failure but no pointer to this state.
        return tried([this, e](RunContext) { return failLater(&context().clock(), e); }, true);
    }

    tk::WidgetPtr build(tk::BuildContext&) override {
        // The builder dereferences data, so it may be called only while the second argument,
        // data.has_value(), is true. That flag also tells the frame whether there is content to
        // keep on screen when a later run fails.
        return tk::Scaffold({.body = body([this] { return std::vector<tk::WidgetPtr>{tk::Text(*data, {.key = "content"})}; }, data.has_value())});
    }

private:
    // Static, with token, step and run taken by value: the coroutine keeps its own copies and can
    // outlive the screen. Only self points back into the state.
    static rt::Task<void> answer(HostState* self, rt::LiveToken token, rt::Clock* clock, Step step, RunContext run) {
        auto wait = clock->delay(step.wait);
        co_await std::move(wait);
        // Comes before the failure is thrown, so a failing run can report cached answers too.
        for (const auto& t : step.cachedAnswers) run.deskStale->saw(t);
        if (step.fail) std::rethrow_exception(step.fail);
        // The screen may have closed during the wait, and self would then dangle. This check has
        // to stay after the co_await and before the first use of self. A failure is thrown above
        // it, so for a closed screen it is the frame that has to drop the failure.
        if (!token) co_return;
        self->setState([&] { self->data = step.data; });
    }
    static rt::Task<void> failLater(rt::Clock* clock, std::exception_ptr e) {
        auto wait = clock->delay(rt::seconds(1));
        co_await std::move(wait);
        std::rethrow_exception(e);
    }
};

std::unique_ptr<tk::StateBase> HostScreen::createState() const { return std::make_unique<HostState>(); }

// Gives a genuine error of the JSON library, as from a reply whose field has the wrong type: 5 is
// read as a string. The null result at the end is reached only if that read does not throw.
std::exception_ptr wrongType() {
    try {
        const rt::Json j = 5;
        (void)j.get<std::string>();
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

std::exception_ptr offline() { return std::make_exception_ptr(NetworkException(QStringLiteral("connection_refused"))); }

TEST(Loads, WalksFromSpinnerThroughErrorAndRetryToContentAndStaleNote) {
    auto script = std::make_shared<Script>();
    const rt::Instant older = rt::utcTime(2026, 3, 1, 8, 0);
    const rt::Instant newer = rt::utcTime(2026, 3, 2, 8, 0);
    // One step for each load: the first, the retry and two pulls. The third lists the newer time
    // before the older one, so a marker that kept its first answer would fail the check of
    // staleSince.
    script->steps = {Step{.fail = offline()}, Step{.data = QStringLiteral("jobs")},
                     Step{.data = QStringLiteral("jobs (cached)"), .cachedAnswers = {newer, older}},
                     Step{.data = QStringLiteral("jobs (fresh)")}};
    WidgetTester t(withTexts());
    t.pumpWidget(std::make_shared<HostScreen>(script));
    t.pump();  // the first frame runs the first load
    EXPECT_TRUE(t.exists(find::byType<tk::CircularProgressIndicator>()));
    EXPECT_FALSE(t.exists(find::byKey("gw-problem")));

    t.pump(rt::seconds(1));
    EXPECT_EQ(t.text(find::byKey("gw-problem")), enTexts().errOffline());
    EXPECT_FALSE(t.exists(find::byType<tk::CircularProgressIndicator>()));
    auto& state = t.state<HostState>(find::byType<HostScreen>());
    EXPECT_TRUE(state.error);
    EXPECT_FALSE(state.busy);

    t.tap(find::text(enTexts().retry()));
    t.pump();
    EXPECT_TRUE(t.exists(find::byType<tk::CircularProgressIndicator>()));
    EXPECT_FALSE(t.exists(find::byKey("gw-problem")));
    t.pump(rt::seconds(1));
    EXPECT_EQ(t.text(find::byKey("content")), "jobs");
    EXPECT_FALSE(t.exists(find::byKey("desk-stale")));

    ASSERT_TRUE(pull(t, find::byKey("loads-refresh")));
    t.pump(rt::seconds(1));
    EXPECT_EQ(t.text(find::byKey("content")), "jobs (cached)");
    ASSERT_TRUE(t.exists(find::byKey("desk-stale")));
    EXPECT_EQ(state.staleSince, std::optional<rt::Instant>(older));  // the oldest answer of the run
    // With an empty time the text shrinks to its fixed words, so the check does not depend on how
    // the time is written.
    EXPECT_TRUE(t.exists(find::textContaining(enTexts().deskOffStale(QString()))));

    ASSERT_TRUE(pull(t, find::byKey("loads-refresh")));
    t.pump(rt::seconds(1));
    EXPECT_EQ(t.text(find::byKey("content")), "jobs (fresh)");
    EXPECT_FALSE(t.exists(find::byKey("desk-stale")));
    // The note belongs to the last loud run: one without cached answers takes it away and clears
    // the time.
    EXPECT_FALSE(state.staleSince);
    EXPECT_EQ(script->loads, 4);
}

TEST(Loads, PullDuringTheFirstLoadStartsNothing) {
    auto script = std::make_shared<Script>();
    script->steps = {Step{.wait = rt::seconds(3), .data = QStringLiteral("one")}};
    WidgetTester t(withTexts());
    t.pumpWidget(std::make_shared<HostScreen>(script));
    t.pump();
    auto& state = t.state<HostState>(find::byType<HostScreen>());
    EXPECT_TRUE(state.busy);
    // While a load is running, tried() ends at once with false and does not call load().
    auto second = track(state.tried());
    t.pump();
    ASSERT_TRUE(second.done());
    EXPECT_FALSE(second.value());
    // The result is ignored on purpose: with the spinner up there may be nothing to pull, and the
    // point is only that loads stays at 1.
    pull(t, find::byKey("loads-refresh"));
    t.pump(rt::seconds(3));
    EXPECT_EQ(script->loads, 1);
    EXPECT_EQ(t.text(find::byKey("content")), "one");
}

TEST(Loads, ErrorCardWordsTheFailure) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        QString expected;
    };
    // The JSON error in the last row must end as a card with the server text. The frame thus
    // treats it as a bad reply, unlike the std::logic_error in the last test of this file, which
    // goes on to the caller.
    const std::vector<Case> cases{
        {"workshop message", std::make_exception_ptr(ApiException(422, QStringLiteral("shop_says"), QStringLiteral("Bay 3 is closed today"))),
         QStringLiteral("Bay 3 is closed today")},
        {"workshop without message", std::make_exception_ptr(ApiException(422, QStringLiteral("shop_says"), QString())), enTexts().errServer()},
        {"desk needs the network", std::make_exception_ptr(DeskNeedsNet()), enTexts().deskOffNeedsNet()},
        {"field of the wrong type", wrongType(), enTexts().errServer()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = std::make_shared<Script>();
        script->steps = {Step{.fail = c.failure}};
        WidgetTester t(withTexts());
        t.pumpWidget(std::make_shared<HostScreen>(script));
        t.pump();
        t.pump(rt::seconds(1));
        EXPECT_EQ(t.text(find::byKey("gw-problem")), c.expected);
        // The card already tells the failure, so it must not be said a second time in a snack bar.
        EXPECT_FALSE(t.snackShown());
    }
}

TEST(Loads, ScreenClosedDuringItsLoadGetsNoUpdateAndNoMessage) {
    auto script = std::make_shared<Script>();
    script->steps = {Step{.wait = rt::seconds(2), .fail = offline()}};
    WidgetTester t(withTexts());
    t.pumpWidget(tk::Text("home"));
    auto page = track(tk::Navigator::push(t.first(find::text("home")), tk::pageRoute(std::make_shared<HostScreen>(script))));
    t.pumpAndSettle();
    t.pump();
    ASSERT_TRUE(t.exists(find::byType<HostScreen>()));
    auto& state = t.state<HostState>(find::byType<HostScreen>());
    auto action = track(state.act(offline()));  // busy: starts nothing
    t.pump();
    EXPECT_FALSE(action.value());
    // Closing the page destroys its state, so the reference above must not be used from here on.
    EXPECT_TRUE(t.back());
    t.pumpAndSettle();
    EXPECT_FALSE(t.exists(find::byType<HostScreen>().includingOffstage()));
    // Moves the clock past the two-second wait, so the load fails when its screen is already gone.
    t.pump(rt::seconds(3));
    EXPECT_FALSE(t.snackShown());
    EXPECT_EQ(script->loads, 1);
}

TEST(Loads, FailedActionKeepsContentAndSaysItOnce) {
    auto script = std::make_shared<Script>();
    script->steps = {Step{.data = QStringLiteral("bill 12")}};
    WidgetTester t(withTexts());
    t.pumpWidget(std::make_shared<HostScreen>(script));
    t.pump();
    t.pump(rt::seconds(1));
    auto& state = t.state<HostState>(find::byType<HostScreen>());
    auto done = track(state.act(std::make_exception_ptr(ApiException(409, QStringLiteral("shop_says"), QStringLiteral("Already paid")))));
    t.pump();
    t.pump(rt::seconds(1));
    ASSERT_TRUE(done.done());
    EXPECT_FALSE(done.value());
    EXPECT_EQ(t.text(find::byKey("content")), "bill 12");
    EXPECT_FALSE(t.exists(find::byKey("gw-problem")));
    EXPECT_EQ(t.snackText(), "Already paid");
    // The error is kept in the state although no card is drawn: with content present, the snack
    // bar carries the message.
    EXPECT_TRUE(state.error);
}

TEST(Loads, QuietReloadThatFailsChangesNothing) {
    auto script = std::make_shared<Script>();
    const rt::Instant cached = rt::utcTime(2026, 5, 1, 9, 0);
    script->steps = {Step{.data = QStringLiteral("a"), .cachedAnswers = {cached}}, Step{.fail = offline()}};
    WidgetTester t(withTexts());
    t.pumpWidget(std::make_shared<HostScreen>(script));
    t.pump();
    t.pump(rt::seconds(1));
    auto& state = t.state<HostState>(find::byType<HostScreen>());
    ASSERT_EQ(state.staleSince, std::optional<rt::Instant>(cached));
    auto quiet = track(state.quietly());
    t.pump();
    // A quiet run does not raise busy, which is checked here in the middle of the run.
    EXPECT_FALSE(state.busy);
    t.pump(rt::seconds(1));
    ASSERT_TRUE(quiet.done());
    quiet.value();  // never throws
    EXPECT_FALSE(state.error);
    EXPECT_FALSE(state.busy);
    // The content on screen is still the cached one, so its note must survive a quiet run that
    // failed.
    EXPECT_EQ(state.staleSince, std::optional<rt::Instant>(cached));
    EXPECT_FALSE(t.snackShown());
}

TEST(Loads, OverlappingRunsKeepTheirOwnMarkers) {
    auto script = std::make_shared<Script>();
    const rt::Instant cached = rt::utcTime(2026, 6, 1, 7, 30);
    // The quiet run starts first and takes three seconds, the loud one starts second and takes
    // one, so they finish in the opposite order.
    script->steps = {Step{.data = QStringLiteral("first")},
                     Step{.wait = rt::seconds(3), .data = QStringLiteral("quiet"), .cachedAnswers = {cached}},
                     Step{.wait = rt::seconds(1), .data = QStringLiteral("tried")}};
    WidgetTester t(withTexts());
    t.pumpWidget(std::make_shared<HostScreen>(script));
    t.pump();
    t.pump(rt::seconds(1));
    auto& state = t.state<HostState>(find::byType<HostScreen>());
    // The order of these two calls decides which step each run takes. The loud run may start
    // beside the quiet one because the quiet one leaves busy false.
    auto quiet = track(state.quietly());
    auto loud = track(state.tried());
    t.pump();
    ASSERT_EQ(script->markers.size(), 3u);
    EXPECT_NE(script->markers[1], script->markers[2]);
    t.pump(rt::seconds(1));
    EXPECT_TRUE(loud.value());
    EXPECT_FALSE(state.staleSince);  // the network-only run saw nothing of the other's cache
    EXPECT_FALSE(script->markers[2]->at());
    // One second plus these two completes the quiet run's three, and only now does its cached time
    // reach staleSince.
    t.pump(rt::seconds(2));
    EXPECT_TRUE(quiet.done());
    EXPECT_EQ(state.staleSince, std::optional<rt::Instant>(cached));
    EXPECT_EQ(t.text(find::byKey("content")), "quiet");  // the later completion wins
}

TEST(Loads, ProgramFaultReachesTheCallerAndClearsBusy) {
    auto script = std::make_shared<Script>();
    script->steps = {Step{.data = QStringLiteral("x")}};
    WidgetTester t(withTexts());
    t.pumpWidget(std::make_shared<HostScreen>(script));
    t.pump();
    t.pump(rt::seconds(1));
    auto& state = t.state<HostState>(find::byType<HostScreen>());
    // A std::logic_error is a fault of the program, not of the connection or the service, so the
    // user is shown nothing and the awaiting caller gets the exception.
    auto run = track(state.act(std::make_exception_ptr(std::logic_error("bug"))));
    t.pump();
    EXPECT_TRUE(state.busy);
    t.pump(rt::seconds(1));
    ASSERT_TRUE(run.done());
    EXPECT_THROW(run.value(), std::logic_error);
    // busy must be cleared even when the exception passes through; if it stayed set, later calls
    // of tried() would be turned away as in the test of the pull.
    EXPECT_FALSE(state.busy);
    EXPECT_FALSE(state.error);
    EXPECT_FALSE(t.snackShown());
}

}  // namespace
}  // namespace mer
