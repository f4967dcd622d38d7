#pragma once
// The car log's five offline stores under one owner, all over the program's
// key-value store, and the one way a change of any of them reaches the
// service. Each store reads a vehicle's kept state on a worker thread the
// first time it is needed (whenLoaded) and keeps it; making them reads
// nothing, and their readers answer only once a vehicle's state is in.
#include "lib/core/carlog/car_book.h"
#include "lib/core/carlog/carlog_part.h"
#include "lib/core/carlog/documents.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/log_repo.h"
#include "lib/core/carlog/record_repo.h"
#include "lib/core/service/authed_run.h"
#include "runtime/task.h"

#include <QString>

namespace mer {

class ApiClient;
class KvStore;

class CarLogStores {
public:
    using Which = CarLogPart;

    explicit CarLogStores(KvStore& kv) : records(kv), expenses(kv), documents(kv), log(kv), book(kv) {}
    CarLogStores(const CarLogStores&) = delete;
    CarLogStores& operator=(const CarLogStores&) = delete;

    // Pushes one store's queued changes of a vehicle and takes the service's
    // side: the store's sync, run through `run` (the sign-in's runner, which
    // makes sure of a session and runs the sync once more after repairing an
    // expired one). A failure passes on; the changes stay queued.
    rt::Task<void> push(AuthedRun run, ApiClient& api, Which which, QString vehicleId);

    // Whether one store's state of the vehicle is in memory, so its readers
    // answer (OfflineCollection::loaded).
    bool loaded(Which which, const QString& vehicleId);
    // Reads one store's state of the vehicle on a worker thread, when it is
    // not in memory yet (OfflineCollection::whenLoaded).
    rt::Task<void> whenLoaded(Which which, QString vehicleId);
    // The same for all five stores.
    rt::Task<void> whenAllLoaded(QString vehicleId);
    // The vehicle's changes kept here that wait to be sent (queued uploads
    // and deletes) over the stores whose state is read; one not read yet
    // counts none.
    qsizetype waiting(const QString& vehicleId);
    static constexpr Which kAll[] = {Which::records, Which::expenses, Which::documents, Which::log, Which::book};

    RecordRepo records;
    ExpenseRepo expenses;
    DocumentRepo documents;
    LogRepo log;
    CarBook book;

private:
    rt::Task<void> syncOf(Which which, ApiClient& api, const QString& vehicleId);
};

}  // namespace mer
