#pragma once
// An order's progress track: the steps an order of the shop goes through and
// where an order stands on them.
#include "lib/core/store/shop_records.h"

#include <optional>
#include <vector>

namespace mer {

struct OrderTrack {
    // The shop's statuses other than "cancelled" ones, by `sort` (statuses of
    // one sort keep the shop's order).
    std::vector<OrderStatus> steps;
    // The place of the order's status among the steps; none when its status
    // is not one of them (a cancelled order).
    std::optional<int> current;

    // The track is drawn when the order stands on it and it has two steps.
    bool shown() const { return current && steps.size() >= 2; }
    // The step after the current one; null on the last step or off the track.
    const OrderStatus* next() const;
};

// The track of an order whose status is `statusId`.
OrderTrack orderTrack(const std::vector<OrderStatus>& statuses, qint64 statusId);

}  // namespace mer
