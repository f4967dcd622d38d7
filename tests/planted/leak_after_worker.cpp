// Planted: a block lost by a coroutine once it resumes after a job on a
// worker thread (rt::OnWorker). The sanitized run of this program must fail
// with the leak's report.
#include "runtime/task.h"
#include "runtime/worker.h"

#include <gtest/gtest.h>

namespace {

int* volatile lost = nullptr;

[[gnu::noinline]] void resumedCoroutineLosesABlock(int n) {
    lost = new int[n];
    lost = nullptr;
}

rt::Task<void> readThenLose() {
    rt::OnWorker<int> job{nullptr, [] { return 16; }, {}, {}};
    const int n = co_await job;
    resumedCoroutineLosesABlock(n);
}

TEST(Planted, LeakInACoroutineAfterAWorker) {
    rt::waitFor(readThenLose());
}

}  // namespace
