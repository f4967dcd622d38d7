// The controller's start-up with a realistic store (a catalog of about 24 MB,
// five vehicles with 2,000 log entries each) to its first notification,
// beside loading the same store contents alone (opening the SQLite store and
// reading every value as JSON). The kept catalog is read on a worker thread
// after that notification; the last benchmark measures until it is in force.
#include "lib/controller/app_controller.h"
#include "lib/controller/secret_store.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/records/car_events.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "plugins/preferences_plugin.h"
#include "runtime/channel.h"
#include "runtime/http_client.h"
#include "runtime/task.h"
#include "tests/core/records/catalog_fixture.h"
#include "tests/support/bench_main.h"
#include "tests/support/feature_fakes.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kVehicles = 5;
constexpr int kEntries = 2000;

QTemporaryDir& workDir() {
    static QTemporaryDir dir;
    return dir;
}

QString dbFile() { return workDir().filePath(u"controller.sqlite"_s); }

// Nothing answers: start-up makes no request.
class NoService : public rt::HttpClient {
public:
    rt::Task<rt::HttpResponse> send(rt::HttpRequest) override {
        throw rt::HttpFailure(u"offline"_s);
        co_return rt::HttpResponse();
    }
};

// Opens the program's store over a fresh preferences plug-in (read from disk).
struct OpenStore {
    std::shared_ptr<plugins::PreferencesPlugin> plugin;
    std::unique_ptr<mer::PrefsKvStore> kv;
    OpenStore() {
        plugin = std::make_shared<plugins::PreferencesPlugin>(dbFile());
        plugin->registerWith(rt::ChannelRegistry::instance());
        kv = rt::waitFor(mer::PrefsKvStore::open());
    }
    ~OpenStore() {
        kv.reset();
        rt::ChannelRegistry::instance().setHandler(QString::fromLatin1(plugins::PreferencesPlugin::kChannel), {});
    }
};

// Fills the store once.
qint64 fill() {
    static const qint64 bytes = [] {
        QFile::remove(dbFile());
        OpenStore s;
        qint64 total = 0;
        const std::string text = records_fixture::makeCatalogText();
        total += qint64(text.size());
        rt::Json active = {{"bundle", text},
                           {"manifest", {{"revision", 42}, {"schemaVersion", 1}, {"assets", rt::Json::array()}}},
                           {"etag", "e42"}};
        rt::waitFor(s.kv->setJson(QString::fromLatin1(mer::CatalogSync::kActiveKey), active));
        rt::Json garage = rt::Json::array();
        for (int v = 0; v < kVehicles; ++v) {
            const QString id = QString::asprintf("car-%d", v);
            garage.push_back({{"id", id.toStdString()},
                              {"variantId", records_fixture::fixtureId("va", v * 7)},
                              {"nickname", "Car"},
                              {"usageCountry", "IQ"},
                              {"_dirty", false}});
            rt::Json entries = rt::Json::array();
            for (int i = 0; i < kEntries; ++i) {
                mer::LogEntry e;
                e.id = QString::asprintf("log-%d-%05d", v, i);
                e.vehicleId = id;
                e.occurredAt = rt::Instant::fromMicros(1700000000000000LL + qint64(i) * 3600000000LL);
                e.title = u"Oil change and filters"_s;
                e.body = u"Done at the usual workshop."_s;
                e.rev = i + 1;
                entries.push_back(e.toLocalJson());
            }
            rt::Json state = {{"entries", entries},
                              {"cursor", kEntries},
                              {"pendingPut", rt::Json::array()},
                              {"pendingDelete", rt::Json::array()},
                              {"refused", rt::Json::array()}};
            total += qint64(rt::dumpJson(state).size());
            rt::waitFor(s.kv->setJson(u"log."_s + id, state));
        }
        rt::waitFor(s.kv->setJson(u"garage.vehicles"_s, garage));
        rt::waitFor(s.kv->setString(u"garage.current"_s, u"car-0"_s));
        return total;
    }();
    return bytes;
}

// Opening the store and reading every value: the work any start-up does.
void BM_LoadStoreAlone(benchmark::State& state) {
    state.counters["bytes"] = double(fill());
    for (auto _ : state) {
        OpenStore s;
        qint64 values = 0;
        for (const QString& k : s.kv->keys())
            if (s.kv->getJson(k)) ++values;
        benchmark::DoNotOptimize(values);
    }
}
BENCHMARK(BM_LoadStoreAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening the store, building the controller and running init: the timing
// ends with init (its first notification), or with `untilCatalog` once the
// kept catalog (read on a worker thread) is in force too. The catalog is
// checked either way, outside the timing when it is not measured.
void runInit(benchmark::State& state, bool untilCatalog) {
    state.counters["bytes"] = double(fill());
    NoService http;
    mer::FileSecretStore secrets(workDir().filePath(u"secrets.json"_s));
    for (auto _ : state) {
        OpenStore s;
        mer::MemoryBlobStore blobs;
        mtest::QuietWiring wiring;
        mtest::ListedLanguages languages{QStringList()};
        mer::AppController app(wiring.deps(blobs, *s.kv, secrets, http, rt::Clock::system(), languages));
        bool notified = false;
        app.addListener([&] { notified = true; });
        rt::waitFor(app.init());
        if (!untilCatalog) state.PauseTiming();
        rt::waitFor(app.catalogSync().load());
        const bool loaded = notified && app.vehicles().size() == std::size_t(kVehicles) && app.currentVariant();
        app.dispose();
        if (!untilCatalog) state.ResumeTiming();
        if (!loaded) {
            state.SkipWithError("start-up did not load the store");
            break;
        }
    }
}

void BM_InitToFirstNotification(benchmark::State& state) { runInit(state, false); }
BENCHMARK(BM_InitToFirstNotification)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InitToCatalogInForce(benchmark::State& state) { runInit(state, true); }
BENCHMARK(BM_InitToCatalogInForce)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return mer::bench::runWithQt(argc, argv); }
