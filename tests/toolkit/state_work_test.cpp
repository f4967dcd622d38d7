// Work a screen's state runs: its member coroutines end with the state. A
// page closed at any await of a long flow resumes nothing of it, though the
// flow checks nothing by hand; the service's work it awaited runs to its end.
#include "runtime/task.h"
#include "runtime/worker.h"
#include "toolkit/testing/tester.h"

#include <QSemaphore>
#include <QThreadPool>
#include <memory>

#include <gtest/gtest.h>

using namespace tk::testing;

namespace state_work_test {

// What the flow went through; it outlives the page.
struct Trace {
    int reached = 0;  // the last await the flow went past
    int ends = 0;     // locals of its frames destroyed
    bool disposed = false;
};

struct Local {
    Trace* trace;
    ~Local() { ++trace->ends; }
};

// A service the page waits on: its work belongs to nobody.
struct Service {
    rt::Clock& clock;
    int answered = 0;
    rt::SharedFuture<int> shared;
    rt::Task<int> answer(rt::Micros after) {
        co_await clock.delay(after);
        ++answered;
        co_return 3;
    }
};

class FlowPage : public tk::StatefulWidget {
public:
    FlowPage(std::shared_ptr<Trace> trace, Service* service, QSemaphore* jobGate)
        : trace(std::move(trace)), service(service), jobGate(jobGate) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    std::shared_ptr<Trace> trace;
    Service* service;
    QSemaphore* jobGate;
};

// Five awaits of five kinds, each followed at once by a touch of the state.
class FlowState : public tk::State<FlowPage> {
public:
    void initState() override { run(flow()); }
    void dispose() override { widget().trace->disposed = true; }
    tk::WidgetPtr build(tk::BuildContext&) override { return tk::Text(QStringLiteral("step %1").arg(step_)); }

private:
    rt::Task<void> flow() {
        const Local local{widget().trace.get()};
        co_await context().clock().delay(rt::seconds(1));
        reached(1);
        rt::OnWorker<int> job{.fn = [gate = widget().jobGate] {
            gate->acquire();
            return 2;
        }};
        reached(co_await job);
        const int three = co_await widget().service->shared;
        reached(three);
        co_await pause();
        reached(4);
        co_await widget().service->answer(rt::seconds(2));
        reached(5);
    }
    rt::Task<void> pause() {
        const Local local{widget().trace.get()};
        co_await context().clock().delay(rt::seconds(1));
    }
    void reached(int n) {
        setState([&] { step_ = n; });
        widget().trace->reached = n;
    }
    int step_ = 0;
};

std::unique_ptr<tk::StateBase> FlowPage::createState() const { return std::make_unique<FlowState>(); }

class Home : public tk::StatelessWidget {
public:
    tk::WidgetPtr build(tk::BuildContext&) const override { return tk::Text("home"); }
};

// Lets the flow's await `n` (1 to 5) complete: the job on the worker, or
// else the timer due first (the flow's, or the service's shared work's; none
// once the page went and nothing else waits).
void open(WidgetTester& t, QSemaphore& jobGate, int n) {
    if (n == 2) {
        jobGate.release();
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
        t.pumpAndSettle();
        return;
    }
    if (const auto due = t.clock().nextDue()) t.pump(*due - t.clock().now());
}

TEST(StateWork, APageClosedAtAnyAwaitOfItsFlowResumesNothingOfIt) {
    for (int closedAt = 1; closedAt <= 6; ++closedAt) {
        SCOPED_TRACE(closedAt);
        WidgetTester t;
        t.pumpWidget(Home{});
        Service service{t.clock()};
        service.shared = rt::SharedFuture<int>::start(service.answer(rt::seconds(30)));
        QSemaphore jobGate;
        auto trace = std::make_shared<Trace>();
        auto page = track(tk::Navigator::push(t.first(find::byType<Home>()), tk::pageRoute(FlowPage(trace, &service, &jobGate))));
        t.pump();
        ASSERT_EQ(t.text(find::byType<tk::Text>()), "step 0");
        for (int n = 1; n < closedAt; ++n) open(t, jobGate, n);
        EXPECT_EQ(trace->reached, closedAt - 1);
        if (closedAt <= 5) {
            t.navigator().pop();
            t.pump();
            ASSERT_TRUE(trace->disposed);
            ASSERT_TRUE(page.done());
            for (int n = closedAt; n <= 5; ++n) open(t, jobGate, n);
        }
        t.pumpAndSettle();
        EXPECT_EQ(trace->reached, std::min(closedAt - 1, 5)) << "nothing after the await the page was closed at";
        EXPECT_EQ(trace->ends, closedAt >= 4 ? 2 : 1) << "every frame of the flow is destroyed";
        EXPECT_TRUE(service.shared.isDone());
        EXPECT_EQ(service.answered, closedAt >= 5 ? 2 : 1) << "a service's work runs to its end";
    }
}

}  // namespace state_work_test
