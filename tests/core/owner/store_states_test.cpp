// The five car-log stores walked through the same states: saved, in step,
// refused, a refused one deleted, one in step deleted, and a change pushed
// while the session has expired. What they share must read the same in each:
// the listed ids, the counts of queued and refused changes, and what the
// service holds afterwards.
#include "lib/core/carlog/carlog_stores.h"
#include "lib/core/carlog/owner/owner_features.h"
#include "tests/core/owner/owner_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Qt::Literals::StringLiterals;
using ctest::Reply;

// One store seen the way the table reads it.
struct Store {
    const char* name = "";
    QString collection;  // its path on the service
    // Like the other actions below, it gives back the outcome as text, and an empty text means it
    // went well; the table compares against QString() for that.
    std::function<QString(const QString& id)> save;
    std::function<QString(const QString& id)> remove;
    std::function<QString()> sync;
    // Saves the entry the way a screen does and runs the push that follows
    // the change, through the sign-in.
    std::function<QString(const QString& id)> saveAndPush;
    std::function<QStringList()> ids;
    std::function<qsizetype()> pending;
    std::function<qsizetype()> refused;
};

// Builds the service's error body, {"error": {"code": ...}}. The first subscript creates the inner
// object, so only the outer one has to be set up.
rt::Json error(const char* code) {
    rt::Json e = rt::Json::object();
    e["error"]["code"] = code;
    return e;
}

// Only the id varies here and in the builders below. The vehicle is fixed to v1, the one the
// fixture adds and every collection path names.
mer::ServiceRecord record(const QString& id) {
    mer::ServiceRecord r;
    r.id = id;
    r.vehicleId = u"v1"_s;
    r.performedOn = u"2025-03-01"_s;
    r.title = u"Oil"_s;
    return r;
}

mer::Expense expense(const QString& id) {
    mer::Expense e;
    e.id = id;
    e.vehicleId = u"v1"_s;
    e.spentOn = u"2025-03-02"_s;
    e.category = u"wash"_s;
    e.amount = mer::Num(qint64(10));
    e.currency = u"IQD"_s;
    return e;
}

mer::CarDocument document(const QString& id) {
    mer::CarDocument d;
    d.id = id;
    d.vehicleId = u"v1"_s;
    d.kind = u"insurance"_s;
    return d;
}

mer::LogEntry logEntry(const QString& id) {
    mer::LogEntry e;
    e.id = id;
    e.vehicleId = u"v1"_s;
    e.title = u"Note"_s;
    e.occurredAt = rt::Instant::fromMillis(1735700000000);
    return e;
}

mer::CarEntry bookEntry(const QString& id) { return mer::CarEntry{id, u"v1"_s, u"fine"_s, rt::Json::object({{"amount", 5}})}; }

// A template because each store lists its own entry type; all it needs is an id member. The order
// of the list is kept, so a caller that compares must sort.
template <class T>
QStringList idsOf(const std::vector<T>& list) {
    QStringList out;
    for (const T& e : list) out << e.id;
    return out;
}

// The host is declared first because the features and the log reference are both built from it,
// and members are initialised in the order they are declared. GoogleTest makes a new fixture for
// each test, so nothing queued or refused carries over from one test to the next.
struct StoreStates : ::testing::Test {
    otest::FakeHost host;
    mer::OwnerFeatures owner{host};
    mer::LogRepo& log = host.carLog.log;
    // A fixed time for the two removals that take one, records and log entries, so the run does
    // not depend on the clock.
    const rt::Instant at = rt::Instant::fromMillis(1735800000000);

    void SetUp() override {
        host.reminders = false;
        host.addVehicle(u"v1"_s);
    }

    // The push a change of the book or the log is followed by (the
    // controller's, through the sign-in).
    QString pushed(mer::CarLogStores::Which which) {
        // The host's address is copied into the callback, so the callback depends on the fixture's
        // host and not on a local of this function.
        otest::FakeHost* h = &host;
        const mer::AuthedRun run = [h](mer::AuthedRequest request) { return h->authed(std::move(request)); };
        return ctest::outcome(host.carLog.push(run, host.apiClient, which, u"v1"_s));
    }

    // The callbacks capture the repositories by reference, some of them the fixture too, so a
    // Store may be used only while the fixture lives. Each local r is itself a reference, and
    // capturing it reaches the repository behind it, which outlasts the block that names it.
    std::vector<Store> stores() {
        mer::ApiClient& api = host.apiClient;
        std::vector<Store> out;
        {
            Store s;
            s.name = "service records";
            s.collection = u"/vehicles/v1/records"_s;
            mer::RecordRepo& r = owner.records();
            s.save = [&r](const QString& id) { return ctest::outcome(r.save(record(id))); };
            s.remove = [&r, this](const QString& id) { return ctest::outcome(r.remove(u"v1"_s, id, at)); };
            s.sync = [&r, &api] { return ctest::outcome(r.sync(api, u"v1"_s)); };
            // Records, expenses and documents save and push in a single call on the owner
            // features. The log and the book have no such call here and go through pushed()
            // instead.
            s.saveAndPush = [this](const QString& id) { return ctest::outcome(owner.saveRecord(record(id))); };
            s.ids = [&r] { return idsOf(r.entries(u"v1"_s)); };
            s.pending = [&r] { return r.pendingCount(u"v1"_s); };
            s.refused = [&r] { return r.refusedCount(u"v1"_s); };
            out.push_back(std::move(s));
        }
        {
            Store s;
            s.name = "expenses";
            s.collection = u"/vehicles/v1/expenses"_s;
            mer::ExpenseRepo& r = owner.expenses();
            s.save = [&r](const QString& id) { return ctest::outcome(r.save(expense(id))); };
            s.remove = [&r](const QString& id) { return ctest::outcome(r.remove(u"v1"_s, id)); };
            s.sync = [&r, &api] { return ctest::outcome(r.sync(api, u"v1"_s)); };
            s.saveAndPush = [this](const QString& id) { return ctest::outcome(owner.saveExpense(expense(id))); };
            s.ids = [&r] { return idsOf(r.entries(u"v1"_s)); };
            s.pending = [&r] { return r.pendingCount(u"v1"_s); };
            s.refused = [&r] { return r.refusedCount(u"v1"_s); };
            out.push_back(std::move(s));
        }
        {
            Store s;
            s.name = "documents";
            s.collection = u"/vehicles/v1/documents"_s;
            mer::DocumentRepo& r = owner.documents();
            s.save = [&r](const QString& id) { return ctest::outcome(r.save(document(id))); };
            s.remove = [&r](const QString& id) { return ctest::outcome(r.remove(u"v1"_s, id)); };
            s.sync = [&r, &api] { return ctest::outcome(r.sync(api, u"v1"_s)); };
            s.saveAndPush = [this](const QString& id) { return ctest::outcome(owner.saveDocument(document(id))); };
            s.ids = [&r] { return idsOf(r.entries(u"v1"_s)); };
            s.pending = [&r] { return r.pendingCount(u"v1"_s); };
            s.refused = [&r] { return r.refusedCount(u"v1"_s); };
            out.push_back(std::move(s));
        }
        {
            Store s;
            s.name = "log entries";
            s.collection = u"/vehicles/v1/log"_s;
            mer::LogRepo& r = log;
            s.save = [&r](const QString& id) { return ctest::outcome(r.save(logEntry(id))); };
            s.remove = [&r, this](const QString& id) { return ctest::outcome(r.remove(u"v1"_s, id, at)); };
            s.sync = [&r, &api] { return ctest::outcome(r.sync(api, u"v1"_s)); };
            // The push runs only after a save that went well. A failed save hands back its own
            // text, so the row fails with the save's reason and not with that of a push that had
            // nothing to send.
            s.saveAndPush = [&r, this](const QString& id) {
                const QString saved = ctest::outcome(r.save(logEntry(id)));
                return saved.isEmpty() ? pushed(mer::CarLogStores::Which::log) : saved;
            };
            s.ids = [&r] { return idsOf(r.entries(u"v1"_s)); };
            s.pending = [&r] { return r.pendingCount(u"v1"_s); };
            s.refused = [&r] { return r.refusedCount(u"v1"_s); };
            out.push_back(std::move(s));
        }
        {
            Store s;
            s.name = "car book";
            s.collection = u"/vehicles/v1/entries"_s;
            mer::CarBook& r = host.carBook;
            s.save = [&r](const QString& id) { return ctest::outcome(r.put(bookEntry(id))); };
            s.remove = [&r](const QString& id) { return ctest::outcome(r.remove(u"v1"_s, id)); };
            s.sync = [&r, &api] { return ctest::outcome(r.sync(api, u"v1"_s)); };
            s.saveAndPush = [&r, this](const QString& id) {
                const QString saved = ctest::outcome(r.put(bookEntry(id)));
                return saved.isEmpty() ? pushed(mer::CarLogStores::Which::book) : saved;
            };
            s.ids = [&r] { return idsOf(r.entries(u"v1"_s)); };
            s.pending = [&r] { return r.pendingCount(u"v1"_s); };
            // The book gives the refused entries themselves, not a count, so the size is taken and
            // converted to the type the other stores return.
            s.refused = [&r] { return qsizetype(r.refused(u"v1"_s).size()); };
            out.push_back(std::move(s));
        }
        return out;
    }
};

TEST_F(StoreStates, EveryStoreKeepsItsCountsInStepWithItsEntries) {
    // One step of the walk. A step starts from what the step before it left in the same store, so
    // rows cannot be reordered or dropped on their own, and the first failing row is the one to
    // read.
    struct Row {
        const char* what;
        std::function<QString(Store&)> act;
        const char* state;                // "ids:... | pending:n | refused:n"
        // Compared without sorting, unlike the listed ids; that works while a row leaves at most
        // one id on the service.
        std::vector<const char*> service; // the ids the service holds afterwards
    };
    const std::vector<Row> rows{
        {"save a", [](Store& s) { return s.save(u"a"_s); }, "ids:a | pending:1 | refused:0", {}},
        {"sync: a is in step", [](Store& s) { return s.sync(); }, "ids:a | pending:0 | refused:0", {"a"}},
        {"b refused on upload: kept and counted",
         [this](Store& s) {
             s.save(u"b"_s);
             // The reply is set before the sync that meets it. A refusal of one entry does not
             // fail the sync: the outcome stays empty, b leaves the queue and is counted as
             // refused instead, which is why the row expects pending:0 and refused:1.
             host.svc.on(u"PUT "_s + s.collection + u"/b"_s, Reply::status_(422, error("validation_failed")));
             return s.sync();
         },
         "ids:a,b | pending:0 | refused:1", {"a"}},
        {"the refused b deleted: no count is left behind it, and nothing waits after a sync",
         [](Store& s) {
             const QString removed = s.remove(u"b"_s);
             // Checked before the sync, because afterwards it could not be told whether the delete
             // itself or the sync had cleared the mark.
             EXPECT_EQ(s.refused(), 0);
             return removed.isEmpty() ? s.sync() : removed;
         },
         "ids:a | pending:0 | refused:0", {"a"}},
        {"a deleted and the delete sent",
         [](Store& s) {
             const QString removed = s.remove(u"a"_s);
             // The entry has to leave the list at once, while the service has yet to hear of the
             // delete. The sync that follows then empties the service's collection too.
             EXPECT_EQ(s.ids(), QStringList());
             return removed.isEmpty() ? s.sync() : removed;
         },
         "ids: | pending:0 | refused:0", {}},
        {"c saved while the session has expired: the push repairs it and sends c",
         [this](Store& s) {
             // The row holds only if this reply answers the first PUT alone: the push meets the
             // 401, the session is repaired, and the second try must be taken for c to end up on
             // the service.
             host.svc.on(u"PUT "_s + s.collection + u"/c"_s, Reply::status_(401, error("unauthenticated")));
             // All stores share one host, so without this a repair noted during an earlier store's
             // walk would satisfy the check below.
             host.calls.clear();
             const QString pushed = s.saveAndPush(u"c"_s);
             EXPECT_TRUE(host.calls.contains(u"session repaired"_s)) << host.calls.join(u", ").toStdString();
             return pushed;
         },
         "ids:c | pending:0 | refused:0", {"c"}},
    };
    // The stores share one service but use different collections, so each can reuse the ids a, b
    // and c without meeting another's entries or scripted replies.
    for (Store& s : stores()) {
        SCOPED_TRACE(s.name);
        for (const Row& r : rows) {
            SCOPED_TRACE(r.what);
            EXPECT_EQ(r.act(s), QString());
            QStringList ids = s.ids();  // each store lists in its own order
            ids.sort();
            // An empty list joins to nothing, which gives "ids: | pending:0 | refused:0", the form
            // the row for the deleted a expects. One text for all three figures shows the whole
            // state in a single failure.
            const QString state = u"ids:"_s + ids.join(u',') + u" | pending:"_s + QString::number(s.pending()) +
                                  u" | refused:"_s + QString::number(s.refused());
            EXPECT_EQ(state, QString::fromUtf8(r.state));
            std::vector<QString> held;
            for (const char* id : r.service) held.push_back(QString::fromUtf8(id));
            EXPECT_EQ(host.svc.idsIn(s.collection), held);
        }
    }
}

// Imported expenses are queued for upload like any other, but an import of a
// refused one leaves its refusal: it is sent again and still counted refused,
// also once the service took it, until it is saved on its own (which clears
// the mark, as a delete does).
TEST_F(StoreStates, ImportingARefusedExpenseSendsItAgainAndKeepsItsRefusal) {
    mer::ExpenseRepo& repo = owner.expenses();
    ASSERT_EQ(ctest::outcome(repo.save(expense(u"e1"_s))), QString());
    host.svc.on(u"PUT /vehicles/v1/expenses/e1"_s, Reply::status_(422, error("validation_failed")));
    // The refused upload still gives an empty outcome; the refusal shows only in the count checked
    // next.
    ASSERT_EQ(ctest::outcome(repo.sync(host.apiClient, u"v1"_s)), QString());
    ASSERT_EQ(repo.refusedCount(u"v1"_s), 1);
    ASSERT_EQ(ctest::outcome(repo.saveAll(u"v1"_s, {expense(u"e1"_s)})), QString());
    EXPECT_TRUE(repo.isRefused(u"v1"_s, u"e1"_s));
    // The expense is now queued and refused at once. In the walk above a refused entry was never
    // queued as well, so the two counts must not be taken as exclusive.
    EXPECT_EQ(repo.pendingCount(u"v1"_s), 1);
    ASSERT_EQ(ctest::outcome(repo.sync(host.apiClient, u"v1"_s)), QString());
    EXPECT_EQ(host.svc.idsIn(u"/vehicles/v1/expenses"_s), std::vector<QString>{u"e1"_s}) << "the import sent it";
    EXPECT_EQ(repo.pendingCount(u"v1"_s), 0);
    EXPECT_EQ(repo.refusedIds(u"v1"_s), QStringList{u"e1"_s}) << "the import left its refusal";
    // The single save does both things at once: it removes the refusal the import had left and
    // queues the expense again, though the service already holds it.
    ASSERT_EQ(ctest::outcome(repo.save(expense(u"e1"_s))), QString());
    EXPECT_EQ(repo.refusedCount(u"v1"_s), 0) << "saved on its own, it is refused no more";
    EXPECT_TRUE(repo.isPending(u"v1"_s, u"e1"_s));
}

}  // namespace
