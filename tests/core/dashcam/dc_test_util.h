#pragma once
// Small helpers shared by the dashcam tests.
#include "runtime/task.h"

namespace dctest {

// Runs the event loop until the task ends; gives its result.
template <typename T>
T run(rt::Task<T>&& t) {
    return rt::waitFor(std::move(t));
}

}  // namespace dctest
