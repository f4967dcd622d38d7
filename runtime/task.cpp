#include "runtime/task.h"

#include <cstdio>

namespace rt {

OwnerGone::OwnerGone() : std::logic_error("the work awaited ended with its owner") {}

namespace task_detail {

void dropChain(PromiseBase* from) noexcept {
    for (PromiseBase* f = from; f; f = f->parent_) {
        if (f->holder_) {
            f->holder_->p_ = nullptr;
            f->holder_ = nullptr;
        }
    }
    for (PromiseBase* f = from; f;) {
        PromiseBase* const up = f->parent_;
        f->self_.destroy();
        f = up;
    }
}

void PromiseBase::rethrowError() const { std::rethrow_exception(error_); }

void PromiseBase::dropAwaiting() noexcept {
    // The frame that waits is not resumed: it goes, and with it the Task it
    // holds of this one, which ends here.
    holder_->p_ = nullptr;
    holder_ = nullptr;
    dropChain(parent_);
}

// The gate of a frame with an owner: a coroutine that an awaiter resumes in
// the frame's place. Each time, it resumes the frame while its owner lives;
// once the owner has ended it destroys the frame and the chain above it,
// then ends itself.
struct Gate {
    struct promise_type {
        PromiseBase* target = nullptr;
        Gate get_return_object() noexcept { return Gate{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

struct GateAccess {
    static std::coroutine_handle<> resumeOrDrop(std::coroutine_handle<Gate::promise_type> gate) noexcept {
        PromiseBase* const t = gate.promise().target;
        if (!t->ownerGone()) return t->self_;
        // The frame goes; the gate is let go of first and ends on its own
        // once resumed below.
        t->gate_ = {};
        gate.promise().target = nullptr;
        dropChain(t);
        return gate;
    }
};

namespace {

// Decides, while the gate is suspended, what runs next.
struct Decide {
    Gate::promise_type* gate = nullptr;
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Gate::promise_type> h) noexcept {
        gate = &h.promise();
        return GateAccess::resumeOrDrop(h);
    }
    // False once the gate has let go of its frame.
    bool await_resume() const noexcept { return gate->target != nullptr; }
};

Gate gateLoop() {
    for (;;) {
        Decide decide;
        if (!co_await decide) break;
    }
}

}  // namespace

std::coroutine_handle<> PromiseBase::gate() {
    if (!gate_) {
        const Gate made = gateLoop();
        made.handle.promise().target = this;
        gate_ = made.handle;
    }
    return gate_;
}

}  // namespace task_detail

namespace task_impl {
void printEscaped(const QString& what) {
    std::fprintf(stderr, "spawned work failed: %s\n", qPrintable(what));
}

std::function<void(const QString&)>& escapeHandler() {
    static std::function<void(const QString&)> h = printEscaped;
    return h;
}

Task<void> guard(Task<void> task) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        escapeHandler()(QString::fromUtf8(e.what()));
    } catch (...) {
        escapeHandler()(QStringLiteral("unknown exception"));
    }
}
}  // namespace task_impl

void spawn(Task<void> task) {
    // A task's frame lives on after its Task is dropped, so the guarded
    // wrapper runs to its end on its own.
    auto wrapped = task_impl::guard(std::move(task));
    (void)wrapped;
}

void setEscapeHandler(std::function<void(const QString&)> handler) {
    // An empty handler puts the default back, so nothing escaping is ever lost
    // to a call through an empty std::function.
    task_impl::escapeHandler() =
        handler ? std::move(handler) : std::function<void(const QString&)>(task_impl::printEscaped);
}

void detail::SharedStateBase::finish() {
    done = true;
    auto ws = std::move(waiters);
    waiters.clear();
    for (auto h : ws) h.resume();
}

void detail::SharedStateBase::abandon() {
    error = std::make_exception_ptr(OwnerGone());
    finish();
}

detail::EndsWait::~EndsWait() {
    if (!wait->finished && !wait->error) wait->error = std::make_exception_ptr(OwnerGone());
    wait->ended = true;
    wait->loop->quit();
}

SharedFuture<void> SharedFuture<void>::start(Task<void> work) {
    SharedFuture f;
    f.state_ = std::make_shared<State>();
    auto s = f.state_;
    spawn([](std::shared_ptr<State> st, Task<void> w) -> Task<void> {
        const detail::AbandonUnlessDone abandon{st.get()};
        try {
            co_await std::move(w);
        } catch (...) {
            st->error = std::current_exception();
        }
        st->finish();
    }(s, std::move(work)));
    return f;
}

}  // namespace rt
