/*
 * Keeps the draft as JSON in the key-value store, using BuyerCheck's own conversions.
 */
#include "lib/core/buyer/buyer_draft.h"

#include "lib/core/storage/kv_store.h"

namespace mer {

BuyerCheck loadBuyerDraft(const KvStore& kv) {
    const std::optional<rt::Json> stored = kv.getJson(QString::fromLatin1(kBuyerDraftKey));
    return BuyerCheck::fromJson(stored.value_or(rt::Json()));
}

// The JSON is built before this returns, so later edits to `check` need another save.
rt::SharedFuture<void> saveBuyerDraft(KvStore& kv, const BuyerCheck& check) {
    return rt::SharedFuture<void>::start(kv.setJson(QString::fromLatin1(kBuyerDraftKey), check.toJson()));
}

}  // namespace mer
