// Probes of a compiler fault: some compilers (GCC 12 among them) destroy a
// temporary written inside a co_await expression twice once the coroutine
// has suspended. The project is written in the plain forms below; this test
// fails on a compiler that mishandles any of them, so a switch to such a
// compiler is caught before the double destruction corrupts memory. The
// task type also destroys a frame from inside its own await_suspend (an
// owner's frame that is not resumed): the last probe checks that the
// compiler touches nothing of the frame after that call (the sanitized build
// runs it too).
//
// It needs nothing but the standard library: it is its own small program so
// that a scratch build with another compiler can build and run it alone.
#include <gtest/gtest.h>

#include <coroutine>
#include <exception>
#include <set>
#include <utility>
#include <vector>

namespace {

// Counts objects by address: a destructor run on an address that is not live
// is a double destruction.
struct Probe {
    static inline std::set<const void*> live;
    static inline int doubleDestroyed = 0;
    int value = 0;
    explicit Probe(int v = 0) : value(v) { live.insert(this); }
    Probe(const Probe& o) : value(o.value) { live.insert(this); }
    Probe(Probe&& o) noexcept : value(o.value) { live.insert(this); }
    Probe& operator=(const Probe&) = default;
    Probe& operator=(Probe&&) = default;
    ~Probe() {
        if (live.erase(this) == 0) ++doubleDestroyed;
    }
};

// Coroutines waiting for the test to resume them.
std::vector<std::coroutine_handle<>>& pending() {
    static std::vector<std::coroutine_handle<>> handles;
    return handles;
}

void resumeAll() {
    while (!pending().empty()) {
        auto h = pending().front();
        pending().erase(pending().begin());
        h.resume();
    }
}

// Suspends until resumeAll().
struct Pause {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { pending().push_back(h); }
    void await_resume() const noexcept {}
};

// A minimal eager task of int with one continuation.
class Task {
public:
    struct promise_type {
        int value = 0;
        std::exception_ptr error;
        std::coroutine_handle<> continuation;
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        auto final_suspend() noexcept {
            struct Final {
                bool await_ready() const noexcept { return false; }
                std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                    auto next = h.promise().continuation;
                    return next ? next : std::noop_coroutine();
                }
                void await_resume() const noexcept {}
            };
            return Final{};
        }
        void return_value(int v) { value = v; }
        void unhandled_exception() { error = std::current_exception(); }
    };

    explicit Task(std::coroutine_handle<promise_type> h) : h_(h) {}
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    Task& operator=(Task&&) = delete;
    ~Task() {
        if (h_) h_.destroy();
    }

    bool done() const { return h_.done(); }
    int result() const {
        if (h_.promise().error) std::rethrow_exception(h_.promise().error);
        return h_.promise().value;
    }

    bool await_ready() const noexcept { return h_.done(); }
    void await_suspend(std::coroutine_handle<> awaiting) { h_.promise().continuation = awaiting; }
    int await_resume() const { return result(); }

private:
    std::coroutine_handle<promise_type> h_;
};

struct Options {
    Probe probe;
    int extra = 0;
};

Task takesOptions(Options options) {
    co_await Pause{};
    co_return options.probe.value + options.extra;
}

template <typename Fn>
Task takesCallable(Fn fn) {
    co_await Pause{};
    co_return fn();
}

// An awaiter with a member that needs destroying.
struct ProbeAwaiter {
    Probe probe;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { pending().push_back(h); }
    int await_resume() const { return probe.value; }
};

Task awaitsNamedAggregate() { co_return co_await takesOptions(Options{Probe(1), 1}); }
Task awaitsBracedArgument() { co_return co_await takesOptions({Probe(2), 1}); }
Task awaitsLambda() {
    const int got = co_await takesCallable([p = Probe(3)] { return p.value; });
    co_return got;
}
Task awaitsBracedAwaiter() {
    const int got = co_await ProbeAwaiter{Probe(4)};
    co_return got;
}
Task awaitsBracedAwaiterInReturn() { co_return co_await ProbeAwaiter{Probe(5)}; }

struct Form {
    const char* name;
    Task (*run)();
    int expected;
};

// A coroutine that runs to its first suspension and is never resumed.
struct Started {
    struct promise_type {
        Started get_return_object() { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
};

// Destroys the coroutine that awaits it from inside await_suspend, in each
// form of its result: the task type destroys an owner's frame so.
struct DestroysVoid {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { h.destroy(); }
    void await_resume() const noexcept {}
};
struct DestroysBool {
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h) {
        h.destroy();
        return true;
    }
    void await_resume() const noexcept {}
};
struct DestroysHandle {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> h) {
        h.destroy();
        return std::noop_coroutine();
    }
    void await_resume() const noexcept {}
};

template <typename Destroys>
Started destroyedWhileSuspending(int* after) {
    Probe local(1);
    co_await Destroys{};
    ++*after;
}

}  // namespace

TEST(Compiler, DestroysAFrameInsideItsOwnAwaitSuspendOnce) {
    struct {
        const char* name;
        Started (*run)(int*);
    } forms[] = {{"void", destroyedWhileSuspending<DestroysVoid>},
                 {"bool", destroyedWhileSuspending<DestroysBool>},
                 {"handle", destroyedWhileSuspending<DestroysHandle>}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        Probe::doubleDestroyed = 0;
        int after = 0;
        form.run(&after);
        EXPECT_EQ(after, 0);
        EXPECT_EQ(Probe::doubleDestroyed, 0);
        EXPECT_TRUE(Probe::live.empty()) << "the frame's local was not destroyed";
        Probe::live.clear();
    }
}

TEST(Compiler, DestroysEachTemporaryInsideCoAwaitOnce) {
    const Form forms[] = {
        {"aggregate temporary argument", awaitsNamedAggregate, 2},
        {"braced argument", awaitsBracedArgument, 3},
        {"lambda argument", awaitsLambda, 3},
        {"braced awaiter", awaitsBracedAwaiter, 4},
        {"braced awaiter in co_return", awaitsBracedAwaiterInReturn, 5},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        Probe::doubleDestroyed = 0;
        {
            Task task = form.run();
            EXPECT_FALSE(task.done());
            resumeAll();
            ASSERT_TRUE(task.done());
            EXPECT_EQ(task.result(), form.expected);
        }
        EXPECT_EQ(Probe::doubleDestroyed, 0) << "the compiler destroyed a temporary twice";
        EXPECT_TRUE(Probe::live.empty()) << Probe::live.size() << " temporaries never destroyed";
        Probe::live.clear();
    }
}
