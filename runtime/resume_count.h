#pragma once
// How many resumes the jobs finished on worker threads have had delivered so
// far, on any thread (runtime/worker.h). A tester that settles a screen goes
// on while it grows: a resume it delivers can start the next job, whose own
// resume may already be waiting again by the time the first is counted.
#include <cstdint>

namespace rt::worker_detail {

std::uint64_t resumesDelivered();

}  // namespace rt::worker_detail
