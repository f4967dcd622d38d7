/*
 * Filters and sorts the shop's statuses into steps, then finds the order's own among them.
 */
#include "lib/core/store/order_track.h"

#include <algorithm>

namespace mer {

const OrderStatus* OrderTrack::next() const {
    if (!current || *current + 1 >= int(steps.size())) return nullptr;
    // Points into `steps`, so it holds while the track lives unchanged. Of 3 steps, place 1 gives
    // the last.
    return &steps[std::size_t(*current + 1)];
}

OrderTrack orderTrack(const std::vector<OrderStatus>& statuses, qint64 statusId) {
    OrderTrack t;
    for (const OrderStatus& s : statuses)
        if (s.kind != u"cancelled") t.steps.push_back(s);
    std::stable_sort(t.steps.begin(), t.steps.end(), [](const OrderStatus& a, const OrderStatus& b) { return a.sort < b.sort; });
    for (int i = 0; i < int(t.steps.size()); ++i)
        if (t.steps[std::size_t(i)].id == statusId) {
            t.current = i;
            break;
        }
    return t;
}

}  // namespace mer
