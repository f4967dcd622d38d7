#pragma once
// A lock for coroutines on the one event loop: whoever holds it finishes a
// step that spans awaits before the next waiter, in the order they asked,
// gets its turn. Hold it through a Turn, which hands it on when it ends. A
// Turn may outlive its lock (a coroutine of a destroyed owner).
#include <coroutine>
#include <deque>
#include <memory>
#include <utility>

namespace mer {

class TurnLock {
    struct State {
        bool held = false;
        std::deque<std::coroutine_handle<>> waiters;
    };

public:
    class Turn {
    public:
        explicit Turn(std::shared_ptr<State> s) : s_(std::move(s)) {}
        Turn(Turn&& o) noexcept = default;
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        Turn& operator=(Turn&&) = delete;
        ~Turn() {
            if (!s_) return;
            const auto s = std::move(s_);
            if (s->waiters.empty()) {
                s->held = false;
                return;
            }
            // The lock passes straight to the next waiter.
            const auto next = s->waiters.front();
            s->waiters.pop_front();
            next.resume();
        }

    private:
        std::shared_ptr<State> s_;
    };

    // co_await lock.take() gives the Turn once the lock is free.
    auto take() {
        struct Awaiter {
            std::shared_ptr<State> s;
            bool await_ready() {
                if (s->held) return false;
                s->held = true;
                return true;
            }
            void await_suspend(std::coroutine_handle<> h) { s->waiters.push_back(h); }
            Turn await_resume() { return Turn(s); }
        };
        return Awaiter{s_};
    }

    bool held() const { return s_->held; }

private:
    std::shared_ptr<State> s_ = std::make_shared<State>();
};

}  // namespace mer
