#pragma once
// Change notification: listenables, change notifiers and value notifiers.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace tk {

using ListenerId = std::uint64_t;

class Listenable {
public:
    virtual ~Listenable() = default;
    virtual ListenerId addListener(std::function<void()> fn) = 0;
    virtual void removeListener(ListenerId id) = 0;
};

// One listener on at most one listenable: listen() moves it to another
// listenable, cancel() removes it. The owner cancels before the listenable or
// the listener's target goes away.
class ListenerSlot {
public:
    Listenable* target() const { return target_; }
    void listen(Listenable* l, std::function<void()> fn) {
        cancel();
        target_ = l;
        if (target_) id_ = target_->addListener(std::move(fn));
    }
    void cancel() {
        if (target_) target_->removeListener(id_);
        target_ = nullptr;
    }

private:
    Listenable* target_ = nullptr;
    ListenerId id_ = 0;
};

// Calls its listeners in the order they were added. A listener may add or
// remove listeners (itself included) while being called; one removed during a
// notification is not called afterwards, one added is called from the next.
class ChangeNotifier : public Listenable {
public:
    ChangeNotifier() = default;
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;
    ~ChangeNotifier() override;

    ListenerId addListener(std::function<void()> fn) override;
    void removeListener(ListenerId id) override;
    bool hasListeners() const;
    // After dispose no listener is called again.
    void dispose();

protected:
    void notifyListeners();

private:
    struct Entry {
        ListenerId id;
        std::function<void()> fn;
    };
    std::vector<Entry> listeners_;
    ListenerId next_ = 1;
    int notifying_ = 0;
    bool removedWhileNotifying_ = false;
    bool disposed_ = false;
};

// Holds one value and notifies when it changes (by operator!=).
template <typename T>
class ValueNotifier : public ChangeNotifier {
public:
    explicit ValueNotifier(T v = T()) : value_(std::move(v)) {}
    const T& value() const { return value_; }
    void setValue(T v) {
        if (v == value_) return;
        value_ = std::move(v);
        notifyListeners();
    }

private:
    T value_;
};

}  // namespace tk
