// Work that screens start and wait for: State::run, the async builder, weak
// context references, errors thrown while building, state keys.
#include "toolkit/qt/renderer.h"
#include "toolkit/testing/tester.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace tk::testing;

namespace async_test {

// A load that finishes when the test says so (a request in flight).
struct Gate {
    // Not owned. load() uses it as long as the gate is closed, so it has to be set before the
    // first load begins to wait.
    rt::Clock* clock = nullptr;
    bool open = false;
    // Read after the wait and not when the load starts, so a test can still change the outcome of
    // a load in flight.
    bool fail = false;
    int started = 0;
    // While the gate is closed the coroutine looks again every 10 ms of the given clock, which is
    // why the tests pump 20 ms after opening it. The argument is taken by value so that the
    // coroutine frame keeps its own copy across the waits. The frame also refers to this Gate,
    // which must therefore outlive a load that will still resume.
    rt::Task<QString> load(QString value) {
        ++started;
        while (!open) co_await clock->delay(rt::milliseconds(10));
        // One opening lets one load through: the gate closes behind it, and the next load waits
        // until the test opens it again.
        open = false;
        if (fail) throw std::runtime_error("no connection");
        co_return value;
    }
};

// A screen that loads its record with run() when it opens.
class Record : public tk::StatefulWidget {
public:
    explicit Record(Gate* gate) : gate(gate) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    // Borrowed from the test; the state reads it in initState().
    Gate* gate;
};

class RecordState : public tk::State<Record> {
public:
    void initState() override {
        auto work = widget().gate->load("loaded");
        // Both callbacks hold a bare `this`, so they rely on run() not calling them once the state
        // is disposed. The first two tests check exactly that, for a value and for an error.
        run<QString>(std::move(work), [this](QString v) { setState([&] { value = v; }); },
                     [this](std::exception_ptr) { setState([&] { failed = true; }); });
    }
    // A failed load still reads "loading", because `failed` is not shown; the failure test reads
    // the field instead.
    tk::WidgetPtr build(tk::BuildContext&) override { return tk::Text(value.isEmpty() ? QString("loading") : value); }
    QString value;
    bool failed = false;
};

// Defined after RecordState because make_unique needs the complete type, while RecordState itself
// names Record as its template argument. The other stateful widgets here are split the same way.
std::unique_ptr<tk::StateBase> Record::createState() const { return std::make_unique<RecordState>(); }

// No route name is given where this widget is used, yet two tests expect "Home" in the list of
// routes, so a rename here reaches their expectations.
class Home : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext&) const override { return tk::Text("home"); }
};

TEST(Run, ALoadThatEndsAfterTheScreenClosedTouchesNothing) {
    WidgetTester t;
    Gate gate{.clock = &t.clock()};
    t.pumpWidget(Home{});
    // The tracked push shows later, through done(), that closing the page also completed the push.
    auto page = track(tk::Navigator::push(t.first(find::byType<Home>()), tk::pageRoute(Record(&gate))));
    t.pump();
    EXPECT_TRUE(t.exists(find::text("loading")));
    EXPECT_EQ(gate.started, 1);

    // The load is still waiting at the closed gate at this point, so the page closes with its work
    // in flight.
    t.back();
    t.pump();
    EXPECT_TRUE(page.done());
    EXPECT_EQ(t.routes(), QStringList{"Home"});
    // The answer arrives after the page is gone: the state is not touched
    // (under the sanitizer a touch would be a use after free).
    gate.open = true;
    t.pump(rt::milliseconds(20));
    // Offstage widgets are searched too, so a late answer written into a hidden page would also be
    // caught.
    EXPECT_FALSE(t.exists(find::text("loaded").includingOffstage()));

    // Open again, and this time the load finishes while the page is shown.
    auto again = track(tk::Navigator::push(t.first(find::byType<Home>()), tk::pageRoute(Record(&gate))));
    t.pump();
    gate.open = true;
    t.pump(rt::milliseconds(20));
    EXPECT_TRUE(t.exists(find::text("loaded")));
}

TEST(Run, AFailureGoesToTheStateOrElseToTheEscapeHandler) {
    QStringList escaped;
    rt::setEscapeHandler([&](const QString& what) { escaped << what; });
    {
        WidgetTester t;
        // `fail` stays true for the whole block, so the three loads below all end in the same
        // exception and differ only in who receives it.
        Gate gate{.clock = &t.clock(), .fail = true};
        t.pumpWidget(Record(&gate));
        gate.open = true;
        t.pump(rt::milliseconds(20));
        EXPECT_TRUE(t.state<RecordState>(find::byType<Record>()).failed) << "handled by the state while mounted";
        EXPECT_TRUE(escaped.isEmpty());

        // Work without an error handler: the failure reaches the runtime's handler.
        auto& s = t.state<RecordState>(find::byType<Record>());
        // The first load closed the gate when it ended, so this one waits until the gate is opened
        // again.
        auto work = gate.load("x");
        s.run<QString>(std::move(work), [](QString) {});
        gate.open = true;
        t.pump(rt::milliseconds(20));
        // Fatal on a mismatch, since front() on an empty list is undefined.
        ASSERT_EQ(escaped.size(), 1);
        EXPECT_EQ(escaped.front(), "no connection");

        // A failure after the state is gone is not handed to it either.
        auto late = gate.load("y");
        // The error handler reports a test failure when it is called, so silence from it is the
        // expected result.
        s.run<QString>(std::move(late), [](QString) {}, [&](std::exception_ptr) { ADD_FAILURE() << "disposed state told"; });
        // Replacing the tree disposes the state while its load is waiting. `s` refers to that
        // state and must not be used from here on.
        t.pumpBare(tk::Text("gone", {.textDirection = tk::TextDirection::ltr}));
        gate.open = true;
        t.pump(rt::milliseconds(20));
        // One entry from "x" and one from "y": with its state gone, the second failure went to the
        // escape handler and was not swallowed.
        EXPECT_EQ(escaped.size(), 2);
    }
    // The handler refers to the local list, so it must not stay installed past this test. It is
    // cleared after the block so that the tester is destroyed while the handler is still in place.
    rt::setEscapeHandler({});
}

// ------------------------------------------------------------ async builder

class Loader : public tk::StatelessWidget {
public:
    Loader(Gate* gate, QString id) : gate(gate), id(std::move(id)) {}
    tk::WidgetPtr build(tk::BuildContext&) const override {
        // Copied into locals so that the load closure holds the pointer and the string rather than
        // `this`; a retry may call it long after this build.
        Gate* g = gate;
        QString v = id;
        return tk::AsyncBuilder<QString>(
            {.load = [g, v] { return g->load(v); },
             .builder = [](tk::BuildContext&, const tk::AsyncSnapshot<QString>& s) -> tk::WidgetPtr {
                 // Failure is tested first and an empty loading state second, because the last
                 // line dereferences the value and needs both cases out of the way. A snapshot
                 // that is loading but still has a value shows that value, not the spinner.
                 if (s.failed())
                     return tk::Column({.children = {tk::Text(s.error, {.key = "error"}),
                                                     tk::TextButton({.onPressed = s.retry, .child = tk::Text("Retry")})}});
                 if (s.loading() && !s.value) return tk::CircularProgressIndicator({.key = "spinner"});
                 return tk::Text(*s.value, {.key = "value"});
             },
             .key = id});
    }
    Gate* gate;
    QString id;
};

TEST(AsyncBuilder, ShowsLoadingThenTheValueOrTheErrorWithRetry) {
    WidgetTester t;
    Gate gate{.clock = &t.clock(), .fail = true};
    t.pumpWidget(Loader(&gate, "case 1"));
    EXPECT_TRUE(t.exists(find::byKey("spinner")));
    gate.open = true;
    t.pump(rt::milliseconds(20));
    EXPECT_EQ(t.text(find::byKey("error")), "no connection");

    // Changed before the tap, so that the retried load, which goes through the same gate,
    // succeeds.
    gate.fail = false;
    t.tap(find::text("Retry"));
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey("spinner")));
    // The first load and the retry; the rebuilds in between started none.
    EXPECT_EQ(gate.started, 2);
    gate.open = true;
    t.pump(rt::milliseconds(20));
    EXPECT_EQ(t.text(find::byKey("value")), "case 1");

    // A new key is a new load; the old one's late answer is dropped.
    t.pumpWidget(Loader(&gate, "case 2"));
    EXPECT_EQ(gate.started, 3);
    EXPECT_TRUE(t.exists(find::byKey("spinner")));
    // The load for "case 2" is still waiting when its widget is replaced, so two loads now stand
    // at the gate.
    t.pumpWidget(Loader(&gate, "case 3"));
    gate.open = true;
    t.pump(rt::milliseconds(20));
    EXPECT_EQ(gate.started, 4);
    // Opened a second time because one opening serves one of the two waiting loads. Whichever goes
    // first, "case 3" must be what is shown.
    gate.open = true;
    t.pump(rt::milliseconds(20));
    EXPECT_EQ(t.text(find::byKey("value")), "case 3");
}

// ------------------------------------------------------ weak context refs

TEST(ContextRef, TellsWhetherTheWidgetIsStillThereAfterAnAwait) {
    WidgetTester t;
    t.pumpWidget(Home{});
    tk::ContextRef ref = static_cast<tk::BuildContext&>(t.first(find::byType<Home>())).ref();
    EXPECT_TRUE(ref.mounted());
    // Compares addresses: the reference leads to the element itself.
    EXPECT_EQ(ref.get(), &t.first(find::byType<Home>()));
    t.pumpBare(tk::Text("other", {.textDirection = tk::TextDirection::ltr}));
    EXPECT_FALSE(ref.mounted());
    EXPECT_EQ(ref.get(), nullptr);
}

// -------------------------------------------------------------- state keys

class Counter : public tk::StatefulWidget {
public:
    using StatefulWidget::StatefulWidget;
    std::unique_ptr<tk::StateBase> createState() const override;
};

class CounterState : public tk::State<Counter> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override { return tk::Text(QString::number(count)); }
    // The count changes inside setState, which is what schedules the rebuild that shows it.
    void add() { setState([this] { ++count; }); }
    int count = 0;
};

std::unique_ptr<tk::StateBase> Counter::createState() const { return std::make_unique<CounterState>(); }

TEST(StateKey, HandsOutTheTypedStateWhileTheWidgetIsMounted) {
    WidgetTester t;
    tk::StateKey<CounterState> key;
    // Its type does not match the state that Counter creates. The key is accepted by the widget,
    // but its lookup gives null.
    tk::StateKey<tk::NavigatorState> wrong;
    EXPECT_EQ(key.currentState(), nullptr);
    t.pumpWidget(tk::Column({.children = {Counter(key), Counter(wrong)}}));
    // Fatal on null, because the key is dereferenced below.
    ASSERT_NE(key.currentState(), nullptr);
    EXPECT_EQ(wrong.currentState(), nullptr) << "a key of another state type finds nothing";
    key.currentState()->add();
    t.pump();
    EXPECT_TRUE(t.exists(find::text("1")));
    t.pumpWidget(tk::Text("none"));
    EXPECT_EQ(key.currentState(), nullptr);

    // The app's navigator key is one.
    tk::NavigatorKey nav;
    WidgetTester app;
    // The app gets the address of the key, so `nav` is declared before the tester and is destroyed
    // after it.
    app.pumpBare(tk::App({.home = Home{}, .navigatorKey = &nav}));
    ASSERT_NE(nav.currentState(), nullptr);
    EXPECT_EQ(nav.currentState()->routeNames(), QStringList{"Home"});
}

// ----------------------------------------------------------- build errors

class Broken : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext&) const override { throw std::runtime_error("no vehicle"); }
};

class Toggle : public tk::StatefulWidget {
public:
    std::unique_ptr<tk::StateBase> createState() const override;
};

class ToggleState : public tk::State<Toggle> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override {
        // An empty pointer holds the middle place while nothing is broken, so "flip" stays the
        // third child. It sits beside the failing widget and not inside it, and so can still be
        // tapped to undo the error.
        return tk::Column({.children = {tk::Text(broken ? "broken" : "fine"), broken ? tk::WidgetPtr(Broken{}) : tk::WidgetPtr(),
                                        tk::GestureDetector({.onTap = [this] { setState([this] { broken = !broken; }); },
                                                             .child = tk::Text("flip")})}});
    }
    bool broken = false;
};

std::unique_ptr<tk::StateBase> Toggle::createState() const { return std::make_unique<ToggleState>(); }

TEST(BuildErrors, AFailedBuildShowsAnErrorBoxAndTheTreeKeepsWorking) {
    // Without this option the pump after the tap would throw, as the next test shows, and the
    // errors could not be collected.
    WidgetTester t({.failOnBuildError = false});
    t.pumpWidget(Toggle{});
    t.tap(find::text("flip"));
    t.pump();
    ASSERT_TRUE(t.exists(find::byType<tk::ErrorBox>()));
    EXPECT_TRUE(t.exists(find::bySemanticsLabel("Broken failed to build: no vehicle")));
    auto errors = t.takeBuildErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].widget, "Broken");
    EXPECT_EQ(errors[0].message, "no vehicle");

    // The next frames run as usual.
    t.tap(find::text("flip"));
    t.pump();
    EXPECT_FALSE(t.exists(find::byType<tk::ErrorBox>()));
    EXPECT_TRUE(t.exists(find::text("fine")));
}

TEST(BuildErrors, TheTesterFailsOnAReportedBuildErrorByDefault) {
    WidgetTester t;
    EXPECT_THROW(t.pumpWidget(Broken{}), TesterError);
}

TEST(BuildErrors, TheRealRendererShowsTheBoxAndKeepsRunning) {
    rt::FakeClock clock;
    std::vector<tk::BuildError> errors;
    tk::qt::Host host(tk::App({.home = Toggle{}}), clock);
    // Set before the first frame is drawn, so an error in any frame of this test would be counted.
    host.binding().onBuildError = [&](const tk::BuildError& e) { errors.push_back(e); };
    host.resize(360, 240);
    host.show();
    host.drawFrame();
    ToggleState* found = nullptr;
    // A std::function because the lambda has to pass itself on to visitChildren. The walk does not
    // stop at a match, so the last one found wins; there is one Toggle in this tree.
    std::function<void(tk::Element*)> go = [&](tk::Element* e) {
        if (auto* se = dynamic_cast<tk::StatefulElement*>(e))
            if (auto* s = dynamic_cast<ToggleState*>(se->state())) found = s;
        e->visitChildren(go);
    };
    go(host.binding().rootElement());
    ASSERT_NE(found, nullptr);
    ToggleState& state = *found;
    state.setState([&] { state.broken = true; });
    host.drawFrame();
    ASSERT_EQ(errors.size(), 1u);
    tk::Element* box = nullptr;
    std::function<void(tk::Element*)> find = [&](tk::Element* e) {
        if (dynamic_cast<const tk::ErrorBox*>(&e->widget())) box = e;
        e->visitChildren(find);
    };
    find(host.binding().rootElement());
    ASSERT_NE(box, nullptr);
    // A QPointer turns null when its widget is deleted, which lets the end of the test check the
    // deletion without touching freed memory.
    QPointer<QWidget> view = host.viewOf(box);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isVisibleTo(&host));
    const QImage img = host.grab().toImage();
    // A point just inside the box's corner, mapped to the host's coordinates because the picture
    // was taken of the whole host.
    const QPoint at = view->mapTo(&host, QPoint(2, 2));
    EXPECT_EQ(QColor(img.pixel(at)).red(), 0xB0) << "the box is drawn red";

    state.setState([&] { state.broken = false; });
    host.drawFrame();
    // Widgets released with deleteLater() go when their DeferredDelete event is handled. No event
    // loop runs here, so those events are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view) << "the box went with the error";
}

TEST(BuildErrors, AFrameThatThrowsLeavesTheLoopReadyForTheNext) {
    WidgetTester t;
    tk::StateKey<CounterState> key;
    t.pumpWidget(Counter(key));
    bool fail = true;
    // std::exchange returns the old flag and clears it, so the listener throws in the first frame
    // and is quiet afterwards.
    const auto id = t.binding().addFrameListener([&] {
        if (std::exchange(fail, false)) throw std::runtime_error("listener");
    });
    key.currentState()->add();
    EXPECT_THROW(t.pump(), std::runtime_error);
    // The count is now 2: the first add() took effect although its frame threw.
    key.currentState()->add();
    t.pump();
    EXPECT_TRUE(t.exists(find::text("2"))) << "the next frame built and drew";
    EXPECT_FALSE(t.binding().frameScheduled());
    // The listener refers to the local `fail`, which is destroyed before the tester, so it is
    // taken off first.
    t.binding().removeFrameListener(id);
}

// A state that asks for a rebuild from inside its own build gets it next frame.
class Echo : public tk::StatefulWidget {
public:
    std::unique_ptr<tk::StateBase> createState() const override;
};

class EchoState : public tk::State<Echo> {
public:
    tk::WidgetPtr build(tk::BuildContext&) override {
        ++builds;
        // Each request uses up one echo, so the chain of rebuilds ends. With echoes at 1, build 2
        // asks for another and build 3 finds 0.
        if (echoes > 0) setState([this] { --echoes; });
        return tk::Text(QString::number(builds));
    }
    int builds = 0;
    int echoes = 0;
};

std::unique_ptr<tk::StateBase> Echo::createState() const { return std::make_unique<EchoState>(); }

TEST(BuildErrors, SetStateDuringItsOwnBuildSchedulesARebuild) {
    WidgetTester t;
    t.pumpWidget(Echo{});
    auto& s = t.state<EchoState>(find::byType<Echo>());
    EXPECT_EQ(s.builds, 1);
    s.echoes = 1;
    // The field was set directly, so this empty call is what asks for the rebuild.
    s.setState();
    t.pump();
    EXPECT_EQ(s.builds, 2);
    EXPECT_TRUE(t.binding().frameScheduled()) << "the rebuild asked for in build comes in the next frame";
    t.pump();
    EXPECT_EQ(s.builds, 3);
    EXPECT_TRUE(t.exists(find::text("3")));
    t.pump();
    EXPECT_EQ(s.builds, 3) << "and then it rests";
}

}  // namespace async_test
