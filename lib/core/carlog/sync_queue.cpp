/*
 * Holds the order of queued ids and the shared steps around a vehicle's sync requests. An id queue
 * pairs a hash from id to position with a map from position to id, so lookups go through the hash,
 * walks follow insertion order, and both must change together. The end of a sync writes changed
 * state back before it passes on a failure.
 */
#include "lib/core/carlog/sync_queue.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_read.h"
#include "lib/core/carlog/offline_collection.h"
#include "lib/core/service/api_client.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <string>

namespace mer {

StoreNotRead::StoreNotRead(const char* what, const QString& vehicleId)
    : std::logic_error(std::string(what) + " store of vehicle " + vehicleId.toStdString() +
                       " read before it was loaded (whenLoaded)") {}

void refuseOnMainThread(const char* what) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        throw std::logic_error(std::string("a whole ") + what + " store was to be read on the window's thread");
}

quint64 nextVersion() {
    static std::atomic<quint64> last{0};
    // Hands out 1 first, so 0 stays free to mean no version; relaxed order is enough because only
    // uniqueness matters.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool IdQueue::add(const QString& id) {
    if (pos_.contains(id)) return false;
    // Positions are not reused: with a at 0 and b at 1, removing a and adding it again gives it 2,
    // behind b.
    const quint64 at = next_++;
    pos_.insert(id, at);
    order_.emplace(at, id);
    return true;
}

bool IdQueue::remove(const QString& id) {
    const auto it = pos_.find(id);
    if (it == pos_.end()) return false;
    // Must come first, as the position is read through the iterator that the next erase
    // invalidates.
    order_.erase(it.value());
    pos_.erase(it);
    return true;
}

QStringList IdQueue::items() const {
    QStringList out;
    out.reserve(qsizetype(order_.size()));
    for (const auto& [at, id] : order_) out.push_back(id);
    return out;
}

rt::Json IdQueue::toJson() const {
    rt::Json list = rt::Json::array();
    for (const auto& [at, id] : order_) list.push_back(rt::toUtf8(id));
    return list;
}

IdQueue IdQueue::fromJson(JsonView list) {
    IdQueue q;
    for (const QString& id : list.strList()) q.add(id);
    return q;
}

const rt::Json& carlogDataList(const rt::Json& reply) {
    static const rt::Json empty = rt::Json::array();
    const rt::Json& d = jField(reply, "data");
    if (d.is_null()) return empty;
    if (!d.is_array()) throw FormatError("\"data\" is not a list");
    return d;
}

rt::Task<void> ignoreAnswer(rt::Task<rt::Json> request) { co_await std::move(request); }

rt::Task<bool> storeAfterPasses(rt::Task<void> passes, const quint64* changes, quint64* mark, rt::LiveToken alive,
                                std::function<bool()> kept, std::function<rt::Task<void>()> store) {
    co_await rt::ownedBy(std::move(alive));
    std::exception_ptr failure;
    try {
        co_await std::move(passes);
    } catch (...) {
        // Held back so that what the passes settled before failing is still stored.
        failure = std::current_exception();
    }
    if (!kept()) {
        if (failure) std::rethrow_exception(failure);
        co_return false;
    }
    // The mark moves before the write suspends, so a change made during the write still counts as
    // unstored.
    if (*changes != *mark) {
        *mark = *changes;
        co_await store();
    }
    if (failure) std::rethrow_exception(failure);
    // Asked again because the state may have been dropped during the write.
    co_return kept();
}

bool pathIdOk(const QString& id) { return !(id.isEmpty() || id == u"." || id == u".."); }

QString carlogPath(const QString& vehicleId, const QString& collection, const std::optional<QString>& id) {
    QString path = QStringLiteral("/vehicles/") + pathSegment(vehicleId) + QLatin1Char('/') + collection;
    if (id) path += QLatin1Char('/') + pathSegment(*id);
    return path;
}

}  // namespace mer
