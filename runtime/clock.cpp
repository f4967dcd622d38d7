/*
 * Runs timers and delays on two clocks, one driven by the Qt event loop and one moved by hand.
 * delay() wraps startTimer() in an awaiter, so it works on either. Both clocks keep waiting timers
 * in a map by id and drop a one-shot entry before running its callback; FakeClock runs callbacks
 * inside advance().
 */
#include "runtime/clock.h"

#include <QDateTime>
#include <QTimer>
#include <unordered_map>

namespace rt {

namespace clock_impl {
struct DelayAwaiter {
    Clock* clock;
    Micros d;
    // A zero or negative delay continues at once, without starting a timer.
    bool await_ready() const noexcept { return d.count() <= 0; }
    void await_suspend(std::coroutine_handle<> h) {
        clock->startTimer(d, [h] { h.resume(); });
    }
    void await_resume() const noexcept {}
};
}  // namespace clock_impl

Task<void> Clock::delay(Micros d) {
    clock_impl::DelayAwaiter delay{this, d};
    co_await delay;
}

Clock& Clock::system() {
    static SystemClock clock;
    return clock;
}

struct SystemClock::Impl {
    TimerId next = 1;
    std::unordered_map<TimerId, QTimer*> timers;
};

SystemClock::SystemClock() : d(std::make_unique<Impl>()) {}

SystemClock::~SystemClock() {
    // Deleted directly, not with deleteLater(), so no timeout can reach the map after it is gone.
    for (auto& [id, t] : d->timers) delete t;
}

Instant SystemClock::now() const {
    return Instant::fromMillis(QDateTime::currentMSecsSinceEpoch());
}

Clock::TimerId SystemClock::startTimer(Micros delay, std::function<void()> fn, bool repeat) {
    const TimerId id = d->next++;
    auto* t = new QTimer();
    t->setSingleShot(!repeat);
    t->setTimerType(Qt::PreciseTimer);
    // Rounds up so that a timer is not set short: 1 microsecond gives 1 ms, 1500 give 2 ms.
    // Negative delays become 0.
    const auto ms = std::max<std::int64_t>(0, (delay.count() + 999) / 1000);
    // QTimer takes an int, so delays beyond about 24.8 days are cut to that.
    t->setInterval(static_cast<int>(std::min<std::int64_t>(ms, INT32_MAX)));
    QObject::connect(t, &QTimer::timeout, t, [this, id, repeat, fn = std::move(fn)] {
        // Dropping the entry first means a callback that cancels its own id finds nothing.
        // deleteLater() is needed because the timer is still emitting and owns this running
        // lambda.
        if (!repeat) {
            auto it = d->timers.find(id);
            if (it != d->timers.end()) {
                it->second->deleteLater();
                d->timers.erase(it);
            }
        }
        fn();
    });
    d->timers.emplace(id, t);
    t->start();
    return id;
}

void SystemClock::cancelTimer(TimerId id) {
    auto it = d->timers.find(id);
    if (it == d->timers.end()) return;
    // The object lives on until the event loop deletes it, so it must be stopped now. The late
    // deletion also lets a repeating timer cancel itself from its callback.
    it->second->stop();
    it->second->deleteLater();
    d->timers.erase(it);
}

FakeClock::FakeClock(Instant start) : now_(start) {}

Clock::TimerId FakeClock::startTimer(Micros delay, std::function<void()> fn, bool repeat) {
    const TimerId id = nextId_++;
    if (delay.count() < 0) delay = Micros{0};
    // Even a zero delay only queues an entry; it fires at the next advance(), including an advance
    // by zero.
    timers_.emplace(id, Entry{now_ + delay, delay, repeat, seq_++, std::move(fn)});
    return id;
}

void FakeClock::cancelTimer(TimerId id) { timers_.erase(id); }

std::optional<Instant> FakeClock::nextDue() const {
    std::optional<Instant> best;
    for (const auto& [id, e] : timers_)
        if (!best || e.due < *best) best = e.due;
    return best;
}

void FakeClock::advance(Micros d) {
    // Advancing 25 from time 0 with a timer repeating every 10 fires it at 10 and 20, then leaves
    // now_ at 25 and the next due time at 30.
    const Instant target = now_ + d;
    for (;;) {
        // Earliest due timer; ties go to the one (re)scheduled first.
        auto best = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            const Entry& e = it->second;
            if (e.due > target) continue;
            if (best == timers_.end() || e.due < best->second.due ||
                (e.due == best->second.due && e.seq < best->second.seq))
                best = it;
        }
        if (best == timers_.end()) break;
        now_ = best->second.due;
        // Copy the callback: it may cancel its own timer or start others.
        std::function<void()> fn = best->second.fn;
        // A repeating timer with a zero period is erased like a one-shot; rescheduled, it would
        // stay due and this loop would never end.
        if (best->second.repeat && best->second.period.count() > 0) {
            best->second.due = now_ + best->second.period;
            best->second.seq = seq_++;
        } else {
            timers_.erase(best);
        }
        // The map is settled before the call, so the callback can cancel its own repeat. Timers it
        // starts fire in this same advance when due by the target, because the search begins
        // afresh.
        fn();
    }
    now_ = target;
}

}  // namespace rt
