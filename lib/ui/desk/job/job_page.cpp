/*
 * Awaits a job call and hands its job on as an optional.
 */
#include "lib/ui/desk/job/job_page.h"

namespace mer {

rt::Task<std::optional<DeskJob>> answeredJob(rt::Task<DeskJob> call) {
    DeskJob job = co_await std::move(call);
    co_return job;
}

}  // namespace mer
