/*
 * Keeps one listener on a desk's queue and runs the page's callback when writes kept offline have
 * drained to zero.
 */
#include "lib/ui/desk/desk_sent_watch.h"

#include "lib/controller/facades/shop_facade.h"

namespace mer {

void DeskSentWatch::follow(ShopFacade& app, std::function<void()> sent) {
    sent_ = std::move(sent);
    const DeskOps now = app.deskOps();
    if (desk_ && now == *desk_) return;
    stop();
    desk_ = now;
    appAlive_ = app.appLifetime();
    waiting_ = desk_->waiting();
    kept_ = desk_->offline() || waiting_ > 0;
    listener_ = desk_->addListener([this] {
        const int waiting = desk_->waiting();
        const bool left = kept_ && waiting < waiting_ && waiting == 0;
        waiting_ = waiting;
        // The mark outlasts the reconnect until the queue empties: counts of 2, 1, 0 call sent_
        // once, at 0.
        kept_ = desk_->offline() || (kept_ && waiting > 0);
        if (left && sent_) sent_();
    });
}

void DeskSentWatch::stop() {
    if (desk_ && !appAlive_.expired()) desk_->removeListener(listener_);
    desk_.reset();
}

}  // namespace mer
