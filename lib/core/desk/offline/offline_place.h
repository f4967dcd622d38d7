#pragma once
// What the parts of the desk's offline layer share: the state of the chosen
// workshop's desk in memory (DeskPlace: its records, cache, index and saver),
// and the desk's services (DeskCore: the stores, the server, the clock, the
// connection state, the listeners and which workshop's state is loaded).
//
// Every operation takes the loaded state once at its start and drops what it
// gets once that state is no longer the current one.
#include "lib/core/desk/offline/desk_overlay.h"
#include "lib/core/desk/offline/offline_cache.h"
#include "lib/core/desk/offline/offline_index.h"
#include "lib/core/desk/offline/offline_link.h"
#include "lib/core/desk/offline/offline_saver.h"
#include "lib/core/desk/offline/offline_state.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace mer {

class BlobStore;

// Talks to the server, never coming back into the desk layer.
using DeskSendFn = std::function<rt::Task<rt::Json>(QByteArray method, QString path, std::optional<rt::Json> body,
                                                    ApiHeaders headers, std::optional<ApiQuery> query,
                                                    std::optional<std::chrono::milliseconds> timeout)>;

// The desk state of one scope (workshop and user), loaded from the stores:
// its records, its answer cache, its local index and the saver that writes
// them. What a part keeps of a scope beyond these (the replay's back-offs,
// the warm-up's time) the part keeps itself.
class DeskPlace : public std::enable_shared_from_this<DeskPlace> {
public:
    static std::shared_ptr<DeskPlace> open(const DeskScope& scope, KvStore& kv, BlobStore& blobs, rt::Clock& clock,
                                           rt::LiveToken alive);
    DeskPlace(const DeskScope& scope, KvStore& kv, BlobStore& blobs, rt::Clock& clock, rt::LiveToken alive);
    DeskPlace(const DeskPlace&) = delete;
    DeskPlace& operator=(const DeskPlace&) = delete;

    const DeskScope& scope() const { return scope_; }
    const DeskKeys& keys() const { return keys_; }
    DeskQueue& queue() { return queue_; }
    const DeskQueue& queue() const { return queue_; }
    DeskCache& cache() { return cache_; }
    DeskIndex& index() { return index_; }
    const DeskIndex& index() const { return index_; }
    DeskSaver& saver() { return saver_; }

private:
    const DeskScope scope_;
    const DeskKeys keys_;
    DeskQueue queue_;
    DeskCache cache_;
    DeskIndex index_;
    DeskSaver saver_;
};

class DeskCore {
public:
    using PlaceFn = std::function<std::optional<qint64>()>;
    using UserFn = std::function<QString()>;

    DeskCore(BlobStore& blobs, KvStore& kv, DeskSendFn send, PlaceFn place, UserFn user, rt::Clock& clock);
    DeskCore(const DeskCore&) = delete;
    DeskCore& operator=(const DeskCore&) = delete;

    BlobStore& blobs;
    KvStore& kv;
    const DeskSendFn send;
    rt::Clock& clock;
    DeskLink link;

    // The word behind names and numbers of things made offline, as the
    // screens' language writes it.
    const QString& provisionalWord() const { return provisionalWord_; }
    void setProvisionalWord(QString word) { provisionalWord_ = std::move(word); }
    // What the overlay reads of the state: the provisional word, today, the
    // id map and the item lookup, as they are now.
    DeskLook look(const DeskPlace& p) const;

    std::optional<DeskScope> scopeNow() const;
    // The state of the chosen scope, loaded (again) when it changed; none
    // without a chosen workshop. Synchronous.
    std::shared_ptr<DeskPlace> ensure();
    // The state is still the loaded one, of the chosen scope.
    bool current(const std::shared_ptr<DeskPlace>& p) const;
    const std::shared_ptr<DeskPlace>& loaded() const { return place_; }

    using ListenerId = std::uint64_t;
    ListenerId addListener(std::function<void()> fn);
    void removeListener(ListenerId id);
    void notify();

    rt::LiveToken token() const { return live_.token(); }
    // Let go before the desk ends: a save put off starts now.
    void close();

private:
    QString provisionalWord_ = QStringLiteral("مؤقت");
    PlaceFn placeFn_;
    UserFn userFn_;
    std::shared_ptr<DeskPlace> place_;
    std::map<ListenerId, std::function<void()>> listeners_;
    ListenerId nextListener_ = 1;
    rt::Liveness live_;
};

}  // namespace mer
