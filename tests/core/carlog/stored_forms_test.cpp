// The stored forms of the car log's five stores, byte for byte: a state
// kept by an earlier run, with every member of its entries set, is read and
// written again unchanged (a write that changes nothing: no ids, or the
// cursor set to the 0 it already holds).
#include "lib/core/carlog/car_book.h"
#include "lib/core/carlog/documents.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/log_repo.h"
#include "lib/core/carlog/record_repo.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/task.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

using namespace Qt::Literals::StringLiterals;

struct Form {
    const char* what;
    const char* key;
    const char* text;
    // Reads the vehicle "v1" and writes it back without a change.
    std::function<rt::Task<void>(mer::KvStore&)> rewrite;
};

// Reads the vehicle "v1" into a fresh Repo, then runs `write` on it.
template <class Repo>
std::function<rt::Task<void>(mer::KvStore&)> rewriting(std::function<rt::Task<void>(Repo&)> write) {
    return [write](mer::KvStore& kv) -> rt::Task<void> {
        Repo repo(kv);
        auto read = repo.whenLoaded(u"v1"_s);
        co_await std::move(read);
        auto written = write(repo);
        co_await std::move(written);
    };
}

template <class Repo>
std::function<rt::Task<void>(mer::KvStore&)> removingNone() {
    return rewriting<Repo>([](Repo& repo) { return repo.removeAll(u"v1"_s, {}); });
}

template <class Repo>
std::function<rt::Task<void>(mer::KvStore&)> resettingCursor() {
    return rewriting<Repo>([](Repo& repo) { return repo.resetCursor(u"v1"_s); });
}

TEST(StoredForms, ReadAndWrittenAgainByteForByte) {
    const Form forms[] = {
        {"expenses", "expenses.v1",
         R"({"entries":[{"id":"e1","vehicleId":"v1","simulated":false,"spentOn":"2025-01-02","category":"fuel",)"
         R"("amount":42000,"currency":"IQD","odometerKm":120500,"liters":38.5,"fullTank":true,"note":"full",)"
         R"("station":"Nahrawan","fuelType":"petrol","quality":2,"kwh":null,"chargeSource":null},)"
         R"({"id":"e2","vehicleId":"v1","simulated":true,"spentOn":"2025-01-05","category":"charging",)"
         R"("amount":12.5,"currency":"USD","odometerKm":null,"liters":null,"fullTank":null,"note":null,)"
         R"("station":"home wall","fuelType":null,"quality":null,"kwh":30.25,"chargeSource":"home"}],)"
         R"("pendingPut":["e1"],"pendingDelete":["e9"],"refused":["e2"]})",
         removingNone<mer::ExpenseRepo>()},
        {"documents", "documents.v1",
         R"({"entries":[{"id":"d1","vehicleId":"v1","photo":{"sha256":"ab12"},"kind":"insurance","title":"Full cover",)"
         R"("number":"IN-7","issuedOn":"2024-03-10","expiresOn":"2025-03-10","note":"blue card"},)"
         R"({"id":"d2","vehicleId":"v1","photo":null,"kind":"other","title":null,"number":null,"issuedOn":null,)"
         R"("expiresOn":null,"note":null}],"pendingPut":["d2"],"pendingDelete":["d7"],"pendingPhoto":["d1"],)"
         R"("refused":["d2"],"refusedPhoto":{"d1":"too_large"}})",
         removingNone<mer::DocumentRepo>()},
        {"car book", "book.v1",
         R"({"entries":[{"id":"b1","vehicleId":"v1","kind":"fine","data":{"amount":25000,"paid":false,"at":"2025-02-01"}},)"
         R"({"id":"b2","vehicleId":"v1","kind":"trip","data":{}}],"puts":["b1"],"deletes":["b5"],"refused":["b2"]})",
         removingNone<mer::CarBook>()},
        {"log", "log.v1",
         R"({"entries":[{"id":"l1","vehicleId":"v1","type":"note","occurredAt":"2025-01-02T10:00:00Z","title":"Noise",)"
         R"("body":"At idle","code":"P0301","codeKind":"obd","eventId":"ev1","definitionId":"def1",)"
         R"("definitionVersion":4,"origin":"user","simulated":false,"deviceId":"dev1",)"
         R"("createdAt":"2025-01-02T10:00:00Z","updatedAt":"2025-01-03T11:30:00Z","deletedAt":null,"rev":7},)"
         R"({"id":"l2","vehicleId":"v1","type":"maintenance","occurredAt":"sometime","title":"",)"
         R"("body":null,"code":null,"codeKind":null,"eventId":null,"definitionId":null,"definitionVersion":null,)"
         R"("origin":"user","simulated":true,"deviceId":null,"createdAt":null,"updatedAt":null,)"
         R"("deletedAt":"2025-01-04T00:00:00Z","rev":2}],"cursor":0,"pendingPut":["l1"],"pendingDelete":["l2"],)"
         R"("refused":[]})",
         resettingCursor<mer::LogRepo>()},
        {"records", "records.v1",
         R"({"entries":[{"id":"r1","vehicleId":"v1","performedOn":"2025-01-02","odometerKm":120500,"category":"oil",)"
         R"("title":"Oil and filter","notes":"5W-30","workshopName":"Sabah","totalAmount":85000.5,"currency":"IQD",)"
         R"("items":[{"kind":"part","name":"Filter","quantity":1,"amount":15000}],"attachmentId":"a1",)"
         R"("fieldSources":{"odometerKm":{"origin":"scan","attachmentId":"a1","page":2,)"
         R"("confirmedAt":"2025-01-03T08:00:00Z"}},"confirmedBy":"owner","workshopConfirmedAt":"2025-01-05T12:00:00Z",)"
         R"("corrections":[{"at":"2025-01-04T09:30:00Z","by":"u1","changes":{"title":["Oil","Oil and filter"]}}],)"
         R"("simulated":false,"rev":3,"deletedAt":null}],"cursor":0,"pendingPut":["r1"],"pendingDelete":["r4"],)"
         R"("allowDuplicate":["r1"],"duplicateOf":{"r1":["r0","r00"]},"refused":["r1"]})",
         resettingCursor<mer::RecordRepo>()},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.what);
        const QString key = QString::fromLatin1(f.key);
        mer::MemoryKvStore kv;
        rt::waitFor(kv.setString(key, QString::fromUtf8(f.text)));
        rt::waitFor(f.rewrite(kv));
        EXPECT_EQ(kv.getString(key).value_or(u"(none)"_s), QString::fromUtf8(f.text));
    }
}

}  // namespace
