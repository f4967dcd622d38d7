#pragma once
// JSON writes of a store taken in turn: each starts after the one asked for
// before it has ended, so when a screen stores its draft on every key press
// the last write asked for is the one that stays, however the store
// schedules them.
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>

namespace mer {

class KvStore;

// Stores `value` under `key` after every write asked for before it through
// this helper (any key of the same store); the future is done when this write
// is. A failed write does not hold up the later ones.
rt::SharedFuture<void> setJsonInTurn(KvStore& kv, const QString& key, rt::Json value);

}  // namespace mer
