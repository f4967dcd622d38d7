#pragma once
// Asynchronous tasks (coroutines), owners whose coroutines end with them,
// fire-and-forget work and shared futures that several callers can await.
//
// A task starts at once and runs to its first suspension; its frame lives
// until it ends, also when nobody holds the Task any more. A coroutine that
// belongs to an owner (a member coroutine of an rt::Owner, or one that said
// `co_await rt::ownedBy(token)`) is never resumed once the owner has ended:
// when what it awaits completes after that, the frame is destroyed where it
// waits (its locals' destructors run), together with the frames above it that
// wait for it, up to the one nobody awaits. runtime/README.md has the rules.
#include <QEventLoop>
#include <QString>
#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace rt {

// Whether the owner of a coroutine still exists. Taken from the owner's
// Liveness; empty when there is no owner.
class LiveToken {
public:
    LiveToken() = default;
    explicit LiveToken(std::shared_ptr<const bool> flag) : flag_(std::move(flag)) {}
    bool alive() const { return flag_ && *flag_; }
    explicit operator bool() const { return alive(); }
    // Names an owner, living or not.
    bool held() const { return flag_ != nullptr; }
    // Names an owner that has ended.
    bool gone() const { return flag_ && !*flag_; }

private:
    std::shared_ptr<const bool> flag_;
};

class Liveness {
public:
    Liveness() : flag_(std::make_shared<bool>(true)) {}
    ~Liveness() { *flag_ = false; }
    Liveness(const Liveness&) = delete;
    Liveness& operator=(const Liveness&) = delete;
    LiveToken token() const { return LiveToken(flag_); }
    void kill() { *flag_ = false; }

private:
    std::shared_ptr<bool> flag_;
};

// An object whose member coroutines end with it: every member coroutine of a
// class derived from Owner carries token(), and is destroyed rather than
// resumed once the owner has ended. The owner ends when it is destroyed, or
// earlier through endLife() (a screen's state ends when it leaves the tree).
class Owner {
public:
    LiveToken token() const { return live_.token(); }

protected:
    Owner() = default;
    ~Owner() = default;
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    void endLife() { live_.kill(); }

private:
    Liveness live_;
};

// Ties the coroutine that awaits it to the owner of `token`, as a member
// coroutine of an Owner is tied to it: `co_await rt::ownedBy(token);`.
struct OwnedBy {
    LiveToken token;
};
inline OwnedBy ownedBy(LiveToken token) { return OwnedBy{std::move(token)}; }

// Raised where work was awaited that was destroyed because its owner ended
// (waitFor, an awaiter of a SharedFuture, a task whose frame went).
class OwnerGone : public std::logic_error {
public:
    OwnerGone();
};

template <typename T = void>
class Task;

namespace task_detail {

class PromiseBase;
class TaskBase;

// Destroys `from` and every frame above it that waits for it, bottom up.
// Each is suspended; their Task objects are emptied first.
void dropChain(PromiseBase* from) noexcept;

// What every task's promise shares: where the frame is, who waits for it,
// who holds it, its owner and what it raised.
class PromiseBase {
public:
    PromiseBase() = default;
    explicit PromiseBase(LiveToken owner) : owner_(std::move(owner)) {}
    ~PromiseBase() {
        if (gate_) gate_.destroy();
    }
    PromiseBase(const PromiseBase&) = delete;
    PromiseBase& operator=(const PromiseBase&) = delete;

    std::suspend_never initial_suspend() const noexcept { return {}; }

    // Resumes the frame that awaits this one, unless that frame's owner has
    // ended: then that frame and the chain above it are destroyed, and so is
    // this one. A frame nobody holds ends here.
    struct FinalAwaiter {
        PromiseBase* p;
        bool await_ready() const noexcept { return p->finishEarly(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<>) const noexcept {
            return p->parent_ ? p->parent_->self_ : std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return FinalAwaiter{this}; }
    void unhandled_exception() noexcept { error_ = std::current_exception(); }

    bool ended() const noexcept { return self_.done(); }
    bool ownerGone() const noexcept { return owner_.gone(); }
    bool owned() const noexcept { return owner_.held(); }
    void own(LiveToken token) noexcept { owner_ = std::move(token); }
    // What an awaiter resumes instead of this frame when it has an owner: a
    // small coroutine that destroys the frame if the owner has ended, and
    // resumes it if not. Made on first use, kept for the frame's life.
    std::coroutine_handle<> gate();

protected:
    void rethrowIfFailed() const {
        if (error_) [[unlikely]] rethrowError();
    }
    [[noreturn]] void rethrowError() const;
    std::coroutine_handle<> self_;

private:
    friend class TaskBase;
    friend void dropChain(PromiseBase* from) noexcept;
    template <typename U>
    friend struct TaskAwaiter;
    friend struct GateAccess;
    // Whether the frame ends at its final suspension rather than waiting
    // there for its Task: when nobody holds it, or when the frame that awaits
    // it is dropped (its owner has ended).
    bool finishEarly() noexcept {
        if (!holder_) return true;
        if (!parent_ || !parent_->ownerGone()) return false;
        dropAwaiting();
        return true;
    }
    void dropAwaiting() noexcept;

    PromiseBase* parent_ = nullptr;      // the task frame that awaits this one
    TaskBase* holder_ = nullptr;         // the Task that holds this frame; none once let go
    LiveToken owner_;
    std::coroutine_handle<> gate_;
    std::exception_ptr error_;
};

// The part of a Task that does not depend on its type: the one handle to a
// frame. Let go of before the frame ends, the frame runs on and frees itself.
class TaskBase {
protected:
    TaskBase() noexcept = default;
    explicit TaskBase(PromiseBase& p) noexcept : p_(&p) { p.holder_ = this; }
    TaskBase(TaskBase&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {
        if (p_) p_->holder_ = this;
    }
    TaskBase& operator=(TaskBase&& o) noexcept {
        if (this != &o) {
            release();
            p_ = std::exchange(o.p_, nullptr);
            if (p_) p_->holder_ = this;
        }
        return *this;
    }
    ~TaskBase() { release(); }
    // A frame that has ended is destroyed; one that runs goes on alone and
    // frees itself at its end.
    void release() noexcept {
        PromiseBase* const p = std::exchange(p_, nullptr);
        if (!p) return;
        if (p->self_.done())
            p->self_.destroy();
        else
            p->holder_ = nullptr;
    }

    PromiseBase* p_ = nullptr;

private:
    friend class PromiseBase;
    friend void dropChain(PromiseBase* from) noexcept;
};

// Awaiting a task from a task. A frame whose owner has ended by then goes
// at the await, as at every other.
template <typename U>
struct TaskAwaiter {
    PromiseBase* child;     // none for an empty Task
    PromiseBase* awaiting;  // the frame that awaits

    bool await_ready() const noexcept { return !awaiting->ownerGone() && (!child || child->self_.done()); }
    void await_suspend(std::coroutine_handle<>) const {
        PromiseBase* const waiting = awaiting;
        if (waiting->ownerGone()) {
            dropChain(waiting);
            return;
        }
        if (child->parent_) throw std::logic_error("a task is awaited twice");
        child->parent_ = waiting;
    }
    U await_resume() const;
};

// Any other awaiter, seen from a task. A frame without an owner hands the
// awaiter its own handle, as if nothing stood between them; a frame with an
// owner hands it its gate, and goes at the await when its owner has ended.
template <typename Inner>
struct Guarded {
    Inner inner;
    PromiseBase* promise;

    bool await_ready() { return !promise->ownerGone() && inner.await_ready(); }
    template <typename Handle>
    auto await_suspend(Handle h) {
        PromiseBase* const p = promise;
        const std::coroutine_handle<> self = h;
        using Suspended = decltype(inner.await_suspend(self));
        if constexpr (std::is_void_v<Suspended>) {
            if (p->ownerGone()) {
                dropChain(p);
                return;
            }
            inner.await_suspend(p->owned() ? p->gate() : self);
        } else if constexpr (std::is_same_v<Suspended, bool>) {
            if (!p->owned()) return inner.await_suspend(self);
            if (!p->ownerGone()) {
                if (inner.await_suspend(p->gate())) return true;  // the gate decides when it is resumed
                if (!p->ownerGone()) return false;                // not suspended: it goes on at once
            }
            dropChain(p);
            return true;
        } else {
            if (p->ownerGone()) {
                dropChain(p);
                return std::coroutine_handle<>(std::noop_coroutine());
            }
            return std::coroutine_handle<>(inner.await_suspend(p->owned() ? p->gate() : self));
        }
    }
    decltype(auto) await_resume() { return inner.await_resume(); }
};

// The awaiter behind an awaitable: its operator co_await's result, or itself.
template <typename A>
decltype(auto) awaiterOf(A&& a) {
    if constexpr (requires { std::forward<A>(a).operator co_await(); })
        return std::forward<A>(a).operator co_await();
    else if constexpr (requires { operator co_await(std::forward<A>(a)); })
        return operator co_await(std::forward<A>(a));
    else
        return std::forward<A>(a);
}

// Satisfies `co_await rt::ownedBy(token)` at once.
struct Owned {
    bool await_ready() const noexcept { return true; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
};

template <typename T>
class Promise;

// The promise's ways of awaiting: tasks, ownedBy, and every other awaiter.
class AwaitingPromise : public PromiseBase {
public:
    using PromiseBase::PromiseBase;
    template <typename U>
    TaskAwaiter<U> await_transform(Task<U>&& task) noexcept;
    template <typename U>
    TaskAwaiter<U> await_transform(Task<U>& task) noexcept;
    Owned await_transform(OwnedBy owner) noexcept {
        own(std::move(owner.token));
        return {};
    }
    template <typename A>
    auto await_transform(A&& awaitable) {
        using Inner = decltype(awaiterOf(std::forward<A>(awaitable)));
        return Guarded<Inner>{awaiterOf(std::forward<A>(awaitable)), this};
    }
};

// An owner is taken from the object of a member coroutine (its first
// argument is that object).
template <typename Self>
concept OwnerObject = std::derived_from<std::remove_cv_t<Self>, Owner>;

template <typename T>
class Promise final : public AwaitingPromise {
public:
    Promise() = default;
    template <typename Self, typename... Args>
        requires OwnerObject<Self>
    explicit Promise(Self& self, Args&...) : AwaitingPromise(static_cast<const Owner&>(self).token()) {}

    Task<T> get_return_object() noexcept;
    void return_value(T&& v) { value_.emplace(std::move(v)); }
    void return_value(const T& v) { value_.emplace(v); }
    template <typename U>
        requires std::constructible_from<T, U&&>
    void return_value(U&& v) {
        value_.emplace(std::forward<U>(v));
    }
    T take() {
        rethrowIfFailed();
        return std::move(*value_);
    }

private:
    std::optional<T> value_;
};

template <>
class Promise<void> final : public AwaitingPromise {
public:
    Promise() = default;
    template <typename Self, typename... Args>
        requires OwnerObject<Self>
    explicit Promise(Self& self, Args&...) : AwaitingPromise(static_cast<const Owner&>(self).token()) {}

    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
    void take() const { rethrowIfFailed(); }
};

}  // namespace task_detail

// The result of a coroutine: `rt::Task<int> f() { co_return 7; }`, awaited
// with `co_await f()` from another task.
template <typename T>
class Task : task_detail::TaskBase {
public:
    using promise_type = task_detail::Promise<T>;
    using value_type = T;

    Task() noexcept = default;
    Task(Task&&) noexcept = default;
    Task& operator=(Task&&) noexcept = default;

    // True once the coroutine has ended (or for an empty Task).
    bool isReady() const { return !p_ || p_->ended(); }

private:
    friend promise_type;
    friend task_detail::AwaitingPromise;
    explicit Task(promise_type& p) noexcept : TaskBase(p) {}
};

namespace task_detail {

template <typename T>
Task<T> Promise<T>::get_return_object() noexcept {
    self_ = std::coroutine_handle<Promise>::from_promise(*this);
    return Task<T>(*this);
}

inline Task<void> Promise<void>::get_return_object() noexcept {
    self_ = std::coroutine_handle<Promise>::from_promise(*this);
    return Task<void>(*this);
}

template <typename U>
TaskAwaiter<U> AwaitingPromise::await_transform(Task<U>&& task) noexcept {
    return TaskAwaiter<U>{task.p_, this};
}

template <typename U>
TaskAwaiter<U> AwaitingPromise::await_transform(Task<U>& task) noexcept {
    return TaskAwaiter<U>{task.p_, this};
}

template <typename U>
U TaskAwaiter<U>::await_resume() const {
    if (!child) throw OwnerGone();
    return static_cast<Promise<U>*>(child)->take();
}

}  // namespace task_detail

// Starts work that nobody awaits. The task is kept alive until it ends; an
// exception that escapes it is caught and reported to the escape handler.
void spawn(Task<void> task);

// Called with a short description of every exception that escaped spawned work.
// The default prints to stderr; tests install their own. An empty handler
// restores the default.
void setEscapeHandler(std::function<void(const QString&)> handler);

namespace detail {
// State shared between one running piece of work and all who wait for it.
struct SharedStateBase {
    bool done = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
    void finish();
    // Work destroyed before it ended (its owner went) ends with OwnerGone
    // for those who wait for it.
    void abandon();
};
// Held by the coroutine that runs shared work: abandons the work if the
// coroutine is destroyed before the work ended.
struct AbandonUnlessDone {
    SharedStateBase* state;
    ~AbandonUnlessDone() {
        if (!state->done) state->abandon();
    }
};
}  // namespace detail

// The result of one piece of work that several callers await: the first
// caller starts it, later callers join it, everyone gets the one result.
// The work belongs to nobody who awaits it: a service's work runs to its end
// for all of them, whoever of them goes meanwhile.
template <typename T>
class SharedFuture {
    struct State : detail::SharedStateBase {
        std::optional<T> value;
    };

public:
    SharedFuture() = default;

    // Starts `work` at once and keeps its result for every awaiter.
    static SharedFuture start(Task<T> work) {
        SharedFuture f;
        f.state_ = std::make_shared<State>();
        spawn(run(f.state_, std::move(work)));
        return f;
    }

    bool valid() const { return state_ != nullptr; }
    bool isDone() const { return state_ && state_->done; }

    auto operator co_await() const {
        struct Awaiter {
            std::shared_ptr<State> s;
            bool await_ready() const noexcept { return s->done; }
            void await_suspend(std::coroutine_handle<> h) { s->waiters.push_back(h); }
            T await_resume() {
                if (s->error) std::rethrow_exception(s->error);
                return *s->value;
            }
        };
        return Awaiter{state_};
    }

private:
    static Task<void> run(std::shared_ptr<State> s, Task<T> work) {
        const detail::AbandonUnlessDone abandon{s.get()};
        try {
            s->value.emplace(co_await std::move(work));
        } catch (...) {
            s->error = std::current_exception();
        }
        s->finish();
    }
    std::shared_ptr<State> state_;
};

template <>
class SharedFuture<void> {
    using State = detail::SharedStateBase;

public:
    SharedFuture() = default;
    static SharedFuture start(Task<void> work);
    bool valid() const { return state_ != nullptr; }
    bool isDone() const { return state_ && state_->done; }
    auto operator co_await() const {
        struct Awaiter {
            std::shared_ptr<State> s;
            bool await_ready() const noexcept { return s->done; }
            void await_suspend(std::coroutine_handle<> h) { s->waiters.push_back(h); }
            void await_resume() {
                if (s->error) std::rethrow_exception(s->error);
            }
        };
        return Awaiter{state_};
    }

private:
    std::shared_ptr<State> state_;
};

namespace detail {
// How a wait of waitFor stands; the coroutine that runs the task tells it.
struct WaitEnd {
    QEventLoop* loop;
    bool ended = false;
    bool finished = false;
    std::exception_ptr error;
};
// Ends the wait when the coroutine that runs the task goes, also when it is
// destroyed before the task ended (the task's owner went): then with OwnerGone.
struct EndsWait {
    WaitEnd* wait;
    ~EndsWait();
};

template <typename T>
Task<void> runToEnd(Task<T> task, std::optional<T>* value, WaitEnd* wait) {
    const EndsWait ends{wait};
    try {
        value->emplace(co_await std::move(task));
        wait->finished = true;
    } catch (...) {
        wait->error = std::current_exception();
    }
}

inline Task<void> runToEnd(Task<void> task, WaitEnd* wait) {
    const EndsWait ends{wait};
    try {
        co_await std::move(task);
        wait->finished = true;
    } catch (...) {
        wait->error = std::current_exception();
    }
}
}  // namespace detail

// Runs the event loop until the task ends and gives its result, or raises what
// the task raised (tests, start-up).
template <typename T>
T waitFor(Task<T>&& task) {
    QEventLoop loop;
    detail::WaitEnd wait{.loop = &loop, .ended = false, .finished = false, .error = {}};
    std::optional<T> value;
    auto runner = detail::runToEnd(std::move(task), &value, &wait);
    if (!wait.ended) loop.exec();
    if (wait.error) std::rethrow_exception(wait.error);
    return std::move(*value);
}

inline void waitFor(Task<void>&& task) {
    QEventLoop loop;
    detail::WaitEnd wait{.loop = &loop, .ended = false, .finished = false, .error = {}};
    auto runner = detail::runToEnd(std::move(task), &wait);
    if (!wait.ended) loop.exec();
    if (wait.error) std::rethrow_exception(wait.error);
}

}  // namespace rt
