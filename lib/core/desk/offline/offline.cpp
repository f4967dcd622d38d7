/*
 * Joins the parts of the offline layer into one object and passes each call to the part that does
 * it. Operations and list views get their state from `core_.ensure()`; without one, reads and
 * writes throw `DeskNeedsNet`, while the views give empty results. The const lookups use only
 * `core_.loaded()`, so they answer from what is already there and otherwise hand their input back
 * or give an empty value. Reads and writes share the replay part and, through the state, one
 * queue.
 */
#include "lib/core/desk/offline/offline.h"

#include "lib/core/desk/offline/offline_overlay.h"
#include "runtime/time.h"

namespace mer {

// Each part is built from ones before it, and C++ initialises fields in the order the class
// declares them: moving a field there could hand a part to another before it is constructed.
DeskSync::DeskSync(BlobStore& blobs, KvStore& kv, SendFn send, PlaceFn place, rt::Clock& clock, UserFn user)
    : core_(blobs, kv, std::move(send), std::move(place), std::move(user), clock),
      live_(core_),
      replay_(core_, live_),
      writes_(core_, replay_),
      reads_(core_, replay_) {}

DeskSync::DeskSync(BlobStore& blobs, KvStore& kv, SendFn send, FetchFn fetch, PlaceFn place, rt::Clock& clock,
                   UserFn user)
    : core_(blobs, kv, std::move(send), std::move(fetch), std::move(place), std::move(user), clock),
      live_(core_),
      replay_(core_, live_),
      writes_(core_, replay_),
      reads_(core_, replay_) {}

DeskSync::~DeskSync() {
    // A save put off to the next turn starts now: what it holds is never lost
    // with the desk (an in-flight save ends on its own, as any other).
    core_.close();
}

bool DeskSync::on() const { return core_.scopeNow().has_value(); }

rt::Task<rt::Json> DeskSync::read(RunContext run, QString path, std::optional<ApiQuery> query) {
    // Taken once and passed down, so the read keeps to the state it began with, even if another
    // workshop is chosen while it waits.
    auto p = core_.ensure();
    if (!p) throw DeskNeedsNet();
    co_return co_await reads_.read(p, std::move(run), std::move(path), std::move(query));
}

rt::Task<DeskAnswer> DeskSync::readAnswer(RunContext run, QString path, std::optional<ApiQuery> query) {
    auto p = core_.ensure();
    if (!p) throw DeskNeedsNet();
    co_return co_await reads_.readAnswer(p, std::move(run), std::move(path), std::move(query));
}

rt::Task<rt::Json> DeskSync::write(RunContext run, DeskCall write) {
    auto p = core_.ensure();
    if (!p) throw DeskNeedsNet();
    // The write runs as work of the desk layer, not of the caller: a screen
    // that is closed while it waits loses nothing.
    auto f = rt::SharedFuture<rt::Json>::start(writes_.write(p, std::move(run), std::move(write)));
    co_return co_await f;
}

// ---- views --------------------------------------------------------------------------

std::vector<DeskQueuedWrite> DeskSync::items() {
    // Copies, so the caller's list doesn't change with the queue. It is empty both for an empty
    // queue and for no state.
    std::vector<DeskQueuedWrite> out;
    if (const auto p = core_.ensure()) {
        out.reserve(p->queue().size());
        p->queue().forEach([&](DeskQueue::Seq, const DeskQueuedWrite& w) { out.push_back(w); });
    }
    return out;
}

int DeskSync::waiting() {
    const auto p = core_.ensure();
    return p ? p->queue().waiting() : 0;
}

int DeskSync::refused() {
    const auto p = core_.ensure();
    return p ? p->queue().refused() : 0;
}

int DeskSync::droppedStored() {
    const auto p = core_.ensure();
    return p ? p->queue().dropped() : 0;
}

std::vector<DeskSent> DeskSync::sent() {
    std::vector<DeskSent> out;
    if (const auto p = core_.ensure()) p->queue().forEachSent([&](const DeskSent& r) { out.push_back(r); });
    return out;
}

int DeskSync::clashes() {
    // Counts sent writes whose notes are still unseen: with three sent, two of them with notes and
    // one of those seen, the result is 1.
    int n = 0;
    if (const auto p = core_.ensure())
        p->queue().forEachSent([&](const DeskSent& r) { n += (r.hasNotes() && !r.seen) ? 1 : 0; });
    return n;
}

rt::Task<void> DeskSync::settle() {
    const auto p = core_.ensure();
    if (!p) co_return;
    auto t = p->settle();
    co_await std::move(t);
}

rt::Task<void> DeskSync::flushLive() {
    auto p = core_.ensure();
    if (!p) co_return;
    auto t = live_.flush(p);
    co_await std::move(t);
}

const std::map<qint64, qint64>& DeskSync::idMap() const {
    // Static because a reference is returned: it must outlive the call when no state is loaded.
    static const std::map<qint64, qint64> empty;
    const auto& p = core_.loaded();
    return p ? p->queue().idMap() : empty;
}

qint64 DeskSync::mapId(qint64 id) const {
    const auto& p = core_.loaded();
    // With nothing loaded, the id comes back unchanged, temporary or not.
    return p ? p->queue().mapId(id) : id;
}

QString DeskSync::mapPath(const QString& path) const {
    const auto& p = core_.loaded();
    return p ? p->queue().mapPath(path) : path;
}

std::optional<rt::Json> DeskSync::itemSeen(qint64 id) const {
    const auto& p = core_.loaded();
    if (!p) return std::nullopt;
    return p->itemSeen(id);
}

DeskLook DeskSync::look() const {
    const auto& p = core_.loaded();
    if (p) return core_.look(*p);
    // Without a loaded state, `ids` stays null and `item` holds no function; only the word and the
    // date are filled.
    DeskLook look;
    look.provisionalWord = core_.provisionalWord();
    look.today = today();
    return look;
}

QString DeskSync::today() const { return rt::localDay(core_.clock.now()); }

std::optional<QString> DeskSync::keyOf(const QString& name) const {
    // Built from the current scope, not the loaded state, so a key can be had before anything is
    // loaded.
    const auto s = core_.scopeNow();
    if (!s) return std::nullopt;
    return DeskKeys(*s)(name);
}

std::optional<rt::Json> DeskSync::overlay(const QString& path, const DeskQuery& query,
                                          std::optional<rt::Json> answer) const {
    const auto& p = core_.loaded();
    // No state means no queue to apply: the answer goes back as it came, none included.
    if (!p) return answer;
    return deskOverlayQueue(core_.look(*p), p->queue(), path, query, std::move(answer));
}

}  // namespace mer
