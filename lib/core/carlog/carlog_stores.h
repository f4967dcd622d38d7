#pragma once
// The car log's five offline stores under one owner, all over the program's
// key-value store, and the one way a change of any of them reaches the
// service. Each store keeps a vehicle's state from its first use, so making
// them together reads nothing.
#include "lib/core/carlog/car_book.h"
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
    enum class Which { records, expenses, documents, log, book };

    explicit CarLogStores(KvStore& kv) : records(kv), expenses(kv), documents(kv), log(kv), book(kv) {}
    CarLogStores(const CarLogStores&) = delete;
    CarLogStores& operator=(const CarLogStores&) = delete;

    // Pushes one store's queued changes of a vehicle and takes the service's
    // side: the store's sync, run through `run` (the sign-in's runner, which
    // makes sure of a session and runs the sync once more after repairing an
    // expired one). A failure passes on; the changes stay queued.
    rt::Task<void> push(AuthedRun run, ApiClient& api, Which which, QString vehicleId);

    RecordRepo records;
    ExpenseRepo expenses;
    DocumentRepo documents;
    LogRepo log;
    CarBook book;

private:
    rt::Task<void> syncOf(Which which, ApiClient& api, const QString& vehicleId);
};

}  // namespace mer
