#include "lib/core/buyer/buyer_draft.h"

#include "lib/core/storage/kv_store.h"

#include <memory>

namespace mer {
namespace buyer_draft_impl {

// The writes of one store, chained.
struct DraftWrites {
    rt::SharedFuture<void> last;
};

rt::Task<void> writeAfter(rt::SharedFuture<void> before, KvStore* kv, rt::Json json) {
    if (before.valid()) {
        try {
            co_await before;
        } catch (...) {
            // Its caller saw the failure; this write goes ahead.
        }
    }
    auto writing = kv->setJson(QString::fromLatin1(kBuyerDraftKey), json);
    co_await std::move(writing);
}

}  // namespace buyer_draft_impl

BuyerCheck loadBuyerDraft(const KvStore& kv) {
    const std::optional<rt::Json> stored = kv.getJson(QString::fromLatin1(kBuyerDraftKey));
    return BuyerCheck::fromJson(stored.value_or(rt::Json()));
}

rt::SharedFuture<void> saveBuyerDraft(KvStore& kv, const BuyerCheck& check) {
    using buyer_draft_impl::DraftWrites;
    static const int tag = 0;
    auto writes = std::static_pointer_cast<DraftWrites>(kv.attachment(&tag, [] { return std::make_shared<DraftWrites>(); }));
    writes->last = rt::SharedFuture<void>::start(buyer_draft_impl::writeAfter(writes->last, &kv, check.toJson()));
    return writes->last;
}

}  // namespace mer
