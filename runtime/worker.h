#pragma once
// Running a blocking job on a worker thread from a coroutine.
#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace rt {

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
        // The resumption is posted to an object of its own, living in the
        // awaiting thread: a job that ends after the application object is gone
        // (a pool torn down at exit) must not post to a freed object.
        auto* home = new QObject();
        QThreadPool* target = pool ? pool : QThreadPool::globalInstance();
        target->start([this, h, home] {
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
            QMetaObject::invokeMethod(
                home,
                [h, home] {
                    home->deleteLater();
                    h.resume();
                },
                Qt::QueuedConnection);
        });
    }
    T await_resume() {
        if (error) std::rethrow_exception(error);
        if constexpr (!std::is_void_v<T>) return std::move(*value);
    }
};

}  // namespace rt
