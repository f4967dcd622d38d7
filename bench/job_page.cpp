// Opening a job on the desk's job page: the job card of a job with 200 work
// lines and 50 photos answered from the desk's offline cache (the service is
// unreachable) and read into its record, with its live card of 10 sessions
// read beside it; against reading the same two JSON bodies alone, in the
// same run. The ratio of the two is the cost of the offline layer.
#include "lib/core/desk/jobs.h"
#include "lib/core/desk/live.h"
#include "lib/core/desk/offline/offline.h"
#include "tests/core/desk/desk_send.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "runtime/json.h"
#include "runtime/task.h"
#include "tests/support/bench_main.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace job_page_bench {

// Builds two JSON bodies, a job card and a live card, and times turning them into a DeskJob and a
// LiveCard by two routes. One route sends the card's request through a DeskSync whose transport
// throws by then, after one good read; the other parses the card from text. The live card is
// parsed from text in both, so the two timings differ in how the job card's JSON is obtained.
rt::Json jobCard() {
    rt::Json lines = rt::Json::array();
    for (int i = 0; i < 200; ++i)
        lines.push_back({{"id", i + 1}, {"kind", i % 3 ? "part" : "labor"}, {"name", "Brake pad set, front axle " + std::to_string(i)},
                         {"qty", 1.5}, {"price", 12500}, {"total", 18750}, {"cost", 9000}, {"technician", "Sami"}, {"itemId", 400 + i}});
    rt::Json photos = rt::Json::array();
    for (int i = 0; i < 50; ++i) photos.push_back({{"id", 900 + i}, {"stage", i % 2 ? "after" : "before"}});
    rt::Json payments = rt::Json::array();
    for (int i = 0; i < 5; ++i) payments.push_back({{"id", i}, {"amount", 10000}, {"day", "2026-03-05"}, {"account", "cash"}});
    // The sums agree with the lists above: 200 lines of 1.5 x 12500 = 18750 make the total of
    // 3750000, and five payments of 10000 make the 50000 paid, which leaves 3700000. Change a
    // count or a price and these figures have to follow.
    return {{"id", 5},
            {"no", "J-1042"},
            {"status", "working"},
            {"open", true},
            {"currency", "IQD"},
            {"car", {{"id", 31}, {"label", "Toyota Camry 2018"}, {"plate", "12345 B"}, {"km", 120500}}},
            {"customer", {{"id", 9}, {"name", "Ali Hassan"}, {"phone", "07701234567"}}},
            {"complaint", "Squeal from the front brakes when stopping"},
            {"lines", lines},
            {"photos", photos},
            {"money", {{"total", 3750000}, {"paid", 50000}, {"left", 3700000}, {"payments", payments}, {"accounts", {"cash", "card"}}}}};
}

rt::Json liveCard() {
    rt::Json sessions = rt::Json::array();
    for (int s = 0; s < 10; ++s) {
        rt::Json cols = rt::Json::array();
        // The leading "0" gives two-digit ids, 00-a to 07-a, only while there are at most ten
        // columns.
        for (int c = 0; c < 8; ++c) cols.push_back({{"id", "0" + std::to_string(c) + "-a"}, {"name", "Engine speed"}, {"unit", "rpm"}, {"digits", 0}});
        sessions.push_back({{"id", s + 1}, {"moment", s == 0 ? "before" : "after"}, {"by", "Sami"}, {"startedAt", "2026-03-05T10:00:00Z"},
                            {"seconds", 600}, {"received", 600}, {"columns", cols}});
    }
    rt::Json tail = rt::Json::array();
    // A row is a time step followed by eight values, one for each of the eight columns of a
    // session, so the two counts must change together. The last row starts at 59 x 1000 = 59000
    // and is also sent as "last".
    for (int r = 0; r < 60; ++r) tail.push_back({r * 1000, 812.5, 40, 90, 1.2, 14.1, 30, 2.5, 0.8});
    return {{"sessions", sessions}, {"now", {{"state", "live"}, {"session", sessions[9]}, {"last", tail.back()}, {"tail", tail}, {"age", 1}}},
            {"compare", {{"before", 1}, {"after", 2}}}, {"open", true}};
}

// The transport lambda held by the DeskSync captures this, so a Desk must stay where it was built.
// The desk member is declared last and therefore destroyed first, while the card and the flag that
// the lambda reads still exist.
struct Desk {
    rt::FakeClock clock{rt::Instant::fromMicros(1767261600000000LL)};
    mer::MemoryKvStore kv;
    mer::MemoryBlobStore blobs;
    bool down = false;
    rt::Json card = jobCard();
    std::unique_ptr<mer::DeskSync> desk;

    // Being a coroutine, it hands the exception to its task instead of throwing out of the call
    // itself, so the failure arrives the way a failed request would.
    rt::Task<rt::Json> answer() {
        if (down) throw mer::NetworkException(QStringLiteral("connection_refused"));
        co_return card;
    }

    Desk() {
        // The transport ignores its arguments: whatever the method or path, the answer is the job
        // card, or the exception once down is set.
        desk = std::make_unique<mer::DeskSync>(
            blobs, kv,
            [this](QByteArray, QString, std::optional<rt::Json>, mer::ApiHeaders, std::optional<mer::ApiQuery>,
                   std::optional<std::chrono::milliseconds>) { return answer(); },
            [] { return std::optional<qint64>(7); }, clock, [] { return QStringLiteral("user-1"); });
        // One read while connected fills the cache; then the service goes away.
        rt::waitFor(desktest::send(*desk, "GET", QStringLiteral("/shop/jobs/5/card"), std::nullopt, std::nullopt));
        // Set only after waitFor has returned. Set any earlier, the first read would fail too and
        // there would be no answer to keep.
        down = true;
    }
};

void BM_OpenJobFromDeskCache(benchmark::State& state) {
    Desk d;
    const std::string live = rt::dumpJson(liveCard());
    for (auto _ : state) {
        // The path has to match the one read in the constructor, as that is the only request
        // answered while connected.
        const rt::Json answer = rt::waitFor(desktest::send(*d.desk, "GET", QStringLiteral("/shop/jobs/5/card"), std::nullopt, std::nullopt));
        mer::DeskJob job = mer::DeskJob::of(answer);
        mer::LiveCard card = mer::LiveCard::of(rt::parseJson(std::string_view(live)));
        benchmark::DoNotOptimize(job);
        benchmark::DoNotOptimize(card);
    }
}
BENCHMARK(BM_OpenJobFromDeskCache)->Unit(benchmark::kMicrosecond);

void BM_ReadTheBodiesAlone(benchmark::State& state) {
    // Both bodies are turned into text before the loop, so building and dumping them is not timed,
    // while parsing them is.
    const std::string job = rt::dumpJson(jobCard());
    const std::string live = rt::dumpJson(liveCard());
    for (auto _ : state) {
        mer::DeskJob j = mer::DeskJob::of(rt::parseJson(std::string_view(job)));
        mer::LiveCard card = mer::LiveCard::of(rt::parseJson(std::string_view(live)));
        benchmark::DoNotOptimize(j);
        benchmark::DoNotOptimize(card);
    }
}
BENCHMARK(BM_ReadTheBodiesAlone)->Unit(benchmark::kMicrosecond);

}  // namespace job_page_bench

int main(int argc, char** argv) { return mer::bench::runWithQt(argc, argv); }
