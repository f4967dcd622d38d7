#pragma once
// What the workshop's screens do with the desk's offline queue: follow its
// change signal, read its counts and writes, flush it, retry, discard or mark
// a write seen, and warm its caches. A small handle over the desk's offline
// layer; the layer itself (its stores, its live-data rows) stays behind it.
#include "lib/core/desk/offline/offline.h"

#include <functional>
#include <utility>

namespace mer {

class DeskOps {
public:
    explicit DeskOps(DeskSync& desk) : desk_(&desk) {}

    // Whether both handles are over the same desk.
    bool operator==(const DeskOps& other) const { return desk_ == other.desk_; }

    using ListenerId = DeskSync::ListenerId;
    ListenerId addListener(std::function<void()> fn) const { return desk_->addListener(std::move(fn)); }
    void removeListener(ListenerId id) const { desk_->removeListener(id); }

    std::vector<DeskQueuedWrite> items() const { return desk_->items(); }
    int waiting() const { return desk_->waiting(); }
    int refused() const { return desk_->refused(); }
    int droppedStored() const { return desk_->droppedStored(); }
    std::vector<DeskSent> sent() const { return desk_->sent(); }
    int clashes() const { return desk_->clashes(); }
    bool offline() const { return desk_->offline(); }
    std::optional<rt::Instant> lastOk() const { return desk_->lastOk(); }
    std::optional<rt::Instant> lastFail() const { return desk_->lastFail(); }
    bool failedLately() const { return desk_->failedLately(); }

    // The word behind names and numbers of things made offline (the language's).
    void setProvisionalWord(QString word) const { desk_->setProvisionalWord(std::move(word)); }

    rt::SharedFuture<void> flush() const { return desk_->flush(); }
    rt::Task<void> retry(QString writeId) const { return desk_->retry(std::move(writeId)); }
    rt::Task<void> discard(QString writeId) const { return desk_->discard(std::move(writeId)); }
    rt::Task<void> seenNote(QString writeId) const { return desk_->seenNote(std::move(writeId)); }
    rt::Task<void> warm(QSet<QString> rights, bool partsSeller) const {
        return desk_->warm(std::move(rights), partsSeller);
    }

private:
    DeskSync* desk_;
};

}  // namespace mer
