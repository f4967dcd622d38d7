// One state-machine table per store: saves, deletes and syncs against the
// scripted service, with the requests sent and the stored state after each.
#include "lib/core/carlog/car_book.h"
#include "lib/core/carlog/documents.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/log_repo.h"
#include "lib/core/carlog/record_repo.h"
#include "lib/core/service/api_client.h"
#include "lib/core/storage/kv_store.h"
#include "tests/core/carlog/carlog_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Qt::Literals::StringLiterals;
using ctest::Reply;

struct Row {
    const char* what;
    std::function<QString()> act;  // "" or the failure it ends with
    const char* requests;
    const char* state;
    const char* failure = "";
};

struct StoreTable : ::testing::Test {
    ctest::FakeService svc;
    mer::ApiClient api{ctest::configFor(svc)};
    mer::MemoryKvStore kv;

    void run(const std::vector<Row>& rows, const QString& key, const QStringList& queues) {
        for (const Row& r : rows) {
            SCOPED_TRACE(r.what);
            svc.log.clear();
            const QString failure = r.act();
            EXPECT_EQ(failure, QString::fromUtf8(r.failure));
            EXPECT_EQ(svc.takeLog(), QString::fromUtf8(r.requests));
            EXPECT_EQ(ctest::storedState(kv, key, queues), QString::fromUtf8(r.state));
        }
    }
    static rt::Json error(const char* code) {
        rt::Json e = rt::Json::object();
        e["error"]["code"] = code;
        return e;
    }
};

mer::Expense expense(const QString& id, const QString& day = u"2025-01-02"_s) {
    mer::Expense e;
    e.id = id;
    e.vehicleId = u"v1"_s;
    e.spentOn = day;
    e.category = u"wash"_s;
    e.amount = mer::Num(qint64(10));
    e.currency = u"IQD"_s;
    return e;
}

TEST_F(StoreTable, Expenses) {
    mer::ExpenseRepo repo(kv);
    auto save = [&](QString id) { return [&repo, id] { return ctest::outcome(repo.save(expense(id))); }; };
    auto del = [&](QString id) { return [&repo, id] { return ctest::outcome(repo.remove(u"v1"_s, id)); }; };
    auto sync = [&] { return ctest::outcome(repo.sync(api, u"v1"_s)); };
    const char* E = "/vehicles/v1/expenses";
    (void)E;
    run({
            {"save e1", save(u"e1"_s), "", "entries:e1 | pendingPut:e1 | pendingDelete: | refused:"},
            {"save e2", save(u"e2"_s), "", "entries:e1,e2 | pendingPut:e1,e2 | pendingDelete: | refused:"},
            {"e2 refused with 422",
             [&] {
                 svc.on(u"PUT /vehicles/v1/expenses/e2"_s, Reply::status_(422, error("validation_failed")));
                 return sync();
             },
             "PUT /vehicles/v1/expenses/e1, PUT /vehicles/v1/expenses/e2, GET /vehicles/v1/expenses",
             "entries:e1,e2 | pendingPut: | pendingDelete: | refused:e2"},
            {"refused survives a sync", sync, "GET /vehicles/v1/expenses",
             "entries:e1,e2 | pendingPut: | pendingDelete: | refused:e2"},
            {"delete e1", del(u"e1"_s), "", "entries:e2 | pendingPut: | pendingDelete:e1 | refused:e2"},
            {"5xx on the delete ends the sync",
             [&] {
                 svc.on(u"DELETE /vehicles/v1/expenses/e1"_s, Reply::status_(503));
                 return sync();
             },
             "DELETE /vehicles/v1/expenses/e1", "entries:e2 | pendingPut: | pendingDelete:e1 | refused:e2",
             "ApiException(503, server_error)"},
            {"time-out on the delete",
             [&] {
                 svc.on(u"DELETE /vehicles/v1/expenses/e1"_s, Reply::fail(u"timeout"_s));
                 return sync();
             },
             "DELETE /vehicles/v1/expenses/e1", "entries:e2 | pendingPut: | pendingDelete:e1 | refused:e2",
             "NetworkException(timeout)"},
            {"delete goes through", sync, "DELETE /vehicles/v1/expenses/e1, GET /vehicles/v1/expenses",
             "entries:e2 | pendingPut: | pendingDelete: | refused:e2"},
            {"save e3 then delete it before any sync",
             [&] {
                 save(u"e3"_s)();
                 return del(u"e3"_s)();
             },
             "", "entries:e2 | pendingPut: | pendingDelete:e3 | refused:e2"},
            {"404 for a never-uploaded delete counts as done", sync,
             "DELETE /vehicles/v1/expenses/e3, GET /vehicles/v1/expenses",
             "entries:e2 | pendingPut: | pendingDelete: | refused:e2"},
            {"saving the refused one again uploads it", save(u"e2"_s),
             "", "entries:e2 | pendingPut:e2 | pendingDelete: | refused:"},
            {"upload", sync, "PUT /vehicles/v1/expenses/e2, GET /vehicles/v1/expenses",
             "entries:e2 | pendingPut: | pendingDelete: | refused:"},
            {"another device adds e9; the server list wins",
             [&] {
                 svc.seed(u"/vehicles/v1/expenses"_s, u"e9"_s, expense(u"e9"_s).toLocalJson());
                 return sync();
             },
             "GET /vehicles/v1/expenses", "entries:e2,e9 | pendingPut: | pendingDelete: | refused:"},
            {"offline: the list fetch fails, nothing changes",
             [&] {
                 svc.on(u"GET /vehicles/v1/expenses"_s, Reply::fail(u"connection_refused"_s));
                 return sync();
             },
             "GET /vehicles/v1/expenses", "entries:e2,e9 | pendingPut: | pendingDelete: | refused:",
             "NetworkException(connection_refused)"},
            {"a 5xx upload keeps later ids queued and skips the list",
             [&] {
                 save(u"e4"_s)();
                 save(u"e5"_s)();
                 svc.on(u"PUT /vehicles/v1/expenses/e4"_s, Reply::status_(500));
                 return sync();
             },
             "PUT /vehicles/v1/expenses/e4", "entries:e2,e9,e4,e5 | pendingPut:e4,e5 | pendingDelete: | refused:",
             "ApiException(500, server_error)"},
        },
        u"expenses.v1"_s, {u"pendingPut"_s, u"pendingDelete"_s, u"refused"_s});
}

mer::ServiceRecord record(const QString& id, const QString& day = u"2025-01-02"_s) {
    mer::ServiceRecord r;
    r.id = id;
    r.vehicleId = u"v1"_s;
    r.performedOn = day;
    r.title = u"Oil"_s;
    return r;
}

TEST_F(StoreTable, ServiceRecords) {
    mer::RecordRepo repo(kv);
    const rt::Instant at = rt::Instant::fromMillis(1735700000000);
    auto save = [&](QString id) { return [&repo, id] { return ctest::outcome(repo.save(record(id))); }; };
    auto del = [&](QString id) { return [&repo, id, at] { return ctest::outcome(repo.remove(u"v1"_s, id, at)); }; };
    auto sync = [&] { return ctest::outcome(repo.sync(api, u"v1"_s)); };
    rt::Json dup = error("duplicate");
    dup["duplicateOf"] = rt::Json::array({"x1", 12});
    run({
            {"save r1, r2", [&] { save(u"r1"_s)(); return save(u"r2"_s)(); }, "",
             "entries:r1,r2 | pendingPut:r1,r2 | pendingDelete: | refused:"},
            {"r2 answered 409 duplicate: parked",
             [&] {
                 svc.on(u"PUT /vehicles/v1/records/r2"_s, Reply::status_(409, dup));
                 return sync();
             },
             "PUT /vehicles/v1/records/r1, PUT /vehicles/v1/records/r2, GET /vehicles/v1/records, GET "
             "/vehicles/v1/records",
             "entries:r1,r2 | pendingPut:r2 | pendingDelete: | refused:"},
            {"a parked record is not sent again", sync, "GET /vehicles/v1/records",
             "entries:r1,r2 | pendingPut:r2 | pendingDelete: | refused:"},
            {"kept anyway: uploaded with the flag",
             [&] {
                 EXPECT_EQ(repo.duplicateOf(u"v1"_s, u"r2"_s), QStringList({u"x1"_s, u"12"_s}));
                 rt::waitFor(repo.resolveDuplicate(u"v1"_s, u"r2"_s, true));
                 return sync();
             },
             "PUT /vehicles/v1/records/r2, GET /vehicles/v1/records, GET /vehicles/v1/records",
             "entries:r1,r2 | pendingPut: | pendingDelete: | refused:"},
            {"r3 refused: kept and counted", [&] {
                 save(u"r3"_s)();
                 svc.on(u"PUT /vehicles/v1/records/r3"_s, Reply::status_(422, error("validation_failed")));
                 const QString f = sync();
                 EXPECT_EQ(repo.outcomeOf(u"v1"_s, u"r3"_s), mer::RecordSaveOutcome::refused);
                 EXPECT_EQ(repo.refusedCount(u"v1"_s), 1);
                 EXPECT_TRUE(repo.byId(u"v1"_s, u"r3"_s));
                 return f;
             },
             "PUT /vehicles/v1/records/r3, GET /vehicles/v1/records",
             "entries:r1,r2,r3 | pendingPut: | pendingDelete: | refused:r3"},
            {"delete of an uploaded record leaves a tombstone", del(u"r1"_s), "",
             "entries:r1~,r2,r3 | pendingPut: | pendingDelete:r1 | refused:r3"},
            {"delete of a refused record that never reached the service leaves nothing", del(u"r3"_s), "",
             "entries:r1~,r2 | pendingPut: | pendingDelete:r1 | refused:"},
            {"server error on the delete", [&] {
                 svc.on(u"DELETE /vehicles/v1/records/r1"_s, Reply::status_(500));
                 return sync();
             },
             "DELETE /vehicles/v1/records/r1", "entries:r1~,r2 | pendingPut: | pendingDelete:r1 | refused:",
             "ApiException(500, server_error)"},
            {"the delete goes through", sync, "DELETE /vehicles/v1/records/r1, GET /vehicles/v1/records",
             "entries:r2 | pendingPut: | pendingDelete: | refused:"},
            {"save then delete before a sync leaves nothing", [&] { save(u"r4"_s)(); return del(u"r4"_s)(); }, "",
             "entries:r2 | pendingPut: | pendingDelete: | refused:"},
            {"time-out on a page keeps the queue", [&] {
                 save(u"r5"_s)();
                 svc.on(u"GET /vehicles/v1/records"_s, Reply::fail(u"timeout"_s));
                 return sync();
             },
             "PUT /vehicles/v1/records/r5, GET /vehicles/v1/records", "entries:r2,r5 | pendingPut: | pendingDelete: | refused:",
             "NetworkException(timeout)"},
        },
        u"records.v1"_s, {u"pendingPut"_s, u"pendingDelete"_s, u"refused"_s});
    EXPECT_EQ(ctest::FakeService().idsIn(u"x"_s).size(), 0u);
    EXPECT_EQ(svc.idsIn(u"/vehicles/v1/records"_s), (std::vector<QString>{u"r2"_s, u"r5"_s}));
}

mer::LogEntry logEntry(const QString& id, std::optional<QString> event = std::nullopt) {
    mer::LogEntry e;
    e.id = id;
    e.vehicleId = u"v1"_s;
    e.title = u"Note"_s;
    e.occurredAt = rt::Instant::fromMillis(1735700000000);
    e.eventId = std::move(event);
    return e;
}

TEST_F(StoreTable, LogEntries) {
    mer::LogRepo repo(kv);
    const rt::Instant at = rt::Instant::fromMillis(1735800000000);
    auto sync = [&] { return ctest::outcome(repo.sync(api, u"v1"_s)); };
    run({
            {"save l1 and an event entry", [&] {
                 rt::waitFor(repo.save(logEntry(u"l1"_s)));
                 return ctest::outcome(repo.save(logEntry(u"le_9"_s, u"9"_s)));
             },
             "", "entries:l1,le_9 | pendingPut:l1,le_9 | pendingDelete: | refused:"},
            {"the same event again changes nothing", [&] {
                 mer::LogEntry again = logEntry(u"le_9"_s, u"9"_s);
                 again.title = u"Other"_s;
                 EXPECT_EQ(rt::waitFor(repo.save(again)).title, u"Note"_s);
                 return QString();
             },
             "", "entries:l1,le_9 | pendingPut:l1,le_9 | pendingDelete: | refused:"},
            {"le_9 refused (validation_failed): kept and counted", [&] {
                 svc.on(u"PUT /vehicles/v1/log/le_9"_s, Reply::status_(422, error("validation_failed")));
                 return sync();
             },
             "PUT /vehicles/v1/log/l1, PUT /vehicles/v1/log/le_9, GET /vehicles/v1/log, GET /vehicles/v1/log",
             "entries:l1,le_9 | pendingPut: | pendingDelete: | refused:le_9"},
            {"delete l1: a tombstone", [&] { return ctest::outcome(repo.remove(u"v1"_s, u"l1"_s, at)); }, "",
             "entries:l1~,le_9 | pendingPut: | pendingDelete:l1 | refused:le_9"},
            {"uploads before deletes; 404 on a delete counts as done", [&] {
                 rt::waitFor(repo.save(logEntry(u"l2"_s)));
                 svc.on(u"DELETE /vehicles/v1/log/l1"_s, Reply::status_(404));
                 return sync();
             },
             "PUT /vehicles/v1/log/l2, DELETE /vehicles/v1/log/l1, GET /vehicles/v1/log, GET /vehicles/v1/log",
             "entries:le_9,l2 | pendingPut: | pendingDelete: | refused:le_9"},
            {"a 5xx upload ends the sync before deletes", [&] {
                 rt::waitFor(repo.save(logEntry(u"l3"_s)));
                 rt::waitFor(repo.remove(u"v1"_s, u"l2"_s, at));
                 svc.on(u"PUT /vehicles/v1/log/l3"_s, Reply::status_(502));
                 return sync();
             },
             "PUT /vehicles/v1/log/l3", "entries:le_9,l2~,l3 | pendingPut:l3 | pendingDelete:l2 | refused:le_9",
             "ApiException(502, server_error)"},
        },
        u"log.v1"_s, {u"pendingPut"_s, u"pendingDelete"_s, u"refused"_s});
}

mer::CarDocument document(const QString& id, std::optional<QString> expires = std::nullopt) {
    mer::CarDocument d;
    d.id = id;
    d.vehicleId = u"v1"_s;
    d.kind = u"insurance"_s;
    d.expiresOn = std::move(expires);
    return d;
}

TEST_F(StoreTable, Documents) {
    mer::DocumentRepo repo(kv);
    auto save = [&](QString id) { return [&repo, id] { return ctest::outcome(repo.save(document(id))); }; };
    auto sync = [&] { return ctest::outcome(repo.sync(api, u"v1"_s)); };
    run({
            {"save d1, d2 and queue a photo of d2", [&] {
                 save(u"d1"_s)();
                 save(u"d2"_s)();
                 return ctest::outcome(repo.queuePhoto(u"v1"_s, u"d2"_s));
             },
             "", "entries:d1,d2 | pendingPut:d1,d2 | pendingDelete: | pendingPhoto:d2 | refused:"},
            {"d2 refused with 422", [&] {
                 svc.on(u"PUT /vehicles/v1/documents/d2"_s, Reply::status_(422));
                 return sync();
             },
             "PUT /vehicles/v1/documents/d1, PUT /vehicles/v1/documents/d2, GET /vehicles/v1/documents",
             "entries:d1,d2 | pendingPut: | pendingDelete: | pendingPhoto:d2 | refused:d2"},
            {"delete of a document still queued for upload queues its delete", [&] {
                 save(u"d3"_s)();
                 return ctest::outcome(repo.remove(u"v1"_s, u"d3"_s));
             },
             "", "entries:d1,d2 | pendingPut: | pendingDelete:d3 | pendingPhoto:d2 | refused:d2"},
            {"the service forgets d1; d2's photo goes with a deleted d2, its refused mark stays and counts for nothing", [&] {
                 svc.data[u"/vehicles/v1/documents"_s].clear();
                 rt::waitFor(repo.remove(u"v1"_s, u"d2"_s));
                 const QString synced = sync();
                 EXPECT_EQ(repo.refusedCount(u"v1"_s), 0);
                 return synced;
             },
             "DELETE /vehicles/v1/documents/d3, DELETE /vehicles/v1/documents/d2, GET /vehicles/v1/documents",
             "entries: | pendingPut: | pendingDelete: | pendingPhoto: | refused:d2"},
            {"5xx on the list fetch after a good upload", [&] {
                 save(u"d4"_s)();
                 svc.on(u"GET /vehicles/v1/documents"_s, Reply::status_(500));
                 return sync();
             },
             "PUT /vehicles/v1/documents/d4, GET /vehicles/v1/documents",
             "entries:d4 | pendingPut: | pendingDelete: | pendingPhoto: | refused:d2", "ApiException(500, server_error)"},
            {"d2 saved again: queued, its old refusal cleared", [&] { return save(u"d2"_s)(); },
             "", "entries:d4,d2 | pendingPut:d2 | pendingDelete: | pendingPhoto: | refused:"},
        },
        u"documents.v1"_s, {u"pendingPut"_s, u"pendingDelete"_s, u"pendingPhoto"_s, u"refused"_s});
}

mer::CarEntry entry(const QString& id, const QString& kind = u"fine"_s) {
    mer::CarEntry e;
    e.id = id;
    e.vehicleId = u"v1"_s;
    e.kind = kind;
    e.data = rt::Json::object({{"amount", 5}});
    return e;
}

TEST_F(StoreTable, CarBook) {
    mer::CarBook book(kv);
    auto put = [&](QString id) { return [&book, id] { return ctest::outcome(book.put(entry(id))); }; };
    auto del = [&](QString id) { return [&book, id] { return ctest::outcome(book.remove(u"v1"_s, id)); }; };
    auto sync = [&] { return ctest::outcome(book.sync(api, u"v1"_s)); };
    run({
            {"put b1, b2, b3", [&] { put(u"b1"_s)(); put(u"b2"_s)(); return put(u"b3"_s)(); }, "",
             "entries:b1,b2,b3 | puts:b1,b2,b3 | deletes: | refused:"},
            {"b2 answered 422 and b3 403: both kept, refused", [&] {
                 svc.on(u"PUT /vehicles/v1/entries/b2"_s, Reply::status_(422));
                 svc.on(u"PUT /vehicles/v1/entries/b3"_s, Reply::status_(403));
                 return sync();
             },
             "PUT /vehicles/v1/entries/b1, PUT /vehicles/v1/entries/b2, PUT /vehicles/v1/entries/b3, GET "
             "/vehicles/v1/entries",
             "entries:b1,b2,b3 | puts: | deletes: | refused:b2,b3"},
            {"remove an entry the service never had", del(u"b2"_s), "",
             "entries:b1,b3 | puts: | deletes:b2 | refused:b3"},
            {"its 404 counts as done and does not jam the book", [&] {
                 put(u"b4"_s)();
                 return sync();
             },
             "DELETE /vehicles/v1/entries/b2, PUT /vehicles/v1/entries/b4, GET /vehicles/v1/entries",
             "entries:b1,b4,b3 | puts: | deletes: | refused:b3"},
            {"a 5xx delete stops the sync", [&] {
                 del(u"b1"_s)();
                 svc.on(u"DELETE /vehicles/v1/entries/b1"_s, Reply::status_(500));
                 return sync();
             },
             "DELETE /vehicles/v1/entries/b1", "entries:b4,b3 | puts: | deletes:b1 | refused:b3",
             "ApiException(500, server_error)"},
            {"offline", [&] {
                 svc.on(u"DELETE /vehicles/v1/entries/b1"_s, Reply::fail(u"connection_refused"_s));
                 return sync();
             },
             "DELETE /vehicles/v1/entries/b1", "entries:b4,b3 | puts: | deletes:b1 | refused:b3",
             "NetworkException(connection_refused)"},
            {"the service's list wins for entries in step", [&] {
                 svc.data[u"/vehicles/v1/entries"_s].clear();
                 return sync();
             },
             "DELETE /vehicles/v1/entries/b1, GET /vehicles/v1/entries", "entries:b3 | puts: | deletes: | refused:b3"},
        },
        u"book.v1"_s, {u"puts"_s, u"deletes"_s, u"refused"_s});
}

}  // namespace

// Deletes that screens run without asking (a fine, a fitted part, an
// expense): gone at once, queued for the service, still gone after a restart
// and after a sync whose delete failed, and never brought back by the
// service's list while the delete waits.
namespace {

using namespace Qt::Literals::StringLiterals;
using ctest::Reply;

// One kind of store seen the same way: make a fresh repo over the kept
// store (a restart), save, delete, sync, and list the ids.
struct Kind {
    const char* name;
    const char* collection;
    std::function<void(mer::KvStore&)> restart;
    std::function<QString(const QString& id)> save;
    std::function<QString(const QString& id)> remove;
    std::function<QString(mer::ApiClient&)> sync;
    std::function<QStringList()> ids;
    std::function<qsizetype()> queued;  // uploads and deletes waiting
};

Kind bookKind(const char* name, const char* kind, rt::Json data, std::shared_ptr<std::unique_ptr<mer::CarBook>> book) {
    Kind k;
    k.name = name;
    k.collection = "/vehicles/v1/entries";
    k.restart = [book](mer::KvStore& kv) {
        *book = std::make_unique<mer::CarBook>(kv);
        rt::waitFor((*book)->whenLoaded(u"v1"_s));
    };
    k.save = [book, kind, data](const QString& id) {
        return ctest::outcome((*book)->put(mer::CarEntry{id, u"v1"_s, QString::fromLatin1(kind), data}));
    };
    k.remove = [book](const QString& id) { return ctest::outcome((*book)->remove(u"v1"_s, id)); };
    k.sync = [book](mer::ApiClient& api) { return ctest::outcome((*book)->sync(api, u"v1"_s)); };
    k.ids = [book] {
        QStringList out;
        for (const mer::CarEntry& e : (*book)->entries(u"v1"_s)) out << e.id;
        return out;
    };
    k.queued = [book] { return (*book)->pendingCount(u"v1"_s); };
    return k;
}

Kind expenseKind(std::shared_ptr<std::unique_ptr<mer::ExpenseRepo>> repo) {
    Kind k;
    k.name = "expense";
    k.collection = "/vehicles/v1/expenses";
    k.restart = [repo](mer::KvStore& kv) {
        *repo = std::make_unique<mer::ExpenseRepo>(kv);
        rt::waitFor((*repo)->whenLoaded(u"v1"_s));
    };
    k.save = [repo](const QString& id) {
        mer::Expense e;
        e.id = id;
        e.vehicleId = u"v1"_s;
        e.spentOn = u"2025-03-02"_s;
        e.category = u"fine"_s;
        e.amount = mer::Num(qint64(50000));
        e.currency = u"IQD"_s;
        return ctest::outcome((*repo)->save(e));
    };
    k.remove = [repo](const QString& id) { return ctest::outcome((*repo)->remove(u"v1"_s, id)); };
    k.sync = [repo](mer::ApiClient& api) { return ctest::outcome((*repo)->sync(api, u"v1"_s)); };
    k.ids = [repo] {
        QStringList out;
        for (const mer::Expense& e : (*repo)->entries(u"v1"_s)) out << e.id;
        return out;
    };
    k.queued = [repo] { return (*repo)->pendingCount(u"v1"_s); };
    return k;
}

TEST(QueuedDeletes, GoneAtOnceSurviveARestartAndAFailedSyncAndAreSentLater) {
    const rt::Json fine{{"what", "speed"}, {"amount", 50000}, {"currency", "IQD"}, {"from", "2025-03-01T08:00:00Z"}};
    const rt::Json part{{"category", "alternator"}, {"fittedOn", "2025-02-01"}};
    std::vector<Kind> kinds{
        bookKind("fine", "fine", fine, std::make_shared<std::unique_ptr<mer::CarBook>>()),
        bookKind("fitted part", "part", part, std::make_shared<std::unique_ptr<mer::CarBook>>()),
        expenseKind(std::make_shared<std::unique_ptr<mer::ExpenseRepo>>()),
    };
    for (Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        ctest::FakeService svc;
        mer::ApiClient api{ctest::configFor(svc)};
        mer::MemoryKvStore kv;
        const QString coll = QString::fromLatin1(k.collection);
        k.restart(kv);
        ASSERT_EQ(k.save(u"a"_s), QString());
        ASSERT_EQ(k.save(u"b"_s), QString());
        ASSERT_EQ(k.sync(api), QString());
        ASSERT_EQ(svc.idsIn(coll), (std::vector<QString>{u"a"_s, u"b"_s}));

        // Deleted without a connection: gone from the list, queued.
        ASSERT_EQ(k.remove(u"a"_s), QString());
        EXPECT_EQ(k.ids(), QStringList{u"b"_s});
        EXPECT_EQ(k.queued(), 1);

        // The program starts again: still gone and still queued.
        k.restart(kv);
        EXPECT_EQ(k.ids(), QStringList{u"b"_s});
        EXPECT_EQ(k.queued(), 1);

        // The service is down for the delete: the sync ends, the entry stays gone.
        svc.on(u"DELETE "_s + coll + u"/a"_s, Reply::status_(503));
        EXPECT_FALSE(k.sync(api).isEmpty());
        EXPECT_EQ(k.ids(), QStringList{u"b"_s});
        EXPECT_EQ(svc.idsIn(coll), (std::vector<QString>{u"a"_s, u"b"_s}));

        // The next sync sends the delete before it takes the list.
        svc.log.clear();
        EXPECT_EQ(k.sync(api), QString());
        EXPECT_EQ(svc.takeLog(), u"DELETE "_s + coll + u"/a, GET "_s + coll);
        EXPECT_EQ(k.ids(), QStringList{u"b"_s});
        EXPECT_EQ(k.queued(), 0);
        EXPECT_EQ(svc.idsIn(coll), std::vector<QString>{u"b"_s});
    }
}

}  // namespace
