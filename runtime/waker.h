#pragma once
// Waking a suspended coroutine from the event loop.
#include <coroutine>
#include <functional>
#include <memory>

namespace rt {

// Wakes the one coroutine that waits on an event (a socket's or a reply's
// signal, a callback) with a queued call on the thread's event loop, never
// inside the signal or callback itself. The woken coroutine may then end a
// session and release the very object whose signal it waited for: the sender
// has finished emitting by the time the coroutine runs. A wake still queued
// when the Waker goes (the waiting coroutine was destroyed) does nothing.
class Waker {
public:
    Waker();
    ~Waker();
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

    // The coroutine to wake (from an awaiter's await_suspend).
    void arm(std::coroutine_handle<> waiting);
    // Queues the wake-up; only the first call after arm() counts.
    void wake();
    // Forgets the coroutine: a queued wake-up then does nothing.
    void disarm();
    // A callable that calls wake(), for signal connections; harmless once the
    // Waker is gone.
    std::function<void()> trigger() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace rt
