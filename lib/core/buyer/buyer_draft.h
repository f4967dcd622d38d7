#pragma once
// The one buyer check draft of the device, under "buyer.draft". Writes go
// through one writer per store, each after the one before it, so the last
// write asked for is the one that stays, however the store schedules them.
#include "lib/core/buyer/buyer_check.h"
#include "runtime/task.h"

namespace mer {

class KvStore;

inline constexpr const char* kBuyerDraftKey = "buyer.draft";

// The stored draft; a fresh check when none is stored or it is unreadable.
BuyerCheck loadBuyerDraft(const KvStore& kv);

// Stores the check; the store commits writes in the order they are asked for,
// so the last draft saved is the one kept. The future is done when this
// write is.
rt::SharedFuture<void> saveBuyerDraft(KvStore& kv, const BuyerCheck& check);

}  // namespace mer
