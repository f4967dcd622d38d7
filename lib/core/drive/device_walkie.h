#pragma once
// The device's walkie-talkie radio. This build has no radio to drive: the
// object starts at rest (switched off, not talking, nobody in range) and its
// state never changes. Those who show it subscribe and cancel when they go;
// a subscription cancels itself when it is destroyed.
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace mer {

struct WalkieState {
    bool on = false;       // the radio is switched on
    bool talking = false;  // this device is sending
    std::vector<QString> peers;              // who is in range, by id
    std::map<QString, QString> names;        // id -> the name a peer gives
    bool operator==(const WalkieState&) const = default;
};

class DeviceWalkie {
    using Listeners = std::map<int, std::function<void(const WalkieState&)>>;

public:
    // Ends one listener's calls. Moves, never copies; cancelling twice is harmless.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(std::weak_ptr<Listeners> listeners, int id) : listeners_(std::move(listeners)), id_(id) {}
        Subscription(Subscription&& o) noexcept : listeners_(std::move(o.listeners_)), id_(std::exchange(o.id_, 0)) {}
        Subscription& operator=(Subscription&& o) noexcept {
            if (this != &o) {
                cancel();
                listeners_ = std::move(o.listeners_);
                id_ = std::exchange(o.id_, 0);
            }
            return *this;
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { cancel(); }

        void cancel() {
            if (const auto l = listeners_.lock()) l->erase(id_);
            listeners_.reset();
            id_ = 0;
        }
        bool active() const { return id_ != 0 && !listeners_.expired(); }

    private:
        std::weak_ptr<Listeners> listeners_;
        int id_ = 0;
    };

    const WalkieState& state() const { return state_; }

    // `fn` hears every change of the state until the subscription ends.
    [[nodiscard]] Subscription listen(std::function<void(const WalkieState&)> fn) {
        const int id = next_++;
        (*listeners_)[id] = std::move(fn);
        return Subscription(listeners_, id);
    }
    int listenerCount() const { return int(listeners_->size()); }

private:
    WalkieState state_;
    std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
    int next_ = 1;
};

}  // namespace mer
