// The owner's offline stores: loading and sorting a large vehicle state from
// the key-value store, and one sync pass with nothing to send, each beside
// the time to read the same stored bytes from the key-value store; and the
// heavy owner's first read of the stores the home tab and the log tab wait
// for, beside the plainest code that reads the same texts into the same
// lists, the two taken in turn.
#include "bench/heavy_data.h"
#include "lib/core/carlog/car_book.h"
#include "lib/core/carlog/carlog_stores.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/record_repo.h"
#include "lib/core/service/api_client.h"
#include "lib/core/storage/kv_store.h"
#include "plugins/preferences_plugin.h"
#include "runtime/channel.h"
#include "runtime/http_client.h"
#include "runtime/json_members.h"
#include "runtime/task.h"
#include "runtime/worker.h"
#include "tests/support/bench_main.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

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

// --- the heavy owner's first read: the home tab and the log tab --------------------
// The home tab waits for the car's records, expenses, papers and book, read
// side by side on workers; the log tab for its log. Timed from the stored
// texts to the lists the tabs show (each store's sorted live list), once and
// ten times the heavy owner (bench/heavy_data.h). The baseline does the same
// work with the plainest code, in turn with the store in every iteration:
// each text parsed whole, every entry read into its record, the list sorted
// in the store's order, the texts side by side on workers as well. Counters:
// `ms` and `plain_ms` (means of the iteration's times), `ratio` (ms over
// plain_ms); run with --benchmark_repetitions=9 for the median and spread.
namespace heavy = mer::bench::heavy;

struct HeavyOwner {
    mer::MemoryKvStore kv;
    explicit HeavyOwner(int times) {
        const auto store = [&](const QString& key, const rt::Json& state) {
            rt::waitFor(kv.setString(key, rt::dumpJsonText(state)));
        };
        store(mer::ExpenseRepo::keyOf(u"v1"_s), heavy::expensesKept(heavy::kExpenses * times));
        store(mer::RecordRepo::keyOf(u"v1"_s), heavy::recordsKept(heavy::kServiceRecords * times));
        store(mer::DocumentRepo::keyOf(u"v1"_s), heavy::documentsKept(heavy::kDocuments * times));
        store(mer::LogRepo::keyOf(u"v1"_s), heavy::logKept(heavy::kLogEntries * times));
    }
    static HeavyOwner& at(int times) {
        static std::map<int, std::unique_ptr<HeavyOwner>> made;
        auto& owner = made[times];
        if (!owner) owner = std::make_unique<HeavyOwner>(times);
        return *owner;
    }
};

// The plainest read of a stored list: the whole text parsed, each entry read
// into its record, the list sorted as the store orders it.
template <class Entry, class Storage>
std::vector<Entry> plainRead(const mer::KvStore& kv, const QString& key, Entry (*read)(mer::JsonView)) {
    const rt::Json state =
        rt::parseJson(*kv.getString(key), rt::JsonLimits{.maxBytes = std::numeric_limits<std::size_t>::max()});
    std::vector<Entry> list;
    for (const rt::Json& item : state["entries"]) list.push_back(read(item));
    std::stable_sort(list.begin(), list.end(), Storage::before);
    return list;
}

rt::Task<void> onWorker(std::function<void()> fn) {
    rt::OnWorker<void> job{.fn = std::move(fn)};
    co_await job;
}

// Runs the jobs side by side on workers and waits for all of them.
void sideBySide(std::vector<std::function<void()>> jobs) {
    std::vector<rt::Task<void>> running;
    for (auto& job : jobs) running.push_back(onWorker(std::move(job)));
    for (rt::Task<void>& t : running) rt::waitFor(std::move(t));
}

// The lists a tab shows, held until the iteration's times are taken.
struct Shown {
    std::vector<std::shared_ptr<const void>> lists;
};

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point at) { return std::chrono::duration<double, std::milli>(Clock::now() - at).count(); }

// Times `program` and `plain` in turn, each iteration; each returns what it
// made, let go of after the times are taken.
void inTurn(benchmark::State& state, const std::function<std::shared_ptr<const void>()>& program,
            const std::function<std::shared_ptr<const void>()>& plain) {
    double ms = 0, plainMs = 0;
    for (auto _ : state) {
        Clock::time_point at = Clock::now();
        std::shared_ptr<const void> made = program();
        const double one = msSince(at);
        made.reset();
        at = Clock::now();
        std::shared_ptr<const void> plainMade = plain();
        const double plainOne = msSince(at);
        plainMade.reset();
        ms += one;
        plainMs += plainOne;
        state.SetIterationTime((one + plainOne) / 1000.0);
    }
    const double n = double(state.iterations());
    state.counters["ms"] = ms / n;
    state.counters["plain_ms"] = plainMs / n;
    state.counters["ratio"] = plainMs > 0 ? ms / plainMs : 0;
}

void BM_HomeTabStoresRead(benchmark::State& state) {
    HeavyOwner& owner = HeavyOwner::at(int(state.range(0)));
    const QString car = u"v1"_s;
    inTurn(
        state,
        [&]() -> std::shared_ptr<const void> {
            auto stores = std::make_shared<mer::CarLogStores>(owner.kv);
            std::vector<rt::Task<void>> reads;
            for (const mer::CarLogPart part : {mer::CarLogPart::records, mer::CarLogPart::expenses,
                                               mer::CarLogPart::documents, mer::CarLogPart::book})
                reads.push_back(stores->whenLoaded(part, car));
            for (rt::Task<void>& r : reads) rt::waitFor(std::move(r));
            benchmark::DoNotOptimize(stores->records.snapshot(car));
            benchmark::DoNotOptimize(stores->expenses.snapshot(car));
            benchmark::DoNotOptimize(stores->documents.snapshot(car));
            benchmark::DoNotOptimize(stores->book.parts(car));
            return stores;
        },
        [&]() -> std::shared_ptr<const void> {
            auto records = std::make_shared<std::vector<mer::ServiceRecord>>();
            auto expenses = std::make_shared<std::vector<mer::Expense>>();
            auto documents = std::make_shared<std::vector<mer::CarDocument>>();
            sideBySide({[&] {
                            *records = plainRead<mer::ServiceRecord, mer::RecordStorage>(
                                owner.kv, mer::RecordRepo::keyOf(car), mer::ServiceRecord::fromJson);
                        },
                        [&] {
                            *expenses = plainRead<mer::Expense, mer::ExpenseStorage>(
                                owner.kv, mer::ExpenseRepo::keyOf(car), mer::Expense::fromJson);
                        },
                        [&] {
                            *documents = plainRead<mer::CarDocument, mer::DocumentStorage>(
                                owner.kv, mer::DocumentRepo::keyOf(car), mer::CarDocument::fromJson);
                        }});
            return std::make_shared<Shown>(Shown{{records, expenses, documents}});
        });
    state.counters["expenses"] = double(heavy::kExpenses * state.range(0));
}
BENCHMARK(BM_HomeTabStoresRead)->ArgName("times")->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LogTabStoreRead(benchmark::State& state) {
    HeavyOwner& owner = HeavyOwner::at(int(state.range(0)));
    const QString car = u"v1"_s;
    inTurn(
        state,
        [&]() -> std::shared_ptr<const void> {
            auto repo = std::make_shared<mer::LogRepo>(owner.kv);
            rt::waitFor(repo->whenLoaded(car));
            benchmark::DoNotOptimize(repo->snapshot(car));
            return repo;
        },
        [&]() -> std::shared_ptr<const void> {
            auto log = std::make_shared<std::vector<mer::LogEntry>>();
            sideBySide({[&] {
                *log = plainRead<mer::LogEntry, mer::LogStorage>(owner.kv, mer::LogRepo::keyOf(car),
                                                                  mer::LogEntry::fromJson);
            }});
            return log;
        });
    state.counters["entries"] = double(heavy::kLogEntries * state.range(0));
}
BENCHMARK(BM_LogTabStoreRead)->ArgName("times")->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The stored expenses' text (UTF-8) read into its members and entries by the
// fast member reader, each entry with its text, beside the SAX reader on the
// same text (parseJson, then the entries taken out of the value one by one).
void BM_ReadStoredMembers(benchmark::State& state) {
    HeavyOwner& owner = HeavyOwner::at(int(state.range(0)));
    const std::string utf8 = rt::toUtf8(*owner.kv.getString(mer::ExpenseRepo::keyOf(u"v1"_s)));
    constexpr rt::JsonLimits kOwnText{.maxBytes = std::numeric_limits<std::size_t>::max()};
    std::size_t entries = 0;
    inTurn(
        state,
        [&]() -> std::shared_ptr<const void> {
            entries = 0;
            rt::readJsonMembers(utf8, kOwnText,
                                {.list = "entries",
                                 .member = [](std::string_view, rt::Json value) { benchmark::DoNotOptimize(value); },
                                 .element = [&](rt::Json e, std::string_view text) {
                                     benchmark::DoNotOptimize(e);
                                     benchmark::DoNotOptimize(text);
                                     ++entries;
                                 }});
            return nullptr;
        },
        [&]() -> std::shared_ptr<const void> {
            rt::Json doc = rt::parseJson(utf8, kOwnText);
            for (auto it = doc.begin(); it != doc.end(); ++it) {
                if (it.key() != "entries") continue;
                for (rt::Json& e : *it) {
                    rt::Json taken = std::move(e);
                    benchmark::DoNotOptimize(taken);
                }
            }
            return nullptr;
        });
    state.counters["entries"] = double(entries);
    state.counters["bytes"] = double(utf8.size());
}
BENCHMARK(BM_ReadStoredMembers)->ArgName("times")->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return mer::bench::runWithQt(argc, argv); }
