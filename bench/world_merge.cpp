// Merging the world car list (50,000 variant rows) into a catalog of
// realistic size: the merge itself, and the catalog sync's addWorld with how
// long the UI thread's event loop is kept from running meanwhile.
#include "lib/core/service/api_client.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/storage/kv_store.h"
#include "lib/core/catalog/world_cars.h"
#include "runtime/clock.h"
#include "tests/support/bench_main.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace world_merge_bench {

using rt::Json;

// The catalog sizes stay below the world sizes because both lists number their ids from 0: make-0
// to make-59 and model-0 to model-899 occur in both, so the merge meets known ids as well as new
// ones.
constexpr int kCatalogMakes = 60;
constexpr int kCatalogModels = 900;
constexpr int kCatalogVariants = 4000;
constexpr int kWorldMakes = 400;
constexpr int kWorldModels = 6000;
constexpr int kWorldVariants = 50000;

std::string id(const char* prefix, int n) { return prefix + std::to_string(n); }

// The service catalog: makes, models, detailed variants and code texts.
Json catalogJson() {
    // Each variant below carries one entry per key, so the six keys give 4,000 x 6 = 24,000
    // capability records.
    const Json capabilityKeys = {"carplay", "android_auto", "mirror", "camera", "usb_video", "wireless"};
    Json makes = Json::array(), models = Json::array(), variants = Json::array(), codes = Json::array();
    for (int i = 0; i < kCatalogMakes; ++i)
        makes.push_back({{"id", id("make-", i)},
                         {"names", {{"en", "Make " + std::to_string(i)}, {"ar", "ماركة " + std::to_string(i)}}},
                         {"aliases", {"M" + std::to_string(i)}}});
    // The modulo deals the models out evenly, 900 / 60 = 15 to a make; model-61 goes to make-1.
    for (int i = 0; i < kCatalogModels; ++i)
        models.push_back({{"id", id("model-", i)},
                          {"makeId", id("make-", i % kCatalogMakes)},
                          {"names", {{"en", "Model " + std::to_string(i)}}},
                          {"family", {{"en", "Family"}}},
                          {"description", {{"en", "A car of the catalog with a short description."}}},
                          {"bodyStyle", "sedan"}});
    // 4,000 variants over 900 models leave 400 over, so model-0 to model-399 get five variants and
    // the others four. yearFrom runs from 2015 to 2022 and so stays below the fixed yearTo.
    for (int i = 0; i < kCatalogVariants; ++i) {
        Json caps = Json::array();
        for (const auto& k : capabilityKeys)
            caps.push_back({{"key", k}, {"status", "verified"}, {"reason", {{"en", "Checked on a car"}}}});
        variants.push_back({{"id", id("variant-", i)},
                            {"modelId", id("model-", i % kCatalogModels)},
                            {"yearFrom", 2015 + i % 8},
                            {"yearTo", 2023},
                            {"trim", {{"en", "GLX"}, {"ar", "جي ال اكس"}}},
                            {"powertrain", "petrol"},
                            {"market", "IQ"},
                            {"capabilities", caps},
                            {"screenAccess", Json::array({{{"type", "dealer_menu"}, {"status", "verified"}}})}});
    }
    // Adding 100 keeps the number at three digits, so the codes run from P0100 (i = 0) to P0399 (i
    // = 299).
    for (int i = 0; i < 300; ++i)
        codes.push_back({{"id", id("def-", i)},
                         {"code", "P0" + std::to_string(100 + i)},
                         {"text",
                          {{"en", {{"title", "A fault"}, {"meaning", "What it means"}, {"causes", {"a", "b"}}}},
                           {"ar", {{"title", "عطل"}, {"meaning", "معناه"}}}}}});
    return {{"revision", 12},     {"schemaVersion", 1}, {"capabilityKeys", capabilityKeys},
            {"markets", {{{"code", "IQ"}, {"names", {{"en", "Iraq"}}}}}},
            {"makes", makes},     {"models", models},   {"variants", variants},
            {"codeDefinitions", codes}};
}

QByteArray gzip(const std::string& plain) {
    z_stream zs{};
    // Adding 16 to the 15 window bits makes zlib write a gzip header and trailer instead of its
    // own wrapper.
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream, so the buffer is sized after deflateInit2. With
    // at least that much room, the single deflate call with Z_FINISH can take the whole input
    // without a loop.
    QByteArray out(qsizetype(deflateBound(&zs, uLong(plain.size()))) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    // zlib counts the input in a 32-bit uInt here, so the text has to stay under 4 GiB.
    zs.avail_in = uInt(plain.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    // Cuts the buffer from the upper bound to the bytes really written; total_out is read before
    // deflateEnd releases the stream.
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

// The world list: its makes and models include the catalog's, and some of
// its variants are catalog variants.
QByteArray worldList() {
    static const char* engines[] = {"", "1.6", "1.6 T", "2.0", "2.0 T", "2.0 D", "1.5 T", "3.5", "2.4", "1.2 T"};
    static const char* trims[] = {"", "Base", "Sport", "Limited", "Generation 2", "Generation 3", "Premium", "Comfort"};
    Json makes = Json::array(), models = Json::array(), variants = Json::array();
    // World rows are arrays read by position, not objects with names, so the order of the fields
    // is part of the format. Json::array is spelled out because a bare brace list of pairs that
    // start with a string would turn into an object.
    for (int i = 0; i < kWorldMakes; ++i)
        makes.push_back(Json::array({id("make-", i), "World make " + std::to_string(i), i % 3 ? "" : "ماركة",
                                     Json::array({"W" + std::to_string(i)}), i % 10 == 0 ? 1 : 0}));
    // The second field is the make's index in the makes array, not its id: model-401 holds 1,
    // which is make-1. The order of the makes therefore matters.
    for (int i = 0; i < kWorldModels; ++i)
        models.push_back(Json::array({id("model-", i), i % kWorldMakes, "World model " + std::to_string(i), "",
                                      Json::array(), i % 2 ? "suv" : ""}));
    // Rows 0 to 1,999 reuse catalog variant ids, which needs kCatalogVariants to be at least
    // 2,000; the other 48,000 are new. The second field is an index into models. Since 6,000 is a
    // multiple of 20, 5, 8 and 10, row 6,000 equals row 0 in all but its id; another model count
    // changes how many such repeats there are.
    for (int i = 0; i < kWorldVariants; ++i)
        variants.push_back(Json::array({i < 2000 ? id("variant-", i) : id("wv-", i), i % kWorldModels, 2000 + i % 20,
                                        2005 + i % 20, i % 5 ? "petrol" : "diesel", trims[i % 8], "",
                                        engines[i % 10]}));
    const Json doc = {{"format", 1}, {"makes", makes}, {"models", models}, {"variants", variants}};
    return gzip(rt::dumpJson(doc));
}

// Built on the first call and then kept, so repeated runs of a benchmark function share one parsed
// bundle.
const mer::CatalogBundle& catalog() {
    static const mer::CatalogBundle bundle = mer::CatalogBundle::fromJson(catalogJson());
    return bundle;
}
const QByteArray& world() {
    static const QByteArray bytes = worldList();
    return bytes;
}

void mergeOnly(benchmark::State& state) {
    // Both inputs are fetched before the loop, which keeps building and compressing them out of
    // the measured time. The base is const, so each pass merges into the same catalog.
    const mer::CatalogBundle& base = catalog();
    const QByteArray& bytes = world();
    std::size_t variants = 0;
    for (auto _ : state) {
        auto merged = mer::addWorldCars(base, bytes);
        // SkipWithError does not leave the loop body, so the next line still has to check for an
        // empty result.
        if (!merged) state.SkipWithError("merge failed");
        variants = merged ? merged->variants().size() : 0;
        benchmark::DoNotOptimize(merged);
    }
    state.counters["variants"] = double(variants);
    state.counters["gzip_kB"] = double(bytes.size()) / 1024.0;
    // The rate counts world rows read, not the variants in the merged catalog, which the counter
    // above reports.
    state.SetItemsProcessed(state.iterations() * kWorldVariants);
}
BENCHMARK(mergeOnly)->Name("world_merge/addWorldCars_50k")->UseRealTime()->Unit(benchmark::kMillisecond);

// A blob store in memory that answers reads with copies.
class Blobs final : public mer::BlobStore {
public:
    // A key that is not stored gives an empty optional. The key is a reference held by a
    // coroutine, so the caller's string must live until the body has run.
    rt::Task<std::optional<QByteArray>> read(const QString& key) override {
        const auto it = blobs.find(key);
        if (it == blobs.end()) co_return std::nullopt;
        co_return std::optional<QByteArray>(it->second);
    }
    rt::Task<void> write(const QString& key, QByteArray bytes) override {
        blobs[key] = std::move(bytes);
        co_return;
    }
    std::map<QString, QByteArray> blobs;
};

// The whole addWorld of the catalog sync. The UI thread keeps a heartbeat
// timer running; the longest gap between two beats is the longest time the
// UI thread was kept from its event loop.
void addWorldOnTheUiThread(benchmark::State& state) {
    // The hash is taken over the compressed bytes. The same string is the manifest's sha256 and
    // the key in the blob store, so the two have to change together.
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(world(), QCryptographicHash::Sha256).toHex());
    const Json manifest = {{"revision", 12},
                           {"bundle", {{"url", "/b.json"}, {"sha256", std::string(64, 'a')}}},
                           {"assets", {{{"id", "world"}, {"url", "/w.gz"}, {"sha256", sha.toStdString()},
                                        {"kind", "cars"}}}}};
    mer::MemoryKvStore kv;
    // The store is filled once, before the loop, and each pass builds its sync over it. The
    // revision in the manifest is the one catalogJson gives.
    rt::waitFor(kv.setJson(QStringLiteral("catalog.active"),
                           Json{{"etag", "\"e\""}, {"manifest", manifest}, {"bundle", rt::dumpJson(catalogJson())}}));
    Blobs blobs;
    blobs.blobs[sha] = world();
    // addWorld makes no request; the client is there because the sync needs one.
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    mer::ApiClient::Config config;
    // The config takes a raw pointer, so http keeps ownership; being declared before api, it is
    // destroyed after it.
    config.client = http.get();
    config.serverUrl = [] { return QStringLiteral("http://127.0.0.1:9"); };
    config.token = [] { return std::optional<QString>(); };
    config.locale = [] { return QStringLiteral("en"); };
    config.region = [] { return std::optional<QString>(); };
    mer::ApiClient api(std::move(config));
    rt::Clock& clock = rt::Clock::system();

    using Steady = std::chrono::steady_clock;
    double worstGapMs = 0, sumGapMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new sync for each pass starts without an earlier pass's merge in memory. Building and
        // loading it happen while the timer is paused, so only addWorld and the heartbeat are
        // timed.
        auto sync = std::make_unique<mer::CatalogSync>(api, kv, blobs, clock);
        sync->load();
        state.ResumeTiming();

        // Set before the timer starts, so the wait for the first beat counts as a gap too.
        Steady::time_point last = Steady::now();
        double gapMs = 0;
        // The callback keeps the longest gap: beats at 2, 5 and 45 ms give gaps of 2, 3 and 40, so
        // 40 stays. It holds last and gapMs by reference, and both outlive the timer.
        rt::Timer beat(clock, rt::Micros(0), [&] {
            const auto now = Steady::now();
            gapMs = std::max(gapMs, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        }, true);
        rt::waitFor(sync->addWorld());
        const auto end = Steady::now();
        // Closes the last gap by hand. Work that blocks right up to the end has no beat after it
        // and would otherwise be missed; with no beat at all, the whole call counts as one gap.
        gapMs = std::max(gapMs, std::chrono::duration<double, std::milli>(end - last).count());
        beat.cancel();
        if (!sync->worldRevision()) state.SkipWithError("world list not merged");

        // Destroying the sync is kept out of the time. Timing resumes before the pass ends, so the
        // next one can pause it again.
        state.PauseTiming();
        worstGapMs = std::max(worstGapMs, gapMs);
        sumGapMs += gapMs;
        sync.reset();
        state.ResumeTiming();
    }
    // Longest gaps of 10, 30 and 20 ms in three passes give a maximum of 30 and a mean of 20.
    state.counters["ui_blocked_max_ms"] = worstGapMs;
    state.counters["ui_blocked_mean_ms"] = sumGapMs / double(state.iterations());
}
// Wall time is used because the default, the CPU time of the main thread, leaves out waiting and
// work done on other threads.
BENCHMARK(addWorldOnTheUiThread)
    ->Name("world_merge/addWorld_ui_thread")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace world_merge_bench

int main(int argc, char** argv) { return mer::bench::runWithQt(argc, argv); }
