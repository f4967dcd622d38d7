#pragma once
// The callbacks the job page hands its desk cards to change the job with.
// A card never keeps a copy of the job: it hands an action to the page's
// runner (press), which shows the answered job, or reads it again when the
// action answers none, and shows failures as a snack.
#include "lib/core/desk/jobs.h"
#include "lib/core/service/run_context.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace mer {

// One job action, made within the page's run `run` (which its desk writes
// take): the changed job, or none when the page must read it again.
using JobAction = std::function<rt::Task<std::optional<DeskJob>>(RunContext run)>;
// Runs one action with an optional done text; ignored while another runs.
using JobPress = std::function<void(JobAction action, std::optional<QString> done)>;
// Moves the job to a status.
using JobMove = std::function<rt::Task<void>(QString status)>;

// The job a call answers, as an action's answer.
rt::Task<std::optional<DeskJob>> answeredJob(rt::Task<DeskJob> call);

// Wraps a call whose answer is not a job: it answers none once the call ended.
template <typename T>
rt::Task<std::optional<DeskJob>> djThenRun(std::function<rt::Task<T>(RunContext)> call, RunContext run) {
    co_await call(std::move(run));
    co_return std::nullopt;
}
template <typename T>
JobAction djThen(std::function<rt::Task<T>(RunContext)> call) {
    return [call](RunContext run) { return djThenRun<T>(call, std::move(run)); };
}

}  // namespace mer
