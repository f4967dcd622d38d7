/*
 * Passes each call on a DeskOps handle to the DeskSync it points at, so code that includes only
 * the header needs no definition of the offline layer. The handle holds just a pointer: copies act
 * on the same desk, which must outlive them. The methods' const covers the handle, not the desk,
 * so even flush and discard can be called on a const DeskOps.
 */
#include "lib/controller/facades/desk_ops.h"

#include "lib/core/desk/offline/offline.h"

#include <type_traits>
#include <utility>

namespace mer {

// The header only forward-declares DeskSync and spells the id type out itself. Should the two
// types drift apart, the build stops here instead of converting ids silently.
static_assert(std::is_same_v<DeskOps::ListenerId, DeskSync::ListenerId>);

DeskOps::ListenerId DeskOps::addListener(std::function<void()> fn) const { return desk_->addListener(std::move(fn)); }
void DeskOps::removeListener(ListenerId id) const { desk_->removeListener(id); }

std::vector<DeskQueuedWrite> DeskOps::items() const { return desk_->items(); }
int DeskOps::waiting() const { return desk_->waiting(); }
int DeskOps::refused() const { return desk_->refused(); }
int DeskOps::droppedStored() const { return desk_->droppedStored(); }
std::vector<DeskSent> DeskOps::sent() const { return desk_->sent(); }
int DeskOps::clashes() const { return desk_->clashes(); }
bool DeskOps::offline() const { return desk_->offline(); }
std::optional<rt::Instant> DeskOps::lastOk() const { return desk_->lastOk(); }
std::optional<rt::Instant> DeskOps::lastFail() const { return desk_->lastFail(); }
bool DeskOps::failedLately() const { return desk_->failedLately(); }

void DeskOps::setProvisionalWord(QString word) const { desk_->setProvisionalWord(std::move(word)); }

rt::SharedFuture<void> DeskOps::flush() const { return desk_->flush(); }
rt::Task<void> DeskOps::retry(QString writeId) const { return desk_->retry(std::move(writeId)); }
rt::Task<void> DeskOps::discard(QString writeId) const { return desk_->discard(std::move(writeId)); }
rt::Task<void> DeskOps::seenNote(QString writeId) const { return desk_->seenNote(std::move(writeId)); }
rt::Task<void> DeskOps::warm(QSet<QString> rights, bool partsSeller) const {
    return desk_->warm(std::move(rights), partsSeller);
}

}  // namespace mer
