#pragma once
// The one way a service object runs a signed request: through the runner it
// was given. The application's runner makes sure the device has a session,
// runs the request and, when the service answers "unauthenticated", repairs
// the session and runs the same request once more; tests and plain callers
// pass directRun(). A runner is required: a service refuses an empty one
// (requiredRun), and so does runAuthed. A request is made anew on every run, so it
// must be safe to start again; it keeps its answer itself (in state it
// captured), which runAuthedFor() does for a request that gives a value.
#include "runtime/task.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace mer {

// One request, started afresh on every call.
using AuthedRequest = std::function<rt::Task<void>()>;
// Runs a request as often as its rules say; completes or fails as the last run did.
using AuthedRun = std::function<rt::Task<void>(AuthedRequest)>;

// Runs the request once, as it is. The request is kept until its run ends:
// a request is often a coroutine lambda, whose captures live in the lambda
// and not in the task it starts.
inline AuthedRun directRun() {
    return [](AuthedRequest request) -> rt::Task<void> {
        co_await request();
    };
}

// `run` itself; an empty one is refused (std::invalid_argument), so a
// service built without its runner fails where it is made.
inline AuthedRun requiredRun(AuthedRun run) {
    if (!run) throw std::invalid_argument("a signed request needs its runner (directRun() to run it as it is)");
    return run;
}

// Runs `request` through `run`; an empty `run` fails the task
// (std::invalid_argument).
inline rt::Task<void> runAuthed(AuthedRun run, AuthedRequest request) {
    auto t = requiredRun(std::move(run))(std::move(request));
    co_await std::move(t);
}

// A request that gives a value, through `run`: the answer of the last run.
template <typename T>
rt::Task<T> runAuthedFor(AuthedRun run, std::function<rt::Task<T>()> request) {
    auto answer = std::make_shared<std::optional<T>>();
    auto t = runAuthed(std::move(run), [request, answer]() -> rt::Task<void> {
        answer->emplace(co_await request());
    });
    co_await std::move(t);
    co_return T(std::move(**answer));
}

}  // namespace mer
