/*
 * Sends each call to the one of five stores that the given part names, and combines the stores
 * where a caller needs them all. Loading and syncing are the stores' own work; push adds the
 * sign-in runner around a sync.
 */
#include "lib/core/carlog/carlog_stores.h"

#include "lib/core/service/api_client.h"

#include <vector>

namespace mer {

rt::Task<void> CarLogStores::syncOf(Which which, ApiClient& api, const QString& vehicleId) {
    switch (which) {
    case Which::records: return records.sync(api, vehicleId);
    case Which::expenses: return expenses.sync(api, vehicleId);
    case Which::documents: return documents.sync(api, vehicleId);
    case Which::log: return log.sync(api, vehicleId);
    // The book is handled after the switch, so the function returns a task on every path. A new
    // part needs its own case in each of the three switches here, or it is treated as the book.
    case Which::book: break;
    }
    return book.sync(api, vehicleId);
}

bool CarLogStores::loaded(Which which, const QString& vehicleId) {
    switch (which) {
    case Which::records: return records.loaded(vehicleId);
    case Which::expenses: return expenses.loaded(vehicleId);
    case Which::documents: return documents.loaded(vehicleId);
    case Which::log: return log.loaded(vehicleId);
    case Which::book: break;
    }
    return book.loaded(vehicleId);
}

qsizetype CarLogStores::waiting(const QString& vehicleId) {
    qsizetype n = 0;
    // The count is asked for after the loaded check because a store answers once the vehicle's
    // state is in. With two records waiting and the expenses unread, the result is 2.
    if (records.loaded(vehicleId)) n += records.pendingCount(vehicleId);
    if (expenses.loaded(vehicleId)) n += expenses.pendingCount(vehicleId);
    if (documents.loaded(vehicleId)) n += documents.pendingCount(vehicleId);
    if (log.loaded(vehicleId)) n += log.pendingCount(vehicleId);
    if (book.loaded(vehicleId)) n += book.pendingCount(vehicleId);
    return n;
}

rt::Task<void> CarLogStores::whenLoaded(Which which, QString vehicleId) {
    switch (which) {
    case Which::records: return records.whenLoaded(std::move(vehicleId));
    case Which::expenses: return expenses.whenLoaded(std::move(vehicleId));
    case Which::documents: return documents.whenLoaded(std::move(vehicleId));
    case Which::log: return log.whenLoaded(std::move(vehicleId));
    case Which::book: break;
    }
    return book.whenLoaded(std::move(vehicleId));
}

rt::Task<void> CarLogStores::whenAllLoaded(QString vehicleId) {
    // The reads run side by side on the workers; each is awaited in turn.
    // The stores live as long as their owner, which outlives what it awaits.
    std::vector<rt::Task<void>> reads;
    // Stores already in memory are skipped, so a repeated call for the same vehicle has nothing to
    // wait for.
    for (const Which w : kAll)
        if (!loaded(w, vehicleId)) reads.push_back(whenLoaded(w, vehicleId));
    for (rt::Task<void>& r : reads) co_await std::move(r);
}

rt::Task<void> CarLogStores::push(AuthedRun run, ApiClient& api, Which which, QString vehicleId) {
    CarLogStores* self = this;
    ApiClient* client = &api;
    // The lambda keeps its own copy of the vehicle id, since the runner may call it again after
    // repairing an expired session.
    auto t = runAuthed(std::move(run), [self, client, which, vehicleId] { return self->syncOf(which, *client, vehicleId); });
    co_await std::move(t);
}

}  // namespace mer
