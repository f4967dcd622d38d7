#pragma once
// A change notifier for the controller layer, which may not see the toolkit:
// listeners are told of every visible change. A listener may add or remove
// listeners (itself included) while being told; removed ones are not called
// afterwards. After dispose() nothing is told any more.
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace mer {

class ChangeNotifier {
public:
    using ListenerId = std::uint64_t;

    ChangeNotifier() = default;
    virtual ~ChangeNotifier() = default;
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;

    ListenerId addListener(std::function<void()> fn) {
        const ListenerId id = next_++;
        listeners_->emplace(id, std::make_shared<std::function<void()>>(std::move(fn)));
        return id;
    }
    void removeListener(ListenerId id) { listeners_->erase(id); }
    bool hasListeners() const { return !listeners_->empty(); }
    bool disposed() const { return disposed_; }
    // Expires when this notifier is destroyed, for holders that may outlive it.
    std::weak_ptr<const void> lifetime() const { return lifetime_; }

    void notifyListeners() {
        if (disposed_) return;
        // A copy: listeners may change the map while being told.
        const auto current = *listeners_;
        const auto held = listeners_;
        for (const auto& [id, fn] : current) {
            if (disposed_ || !held->count(id)) continue;
            (*fn)();
        }
    }

protected:
    void disposeNotifier() {
        disposed_ = true;
        listeners_->clear();
    }

private:
    std::shared_ptr<std::map<ListenerId, std::shared_ptr<std::function<void()>>>> listeners_ =
        std::make_shared<std::map<ListenerId, std::shared_ptr<std::function<void()>>>>();
    std::shared_ptr<const void> lifetime_ = std::make_shared<int>(0);
    ListenerId next_ = 1;
    bool disposed_ = false;
};

}  // namespace mer
