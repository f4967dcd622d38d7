#pragma once
// The one server action of an action screen at a time: the screen's busy
// flag is set and its error cleared before the action, an ApiException or a
// NetworkException is kept as the error after it (anything else passes on),
// and nothing runs while the flag is set. The flag and the error belong to
// `state` and are touched only while it is mounted.
#include "runtime/task.h"
#include "toolkit/framework.h"

#include <exception>
#include <functional>

namespace mer {

rt::Task<void> busyAction(tk::StateBase* state, bool* busy, std::exception_ptr* error, std::function<rt::Task<void>()> action);

}  // namespace mer
