#pragma once
// Asynchronous tasks (QCoro coroutines), fire-and-forget work, liveness tokens
// and shared futures that several callers can await.
#include <qcoro/qcorotask.h>

#include <QEventLoop>
#include <QString>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace rt {

template <typename T = void>
using Task = QCoro::Task<T>;

// Starts work that nobody awaits. The task is kept alive until it ends; an
// exception that escapes it is caught and reported to the escape handler.
void spawn(Task<void> task);

// Called with a short description of every exception that escaped spawned work.
// The default prints to stderr; tests install their own. An empty handler
// restores the default.
void setEscapeHandler(std::function<void(const QString&)> handler);

// Owned by an object whose coroutines may outlive it. The object keeps a
// Liveness member; a coroutine captures token() before its first co_await and
// checks it after every co_await before touching the object.
class LiveToken {
public:
    LiveToken() = default;
    explicit LiveToken(std::shared_ptr<const bool> flag) : flag_(std::move(flag)) {}
    bool alive() const { return flag_ && *flag_; }
    explicit operator bool() const { return alive(); }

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

namespace detail {
// State shared between one running piece of work and all who wait for it.
struct SharedStateBase {
    bool done = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
    void finish();
};
}  // namespace detail

// The result of one piece of work that several callers await: the first
// caller starts it, later callers join it, everyone gets the one result.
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
template <typename T>
Task<void> runToEnd(Task<T> task, std::optional<T>* value, std::exception_ptr* error, bool* done, QEventLoop* loop) {
    try {
        value->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

inline Task<void> runToEnd(Task<void> task, std::exception_ptr* error, bool* done, QEventLoop* loop) {
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}
}  // namespace detail

// Runs the event loop until the task ends and gives its result, or raises what
// the task raised (tests, start-up).
template <typename T>
T waitFor(Task<T>&& task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<T> value;
    auto runner = detail::runToEnd(std::move(task), &value, &error, &done, &loop);
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

inline void waitFor(Task<void>&& task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    auto runner = detail::runToEnd(std::move(task), &error, &done, &loop);
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
}

}  // namespace rt
