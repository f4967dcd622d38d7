#pragma once
// The queued writes on a desk answer: every waiting write that may change an
// answer of the path read is applied to it, oldest first (deskOverlay does
// one write). Only those writes are looked at: a page of one job, bill,
// contact or item is changed only by the writes aimed at it, so answering
// one write costs what the writes on its page cost, not the whole queue.
#include "lib/core/desk/offline/desk_overlay.h"
#include "lib/core/desk/offline/offline_cache.h"
#include "lib/core/desk/offline/offline_state.h"
#include "runtime/json.h"

#include <QString>
#include <optional>
#include <vector>

namespace mer {

// The waiting writes that may change an answer of `path` (mapped), in queue
// order; every other write leaves such an answer as it is.
std::vector<DeskQueue::Seq> deskOverlayReach(const DeskQueue& queue, const QString& path);

// The answer (a private copy: the caller's stays as it is) with those writes
// applied; none when there is no answer and none is made.
std::optional<rt::Json> deskOverlayQueue(const DeskLook& look, const DeskQueue& queue, const QString& path,
                                         const DeskQuery& query, std::optional<rt::Json> answer);

}  // namespace mer
