#pragma once
// What the queue screen shows of the desk's offline layer: its writes sorted
// into refused, clashing, waiting and lately sent, why a write is held, which
// send-again a refused write offers, and a one-line summary of a body.
#include "lib/core/desk/desk_records.h"
#include "runtime/json.h"

#include <QString>
#include <vector>

namespace mer {

struct QueueView {
    std::vector<DeskOut> refused;   // queued, not waiting
    std::vector<DeskSent> clashes;  // sent with notes not seen yet
    std::vector<DeskOut> waiting;
    std::vector<DeskSent> lately;   // at most 30, newest first, no unseen notes

    bool nothing() const { return refused.empty() && clashes.empty() && waiting.empty(); }
    static QueueView of(const std::vector<DeskOut>& items, const std::vector<DeskSent>& sent);
};

// Why a write is held back, in the order its code is tested.
enum class QueueWhy { none, depends, notFound, forbidden, message, invalid, held };
QueueWhy queueWhy(const DeskOut& write);

// The send-again a refused write offers.
enum class QueueRetry { none, today, second, again };
QueueRetry queueRetry(const DeskOut& write);

// Up to three of the body's telling values joined by " · "; empty for a
// body that is not an object.
QString queueDetail(const rt::Json& body);

}  // namespace mer
