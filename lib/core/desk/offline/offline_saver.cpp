#include "lib/core/desk/offline/offline_saver.h"

#include "lib/core/storage/blob_store.h"

#include <QStringList>
#include <QtGlobal>
#include <exception>
#include <set>
#include <vector>

namespace mer {

DeskSaver::DeskSaver(KvStore& kv, BlobStore& blobs, rt::Clock& clock, DeskQueue& queue, DeskCache& cache,
                     rt::LiveToken alive)
    : kv_(kv), blobs_(blobs), clock_(clock), queue_(queue), cache_(cache), alive_(std::move(alive)) {}

rt::SharedFuture<void> DeskSaver::start() {
    if (!saving()) run_ = rt::SharedFuture<void>::start(rounds());
    return run_;
}

rt::SharedFuture<void> DeskSaver::save() {
    later_.cancel();
    wantAll_ = true;
    return start();
}

rt::SharedFuture<void> DeskSaver::saveClaims() {
    if (!queue_.claimsDirty()) {
        // Taken already: stored once the round that took them ends.
        if (saving()) return run_;
        return rt::SharedFuture<void>::start([]() -> rt::Task<void> { co_return; }());
    }
    wantClaims_ = true;
    return start();
}

void DeskSaver::saveSoon() {
    if (saving()) {
        wantAll_ = true;
        return;
    }
    if (later_.active()) return;
    later_ = rt::Timer(clock_, rt::Micros{0}, [this] {
        later_ = rt::Timer();
        save();
    });
}

void DeskSaver::startPutOff() {
    if (later_.active()) save();
}

void DeskSaver::saveSpaced() {
    if (saving()) return;
    if (lastAll_ && clock_.now() - *lastAll_ < kSpacing) return;
    save();
}

rt::Task<void> DeskSaver::settle() {
    startPutOff();
    for (;;) {
        if (saving()) {
            auto run = run_;
            co_await run;
        } else if (removal_.valid() && !removal_.isDone()) {
            // A failed removal is reported where it started; its entries
            // stay emptied, which reads as absent.
            auto removal = removal_;
            try {
                co_await removal;
            } catch (...) {
            }
        } else {
            break;
        }
    }
}

rt::Task<void> DeskSaver::rounds() {
    const auto keep = owner_.lock();
    if (!keep) co_return;
    const rt::LiveToken alive = alive_;
    KvStore* kv = &kv_;
    BlobStore* blobs = &blobs_;
    do {
        if (!alive) co_return;
        const bool all = wantAll_;
        const bool aside = holds_ > 0;
        wantAll_ = wantClaims_ = false;
        // Everything is taken now, before the first wait.
        KvEntries entries;
        std::vector<std::pair<QString, QByteArray>> blobsNow;
        std::vector<std::pair<QString, QString>> removes;
        std::vector<QString> emptied;
        std::vector<QString> cleared;
        if (all) {
            later_.cancel();
            lastAll_ = clock_.now();
            entries = queue_.takeAll(emptied);
            cache_.take(entries, blobsNow, removes, cleared);
        } else {
            entries = queue_.takeClaims();
        }
        // The entries the cache index let go are emptied in the same
        // transaction (an empty entry reads as absent) and removed afterwards,
        // apart from the save: one transaction per save, not per entry.
        for (const auto& [key, blob] : removes) entries.emplace_back(key, QString());
        // Large answers first (each where its stored entry does not read),
        // then the state with the cache entries in one transaction: a kill
        // in between leaves each page as it was, with the queue as it was.
        try {
            for (auto& [name, bytes] : blobsNow) {
                auto b = blobs->write(name, std::move(bytes));
                co_await std::move(b);
            }
            if (!entries.empty()) {
                // While a replay sends, its commits run beside its sends:
                // the desk's thread does not wait on the disk for them.
                auto t = aside ? kv->setAllInBackground(std::move(entries)) : kv->setAll(std::move(entries));
                co_await std::move(t);
            }
        } catch (...) {
            // Not written: the next save writes all of the state again.
            if (alive) {
                queue_.allDirty();
                cache_.indexDirty();
            }
            throw;
        }
        if (!alive) co_return;
        if (all) cache_.written();
        // The blobs the entries committed no longer read are cleared. One
        // that stays full is read by no entry, and the next save of its page
        // writes it again.
        for (const QString& name : cleared) {
            auto b = blobs->write(name, QByteArray());
            try {
                co_await std::move(b);
            } catch (const std::exception& e) {
                qWarning("desk: a page's old blob was not cleared: %s", e.what());
            }
            if (!alive) co_return;
        }
        for (auto& key : emptied) letGo_.emplace_back(std::move(key), QString());
        for (auto& r : removes) letGo_.push_back(std::move(r));
        if (!letGo_.empty() && !removing_ && holds_ == 0) startRemoval();
    } while (wantAll_ || wantClaims_);
}

void DeskSaver::releaseRemovals() {
    if (holds_ > 0) --holds_;
    if (holds_ == 0 && !letGo_.empty() && !removing_) startRemoval();
}

void DeskSaver::startRemoval() {
    removal_ = rt::SharedFuture<void>::start(removeLetGo());
    // What it raises is reported as any spawned work's is.
    rt::spawn([](rt::SharedFuture<void> removal) -> rt::Task<void> { co_await removal; }(removal_));
}

rt::Task<void> DeskSaver::removeLetGo() {
    // The entries let go so far are removed in one transaction committed
    // aside (the desk's thread does not wait on the disk for it), and then
    // their blobs are cleared. They wait while a pass runs (its end starts
    // them again), so a replay never waits behind them, and a queued write
    // behind one transaction at most.
    if (removing_ || holds_ > 0) co_return;
    const auto keep = owner_.lock();
    if (!keep) co_return;
    const rt::LiveToken alive = alive_;
    KvStore* kv = &kv_;
    BlobStore* blobs = &blobs_;
    struct Removing {
        bool& on;
        ~Removing() { on = false; }
    } removing{removing_};
    removing_ = true;
    while (!letGo_.empty() && holds_ == 0) {
        if (!alive) co_return;
        // Never beside a save: a removal sent after a round took its entries
        // could reach the store after them and take away what they wrote.
        if (saving()) {
            auto run = run_;
            try {
                co_await run;
            } catch (...) {
            }
            continue;
        }
        // Stored again meanwhile, or about to be: left alone.
        auto gone = [this](const QString& key) { return !cache_.pending(key) && queue_.unused(key); };
        QStringList keys;
        std::vector<std::pair<QString, QString>> batch;
        std::set<QString> seen;
        while (!letGo_.empty()) {
            auto [key, blob] = std::move(letGo_.front());
            letGo_.pop_front();
            const auto now = kv->getString(key);
            if (!now || !now->isEmpty() || !gone(key) || !seen.insert(key).second) continue;
            keys.append(key);
            batch.emplace_back(std::move(key), std::move(blob));
        }
        if (keys.isEmpty()) continue;
        auto r = kv->removeAllInBackground(std::move(keys));
        co_await std::move(r);
        if (!alive) co_return;
        for (const auto& [key, blob] : batch) {
            if (blob.isEmpty() || kv->getString(key) || !gone(key)) continue;
            auto b = blobs->write(blob, QByteArray());
            co_await std::move(b);
            if (!alive) co_return;
        }
    }
}

}  // namespace mer
