#pragma once
// The desk's connection state: offline from a network failure until the next
// success, and the times of both. Each change of "offline" is told.
#include "runtime/clock.h"
#include "runtime/instant.h"

#include <chrono>
#include <functional>
#include <optional>

namespace mer {

class DeskLink {
public:
    DeskLink(rt::Clock& clock, std::function<void()> changed) : clock_(clock), changed_(std::move(changed)) {}

    bool offline() const { return offline_; }
    std::optional<rt::Instant> lastOk() const { return lastOk_; }
    std::optional<rt::Instant> lastFail() const { return lastFail_; }

    // The server answered (an error answer counts too).
    void ok() {
        lastOk_ = clock_.now();
        if (offline_) {
            offline_ = false;
            changed_();
        }
    }
    // No connection, a transport failure or a time-out.
    void fail() {
        lastFail_ = clock_.now();
        if (!offline_) {
            offline_ = true;
            changed_();
        }
    }
    // A failure less than 30 seconds ago with no success since.
    bool failedLately() const {
        if (!lastFail_) return false;
        if (lastOk_ && *lastOk_ >= *lastFail_) return false;
        return clock_.now() - *lastFail_ < std::chrono::seconds(30);
    }

private:
    rt::Clock& clock_;
    std::function<void()> changed_;
    bool offline_ = false;
    std::optional<rt::Instant> lastOk_;
    std::optional<rt::Instant> lastFail_;
};

}  // namespace mer
