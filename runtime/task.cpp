#include "runtime/task.h"

#include <cstdio>

namespace rt {

namespace task_impl {
void printEscaped(const QString& what) {
    std::fprintf(stderr, "spawned work failed: %s\n", qPrintable(what));
}

std::function<void(const QString&)>& escapeHandler() {
    static std::function<void(const QString&)> h = printEscaped;
    return h;
}

Task<void> guard(Task<void> task) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        escapeHandler()(QString::fromUtf8(e.what()));
    } catch (...) {
        escapeHandler()(QStringLiteral("unknown exception"));
    }
}
}  // namespace task_impl

void spawn(Task<void> task) {
    // QCoro keeps a coroutine frame alive after its Task is dropped, so the
    // guarded wrapper runs to its end on its own.
    auto wrapped = task_impl::guard(std::move(task));
    (void)wrapped;
}

void setEscapeHandler(std::function<void(const QString&)> handler) {
    // An empty handler puts the default back, so nothing escaping is ever lost
    // to a call through an empty std::function.
    task_impl::escapeHandler() =
        handler ? std::move(handler) : std::function<void(const QString&)>(task_impl::printEscaped);
}

void detail::SharedStateBase::finish() {
    done = true;
    auto ws = std::move(waiters);
    waiters.clear();
    for (auto h : ws) h.resume();
}

SharedFuture<void> SharedFuture<void>::start(Task<void> work) {
    SharedFuture f;
    f.state_ = std::make_shared<State>();
    auto s = f.state_;
    spawn([](std::shared_ptr<State> st, Task<void> w) -> Task<void> {
        try {
            co_await std::move(w);
        } catch (...) {
            st->error = std::current_exception();
        }
        st->finish();
    }(s, std::move(work)));
    return f;
}

}  // namespace rt
