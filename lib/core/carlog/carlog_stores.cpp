#include "lib/core/carlog/carlog_stores.h"

#include "lib/core/service/api_client.h"

namespace mer {

rt::Task<void> CarLogStores::syncOf(Which which, ApiClient& api, const QString& vehicleId) {
    switch (which) {
    case Which::records: return records.sync(api, vehicleId);
    case Which::expenses: return expenses.sync(api, vehicleId);
    case Which::documents: return documents.sync(api, vehicleId);
    case Which::log: return log.sync(api, vehicleId);
    case Which::book: break;
    }
    return book.sync(api, vehicleId);
}

rt::Task<void> CarLogStores::push(AuthedRun run, ApiClient& api, Which which, QString vehicleId) {
    CarLogStores* self = this;
    ApiClient* client = &api;
    auto t = runAuthed(std::move(run), [self, client, which, vehicleId] { return self->syncOf(which, *client, vehicleId); });
    co_await std::move(t);
}

}  // namespace mer
