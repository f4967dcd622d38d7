// The page stack, dialogs, sheets, back interception and snack messages.
#include "toolkit/testing/tester.h"
#include "toolkit/testing/tester_ext.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tk::testing;

namespace navigator_test {

// The bottom page of these tests. Its body is a button rather than plain text, so a test can check
// both that it is still visible under a dialog and that a tap no longer reaches it.
class Home : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext&) const override {
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text("Home")}),
                             .body = tk::TextButton({.onPressed = [] {}, .child = tk::Text("home body")})});
    }
};

// A page that answers with what its buttons say.
class Answer : public tk::StatelessWidget {
public:
    explicit Answer(QString title) : title(std::move(title)) {}
    // Each callback keeps a handle from ctx.ref() and dereferences it when pressed, because the
    // press comes long after this build has returned. "Yes" pops with a QString, so it suits a
    // route of that type; the tests that push this page on a route of int leave the button alone
    // and pop through the navigator or drop the whole tree.
    tk::WidgetPtr build(tk::BuildContext& ctx) const override {
        return tk::Scaffold({.appBar = tk::AppBar({.title = tk::Text(title)}),
                             .body = tk::Column({.children = {
                                                     tk::FilledButton({.onPressed = [ref = ctx.ref()] { tk::Navigator::pop(*ref, QString("yes")); },
                                                                       .child = tk::Text("Yes")}),
                                                     tk::TextButton({.onPressed = [ref = ctx.ref()] { tk::Navigator::pop(*ref); },
                                                                     .child = tk::Text("No answer")}),
                                                 }})});
    }
    QString title;
};

// Looks the page up anew on each call. A test that pushes again while Home is covered takes this
// reference once, while Home is on top, and reuses it.
tk::BuildContext& homeContext(WidgetTester& t) { return t.first(find::byType<Home>()); }

TEST(Navigator, PushAwaitsThePoppedResult) {
    WidgetTester t;
    t.pumpWidget(Home{});
    EXPECT_EQ(t.routes(), QStringList{"Home"});
    EXPECT_FALSE(t.navigator().canPop());

    // track() holds the running task so that the test can poll done() and value() without being a
    // coroutine itself. The new page is looked for only after the pump that follows.
    auto answer = track(tk::Navigator::push<QString>(homeContext(t), tk::pageRoute<QString>(Answer("Question"))));
    t.pump();
    EXPECT_EQ(t.routes(), (QStringList{"Home", "Answer"}));
    EXPECT_FALSE(t.exists(find::text("home body"))) << "a covered page is offstage";
    EXPECT_TRUE(t.exists(find::text("home body").includingOffstage()));
    EXPECT_TRUE(t.exists(find::byTooltip("Back"))) << "a page that can pop gets a back button";

    t.tap(find::text("Yes"));
    EXPECT_FALSE(answer.done()) << "the waiter resumes from the event loop, not inside pop()";
    t.pump();
    ASSERT_TRUE(answer.done());
    EXPECT_EQ(answer.value(), std::optional<QString>("yes"));
    EXPECT_EQ(t.routes(), QStringList{"Home"});

    // Popped without a result: no value.
    auto none = track(tk::Navigator::push<QString>(homeContext(t), tk::pageRoute<QString>(Answer("Q2"))));
    t.pump();
    t.tap(find::text("No answer"));
    t.pump();
    // No value here means an empty optional, which is distinct from a task that has not finished.
    // A pop without an argument completes the waiter just as a pop with one does.
    EXPECT_EQ(none.value(), std::nullopt);
}

TEST(Navigator, ResultTypesAreChecked) {
    WidgetTester t;
    t.pumpWidget(Home{});
    // Awaited as another type than the route gives: refused at once.
    EXPECT_THROW(tk::Navigator::push<int>(homeContext(t), tk::pageRoute<QString>(Answer("Q"))), std::logic_error);
    // The mismatch is thrown by push itself, before the stack changes, so there is no task to
    // track and Home is still alone.
    EXPECT_EQ(t.routes(), QStringList{"Home"});

    // Popped with a value of another type: a loud failure, the page stays.
    auto typed = track(tk::Navigator::push<int>(homeContext(t), tk::pageRoute<int>(Answer("Q3"))));
    t.pump();
    // The pop goes through the navigator and not through the page's "Yes" button, so that the
    // exception lands in EXPECT_THROW. The refused pop must leave both the route and its waiter
    // untouched: the same route is closed by pop(42) below, and the waiter then gets 42.
    EXPECT_THROW(t.navigator().pop(QString("yes")), std::logic_error);
    t.pump();
    EXPECT_FALSE(typed.done());
    EXPECT_EQ(t.routes().size(), 2);
    t.navigator().pop(42);
    t.pump();
    EXPECT_EQ(typed.value(), std::optional<int>(42));

    // A route without a result type is only closed; anyone may wait for that.
    auto closed = track(tk::Navigator::push(homeContext(t), tk::pageRoute(Answer("Q4"))));
    t.pump();
    // A route without a result type refuses any value, here a bool, and stays open; the bare pop()
    // after it is what closes it.
    EXPECT_THROW(t.navigator().pop(true), std::logic_error);
    t.navigator().pop();
    t.pump();
    EXPECT_TRUE(closed.done());
}

// A page that waits for a page it pushed, then closes itself.
class Opener : public tk::StatefulWidget {
public:
    std::unique_ptr<tk::StateBase> createState() const override;
};

class OpenerState : public tk::State<Opener> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override { return tk::Text(QStringLiteral("opener %1").arg(finished)); }
    rt::Task<void> open() {
        // Taken before the wait, while the state is certainly alive. The coroutine can outlast the
        // state it belongs to, and this local token is the one thing it can ask after resuming
        // without touching a member.
        auto token = this->token();
        // context() is a member call, so it belongs before the suspension. The task is kept in a
        // local and then moved into the co_await, which consumes it.
        auto page = tk::Navigator::push<QString>(context(), tk::pageRoute<QString>(Answer("Inner")));
        std::optional<QString> r = co_await std::move(page);
        if (!token) co_return;  // disposed meanwhile: no member may be touched
        ++finished;
    }
    int finished = 0;
};

// Defined out of the class because make_unique needs the complete OpenerState, which in turn names
// Opener as its widget.
std::unique_ptr<tk::StateBase> Opener::createState() const { return std::make_unique<OpenerState>(); }

TEST(Navigator, DisposedNavigatorResumesItsWaiters) {
    WidgetTester t;
    t.pumpWidget(Opener{});
    // This reference is good only until the tree is replaced below. After that the test reads the
    // trackers and not the state.
    auto& opener = t.state<OpenerState>(find::byType<Opener>());
    // Two kinds of waiter are set up: a coroutine that lives in the state of a page about to be
    // disposed, and a push awaited from outside. Both must complete when the navigator goes, the
    // second with an empty optional.
    auto waiting = track(opener.open());
    auto direct = track(tk::Navigator::push<int>(t.first(find::byType<Opener>()), tk::pageRoute<int>(Answer("Other"))));
    t.pump();
    EXPECT_EQ(t.routes(), (QStringList{"Opener", "Answer", "Answer"}));

    // The whole app goes (a sign-out that rebuilds the frame): every waiter completes.
    t.pumpBare(tk::Text("gone", {.textDirection = tk::TextDirection::ltr}));
    // Waiters resume from the event loop, so they are given a turn before done() is read.
    t.pump();
    EXPECT_TRUE(waiting.done()) << "the opener's coroutine finished instead of leaking";
    EXPECT_TRUE(direct.done());
    EXPECT_EQ(direct.value(), std::nullopt);
}

TEST(Navigator, BackButtonReplaceAndPopUntilFirst) {
    WidgetTester t;
    t.pumpWidget(Home{});
    // One context serves all the pushes of this test, including those made while Home is covered.
    auto& ctx = homeContext(t);
    auto first = track(tk::Navigator::push<QString>(ctx, tk::pageRoute<QString>(Answer("One"))));
    auto second = track(tk::Navigator::push<QString>(ctx, tk::pageRoute<QString>(Answer("Two"))));
    t.pump();
    EXPECT_EQ(t.routes(), (QStringList{"Home", "Answer", "Answer"}));

    // Both Answer pages have a back button, but the covered one is offstage and not found, so the
    // tap reaches the button of "Two". The stack goes from Home, One, Two to Home, One.
    t.tap(find::byTooltip("Back"));
    t.pump();
    EXPECT_TRUE(second.done());
    EXPECT_TRUE(t.exists(find::text("One")));

    // The replacement takes the place of "One" and keeps the depth at two: Home, Three. With
    // "Four" on top the stack is three deep when popUntilFirst is called.
    auto third = track(t.navigator().pushReplacement(tk::pageRoute(Answer("Three"))));
    t.pump();
    EXPECT_EQ(first.value(), std::nullopt) << "a replaced page completes without a result";
    EXPECT_TRUE(t.exists(find::text("Three")));
    auto fourth = track(tk::Navigator::push<QString>(ctx, tk::pageRoute<QString>(Answer("Four"))));
    t.pump();

    // Started from the top page, this drops "Four" and "Three" in one call and leaves Home. The
    // waiters of both dropped pages must complete, not only that of the top one.
    tk::Navigator::popUntilFirst(t.first(find::text("Four")));
    t.pump();
    t.pump();
    EXPECT_EQ(t.routes(), QStringList{"Home"});
    EXPECT_TRUE(third.done());
    EXPECT_TRUE(fourth.done());
    // Here false means that nobody handled the back action. A page that blocks it gives true
    // instead, as the PopScope test shows.
    EXPECT_FALSE(t.back()) << "the first page is never popped";
    EXPECT_EQ(t.routes(), QStringList{"Home"});
}

// A page that blocks the back action while it holds unsaved input.
class Guarded : public tk::StatefulWidget {
public:
    explicit Guarded(int* blocked) : blocked(blocked) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    // Points at a counter owned by the test, which must stay valid for as long as the page can be
    // asked to pop. Keeping it outside the state lets the test read it after the page is gone.
    int* blocked;
};

class GuardedState : public tk::State<Guarded> {
public:
    // The page starts dirty, so canPop is false until the text is tapped. The flag is flipped
    // inside setState because PopScope is given canPop as a plain value at build time: without a
    // rebuild it would go on using the old one.
    tk::WidgetPtr build(tk::BuildContext&) override {
        return tk::PopScope({.canPop = !dirty,
                             .onPopInvoked = [this](bool didPop) {
                                 // The callback is handed the outcome of the attempt, and only a
                                 // refused one counts. A pop that went through leaves the counter
                                 // as it was.
                                 if (!didPop) ++*widget().blocked;
                             },
                             .child = tk::GestureDetector({.onTap = [this] { setState([this] { dirty = !dirty; }); },
                                                           .child = tk::Text(dirty ? "dirty" : "clean")})});
    }
    bool dirty = true;
};

std::unique_ptr<tk::StateBase> Guarded::createState() const { return std::make_unique<GuardedState>(); }

TEST(Navigator, PopScopeInterceptsTheBackAction) {
    WidgetTester t;
    int blocked = 0;
    t.pumpWidget(Home{});
    auto page = track(tk::Navigator::push(homeContext(t), tk::pageRoute(Guarded(&blocked))));
    t.pump();
    EXPECT_TRUE(t.back()) << "the back action was handled, by blocking it";
    t.pump();
    EXPECT_EQ(blocked, 1);
    EXPECT_EQ(t.routes().size(), 2);
    EXPECT_FALSE(page.done());

    // The tap turns "dirty" into "clean", and the pump rebuilds the PopScope with canPop true
    // before back is tried again. The same action that was blocked above now closes the page.
    t.tap(find::text("dirty"));
    t.pump();
    EXPECT_TRUE(t.back());
    t.pump();
    EXPECT_EQ(t.routes(), QStringList{"Home"});
    EXPECT_TRUE(page.done());
}

// What a screen's confirm helper does: a dialog whose every way out but the
// confirming button counts as no.
rt::Task<bool> confirm(tk::BuildContext& ctx, QString message, bool dismissible = true) {
    // ctx is a reference and is used only here, before the coroutine suspends. The message is
    // captured by value, since the dialog's builder runs apart from this call.
    auto dialog = tk::showDialog<bool>(
        ctx,
        [message](tk::BuildContext& c) {
            // The buttons pop through c, the context inside the dialog, and not through the
            // caller's ctx.
            return tk::AlertDialog(
                {.content = tk::Text(message),
                 .actions = {tk::TextButton({.onPressed = [ref = c.ref()] { tk::Navigator::pop(*ref, false); },
                                             .child = tk::Text(tk::ToolkitLabels::of(c).cancelButtonLabel)}),
                             tk::FilledButton({.onPressed = [ref = c.ref()] { tk::Navigator::pop(*ref, true); }, .child = tk::Text("Delete")})}});
        },
        {.barrierDismissible = dismissible});
    // Three outcomes arrive here: true from "Delete", false from the cancel button, and an empty
    // optional from the barrier or the back action. value_or(false) folds the last into no, so a
    // dismissed dialog never counts as a confirmation.
    const std::optional<bool> r = co_await std::move(dialog);
    co_return r.value_or(false);
}

TEST(Navigator, DialogResultIsAwaitedAndEveryOtherWayOutIsNo) {
    WidgetTester t;
    t.pumpWidget(Home{});

    auto yes = track(confirm(homeContext(t), "Delete it?"));
    t.pump();
    EXPECT_EQ(t.routes(), (QStringList{"Home", "AlertDialog"}));
    EXPECT_TRUE(t.exists(find::text("home body"))) << "a dialog leaves the page below visible";
    EXPECT_THROW(t.tap(find::text("home body")), TesterError) << "but out of reach";
    t.tap(find::text("Delete"));
    t.pump();
    EXPECT_TRUE(yes.value());
    EXPECT_FALSE(t.exists(find::byType<tk::AlertDialog>()));

    struct Way {
        const char* name;
        std::function<void(WidgetTester&)> act;
    };
    // Cancel answers with an explicit false, while the barrier and back close the dialog without
    // an answer. The loop checks that the caller cannot tell them apart.
    const Way ways[] = {
        {"cancel", [](WidgetTester& w) { w.tap(find::text("Cancel")); }},
        {"barrier", [](WidgetTester& w) { w.tapBarrier(); }},
        {"back", [](WidgetTester& w) { EXPECT_TRUE(w.back()); }},
    };
    for (const auto& way : ways) {
        auto no = track(confirm(homeContext(t), "Delete it?"));
        t.pump();
        way.act(t);
        t.pump();
        EXPECT_FALSE(no.value()) << way.name;
        EXPECT_EQ(t.routes(), QStringList{"Home"}) << way.name;
    }

    auto stuck = track(confirm(homeContext(t), "Sure?", false));
    t.pump();
    // Tapping a barrier that may not dismiss is not an error for the tester; it simply has no
    // effect. The dialog's own buttons still work, as the tap on "Delete" then shows.
    t.tapBarrier();
    t.pump();
    EXPECT_FALSE(stuck.done()) << "a barrier that may not dismiss keeps the dialog";
    t.tap(find::text("Delete"));
    t.pump();
    EXPECT_TRUE(stuck.value());
}

TEST(Navigator, BottomSheetGivesItsAnswerOrNone) {
    WidgetTester t;
    t.pumpWidget(Home{});
    // Each call opens a new sheet and returns its tracker, so the three ways out below start from
    // the same state.
    auto sheet = [&] {
        return track(tk::showModalBottomSheet<QString>(
            homeContext(t),
            [](tk::BuildContext& c) {
                // "guide" is passed to pop as a string literal, yet the route of QString accepts
                // it and the waiter gets a QString. The type check refuses values such as a
                // QString on a route of int, not this conversion.
                return tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                                   .children = {tk::Text("First time here?", {.key = "training-offer"}),
                                                tk::FilledButton({.onPressed = [ref = c.ref()] { tk::Navigator::pop(*ref, "guide"); },
                                                                  .child = tk::Text("Show me round"),
                                                                  .key = "offer-guide"}),
                                                tk::TextButton({.onPressed = [ref = c.ref()] { tk::Navigator::pop(*ref); },
                                                                .child = tk::Text("Later"),
                                                                .key = "offer-later"})}});
            },
            {.showDragHandle = true}));
    };
    auto guide = sheet();
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("training-offer")));
    EXPECT_TRUE(t.exists(find::bySemanticsLabel("Drag handle")));
    t.tap(find::byKey("offer-guide"));
    t.pump();
    EXPECT_EQ(guide.value(), std::optional<QString>("guide"));

    auto later = sheet();
    t.pump();
    t.tap(find::byKey("offer-later"));
    t.pump();
    EXPECT_EQ(later.value(), std::nullopt);

    auto dismissed = sheet();
    t.pump();
    t.tapBarrier();
    t.pump();
    EXPECT_EQ(dismissed.value(), std::nullopt);
}

// Every way out of a dialog or a sheet that is not one of its own buttons
// (Escape, its barrier, its handle dragged down) is the back action: it
// closes the route, or asks the route's PopScope when that holds the route.
TEST(Navigator, EveryWayOutOfADialogOrSheetIsTheBackActionAndAskedFirst) {
    struct Way {
        const char* name;
        // Set for ways that need the drag handle, which a dialog does not have.
        bool sheetOnly;
        std::function<void(WidgetTester&)> act;
    };
    const Way ways[] = {
        {"Escape", false, [](WidgetTester& w) { EXPECT_TRUE(w.sendKey(QKeyCombination(Qt::Key_Escape))); }},
        {"barrier", false, [](WidgetTester& w) { w.tapBarrier(); }},
        {"handle dragged down", true, [](WidgetTester& w) { drag(w, find::bySemanticsLabel("Drag handle"), 0, 80); }},
    };
    // Two kinds of route, guarded or not, and three ways out make 12 combinations; the two that
    // would drag a dialog's handle are skipped, which leaves 10. Each builds a tester of its own,
    // so no stack or focus carries over.
    for (const bool sheet : {false, true})
        for (const bool guarded : {false, true})
            for (const Way& way : ways) {
                if (way.sheetOnly && !sheet) continue;
                SCOPED_TRACE(std::string(sheet ? "sheet, " : "dialog, ") + (guarded ? "guarded, " : "") + way.name);
                WidgetTester t;
                t.pumpWidget(Home{});
                int blocked = 0;
                tk::WidgetBuilder content = [&blocked, guarded](tk::BuildContext&) -> tk::WidgetPtr {
                    // Guarded starts dirty and is never tapped here, so it blocks each back action
                    // for the whole round.
                    if (guarded) return Guarded(&blocked);
                    return tk::Text("clean");
                };
                auto shown = sheet ? track(tk::showModalBottomSheet(homeContext(t), content, {.showDragHandle = true}))
                                   : track(tk::showDialog(homeContext(t), content));
                t.pump();
                way.act(t);
                t.pump();
                if (guarded) {
                    EXPECT_EQ(blocked, 1) << "the page was asked";
                    EXPECT_EQ(t.routes().size(), 2) << "and keeps its route";
                    EXPECT_FALSE(shown.done());
                    // A direct pop() closes the route although its PopScope still says no. Only
                    // back actions ask the scope, so code that pops by itself must do its own
                    // asking.
                    t.navigator().pop();
                    t.pump();
                } else {
                    EXPECT_EQ(t.routes(), QStringList{"Home"});
                }
                EXPECT_TRUE(shown.done());
            }
}

TEST(Navigator, AShortDragOfTheHandleOrANonDismissibleSheetStays) {
    WidgetTester t;
    t.pumpWidget(Home{});
    auto sheet = track(tk::showModalBottomSheet(homeContext(t), [](tk::BuildContext&) { return tk::Text("sheet"); }, {.showDragHandle = true}));
    t.pump();
    // 20 down is too short to close the sheet, whereas the test above closes one with 80. The
    // upward drag is longer, at 120, to show that direction counts and not distance alone.
    drag(t, find::bySemanticsLabel("Drag handle"), 0, 20);
    t.pump();
    drag(t, find::bySemanticsLabel("Drag handle"), 0, -120);
    t.pump();
    EXPECT_FALSE(sheet.done()) << "a short drag, or one upwards, leaves it";
    t.navigator().pop();
    t.pump();

    auto kept = track(tk::showModalBottomSheet(homeContext(t), [](tk::BuildContext&) { return tk::Text("sheet"); },
                                               {.isDismissible = false, .showDragHandle = true}));
    t.pump();
    t.tapBarrier();
    EXPECT_THROW(drag(t, find::bySemanticsLabel("Drag handle"), 0, 120), TesterError) << "its handle is no drag area";
    t.pump();
    EXPECT_FALSE(kept.done());
    // isDismissible = false switches off the barrier and the handle but not the keyboard, so such
    // a sheet can still be left without an answer.
    EXPECT_TRUE(t.sendKey(QKeyCombination(Qt::Key_Escape))) << "Escape still goes back";
    t.pump();
    EXPECT_TRUE(kept.done());
}

// A field of a page keeps the focus only while its page is on top: a dialog
// or sheet over it takes the focus away, and closing it gives it back.
TEST(Navigator, ACoveredPageGivesUpTheFocusAndGetsItBack) {
    WidgetTester t;
    // The test shares ownership of the node, so it can compare addresses with focusedNode()
    // throughout, whatever is built over the page.
    auto node = std::make_shared<tk::FocusNode>();
    t.pumpWidget(tk::Scaffold({.body = tk::Column({.children = {tk::TextField({.focusNode = node, .key = "below"}),
                                                                tk::TextButton({.onPressed = [] {}, .child = tk::Text("open")})}})}));
    t.enterText(find::byKey("below"), "typed");
    ASSERT_EQ(t.focusedNode(), node.get());
    // Taken while the page is uncovered, and used for both the sheet and the dialog.
    tk::BuildContext& ctx = t.first(find::text("open"));
    auto sheet = track(tk::showModalBottomSheet(ctx, [](tk::BuildContext&) { return tk::TextButton({.onPressed = [] {}, .child = tk::Text("in sheet")}); }));
    t.pump();
    EXPECT_EQ(t.focusedNode(), nullptr) << "the field below is not focused under the sheet";
    t.sendKey(QKeyCombination(Qt::Key_Escape));
    t.pump();
    ASSERT_TRUE(sheet.done());
    EXPECT_EQ(t.focusedNode(), node.get()) << "closing the sheet gives the focus back";

    // A field of the dialog took the focus: closing the dialog gives it back too.
    auto inDialog = std::make_shared<tk::FocusNode>();
    auto dialog = track(tk::showDialog(ctx, [inDialog](tk::BuildContext&) { return tk::TextField({.focusNode = inDialog, .autofocus = true}); }));
    t.pump();
    // Asks for the focus outright, so the check on giving it back does not depend on when
    // autofocus takes effect.
    inDialog->requestFocus();
    t.pump();
    EXPECT_EQ(t.focusedNode(), inDialog.get());
    t.tapBarrier();
    t.pump();
    ASSERT_TRUE(dialog.done());
    EXPECT_EQ(t.focusedNode(), node.get());
}

// Whoever keeps widgets over the pages follows the navigator through the
// RouteChanges above it: each change of the stack is told once it is built.
// (Where a message sits over a bar or a sheet is the rendered tests'.)
TEST(Navigator, TellsTheRouteChangesAboveItWhenItsPagesChange) {
    WidgetTester t;
    t.pumpWidget(Home{});
    // maybeOf can come back empty, hence the fatal assertion before the pointer is used.
    tk::RouteChanges* routes = tk::RouteChanges::maybeOf(homeContext(t));
    ASSERT_NE(routes, nullptr);
    int told = 0;
    const tk::ListenerId listener = routes->addListener([&] { ++told; });
    // The serial is compared with an earlier reading and never with a fixed number: a change must
    // raise it, but by how much is left open. That is why a new baseline is read after each step.
    const auto pages = routes->pagesSerial();

    auto page = track(tk::Navigator::push(homeContext(t), tk::pageRoute(Answer("Question"))));
    t.pump();
    EXPECT_GT(routes->pagesSerial(), pages) << "pushed";
    const auto pushed = routes->pagesSerial();
    t.navigator().pop();
    t.pump();
    t.pump();
    EXPECT_TRUE(page.done());
    EXPECT_GT(routes->pagesSerial(), pushed) << "popped";
    const auto popped = routes->pagesSerial();

    auto sheet = track(tk::showModalBottomSheet(homeContext(t), [](tk::BuildContext&) { return tk::Text("sheet"); }));
    t.pump();
    EXPECT_GT(routes->pagesSerial(), popped) << "a sheet is a page of the stack too";
    EXPECT_GT(told, 0);
    // The listener writes to a local of this test, so it is taken off before that local goes out
    // of scope.
    routes->removeListener(listener);
}

// ----------------------------------------------------------------- snacks

void showSnack(tk::BuildContext& ctx, const QString& message) {
    auto& m = tk::ScaffoldMessenger::of(ctx);
    // Hiding first is what makes the new message replace the current one. showSnackBar alone would
    // queue it behind the one on screen.
    m.hideCurrentSnackBar();
    m.showSnackBar(tk::SnackBar({.content = tk::Text(message)}));
}

TEST(Snack, GoesAwayAfterItsTimeOnTheClock) {
    WidgetTester t;
    t.pumpWidget(Home{});
    showSnack(homeContext(t), "Saved");
    t.pump();
    EXPECT_EQ(t.snackText(), "Saved");
    // 3999 ms and then 1 ms pin the limit at exactly 4000 ms: the message is still there one
    // millisecond before and gone on the mark.
    t.pump(rt::milliseconds(3999));
    EXPECT_EQ(t.snackText(), "Saved");
    t.pump(rt::milliseconds(1));
    EXPECT_FALSE(t.snackShown());
}

// A message that belongs to a page goes once that page is gone, before its
// time is up; one that belongs to no page stays its time.
TEST(Snack, AMessageOfAPageGoesWithThePage) {
    WidgetTester t;
    t.pumpWidget(Home{});
    for (const bool bound : {true, false}) {
        // The route is made before it is pushed, so that the message can refer to it. The message
        // is therefore shown first and must survive the time until its page is on the stack.
        tk::RoutePtr page = tk::pageRoute(Answer("Order"));
        auto& m = tk::ScaffoldMessenger::of(homeContext(t));
        m.hideCurrentSnackBar();
        m.showSnackBar(tk::SnackBar({.content = tk::Text("Ordered"), .page = bound ? std::optional<std::weak_ptr<tk::Route>>(page) : std::nullopt}));
        // Moving the route into push leaves the test with no reference of its own, and the message
        // has only a weak one. Neither then keeps the page alive after it is popped.
        auto shown = track(tk::Navigator::push(homeContext(t), std::move(page)));
        t.pump();
        EXPECT_EQ(t.snackText(), "Ordered") << bound;
        t.pump(rt::milliseconds(1000));
        EXPECT_EQ(t.snackText(), "Ordered") << "shown while its page is" << bound;
        t.navigator().pop();
        t.pump();
        t.pump();
        EXPECT_TRUE(shown.done());
        // Only 1000 ms have passed by now, well short of the 4000 ms limit, so a missing message
        // can only be due to the page. The unbound one is still up and goes with the 4000 ms that
        // follow.
        EXPECT_EQ(t.snackShown(), !bound) << bound;
        t.pump(rt::milliseconds(4000));
        EXPECT_FALSE(t.snackShown());
    }
}

TEST(Snack, ShowReplacesWhileQueuedMessagesWaitTheirTurn) {
    WidgetTester t;
    t.pumpWidget(Home{});
    showSnack(homeContext(t), "First");
    t.pump(rt::milliseconds(3000));
    showSnack(homeContext(t), "Second");
    t.pump();
    EXPECT_EQ(t.snackText(), "Second");
    // That is 6000 ms after "First" appeared but only 3000 ms into "Second". Had the replacement
    // inherited the old timer, it would have gone 1000 ms after it was shown.
    t.pump(rt::milliseconds(3000));
    EXPECT_EQ(t.snackText(), "Second") << "the replacing message has a full time of its own";

    // Shown without hiding the current one: it waits.
    auto& m = tk::ScaffoldMessenger::of(homeContext(t));
    m.showSnackBar(tk::SnackBar({.content = tk::Text("Could not open it")}));
    t.pump();
    EXPECT_EQ(t.snackText(), "Second");
    // Completes the 4000 ms of "Second", and the queued message takes over. Its own time starts
    // now and not when it was queued, so it needs another full 4000 ms to go.
    t.pump(rt::milliseconds(1000));
    EXPECT_EQ(t.snackText(), "Could not open it");
    t.pump(rt::milliseconds(4000));
    EXPECT_FALSE(t.snackShown());
}

TEST(Snack, ActionRunsAndHidesTheMessage) {
    WidgetTester t;
    int undone = 0;
    t.pumpWidget(Home{});
    tk::ScaffoldMessenger::of(homeContext(t))
        .showSnackBar(tk::SnackBar({.content = tk::Text("Deleted"), .action = tk::SnackBarAction{"Undo", [&] { ++undone; }}}));
    t.pump();
    // The pumps around this tap advance no time, so the message disappears because of the action
    // and not because its time ran out.
    t.tap(find::text("Undo"));
    t.pump();
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(t.snackShown());
}

}  // namespace navigator_test

namespace navigator_typed_test {

// A sheet with a form field and a search field.
tk::WidgetPtr typedSheet() {
    // Neither field is given a controller or a starting text, so both start empty. The search
    // action on the second is what sets it apart from the first for the guard.
    return tk::Column({.mainAxisSize = tk::MainAxisSize::min,
                       .children = {tk::TextField({.key = "note"}),
                                    tk::TextField({.textInputAction = tk::TextInputAction::search, .key = "find"})}});
}

// The typed input guard: a back action on a route whose fields hold what the
// user typed asks first and drops the route only on yes; the barrier asks
// the same; a search field and a field typed back to what it held count as
// nothing typed.
TEST(Navigator, ARouteHoldingTypedInputAsksTheGuardBeforeABackActionDropsIt) {
    int asked = 0;
    bool answer = false;
    // The guard is set on the class and not on one navigator, so it would outlast this test. It
    // also captures two locals by reference, which is why it is cleared again at the end.
    tk::Navigator::setTypedInputGuard([&](tk::BuildContext&) -> rt::Task<bool> {
        ++asked;
        // The variable is read each time the guard runs, so the test changes the reply by
        // assigning to it, without setting a new guard.
        co_return answer;
    });
    WidgetTester t;
    t.pumpWidget(navigator_test::Home{});
    auto sheet = track(tk::showModalBottomSheet(navigator_test::homeContext(t), [](tk::BuildContext&) { return typedSheet(); }));
    t.pumpAndSettle();
    t.enterText(find::byKey("find"), "oil");
    EXPECT_TRUE(t.back());
    t.pumpAndSettle();
    EXPECT_EQ(asked, 0) << "a search is not input the route keeps";
    EXPECT_TRUE(sheet.done());

    auto second = track(tk::showModalBottomSheet(navigator_test::homeContext(t), [](tk::BuildContext&) { return typedSheet(); }));
    t.pumpAndSettle();
    t.enterText(find::byKey("note"), "brakes");
    // back() gives true whether the route is then dropped or kept: it says that the action was
    // handled, not that anything closed. The outcome is read from the tracker after settling.
    EXPECT_TRUE(t.back());
    t.pumpAndSettle();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(second.done()) << "no: the sheet stays";
    EXPECT_EQ(t.controller(find::byKey("note"))->text(), "brakes");
    t.tapBarrier();
    t.pumpAndSettle();
    EXPECT_EQ(asked, 2) << "the barrier asks too";
    EXPECT_FALSE(second.done());
    // The field started empty, so clearing it makes it equal to its starting text. The guard goes
    // by that comparison and not by whether the field was ever edited, so the count stays at 2.
    t.enterText(find::byKey("note"), "");
    EXPECT_TRUE(t.back());
    t.pumpAndSettle();
    EXPECT_EQ(asked, 2) << "typed back to what it held: nothing to ask";
    EXPECT_TRUE(second.done());

    auto third = track(tk::showModalBottomSheet(navigator_test::homeContext(t), [](tk::BuildContext&) { return typedSheet(); }));
    t.pumpAndSettle();
    t.enterText(find::byKey("note"), "tyres");
    answer = true;
    EXPECT_TRUE(t.back());
    t.pumpAndSettle();
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(third.done()) << "yes: dropped";
    tk::Navigator::setTypedInputGuard({});
}

}  // namespace navigator_typed_test
