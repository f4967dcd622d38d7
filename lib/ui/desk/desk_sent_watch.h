#pragma once
// Tells a page when the writes kept while the desk was offline have all left
// its queue, so a page that shows the desk's own copy of them reads the
// service's answer again, once. A write sent while online answers its caller
// itself and tells nothing here.
#include "lib/controller/facades/desk_ops.h"

#include <functional>
#include <memory>
#include <optional>

namespace mer {

class ShopFacade;

class DeskSentWatch {
public:
    DeskSentWatch() = default;
    ~DeskSentWatch() { stop(); }
    DeskSentWatch(const DeskSentWatch&) = delete;
    DeskSentWatch& operator=(const DeskSentWatch&) = delete;

    // Follows the desk of `app` (again only when it is another desk); `sent`
    // runs within the desk's change signal each time the queue has emptied.
    void follow(ShopFacade& app, std::function<void()> sent);
    void stop();

private:
    std::optional<DeskOps> desk_;
    // A page may outlive the controller (and its desk) it listened to.
    std::weak_ptr<const void> appAlive_;
    DeskOps::ListenerId listener_ = 0;
    int waiting_ = 0;
    // Whether the queue holds writes kept offline (or the desk is offline).
    bool kept_ = false;
    std::function<void()> sent_;
};

}  // namespace mer
