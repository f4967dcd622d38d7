// The stored forms of the car log's five stores, byte for byte: a state
// kept by an earlier run, with every member of its entries set, is read and
// written again unchanged (a write that changes nothing: no ids, or the
// cursor set to the 0 it already holds). And the text a write keeps, made
// from the pieces the store keeps between writes, is byte for byte the text
// of its whole state made at once: after saves, edits, removes, tombstones,
// syncs, long lists and a state read from disk, in stores of several pieces.
#include "lib/core/base/json_read.h"
#include "lib/core/carlog/car_book.h"
#include "lib/core/carlog/documents.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/log_repo.h"
#include "lib/core/carlog/record_repo.h"
#include "lib/core/service/api_client.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/task.h"
#include "tests/core/carlog/carlog_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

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

// Named apart: the unity build puts other tests' helpers beside these.
namespace stored_text_cases {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString kCar = u"v1"_s;

// A store that shows what its whole state encodes to, made at once.
template <class Repo>
struct Open : Repo {
    using Repo::Repo;
    QString whole() { return rt::dumpJsonText(this->storedForm(*this->stateOf(kCar))); }
    // The pieces were made from the entries as they are now.
    bool piecesInStep() {
        const auto s = this->stateOf(kCar);
        return s->stored.of == s->entries.version() && !s->stored.pieces.empty();
    }
    // The entries' text the pieces hold, as a write joins them.
    std::string piecesText() {
        std::string out;
        for (const auto& p : this->stateOf(kCar)->stored.pieces) {
            if (p.text->empty()) continue;
            if (!out.empty()) out += ',';
            out += *p.text;
        }
        return out;
    }
    // The entries in stored order, tombstones included.
    auto storedEntries() { return this->stateOf(kCar)->entries.values(); }
};

template <class Repo>
void expectWhole(Open<Repo>& repo, const mer::MemoryKvStore& kv, const char* after) {
    SCOPED_TRACE(after);
    const std::optional<QString> kept = kv.getString(Repo::keyOf(kCar));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(*kept, repo.whole());
    EXPECT_TRUE(repo.piecesInStep());
}

QString idOf(const char* prefix, int n) { return QString::asprintf("%s%04d", prefix, n); }

mer::Expense expense(int n) {
    mer::Expense e;
    e.id = idOf("e", n);
    e.vehicleId = kCar;
    // Days out of stored order, so the list shown and the stored order differ.
    e.spentOn = QString::asprintf("2025-%02d-%02d", 1 + (n * 7) % 12, 1 + (n * 13) % 28);
    e.category = u"fuel"_s;
    e.amount = mer::Num(qint64(1000 + n));
    e.currency = u"IQD"_s;
    if (n % 3) e.note = u"ä note \"quoted\""_s;
    return e;
}

std::vector<mer::Expense> expenses(int from, int to) {
    std::vector<mer::Expense> out;
    for (int n = from; n < to; ++n) out.push_back(expense(n));
    return out;
}

QStringList expenseIds(int from, int to, int step = 1) {
    QStringList out;
    for (int n = from; n < to; n += step) out.push_back(idOf("e", n));
    return out;
}

TEST(StoredText, ExpensesWrittenAsTheirWholeState) {
    ctest::FakeService svc;
    mer::ApiClient api{ctest::configFor(svc)};
    mer::MemoryKvStore kv;
    {
        Open<mer::ExpenseRepo> repo(kv);
        rt::waitFor(repo.saveAll(kCar, expenses(0, 300)));
        expectWhole(repo, kv, "a long list saved");
        mer::Expense edited = expense(150);
        edited.amount = mer::Num(qint64(7));
        rt::waitFor(repo.save(edited));
        expectWhole(repo, kv, "an entry in a middle piece edited");
        rt::waitFor(repo.save(expense(300)));
        expectWhole(repo, kv, "one entry added");
        rt::waitFor(repo.saveAll(kCar, expenses(301, 391)));
        expectWhole(repo, kv, "the last piece grown past its size");
        rt::waitFor(repo.remove(kCar, idOf("e", 10)));
        expectWhole(repo, kv, "an entry of the first piece removed");
        for (const QString& id : expenseIds(128, 256)) rt::waitFor(repo.remove(kCar, id));
        expectWhole(repo, kv, "a whole piece removed one by one");
        rt::waitFor(repo.save(expense(140)));
        expectWhole(repo, kv, "an entry of an emptied piece saved again");
        rt::waitFor(repo.removeAll(kCar, expenseIds(0, 128, 2)));
        expectWhole(repo, kv, "every other entry of a piece removed at once");
        rt::waitFor(repo.removeAll(kCar, {}));
        expectWhole(repo, kv, "a write that changes nothing");
        rt::waitFor(repo.sync(api, kCar));
        expectWhole(repo, kv, "a sync that took the service's list");
        svc.seed(u"/vehicles/v1/expenses"_s, u"s1"_s,
                 rt::Json{{"vehicleId", "v1"}, {"spentOn", "2025-06-01"}, {"category", "wash"},
                          {"amount", 5}, {"currency", "IQD"}});
        mer::Expense changed = expense(300);
        changed.note = u"changed"_s;
        rt::waitFor(repo.save(changed));
        rt::waitFor(repo.sync(api, kCar));
        expectWhole(repo, kv, "a sync that merged the service's entry and an upload");
    }
    // Read again: the pieces are made by the read, before the first write.
    Open<mer::ExpenseRepo> again(kv);
    rt::waitFor(again.whenLoaded(kCar));
    EXPECT_TRUE(again.piecesInStep());
    mer::Expense edited = expense(301);
    edited.category = u"wash"_s;
    rt::waitFor(again.save(edited));
    expectWhole(again, kv, "an edit after a read");
}

TEST(StoredText, ThinnedPiecesAreCutAnew) {
    mer::MemoryKvStore kv;
    Open<mer::ExpenseRepo> repo(kv);
    rt::waitFor(repo.saveAll(kCar, expenses(0, 1300)));
    // Fifty at a time: each a write that makes only its pieces again, until
    // the few entries left are spread over many pieces.
    for (int n = 0; n < 1280; n += 50) {
        QStringList ids;
        for (int k = n; k < std::min(n + 50, 1280); ++k) ids.push_back(idOf("e", (k * 37) % 1280));
        rt::waitFor(repo.removeAll(kCar, ids));
        expectWhole(repo, kv, "a batch removed");
    }
    EXPECT_EQ(repo.live(kCar).size(), 20u);
}

// The entries a stored text holds, read as every version of the store
// reads them: the text parsed whole, each entry by the store's reader, an id
// given again in the place it first had.
template <class Storage, class Entry>
std::vector<Entry> readAsEver(const QString& stored) {
    mer::OrderedMap<Entry> map;
    const rt::Json state = rt::parseJson(stored);
    for (const rt::Json& item : mer::jListOf(state, "entries"))
        if (std::optional<Entry> e = Storage::read(item)) {
            const QString id = e->id;
            map.put(id, std::move(*e));
        }
    return map.values();
}

QString expensesState(const std::vector<std::string>& entries) {
    std::string list;
    for (const std::string& e : entries) list += (list.empty() ? "" : ",") + e;
    return QString::fromStdString(R"({"entries":[)" + list + R"(],"pendingPut":[],"pendingDelete":[],"refused":[]})");
}

// A read keeps each entry's text as stored, and a write keeps the text of
// every piece it did not change: entries in a form this program does not
// write (spaces, a member it does not know, "1.50", a category it reads as
// another) stay byte for byte, beside entries in its own form, in a state of
// several pieces; what is written reads as the entries the store holds.
TEST(StoredText, ReadKeepsTheEntriesAsStored) {
    std::vector<std::string> entries;
    for (int n = 0; n < 300; ++n) entries.push_back(rt::dumpJson(expense(n).toLocalJson()));
    entries[5] = R"({ "id" : "e0005", "vehicleId":"v1", "spentOn":"2025-03-04", "category":"snacks", "amount":1.50,)"
                 R"( "currency":"IQD", "kept":{"by":"an older program"} })";
    entries[290] = R"({"kept":[1,2],"id":"e0290","vehicleId":"v1","spentOn":"2025-12-01","category":"fuel","amount":2E3,)"
                   R"("currency":"IQD","note":"\u00e4 \"quoted\""})";
    const QString stored = expensesState(entries);
    mer::MemoryKvStore kv;
    rt::waitFor(kv.setString(mer::ExpenseRepo::keyOf(kCar), stored));
    Open<mer::ExpenseRepo> repo(kv);
    rt::waitFor(repo.whenLoaded(kCar));
    EXPECT_EQ(repo.storedEntries(), (readAsEver<mer::ExpenseStorage, mer::Expense>(stored)));
    EXPECT_EQ(repo.byId(kCar, idOf("e", 5))->category, u"other"_s);
    // The pieces are the stored list's text itself, nothing written anew.
    std::string list;
    for (const std::string& e : entries) list += (list.empty() ? "" : ",") + e;
    EXPECT_EQ(repo.piecesText(), list);
    EXPECT_TRUE(repo.piecesInStep());
    EXPECT_EQ(kv.getString(mer::ExpenseRepo::keyOf(kCar)), stored);

    // An entry of the middle piece edited: that piece is written anew, the
    // others as they were read.
    mer::Expense edited = expense(150);
    edited.amount = mer::Num(qint64(7));
    rt::waitFor(repo.save(edited));
    const QString written = kv.getString(mer::ExpenseRepo::keyOf(kCar)).value_or(QString());
    for (const int kept : {5, 100, 290, 299}) EXPECT_TRUE(written.contains(QString::fromStdString(entries[std::size_t(kept)]))) << kept;
    EXPECT_FALSE(written.contains(QString::fromStdString(entries[150])));
    EXPECT_EQ((readAsEver<mer::ExpenseStorage, mer::Expense>(written)), repo.storedEntries());
    Open<mer::ExpenseRepo> again(kv);
    rt::waitFor(again.whenLoaded(kCar));
    EXPECT_EQ(again.live(kCar), repo.live(kCar));
}

// An id given twice is one entry with the later text, at the first place;
// what is not an entry is left out; neither comes back with a write.
TEST(StoredText, ReadKeepsOneTextPerEntry) {
    mer::Expense first = expense(1);
    mer::Expense later = expense(1);
    later.note = u"the later one"_s;
    const std::string laterText = rt::dumpJson(later.toLocalJson());
    const std::string otherText = rt::dumpJson(expense(2).toLocalJson());
    const QString stored = expensesState({rt::dumpJson(first.toLocalJson()), R"("not an entry")", otherText, "7", laterText});
    mer::MemoryKvStore kv;
    rt::waitFor(kv.setString(mer::ExpenseRepo::keyOf(kCar), stored));
    Open<mer::ExpenseRepo> repo(kv);
    rt::waitFor(repo.whenLoaded(kCar));
    EXPECT_EQ(repo.storedEntries(), (std::vector<mer::Expense>{later, expense(2)}));
    EXPECT_EQ(repo.piecesText(), laterText + "," + otherText);
    mer::Expense edited = expense(2);
    edited.category = u"wash"_s;
    rt::waitFor(repo.save(edited));
    expectWhole(repo, kv, "an entry saved after a read of an id given twice");
    EXPECT_EQ((readAsEver<mer::ExpenseStorage, mer::Expense>(*kv.getString(mer::ExpenseRepo::keyOf(kCar)))),
              (std::vector<mer::Expense>{later, edited}));
}

// A state the fast reader leaves to the plain one (a byte-order mark in
// front): read all the same, its pieces written from the entries.
TEST(StoredText, StateReadByThePlainReaderIsWrittenWhole) {
    mer::MemoryKvStore kv;
    const QString stored = QChar(0xFEFF) + expensesState({rt::dumpJson(expense(1).toLocalJson()), rt::dumpJson(expense(2).toLocalJson())});
    rt::waitFor(kv.setString(mer::ExpenseRepo::keyOf(kCar), stored));
    Open<mer::ExpenseRepo> repo(kv);
    rt::waitFor(repo.whenLoaded(kCar));
    EXPECT_EQ(repo.storedEntries(), (std::vector<mer::Expense>{expense(1), expense(2)}));
    EXPECT_TRUE(repo.piecesInStep());
    rt::waitFor(repo.save(expense(3)));
    expectWhole(repo, kv, "an entry saved after a read by the plain reader");
}

mer::LogEntry logEntry(int n) {
    mer::LogEntry e;
    e.id = idOf("l", n);
    e.vehicleId = kCar;
    e.title = QString::asprintf("Note %d", n);
    e.occurredAt = rt::Instant::fromMillis(1735700000000 + qint64((n * 7919) % 1000) * 60000);
    return e;
}

TEST(StoredText, LogWithTombstonesWrittenAsItsWholeState) {
    ctest::FakeService svc;
    mer::ApiClient api{ctest::configFor(svc)};
    mer::MemoryKvStore kv;
    Open<mer::LogRepo> repo(kv);
    const rt::Instant at = rt::Instant::fromMillis(1735800000000);
    std::vector<mer::LogEntry> list;
    for (int n = 0; n < 260; ++n) list.push_back(logEntry(n));
    rt::waitFor(repo.saveAll(kCar, list));
    expectWhole(repo, kv, "a long list saved");
    rt::waitFor(repo.sync(api, kCar));
    expectWhole(repo, kv, "a sync that sent the list and pulled its pages");
    rt::waitFor(repo.remove(kCar, idOf("l", 5), at));
    rt::waitFor(repo.remove(kCar, idOf("l", 200), at));
    expectWhole(repo, kv, "entries marked deleted");
    rt::waitFor(repo.save(logEntry(260)));
    rt::waitFor(repo.remove(kCar, idOf("l", 260), at));
    expectWhole(repo, kv, "an entry never sent removed for good");
    rt::waitFor(repo.resetCursor(kCar));
    expectWhole(repo, kv, "the cursor reset");
    rt::waitFor(repo.sync(api, kCar));
    expectWhole(repo, kv, "a sync that sent the deletes and pulled again");
}

}  // namespace
}  // namespace stored_text_cases
