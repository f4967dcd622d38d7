#pragma once
// A lock for coroutines on the one event loop: whoever holds it finishes a
// step that spans awaits before the next waiter, in the order they asked,
// gets its turn. Hold it through a Turn, which hands it on when it ends. A
// Turn may outlive its lock (a coroutine of a destroyed owner).
#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace mer {

class TurnLock {
    struct Waiter;
    struct State {
        bool held = false;
        std::deque<Waiter*> waiters;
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
            auto s = std::move(s_);
            if (s->waiters.empty()) {
                s->held = false;
                return;
            }
            // The lock passes straight to the next waiter, which holds it
            // from here: a waiter destroyed instead of resumed (its owner
            // went) hands it on in turn.
            Waiter* const next = s->waiters.front();
            s->waiters.pop_front();
            next->queued = false;
            next->turn.emplace(std::move(s));
            next->frame.resume();
        }

    private:
        std::shared_ptr<State> s_;
    };

    // co_await lock.take() gives the Turn once the lock is free.
    auto take() {
        struct Awaiter : Waiter {
            std::shared_ptr<State> s;
            explicit Awaiter(std::shared_ptr<State> state) : s(std::move(state)) {}
            Awaiter(const Awaiter&) = delete;
            Awaiter& operator=(const Awaiter&) = delete;
            ~Awaiter() {
                if (queued) std::erase(s->waiters, static_cast<Waiter*>(this));
            }
            bool await_ready() {
                if (s->held) return false;
                s->held = true;
                return true;
            }
            void await_suspend(std::coroutine_handle<> h) {
                frame = h;
                queued = true;
                s->waiters.push_back(this);
            }
            Turn await_resume() { return turn ? std::move(*turn) : Turn(s); }
        };
        return Awaiter{s_};
    }

    bool held() const { return s_->held; }

private:
    struct Waiter {
        std::coroutine_handle<> frame;
        bool queued = false;
        std::optional<Turn> turn;  // handed over by the Turn before
    };
    std::shared_ptr<State> s_ = std::make_shared<State>();
};

}  // namespace mer
