#include "runtime/worker.h"

#include "runtime/resume_count.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <atomic>
#include <deque>
#include <mutex>
#include <semaphore>
#include <thread>

namespace rt::worker_detail {

namespace worker_impl {

std::atomic<int> waiting{0};
std::atomic<std::uint64_t> delivered{0};

QEvent::Type resumeEventType() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

class ResumeEvent final : public QEvent {
public:
    explicit ResumeEvent(std::coroutine_handle<> h) : QEvent(resumeEventType()), handle(h) {}
    std::coroutine_handle<> handle;
};

// Lives in its thread and resumes what the events it receives carry.
class Receiver final : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() != resumeEventType()) return QObject::event(e);
        waiting.fetch_sub(1, std::memory_order_relaxed);
        delivered.fetch_add(1, std::memory_order_relaxed);
        static_cast<ResumeEvent*>(e)->handle.resume();
        return true;
    }
};

}  // namespace worker_impl

struct ResumeHome {
    std::mutex mutex;
    worker_impl::Receiver* receiver = nullptr;  // null once the thread has ended
};

namespace worker_impl {

// The thread's home, closed when the thread ends: a job that ends later
// finds no receiver and posts nothing.
struct HomeOfThread {
    std::shared_ptr<ResumeHome> home;
    HomeOfThread() : home(std::make_shared<ResumeHome>()) { home->receiver = new Receiver(); }
    ~HomeOfThread() {
        Receiver* gone = nullptr;
        {
            const std::lock_guard<std::mutex> lock(home->mutex);
            gone = std::exchange(home->receiver, nullptr);
        }
        delete gone;  // drops the resumes still queued for it
    }
    HomeOfThread(const HomeOfThread&) = delete;
    HomeOfThread& operator=(const HomeOfThread&) = delete;
};

}  // namespace worker_impl

const std::shared_ptr<ResumeHome>& currentResumeHome() {
    thread_local worker_impl::HomeOfThread here;
    return here.home;
}

int resumesWaiting() { return worker_impl::waiting.load(std::memory_order_relaxed); }

std::uint64_t resumesDelivered() { return worker_impl::delivered.load(std::memory_order_relaxed); }

void resumeAt(const std::shared_ptr<ResumeHome>& home, std::coroutine_handle<> h) {
    auto* event = new worker_impl::ResumeEvent(h);
    {
        const std::lock_guard<std::mutex> lock(home->mutex);
        if (home->receiver) {
            worker_impl::waiting.fetch_add(1, std::memory_order_relaxed);
            QCoreApplication::postEvent(home->receiver, event);
            return;
        }
    }
    delete event;
}

}  // namespace rt::worker_detail

namespace rt {

void endWorkerThreads() {
    QThreadPool* pool = QThreadPool::globalInstance();
    for (int round = 0; round < 8; ++round) {
        pool->waitForDone();
        QCoreApplication::sendPostedEvents();
    }
}

struct SerialWorker::State {
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
    // One release per job and one to stop: the thread ends when it wakes to
    // an empty queue, after every job given before.
    std::counting_semaphore<> ready{0};
    std::thread thread;

    void loop() {
        for (;;) {
            ready.acquire();
            std::function<void()> job;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                if (jobs.empty()) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
    }
};

SerialWorker::SerialWorker() : state_(std::make_shared<State>()) {
    state_->thread = std::thread([s = state_] { s->loop(); });
}

SerialWorker::~SerialWorker() {
    state_->ready.release();
    if (state_->thread.get_id() == std::this_thread::get_id())
        state_->thread.detach();  // ended by its own last job: it stops at the empty queue
    else
        state_->thread.join();
}

void SerialWorker::post(std::function<void()> job) {
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->jobs.push_back(std::move(job));
    }
    state_->ready.release();
}

}  // namespace rt
