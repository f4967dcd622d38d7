// The owner's offline stores: loading and sorting a large vehicle state from
// the key-value store, and one sync pass with nothing to send, each beside
// the time to read the same stored bytes from the key-value store.
#include "lib/core/carlog/car_book.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/record_repo.h"
#include "lib/core/service/api_client.h"
#include "lib/core/storage/kv_store.h"
#include "plugins/preferences_plugin.h"
#include "runtime/channel.h"
#include "runtime/http_client.h"
#include "runtime/task.h"
#include "tests/support/bench_main.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kExpenses = 10000;
constexpr int kRecords = 2000;
constexpr int kBook = 5000;
const QString kCar = u"v1"_s;

QTemporaryDir& workDir() {
    static QTemporaryDir dir;
    return dir;
}

// A service that answers every request with fixed bytes.
class FixedService : public rt::HttpClient {
public:
    QByteArray body = "{}";
    rt::Task<rt::HttpResponse> send(rt::HttpRequest) override {
        rt::HttpResponse r;
        r.status = 200;
        r.headers = {{"content-type", "application/json"}};
        r.body = body;
        co_return r;
    }
};

mer::ApiClient::Config configFor(rt::HttpClient& http) {
    mer::ApiClient::Config c;
    c.client = &http;
    c.serverUrl = [] { return u"https://api.example.test"_s; };
    c.token = [] { return std::optional<QString>(u"tok"_s); };
    c.locale = [] { return u"en"_s; };
    c.region = [] { return std::optional<QString>(); };
    return c;
}

QString day(int i) { return QString::asprintf("20%02d-%02d-%02d", 10 + i % 15, 1 + i % 12, 1 + i % 28); }

// The program's store on SQLite, filled once with one vehicle's expenses,
// records and book, each written through its own store.
struct Stores {
    rt::ChannelRegistry channels;
    std::shared_ptr<plugins::PreferencesPlugin> plugin;
    std::unique_ptr<mer::PrefsKvStore> kv;
    QByteArray expenseList;  // the service's list of the same expenses
    QByteArray bookList;

    Stores() {
        const QString file = workDir().filePath(u"owner.sqlite"_s);
        QFile::remove(file);
        plugin = std::make_shared<plugins::PreferencesPlugin>(file);
        plugin->registerWith(channels);
        kv = rt::waitFor(mer::PrefsKvStore::open(
            rt::MethodChannel(QString::fromLatin1(plugins::PreferencesPlugin::kChannel), channels)));
        // Each vehicle state stored whole, everything in step with the service.
        auto state = [](rt::Json entries, std::initializer_list<const char*> queues) {
            rt::Json o = rt::Json::object();
            o["entries"] = std::move(entries);
            for (const char* q : queues) o[q] = rt::Json::array();
            return o;
        };
        rt::Json served = rt::Json::array();
        for (int i = 0; i < kExpenses; ++i) {
            mer::Expense e;
            e.id = QString::asprintf("exp-%05d", i);
            e.vehicleId = kCar;
            e.spentOn = day(i * 7);
            e.category = i % 3 ? u"fuel"_s : u"wash"_s;
            e.amount = mer::Num(qint64(1000 + i));
            e.currency = u"IQD"_s;
            e.odometerKm = 10000 + i * 37;
            e.liters = mer::Num(30.5);
            e.fullTank = true;
            e.note = u"a note"_s;
            served.push_back(e.toLocalJson());
        }
        expenseList = QByteArray::fromStdString(rt::dumpJson(rt::Json{{"data", served}}));
        rt::waitFor(kv->setJson(mer::ExpenseRepo::keyOf(kCar),
                                state(served, {"pendingPut", "pendingDelete", "refused"})));
        rt::Json recs = rt::Json::array();
        for (int i = 0; i < kRecords; ++i) {
            mer::ServiceRecord r;
            r.id = QString::asprintf("rec-%05d", i);
            r.vehicleId = kCar;
            r.performedOn = day(i * 11);
            r.title = u"Oil and filters"_s;
            r.odometerKm = 5000 + i * 100;
            r.rev = i + 1;
            recs.push_back(r.toLocalJson());
        }
        rt::Json recState = state(recs, {});
        recState["cursor"] = kRecords;
        for (const char* q : {"pendingPut", "pendingDelete", "allowDuplicate"}) recState[q] = rt::Json::array();
        recState["duplicateOf"] = rt::Json::object();
        recState["refused"] = rt::Json::array();
        rt::waitFor(kv->setJson(mer::RecordRepo::keyOf(kCar), recState));
        rt::Json bookServed = rt::Json::array();
        const char* kinds[] = {"part", "fine", "trip", "loan", "workday"};
        for (int i = 0; i < kBook; ++i) {
            mer::CarEntry e;
            e.id = QString::asprintf("book-%05d", i);
            e.vehicleId = kCar;
            e.kind = QString::fromLatin1(kinds[i % 5]);
            const std::string when = rt::toUtf8(day(i * 13)) + "T10:00:00.000Z";
            e.data = rt::Json{{"fittedOn", rt::toUtf8(day(i * 13))}, {"category", "brakes"}, {"amount", 25000},
                              {"currency", "IQD"}, {"from", when}, {"startAt", when}, {"endAt", when},
                              {"km", 12.5}, {"who", "Ali"}, {"outAt", when}, {"outKm", 1000 + i},
                              {"day", rt::toUtf8(day(i * 13))}, {"income", 30000}};
            bookServed.push_back(e.toJson());
        }
        bookList = QByteArray::fromStdString(rt::dumpJson(rt::Json{{"data", bookServed}}));
        rt::waitFor(kv->setJson(mer::CarBook::keyOf(kCar), state(bookServed, {"puts", "deletes", "refused"})));
    }
    ~Stores() { kv.reset(); }
    static Stores& get() {
        static Stores s;
        return s;
    }
};

// --- the baselines: the stored bytes, read (as UTF-8, as the store keeps them) -------

void BM_ReadStoredBytes(benchmark::State& state) {
    Stores& s = Stores::get();
    const QString keys[] = {mer::ExpenseRepo::keyOf(kCar), mer::RecordRepo::keyOf(kCar), mer::CarBook::keyOf(kCar)};
    const QString key = keys[state.range(0)];
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray utf8 = s.kv->getString(key)->toUtf8();
        bytes = utf8.size();
        benchmark::DoNotOptimize(utf8.constData());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ReadStoredBytes)->ArgName("expenses0_records1_book2")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The same bytes read and decoded as JSON (what any load must do at least).
void BM_DecodeStoredBytes(benchmark::State& state) {
    Stores& s = Stores::get();
    const QString keys[] = {mer::ExpenseRepo::keyOf(kCar), mer::RecordRepo::keyOf(kCar), mer::CarBook::keyOf(kCar)};
    const QString key = keys[state.range(0)];
    for (auto _ : state) benchmark::DoNotOptimize(s.kv->getJson(key));
}
BENCHMARK(BM_DecodeStoredBytes)->ArgName("expenses0_records1_book2")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// --- loading and sorting -----------------------------------------------------------

void BM_LoadSortExpenses(benchmark::State& state) {
    Stores& s = Stores::get();
    for (auto _ : state) {
        mer::ExpenseRepo repo(*s.kv);
        benchmark::DoNotOptimize(repo.entries(kCar));
    }
}
BENCHMARK(BM_LoadSortExpenses)->Unit(benchmark::kMillisecond);

void BM_LoadSortRecords(benchmark::State& state) {
    Stores& s = Stores::get();
    for (auto _ : state) {
        mer::RecordRepo repo(*s.kv);
        benchmark::DoNotOptimize(repo.entries(kCar));
    }
}
BENCHMARK(BM_LoadSortRecords)->Unit(benchmark::kMillisecond);

void BM_LoadSortBook(benchmark::State& state) {
    Stores& s = Stores::get();
    for (auto _ : state) {
        mer::CarBook book(*s.kv);
        benchmark::DoNotOptimize(book.parts(kCar));
        benchmark::DoNotOptimize(book.fines(kCar));
        benchmark::DoNotOptimize(book.trips(kCar));
        benchmark::DoNotOptimize(book.loans(kCar));
        benchmark::DoNotOptimize(book.workDays(kCar));
    }
}
BENCHMARK(BM_LoadSortBook)->Unit(benchmark::kMillisecond);

// --- one sync pass with nothing to send ---------------------------------------------

void BM_SyncNothingToSendExpenses(benchmark::State& state) {
    Stores& s = Stores::get();
    FixedService svc;
    svc.body = s.expenseList;
    mer::ApiClient api(configFor(svc));
    mer::ExpenseRepo repo(*s.kv);
    for (auto _ : state) rt::waitFor(repo.sync(api, kCar));
}
BENCHMARK(BM_SyncNothingToSendExpenses)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SyncNothingToSendRecords(benchmark::State& state) {
    Stores& s = Stores::get();
    FixedService svc;
    svc.body = R"({"data":[],"cursor":0})";
    mer::ApiClient api(configFor(svc));
    mer::RecordRepo repo(*s.kv);
    for (auto _ : state) rt::waitFor(repo.sync(api, kCar));
}
BENCHMARK(BM_SyncNothingToSendRecords)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SyncNothingToSendBook(benchmark::State& state) {
    Stores& s = Stores::get();
    FixedService svc;
    svc.body = s.bookList;
    mer::ApiClient api(configFor(svc));
    mer::CarBook book(*s.kv);
    for (auto _ : state) rt::waitFor(book.sync(api, kCar));
}
BENCHMARK(BM_SyncNothingToSendBook)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return mer::bench::runWithQt(argc, argv); }
