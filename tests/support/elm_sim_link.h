#pragma once
// An in-process link to the simulated adapter: the same request discipline as
// the real links, with the adapter's delays on the clock handed in, so tests
// on a FakeClock can wait out 10-second limits in no time. The adapter takes
// one command at a time, as the loopback simulator does: input while an
// answer is under way stops it or waits (SimBusyInput), and answers leave in
// the order of their commands. Also the helper that runs a task to its end
// while moving a FakeClock from timer to timer.
#include "lib/core/obd/link/obd_link.h"
#include "runtime/clock.h"
#include "runtime/task.h"
#include "runtime/worker.h"
#include "tests/support/elm_sim_adapter.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <algorithm>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace mer::sim {

class ElmSimLink : public mer::obd::StreamObdLink {
public:
    ElmSimLink(rt::Clock& clock, ElmSimAdapter& adapter);
    ~ElmSimLink() override;

    rt::Task<void> open() override;
    rt::Task<void> close() override;

    // Answers arrive in pieces of this many bytes (0: whole).
    void setChunkSize(int bytes) { chunk_ = bytes; }
    // Answers reach the link this long after they left the adapter (a Wi-Fi
    // or Bluetooth hop); commands reach the adapter at once.
    void setTransit(rt::Micros transit) { transit_ = transit; }
    // The adapter goes away now.
    void dropNow();
    // Bytes from the adapter that no command asked for.
    void inject(const QByteArray& bytes) { receive(bytes); }
    int opens() const { return opens_; }
    int closes() const { return closes_; }
    QByteArray written() const { return written_; }

protected:
    rt::Task<void> writeBytes(QByteArray bytes) override;

private:
    // Runs the queued commands until one keeps the adapter busy.
    void pump();
    // Bytes leave the adapter.
    void answer(const QByteArray& bytes);
    void deliver(const QByteArray& bytes);
    ElmSimAdapter& adapter_;
    SimInput input_;
    QByteArray written_;
    std::deque<QString> queue_;
    bool busy_ = false;
    std::uint64_t answering_ = 0;  // the timer of the answer under way
    rt::Micros transit_{0};
    std::uint64_t later(rt::Micros delay, std::function<void()> fn);
    std::map<std::uint64_t, rt::Timer> timers_;
    // Set once this link is destroyed: the base class calls the detach
    // callback from its own destructor, after timers_ is gone.
    std::shared_ptr<bool> gone_ = std::make_shared<bool>(false);
    std::uint64_t nextTimer_ = 1;
    int chunk_ = 0;
    int opens_ = 0;
    int closes_ = 0;
    bool up_ = false;
};

namespace elm_sim_run_detail {
template <typename T>
struct Outcome {
    bool done = false;
    std::conditional_t<std::is_void_v<T>, std::monostate, std::optional<T>> value;
    std::exception_ptr error;
};

template <typename T>
rt::Task<void> capture(rt::Task<T> task, std::shared_ptr<Outcome<T>> out) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            out->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}
}  // namespace elm_sim_run_detail

// Runs `task` to its end, jumping the fake clock to each next timer and
// waiting for the jobs on the shared worker pool. Fails when the task waits
// for something no timer or job will bring, or beyond `limit`.
template <typename T>
T runFaked(rt::FakeClock& clock, rt::Task<T> task, rt::Micros limit = rt::hours(1)) {
    auto out = std::make_shared<elm_sim_run_detail::Outcome<T>>();
    rt::spawn(elm_sim_run_detail::capture<T>(std::move(task), out));
    const rt::Instant start = clock.now();
    int deliveries = 0;
    while (!out->done) {
        QCoreApplication::processEvents();
        if (out->done) break;
        // The jobs on worker threads end before the clock moves on: their
        // answers come as posted events, delivered by the next round.
        QThreadPool* pool = QThreadPool::globalInstance();
        if (pool->activeThreadCount() > 0) pool->waitForDone(10000);
        if (rt::worker_detail::resumesWaiting() > 0 && ++deliveries < 100000) continue;
        const auto due = clock.nextDue();
        if (!due) throw std::runtime_error("the task waits for something that never comes");
        if (*due - start > limit) throw std::runtime_error("the task ran past its time limit");
        clock.advance(*due - clock.now());
    }
    if (out->error) std::rethrow_exception(out->error);
    if constexpr (!std::is_void_v<T>) return std::move(*out->value);
}

// Lets the event loop and the fake clock run for `d` of fake time, moving the
// clock from timer to timer.
inline void runFakedFor(rt::FakeClock& clock, rt::Micros d) {
    const rt::Instant end = clock.now() + d;
    for (int guard = 0; guard < 2000000; ++guard) {
        QCoreApplication::processEvents();
        const auto due = clock.nextDue();
        if (!due || *due > end) break;
        clock.advance(std::max(rt::Micros(0), *due - clock.now()));
    }
    if (clock.now() < end) clock.advance(end - clock.now());
    QCoreApplication::processEvents();
}

// Runs `task` to its end on the real event loop and passes on its failure
// (unlike rt::waitFor, which never returns when the task throws).
template <typename T>
T runLive(rt::Task<T> task) {
    auto out = std::make_shared<elm_sim_run_detail::Outcome<T>>();
    rt::spawn(elm_sim_run_detail::capture<T>(std::move(task), out));
    while (!out->done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (out->error) std::rethrow_exception(out->error);
    if constexpr (!std::is_void_v<T>) return std::move(*out->value);
}

}  // namespace mer::sim
