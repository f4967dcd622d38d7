#include "runtime/waker.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <utility>

namespace rt {

struct Waker::State {
    std::coroutine_handle<> waiting;
    bool queued = false;

    static void wake(const std::shared_ptr<State>& s) {
        if (!s->waiting || s->queued) return;
        s->queued = true;
        // The thread's event dispatcher lives as long as its event loop can
        // run, and the queued call runs on that thread.
        QObject* context = QAbstractEventDispatcher::instance();
        if (!context) {
            std::exchange(s->waiting, {}).resume();  // no event loop: nothing to queue on
            return;
        }
        std::weak_ptr<State> weak = s;
        QMetaObject::invokeMethod(
            context,
            [weak] {
                const std::shared_ptr<State> st = weak.lock();
                if (!st || !st->queued) return;
                st->queued = false;
                if (const auto h = std::exchange(st->waiting, {})) h.resume();
            },
            Qt::QueuedConnection);
    }
};

Waker::Waker() : state_(std::make_shared<State>()) {}

Waker::~Waker() { disarm(); }

void Waker::arm(std::coroutine_handle<> waiting) {
    state_->waiting = waiting;
    state_->queued = false;
}

void Waker::wake() { State::wake(state_); }

void Waker::disarm() {
    state_->waiting = {};
    state_->queued = false;
}

std::function<void()> Waker::trigger() const {
    std::weak_ptr<State> weak = state_;
    return [weak] {
        if (const std::shared_ptr<State> s = weak.lock()) State::wake(s);
    };
}

}  // namespace rt
