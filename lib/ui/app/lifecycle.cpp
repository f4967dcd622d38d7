/*
 * Keeps the current state and the observers, and tells them of changes in the order they were
 * added.
 */
#include "lib/ui/app/lifecycle.h"

#include <algorithm>

namespace mer {

int LifecycleEvents::add(Observer o) {
    const int id = next_++;
    observers_.emplace_back(id, std::move(o));
    return id;
}

void LifecycleEvents::remove(int id) {
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(), [id](const auto& p) { return p.first == id; }),
                     observers_.end());
}

template <typename F>
void LifecycleEvents::each(F&& f) {
    // An observer may leave (or another come) while told.
    const auto copy = observers_;
    // The copy also keeps a function alive while it removes its own observer. One added meanwhile
    // is first told of the next change.
    for (const auto& [id, o] : copy) {
        const bool still =
            std::any_of(observers_.begin(), observers_.end(), [id = id](const auto& p) { return p.first == id; });
        if (still) f(o);
    }
}

void LifecycleEvents::setState(AppLifeState state) {
    if (state == state_) return;
    // Stored before the telling, so an observer that asks state() gets the new one.
    state_ = state;
    each([state](const Observer& o) {
        if (o.stateChanged) o.stateChanged(state);
    });
}

void LifecycleEvents::localesChanged() {
    each([](const Observer& o) {
        if (o.localesChanged) o.localesChanged();
    });
}

LifecycleEvents& appLifecycle() {
    static LifecycleEvents events;
    return events;
}

}  // namespace mer
