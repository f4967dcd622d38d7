// Changes made while a sync waits for the service: an edit during its own
// upload, a delete during a list fetch, and two overlapping syncs.
#include "lib/core/carlog/car_book.h"
#include "lib/core/carlog/documents.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/record_repo.h"
#include "lib/core/service/api_client.h"
#include "lib/core/storage/kv_store.h"
#include "tests/core/carlog/carlog_test_support.h"

#include "lib/core/carlog/log_repo.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Qt::Literals::StringLiterals;

struct Interleave : ::testing::Test {
    ctest::FakeService svc;
    mer::ApiClient api{ctest::configFor(svc)};
    mer::MemoryKvStore kv;
};

mer::Expense expense(const QString& id, qint64 amount) {
    mer::Expense e;
    e.id = id;
    e.vehicleId = u"v1"_s;
    e.spentOn = u"2025-01-02"_s;
    e.category = u"wash"_s;
    e.amount = mer::Num(amount);
    e.currency = u"IQD"_s;
    return e;
}

TEST_F(Interleave, ExpenseEditedDuringItsUploadSurvivesAndIsSentAgain) {
    mer::ExpenseRepo repo(kv);
    rt::waitFor(repo.save(expense(u"e1"_s, 10)));
    auto gate = svc.hold(u"PUT /vehicles/v1/expenses/e1"_s);
    auto sync = repo.sync(api, u"v1"_s);  // waits in the upload
    rt::waitFor(repo.save(expense(u"e1"_s, 25)));
    gate->release();
    rt::waitFor(std::move(sync));
    ASSERT_TRUE(repo.byId(u"v1"_s, u"e1"_s));
    EXPECT_EQ(repo.byId(u"v1"_s, u"e1"_s)->amount, mer::Num(qint64(25)));
    EXPECT_TRUE(repo.isPending(u"v1"_s, u"e1"_s));
    svc.log.clear();
    rt::waitFor(repo.sync(api, u"v1"_s));
    EXPECT_EQ(svc.takeLog(), u"PUT /vehicles/v1/expenses/e1, GET /vehicles/v1/expenses"_s);
    EXPECT_FALSE(repo.isPending(u"v1"_s, u"e1"_s));
    EXPECT_EQ(svc.data[u"/vehicles/v1/expenses"_s].front().second["amount"], 25);
}

TEST_F(Interleave, RecordDeletedDuringItsFirstUploadIsDeletedOnTheService) {
    mer::RecordRepo repo(kv);
    mer::ServiceRecord r;
    r.id = u"r1"_s;
    r.vehicleId = u"v1"_s;
    r.performedOn = u"2025-01-01"_s;
    rt::waitFor(repo.save(r));
    auto gate = svc.hold(u"PUT /vehicles/v1/records/r1"_s);
    auto sync = repo.sync(api, u"v1"_s);
    rt::waitFor(repo.remove(u"v1"_s, u"r1"_s, rt::Instant::fromMillis(1)));
    gate->release();
    rt::waitFor(std::move(sync));
    EXPECT_FALSE(repo.byId(u"v1"_s, u"r1"_s));
    // The upload reached the service, so the same sync's delete pass removes it there.
    EXPECT_EQ(svc.log.count(u"DELETE /vehicles/v1/records/r1"_s), 1);
    EXPECT_TRUE(svc.idsIn(u"/vehicles/v1/records"_s).empty());
    EXPECT_EQ(repo.pendingCount(u"v1"_s), 0);
}

TEST_F(Interleave, DeleteDuringListFetchStaysDeleted) {
    {
        mer::ExpenseRepo repo(kv);
        rt::waitFor(repo.save(expense(u"e1"_s, 10)));
        rt::waitFor(repo.sync(api, u"v1"_s));
        auto gate = svc.hold(u"GET /vehicles/v1/expenses"_s);
        auto sync = repo.sync(api, u"v1"_s);
        rt::waitFor(repo.remove(u"v1"_s, u"e1"_s));
        gate->release();
        rt::waitFor(std::move(sync));
        EXPECT_FALSE(repo.byId(u"v1"_s, u"e1"_s)) << "expenses";
    }
    {
        mer::DocumentRepo repo(kv);
        mer::CarDocument d;
        d.id = u"d1"_s;
        d.vehicleId = u"v1"_s;
        rt::waitFor(repo.save(d));
        rt::waitFor(repo.sync(api, u"v1"_s));
        auto gate = svc.hold(u"GET /vehicles/v1/documents"_s);
        auto sync = repo.sync(api, u"v1"_s);
        rt::waitFor(repo.remove(u"v1"_s, u"d1"_s));
        gate->release();
        rt::waitFor(std::move(sync));
        EXPECT_FALSE(repo.byId(u"v1"_s, u"d1"_s)) << "documents";
    }
    {
        mer::CarBook book(kv);
        mer::CarEntry e;
        e.id = u"b1"_s;
        e.vehicleId = u"v1"_s;
        e.kind = u"trip"_s;
        rt::waitFor(book.put(e));
        rt::waitFor(book.sync(api, u"v1"_s));
        auto gate = svc.hold(u"GET /vehicles/v1/entries"_s);
        auto sync = book.sync(api, u"v1"_s);
        rt::waitFor(book.remove(u"v1"_s, u"b1"_s));
        gate->release();
        rt::waitFor(std::move(sync));
        EXPECT_FALSE(book.byId(u"v1"_s, u"b1"_s)) << "book";
        rt::waitFor(book.sync(api, u"v1"_s));
        EXPECT_TRUE(svc.idsIn(u"/vehicles/v1/entries"_s).empty());
    }
}

TEST_F(Interleave, TwoOverlappingSyncsUploadEachChangeOnce) {
    mer::CarBook book(kv);
    for (const char* id : {"b1", "b2"}) {
        mer::CarEntry e;
        e.id = QString::fromLatin1(id);
        e.vehicleId = u"v1"_s;
        e.kind = u"fine"_s;
        rt::waitFor(book.put(e));
    }
    auto gate = svc.hold(u"PUT /vehicles/v1/entries/b1"_s);
    auto first = book.sync(api, u"v1"_s);   // waits on b1
    auto second = book.sync(api, u"v1"_s);  // skips b1, sends b2, lists
    rt::waitFor(std::move(second));
    gate->release();
    rt::waitFor(std::move(first));
    EXPECT_EQ(svc.log.count(u"PUT /vehicles/v1/entries/b1"_s), 1);
    EXPECT_EQ(svc.log.count(u"PUT /vehicles/v1/entries/b2"_s), 1);
    EXPECT_EQ(book.pendingCount(u"v1"_s), 0);
    EXPECT_EQ(book.entries(u"v1"_s).size(), 2u);

    mer::ExpenseRepo repo(kv);
    rt::waitFor(repo.save(expense(u"e1"_s, 1)));
    svc.log.clear();
    auto hold = svc.hold(u"PUT /vehicles/v1/expenses/e1"_s);
    auto a = repo.sync(api, u"v1"_s);
    auto b = repo.sync(api, u"v1"_s);
    rt::waitFor(std::move(b));
    hold->release();
    rt::waitFor(std::move(a));
    EXPECT_EQ(svc.log.count(u"PUT /vehicles/v1/expenses/e1"_s), 1);
    EXPECT_EQ(repo.pendingCount(u"v1"_s), 0);
}

TEST_F(Interleave, DropDuringSyncWritesNothingBack) {
    mer::ExpenseRepo repo(kv);
    rt::waitFor(repo.save(expense(u"e1"_s, 1)));
    auto gate = svc.hold(u"PUT /vehicles/v1/expenses/e1"_s);
    auto sync = repo.sync(api, u"v1"_s);
    rt::waitFor(repo.drop(u"v1"_s));
    gate->release();
    rt::waitFor(std::move(sync));
    EXPECT_FALSE(kv.getString(u"expenses.v1"_s));
    EXPECT_TRUE(repo.entries(u"v1"_s).empty());
}

}  // namespace

namespace {

// For each store: save version 1, hold its upload, save version 2 while the
// upload is out, let it go. Version 2 must stay on the device and queued, and
// the next sync must bring it to the service.
struct EditCase {
    const char* store;
    QString collection;
    QString id;
    std::function<void(int version)> save;
    std::function<int()> localVersion;  // -1 when gone
    std::function<bool()> pending;
    std::function<rt::Task<void>()> sync;
};

TEST_F(Interleave, EditDuringItsOwnUploadSurvivesInEveryStore) {
    mer::RecordRepo records(kv);
    mer::LogRepo log(kv);
    mer::DocumentRepo docs(kv);
    mer::CarBook book(kv);
    const QString v = u"v1"_s;
    std::vector<EditCase> cases;
    cases.push_back({"records", u"records"_s, u"r1"_s,
                     [&](int n) {
                         mer::ServiceRecord r;
                         r.id = u"r1"_s;
                         r.vehicleId = v;
                         r.performedOn = u"2025-01-01"_s;
                         r.odometerKm = n;
                         rt::waitFor(records.save(r));
                     },
                     [&] { auto r = records.byId(v, u"r1"_s); return r ? int(r->odometerKm.value_or(-2)) : -1; },
                     [&] { return records.isPending(v, u"r1"_s); }, [&] { return records.sync(api, v); }});
    cases.push_back({"log", u"log"_s, u"l1"_s,
                     [&](int n) {
                         mer::LogEntry e;
                         e.id = u"l1"_s;
                         e.vehicleId = v;
                         e.title = QString::number(n);
                         rt::waitFor(log.save(e));
                     },
                     [&] { auto e = log.byId(v, u"l1"_s); return e ? e->title.toInt() : -1; },
                     [&] { return log.isPending(v, u"l1"_s); }, [&] { return log.sync(api, v); }});
    cases.push_back({"documents", u"documents"_s, u"d1"_s,
                     [&](int n) {
                         mer::CarDocument d;
                         d.id = u"d1"_s;
                         d.vehicleId = v;
                         d.number = QString::number(n);
                         rt::waitFor(docs.save(d));
                     },
                     [&] { auto d = docs.byId(v, u"d1"_s); return d ? d->number.value_or(u"-2"_s).toInt() : -1; },
                     [&] { return docs.isPending(v, u"d1"_s); }, [&] { return docs.sync(api, v); }});
    cases.push_back({"book", u"entries"_s, u"b1"_s,
                     [&](int n) {
                         mer::CarEntry e;
                         e.id = u"b1"_s;
                         e.vehicleId = v;
                         e.kind = u"trip"_s;
                         e.data = rt::Json{{"n", n}};
                         rt::waitFor(book.put(e));
                     },
                     [&] { auto e = book.byId(v, u"b1"_s); return e ? e->data.value("n", -2) : -1; },
                     [&] { return book.isPending(v, u"b1"_s); }, [&] { return book.sync(api, v); }});
    for (EditCase& c : cases) {
        SCOPED_TRACE(c.store);
        const QString put = u"PUT /vehicles/v1/"_s + c.collection + u'/' + c.id;
        c.save(1);
        auto gate = svc.hold(put);
        auto first = c.sync();  // waits in the upload
        c.save(2);
        gate->release();
        rt::waitFor(std::move(first));
        EXPECT_EQ(c.localVersion(), 2);
        EXPECT_TRUE(c.pending());
        svc.log.clear();
        rt::waitFor(c.sync());
        EXPECT_EQ(svc.log.count(put), 1);
        EXPECT_FALSE(c.pending());
        EXPECT_EQ(c.localVersion(), 2);
    }
}

}  // namespace
