#pragma once
// Running a blocking job on a worker thread from a coroutine.
#include <QThreadPool>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace rt {

namespace worker_detail {
// Where finished jobs send the coroutines that awaited them back: one per
// thread that awaits jobs, made on its first wait and kept until the thread
// ends. A job holds it by a shared pointer, so a job that ends after its
// thread did (a pool torn down at exit) finds it and posts nothing.
struct ResumeHome;
// The calling thread's home.
const std::shared_ptr<ResumeHome>& currentResumeHome();
// Queues `h` to resume on the home's thread, in one posted event; does
// nothing once that thread has ended.
void resumeAt(const std::shared_ptr<ResumeHome>& home, std::coroutine_handle<> h);

// Resumes posted by finished jobs and not yet delivered, on any thread (a
// tester that settles the screen delivers them).
int resumesWaiting();

// Runs fn and keeps its result or what it raised.
template <typename T, typename Value>
void runInto(const std::function<T()>& fn, Value& value, std::exception_ptr& error) noexcept {
    try {
        if constexpr (std::is_void_v<T>) {
            fn();
            value.emplace(true);
        } else {
            value.emplace(fn());
        }
    } catch (...) {
        error = std::current_exception();
    }
}
}  // namespace worker_detail

// Awaiting it runs fn on `pool` (the shared global pool when null); the
// awaiting coroutine resumes on its own thread's event loop with fn's result
// or exception.
template <typename T>
struct OnWorker {
    QThreadPool* pool = nullptr;
    std::function<T()> fn;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        QThreadPool* target = pool ? pool : QThreadPool::globalInstance();
        target->start([this, h, home = worker_detail::currentResumeHome()] {
            worker_detail::runInto(fn, value, error);
            // `this` may be gone as soon as the event is posted.
            worker_detail::resumeAt(home, h);
        });
    }
    T await_resume() {
        if (error) std::rethrow_exception(error);
        if constexpr (!std::is_void_v<T>) return std::move(*value);
    }
};

// Lets `value` go on a thread of the shared pool. Taking apart a large
// collection (thousands of rows, each holding its own texts) costs about what
// building it did, which the window's thread cannot spare between two frames.
// Whatever `value` holds must not be used by anyone else meanwhile, other
// than through implicitly shared texts and shared pointers (their counts are
// atomic).
template <typename T>
void releaseOnWorker(T value) {
    // The job holds the only reference: a copy left here could be the last
    // one when the job ends first, and take the value apart on this thread.
    auto held = std::make_shared<T>(std::move(value));
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held.reset(); });
}

// Ends the shared pool's threads before the program ends, once its work is
// done, on the thread whose event loop the awaiting coroutines resume on
// (the main thread). Work that ended on a pool thread resumes its coroutine
// through a posted event: those are delivered, so the coroutines end (their
// owners are gone and they return at once) instead of staying suspended, and
// a coroutine resumed so may start the next job (a book read in two files):
// a few rounds, each cheap once all is done (a job can end before it is
// counted, so no count says when to stop). Each round joins every thread of
// the pool.
void endWorkerThreads();

// One thread of its own that runs the jobs given to it one at a time, in the
// order given. Cheaper to hand a job to than a pool: the thread sleeps on a
// semaphore, so handing over is one wake-up and no lock held across it.
class SerialWorker {
public:
    SerialWorker();
    // Runs the jobs still queued, then ends the thread.
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void post(std::function<void()> job);

    // Awaiting it runs fn on this worker after the jobs given before; the
    // awaiting coroutine resumes as with OnWorker.
    template <typename T>
    struct Job {
        SerialWorker* worker;
        std::function<T()> fn;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        std::exception_ptr error;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) {
            worker->post([this, h, home = worker_detail::currentResumeHome()] {
                worker_detail::runInto(fn, value, error);
                // `this` may be gone as soon as the event is posted.
                worker_detail::resumeAt(home, h);
            });
        }
        T await_resume() {
            if (error) std::rethrow_exception(error);
            if constexpr (!std::is_void_v<T>) return std::move(*value);
        }
    };
    template <typename T>
    Job<T> run(std::function<T()> fn) {
        return Job<T>{this, std::move(fn), {}, {}};
    }

private:
    struct State;
    std::shared_ptr<State> state_;  // the thread holds it too
};

}  // namespace rt
