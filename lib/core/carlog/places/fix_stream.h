#pragma once
// A stream of position fixes from the device: a listener is called for each
// fix until the stream is cancelled or ends.
#include "runtime/task.h"

#include <functional>

namespace mer {

template <typename Fix>
class FixStream {
public:
    virtual ~FixStream() = default;
    // Calls `onFix` for every later fix (one listener; a new one replaces it).
    virtual void listen(std::function<void(const Fix&)> onFix) = 0;
    // Completes once no more fixes are delivered.
    virtual rt::Task<void> cancel() = 0;
};

// A stream that has ended: it delivers nothing.
template <typename Fix>
class EndedFixStream final : public FixStream<Fix> {
public:
    void listen(std::function<void(const Fix&)>) override {}
    rt::Task<void> cancel() override { co_return; }
};

}  // namespace mer
