#pragma once
// What the workshop's screens do with the desk's offline queue: follow its
// change signal, read its counts and writes, flush it, retry, discard or mark
// a write seen, and warm its caches. A small handle over the desk's offline
// layer; the layer itself (its stores, its live-data rows) stays behind it,
// in desk_ops.cpp.
#include "runtime/instant.h"
#include "runtime/task.h"

#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace mer {

class DeskSync;
struct DeskQueuedWrite;
struct DeskSent;

class DeskOps {
public:
    explicit DeskOps(DeskSync& desk) : desk_(&desk) {}

    // Whether both handles are over the same desk.
    bool operator==(const DeskOps& other) const { return desk_ == other.desk_; }

    using ListenerId = std::uint64_t;
    ListenerId addListener(std::function<void()> fn) const;
    void removeListener(ListenerId id) const;

    std::vector<DeskQueuedWrite> items() const;
    int waiting() const;
    int refused() const;
    int droppedStored() const;
    std::vector<DeskSent> sent() const;
    int clashes() const;
    bool offline() const;
    std::optional<rt::Instant> lastOk() const;
    std::optional<rt::Instant> lastFail() const;
    bool failedLately() const;

    // The word behind names and numbers of things made offline (the language's).
    void setProvisionalWord(QString word) const;

    rt::SharedFuture<void> flush() const;
    rt::Task<void> retry(QString writeId) const;
    rt::Task<void> discard(QString writeId) const;
    rt::Task<void> seenNote(QString writeId) const;
    rt::Task<void> warm(QSet<QString> rights, bool partsSeller) const;

private:
    DeskSync* desk_;
};

}  // namespace mer
