#pragma once
// The one source of time: now, timers and delays. No code reads the wall clock
// or starts a QTimer directly; a Clock is handed in. Tests use FakeClock.
#include "runtime/instant.h"
#include "runtime/task.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace rt {

class Clock {
public:
    using TimerId = std::uint64_t;
    virtual ~Clock() = default;

    virtual Instant now() const = 0;
    // Calls `fn` once after `delay` (or every `delay` when `repeat`). Returns an
    // id for cancelTimer. A timer never fires synchronously inside startTimer.
    virtual TimerId startTimer(Micros delay, std::function<void()> fn, bool repeat = false) = 0;
    virtual void cancelTimer(TimerId id) = 0;

    // co_await clock.delay(seconds(15));
    Task<void> delay(Micros d);

    // The process-wide real clock.
    static Clock& system();
};

// A timer that cancels itself when destroyed.
class Timer {
public:
    Timer() = default;
    Timer(Clock& clock, Micros delay, std::function<void()> fn, bool repeat = false)
        : clock_(&clock), id_(clock.startTimer(delay, std::move(fn), repeat)) {}
    ~Timer() { cancel(); }
    Timer(Timer&& o) noexcept : clock_(o.clock_), id_(o.id_) { o.clock_ = nullptr; }
    Timer& operator=(Timer&& o) noexcept {
        if (this != &o) {
            cancel();
            clock_ = o.clock_;
            id_ = o.id_;
            o.clock_ = nullptr;
        }
        return *this;
    }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    void cancel() {
        if (clock_) clock_->cancelTimer(id_);
        clock_ = nullptr;
    }
    bool active() const { return clock_ != nullptr; }

private:
    Clock* clock_ = nullptr;
    Clock::TimerId id_ = 0;
};

// The real clock: wall time in microseconds, timers on the Qt event loop.
class SystemClock : public Clock {
public:
    SystemClock();
    ~SystemClock() override;
    Instant now() const override;
    TimerId startTimer(Micros delay, std::function<void()> fn, bool repeat = false) override;
    void cancelTimer(TimerId id) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A clock whose time moves only when a test advances it. Timers fire in order
// of their due time (then of their start), each seeing now() equal to its due time.
class FakeClock : public Clock {
public:
    explicit FakeClock(Instant start = Instant::fromMicros(1735689600000000LL));  // 2025-01-01T00:00:00Z
    Instant now() const override { return now_; }
    TimerId startTimer(Micros delay, std::function<void()> fn, bool repeat = false) override;
    void cancelTimer(TimerId id) override;

    // Moves time forward by `d`, firing every timer due on the way.
    void advance(Micros d);
    // Sets the time without firing anything (only forward moves fire timers).
    void setNow(Instant t) { now_ = t; }
    // Number of timers waiting.
    std::size_t pendingTimers() const { return timers_.size(); }
    // Due time of the next timer, if any.
    std::optional<Instant> nextDue() const;

private:
    struct Entry {
        Instant due;
        Micros period;
        bool repeat;
        std::uint64_t seq;  // scheduling order, for ties
        std::function<void()> fn;
    };
    Instant now_;
    TimerId nextId_ = 1;
    std::uint64_t seq_ = 0;
    std::map<TimerId, Entry> timers_;
};

}  // namespace rt
