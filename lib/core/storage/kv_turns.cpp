#include "lib/core/storage/kv_turns.h"

#include "lib/core/storage/kv_store.h"

#include <memory>
#include <utility>

namespace mer {
namespace kv_turns_impl {

// The writes of one store, chained.
struct Turns {
    rt::SharedFuture<void> last;
};

rt::Task<void> writeAfter(rt::SharedFuture<void> before, KvStore* kv, QString key, rt::Json json) {
    if (before.valid()) {
        try {
            co_await before;
        } catch (...) {
            // Its caller saw the failure; this write goes ahead.
        }
    }
    auto writing = kv->setJson(key, json);
    co_await std::move(writing);
}

}  // namespace kv_turns_impl

rt::SharedFuture<void> setJsonInTurn(KvStore& kv, const QString& key, rt::Json value) {
    using kv_turns_impl::Turns;
    static const int tag = 0;
    auto turns = std::static_pointer_cast<Turns>(kv.attachment(&tag, [] { return std::make_shared<Turns>(); }));
    turns->last = rt::SharedFuture<void>::start(kv_turns_impl::writeAfter(turns->last, &kv, key, std::move(value)));
    return turns->last;
}

}  // namespace mer
