#include "lib/core/buyer/buyer_draft.h"

#include "lib/core/storage/kv_store.h"
#include "lib/core/storage/kv_turns.h"

namespace mer {

BuyerCheck loadBuyerDraft(const KvStore& kv) {
    const std::optional<rt::Json> stored = kv.getJson(QString::fromLatin1(kBuyerDraftKey));
    return BuyerCheck::fromJson(stored.value_or(rt::Json()));
}

rt::SharedFuture<void> saveBuyerDraft(KvStore& kv, const BuyerCheck& check) {
    return setJsonInTurn(kv, QString::fromLatin1(kBuyerDraftKey), check.toJson());
}

}  // namespace mer
