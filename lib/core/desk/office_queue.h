#pragma once
// What the queue screen shows of the desk's offline layer: its writes sorted
// into refused, clashing, waiting and lately sent, why a write is held, which
// send-again a refused write offers, and a one-line summary of a body.
#include "lib/core/base/json_view.h"
#include "lib/core/desk/desk_records.h"
#include "runtime/json.h"

#include <QString>
#include <vector>

namespace mer {

struct QueueView {
    std::vector<DeskQueuedWrite> refused;   // queued, not waiting
    std::vector<DeskSent> clashes;  // sent with notes not seen yet
    std::vector<DeskQueuedWrite> waiting;
    std::vector<DeskSent> lately;   // at most 30, newest first, no unseen notes

    bool nothing() const { return refused.empty() && clashes.empty() && waiting.empty(); }
    static QueueView of(const std::vector<DeskQueuedWrite>& items, const std::vector<DeskSent>& sent);
};

// Why a write is held back, in the order its code is tested.
enum class QueueWhy { none, depends, notFound, forbidden, message, invalid, held };
QueueWhy queueWhy(const DeskQueuedWrite& write);

// The send-again a refused write offers.
enum class QueueRetry { none, today, second, again };
QueueRetry queueRetry(const DeskQueuedWrite& write);

// One telling value of a write's body: a text someone typed (car, name,
// complaint), the step a car was moved to (a job status such as "ready",
// which the screen says in its own words), an amount or count as written
// (a number in its own JSON text, no grouping), or the number of lines.
struct QueueDetailPart {
    enum class Kind { typed, status, figure, lines };
    Kind kind = Kind::typed;
    QString text;  // the value; for lines, their count
};

// Up to three of the body's telling values, in the order they are shown;
// none for a body that is not an object.
std::vector<QueueDetailPart> queueDetailParts(JsonView body);

}  // namespace mer
