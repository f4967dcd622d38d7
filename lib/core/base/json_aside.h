#pragma once
// Reading a long decoded answer into its records on a worker thread, so the
// window's thread goes on drawing its frames meanwhile. A short one is read
// where it is: handing it over would cost more than reading it.
#include "runtime/json.h"
#include "runtime/task.h"
#include "runtime/worker.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace mer {

// From this many values (rows and their fields, counted through every level)
// an answer is read aside: some thousand rows of a list.
inline constexpr std::size_t kJsonAsideValues = 20000;

// Whether `json` holds at least `values` values, itself included; stops
// counting there, so it costs at most that many steps.
bool jsonAtLeast(const rt::Json& json, std::size_t values);

// `read(answer)`, on a worker thread when the answer is long; the answer is
// let go on another one (taking apart thousands of rows costs about what
// reading them did), so the records reach the caller without waiting for
// that. What `read` raises reaches the caller as it is.
template <typename T>
rt::Task<T> readAside(rt::Json answer, std::function<T(const rt::Json&)> read) {
    if (!jsonAtLeast(answer, kJsonAsideValues)) co_return read(answer);
    auto held = std::make_shared<rt::Json>(std::move(answer));
    rt::OnWorker<T> aside{nullptr, [held, read = std::move(read)]() mutable {
                              struct LetGo {
                                  rt::Json& json;
                                  ~LetGo() { rt::releaseOnWorker(std::exchange(json, rt::Json())); }
                              } letGo{*held};
                              return read(*held);
                          },
                          {}, {}};
    co_return co_await aside;
}

}  // namespace mer
