#include "runtime/task.h"

#include <cstdio>

namespace rt {

namespace {
std::function<void(const QString&)>& escapeHandler() {
    static std::function<void(const QString&)> h = [](const QString& what) {
        std::fprintf(stderr, "spawned work failed: %s\n", qPrintable(what));
    };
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
}  // namespace

void spawn(Task<void> task) {
    // QCoro keeps a coroutine frame alive after its Task is dropped, so the
    // guarded wrapper runs to its end on its own.
    auto wrapped = guard(std::move(task));
    (void)wrapped;
}

void setEscapeHandler(std::function<void(const QString&)> handler) {
    escapeHandler() = std::move(handler);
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
