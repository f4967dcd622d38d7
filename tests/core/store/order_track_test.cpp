// An order's progress track: the shop's statuses without the cancelled ones,
// in their sort order, and where the order stands on them.
#include "lib/core/store/order_track.h"

#include <gtest/gtest.h>

namespace order_track_test {
namespace {

// The kind defaults to one that counts as a step; the cases name "done" and "cancelled" where it
// matters.
mer::OrderStatus status(qint64 id, qint64 sort, const char* kind = "open") {
    mer::OrderStatus s;
    s.id = id;
    s.sort = sort;
    s.kind = QString::fromLatin1(kind);
    return s;
}

std::vector<qint64> idsOf(const std::vector<mer::OrderStatus>& steps) {
    std::vector<qint64> ids;
    for (const mer::OrderStatus& s : steps) ids.push_back(s.id);
    return ids;
}

TEST(OrderTrack, StepsCurrentAndNext) {
    struct Case {
        const char* what;
        std::vector<mer::OrderStatus> statuses;
        qint64 status;
        std::vector<qint64> steps;
        // An index into the steps counted from 0, not a status id; empty when the order's status
        // is not among the steps.
        std::optional<int> current;
        bool shown;
        std::optional<qint64> next;
    };
    // Equal sorts need a stable order: 5 and 4 both sort at 10 and follow 6, which sorts at 5,
    // giving 6, 5, 4. Status 4 is then at index 2, the last, and has no next.
    const Case cases[] = {
        {"sorted, on the first step", {status(3, 30, "done"), status(1, 10), status(2, 20)}, 1, {1, 2, 3}, 0, true, 2},
        {"on the last step", {status(1, 10), status(2, 20), status(3, 30, "done")}, 3, {1, 2, 3}, 2, true, std::nullopt},
        {"cancelled statuses are not steps", {status(1, 10), status(9, 15, "cancelled"), status(2, 20)}, 9, {1, 2}, std::nullopt, false, std::nullopt},
        {"one sort keeps the shop's order", {status(5, 10), status(4, 10), status(6, 5)}, 4, {6, 5, 4}, 2, true, std::nullopt},
        {"a status the shop does not list", {status(1, 10), status(2, 20)}, 7, {1, 2}, std::nullopt, false, std::nullopt},
        {"one step is no track", {status(1, 10), status(9, 20, "cancelled")}, 1, {1}, 0, false, std::nullopt},
        {"no statuses", {}, 1, {}, std::nullopt, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const mer::OrderTrack t = mer::orderTrack(c.statuses, c.status);
        EXPECT_EQ(idsOf(t.steps), c.steps);
        EXPECT_EQ(t.current, c.current);
        // Needs more than a current step: with a single step current is 0, yet the track is not
        // shown.
        EXPECT_EQ(t.shown(), c.shown);
        const mer::OrderStatus* next = t.next();
        // next() returns null when nothing follows, so it is turned into an optional id before the
        // comparison.
        EXPECT_EQ(next ? std::optional<qint64>(next->id) : std::nullopt, c.next);
    }
}

}  // namespace
}  // namespace order_track_test
