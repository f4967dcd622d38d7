#pragma once
// Work a stateless widget starts from a callback (a tap that opens a page, a
// setting that is stored): started only while the widget's element is still
// mounted; the work checks the ref itself after each co_await before it
// touches the tree. Work of a stateful screen goes through its State::run
// (or AsyncBuilder, Loads), which ties it to the state's life.
#include "runtime/task.h"
#include "toolkit/framework.h"

#include <utility>

namespace mer {

// `start` gives the rt::Task<void> to run; it is called at once, or not at all
// when the element has left the tree.
template <typename Start>
void runWhileMounted(const tk::ContextRef& ref, Start&& start) {
    if (ref) rt::spawn(std::forward<Start>(start)());
}

}  // namespace mer
