/*
 * Keeps callbacks in a vector and runs them in order; removal or disposal during a run only
 * empties slots, which the outermost run erases at its end.
 */
#include "toolkit/notifier.h"

#include <algorithm>

namespace tk {

ChangeNotifier::~ChangeNotifier() = default;

ListenerId ChangeNotifier::addListener(std::function<void()> fn) {
    const ListenerId id = next_++;
    // After dispose the function is dropped, though the caller still gets a fresh id.
    if (!disposed_) listeners_.push_back({id, std::move(fn)});
    return id;
}

void ChangeNotifier::removeListener(ListenerId id) {
    for (auto& e : listeners_) {
        if (e.id != id) continue;
        if (notifying_ > 0) {
            // Keep the slot so indices of the running loop stay valid.
            e.fn = nullptr;
            removedWhileNotifying_ = true;
        } else {
            listeners_.erase(std::find_if(listeners_.begin(), listeners_.end(),
                                          [id](const Entry& x) { return x.id == id; }));
        }
        return;
    }
}

bool ChangeNotifier::hasListeners() const {
    // Slots emptied during a notification still count towards the vector's size, so each function
    // is tested.
    return std::any_of(listeners_.begin(), listeners_.end(), [](const Entry& e) { return bool(e.fn); });
}

void ChangeNotifier::dispose() {
    disposed_ = true;
    if (notifying_ > 0) {
        for (auto& e : listeners_) e.fn = nullptr;
        removedWhileNotifying_ = true;
    } else {
        listeners_.clear();
    }
}

void ChangeNotifier::notifyListeners() {
    if (disposed_) return;
    ++notifying_;
    // Fixed up front: with 2 entries, one added by a callback gets index 2 and this loop stops
    // before it.
    const std::size_t n = listeners_.size();
    for (std::size_t i = 0; i < n && i < listeners_.size(); ++i) {
        if (!listeners_[i].fn) continue;
        // The copy also outlives a reallocation when the callback adds listeners.
        auto fn = listeners_[i].fn;  // the listener may remove itself
        fn();
    }
    // A nested call only goes from 2 to 1 and must not erase, as the outer loop still holds an
    // index.
    if (--notifying_ == 0 && removedWhileNotifying_) {
        removedWhileNotifying_ = false;
        listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [](const Entry& e) { return !e.fn; }),
                         listeners_.end());
    }
}

}  // namespace tk
