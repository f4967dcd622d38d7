// The service client against the loopback server, beside the bare HTTP client
// in the same run: 1,000 sequential small calls, and one 50 MB download. At
// the end the overhead of the service client over the bare client is printed.
#include "lib/core/service/api_client.h"
#include "runtime/http_client.h"
#include "tests/support/loopback_http_server.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCalls = 1000;
// Both downloads compare the received size with this exact number, 52,428,800 bytes.
constexpr qsizetype kBigSize = 50 * 1024 * 1024;
const char kSmallReply[] =
    R"({"data":[{"id":"e1","seq":1,"type":"dtc","code":"P0300"},{"id":"e2","seq":2,"type":"alert"}],"cursor":2})";

// Members are initialised in the order they are declared, and this order matters: base needs the
// server, and config(), which builds api, reads http. Destruction runs backwards, so api goes
// before the client it points to. The serverUrl callback captures this, so a Setup has to stay at
// its address while api is in use.
struct Setup {
    mtest::LoopbackHttpServer server;
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient();
    QString base = server.url("/").toString();
    mer::ApiClient api{config()};

    explicit Setup(mtest::ScriptedReply reply) {
        server.setRecording(false);
        // No path gets a reply of its own here, so the bare and the service client are both
        // answered by this one.
        server.setFallback(std::move(reply));
    }
    mer::ApiClient::Config config() {
        mer::ApiClient::Config c;
        c.client = http.get();
        c.serverUrl = [this] { return base; };
        c.token = [] { return std::optional<QString>(QStringLiteral("bench-token")); };
        c.locale = [] { return QStringLiteral("ar"); };
        c.region = [] { return std::optional<QString>(QStringLiteral("IQ")); };
        return c;
    }
};

mtest::ScriptedReply smallReply() { return mtest::ScriptedReply::ok(kSmallReply, "application/json"); }

QByteArray bigBody() {
    QByteArray body(kBigSize, '\0');
    // The product is taken first, then the remainder: i = 0, 1, 2 give 0, 131, 11. As 251 is prime
    // the pattern repeats only after 251 bytes. The product grows to about 6.9 billion, so i needs
    // a 64-bit type.
    for (qsizetype i = 0; i < kBigSize; ++i) body[i] = static_cast<char>(i * 131 % 251);
    return body;
}

// The same request the service client makes, built once by hand.
rt::HttpRequest bareRequest(const Setup& s) {
    rt::HttpRequest r;
    r.url = s.server.url("/api/v1/vehicles/v1/events?after=0&limit=50");
    // Language, region and token repeat the values in Setup::config(); change them together, or
    // the two sides no longer send equal requests.
    r.headers = {{"Accept", "application/json"},
                 {"Accept-Language", "ar"},
                 {"X-Mervane-Client", "desktop_macos/1.0.4/1"},
                 {"X-Mervane-Region", "IQ"},
                 {"Authorization", "Bearer bench-token"}};
    return r;
}

void bareCalls(benchmark::State& state) {
    Setup s(smallReply());
    const rt::HttpRequest request = bareRequest(s);
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            rt::HttpResponse response = rt::waitFor(s.http->send(request));
            // A run marked this way is left out of the printed overhead by ReportRuns.
            if (response.status != 200) state.SkipWithError("unexpected status");
            benchmark::DoNotOptimize(response);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
// The part after "bare/" has to match the "api/" benchmark and the text given to ratio() in
// Finalize, because the pair is found by name.
BENCHMARK(bareCalls)->Name("bare/1000_calls")->UseRealTime()->Repetitions(5)->Unit(benchmark::kMillisecond);

void apiCalls(benchmark::State& state) {
    Setup s(smallReply());
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            // Built inside the timed loop, so the cost of making the query counts towards the
            // service client, whereas the bare request is prepared before timing.
            mer::ApiQuery query{{QStringLiteral("after"), QStringLiteral("0")}, {QStringLiteral("limit"), QStringLiteral("50")}};
            rt::Json reply = rt::waitFor(s.api.call("GET", QStringLiteral("/vehicles/v1/events"), std::nullopt, query));
            // The call yields JSON rather than a status, so the reply is recognised by the "data"
            // member of kSmallReply.
            if (!reply.contains("data")) state.SkipWithError("unexpected reply");
            benchmark::DoNotOptimize(reply);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(apiCalls)->Name("api/1000_calls")->UseRealTime()->Repetitions(5)->Unit(benchmark::kMillisecond);

void bareDownload(benchmark::State& state) {
    // The body is made before the loop, which keeps its cost out of the measured time.
    Setup s(mtest::ScriptedReply::ok(bigBody(), "application/octet-stream"));
    rt::HttpRequest request;
    request.url = s.server.url("/media/clip.mp4");
    request.headers = {{"Accept", "*/*"}};
    for (auto _ : state) {
        rt::HttpResponse response = rt::waitFor(s.http->send(request));
        if (response.body.size() != kBigSize) state.SkipWithError("short body");
        benchmark::DoNotOptimize(response);
    }
    state.SetBytesProcessed(state.iterations() * kBigSize);
}
BENCHMARK(bareDownload)->Name("bare/50MB_download")->UseRealTime()->Repetitions(5)->Unit(benchmark::kMillisecond);

void apiDownload(benchmark::State& state) {
    Setup s(mtest::ScriptedReply::ok(bigBody(), "application/octet-stream"));
    for (auto _ : state) {
        QByteArray body = rt::waitFor(s.api.download(QStringLiteral("/media/clip.mp4")));
        if (body.size() != kBigSize) state.SkipWithError("short body");
        benchmark::DoNotOptimize(body);
    }
    state.SetBytesProcessed(state.iterations() * kBigSize);
}
BENCHMARK(apiDownload)->Name("api/50MB_download")->UseRealTime()->Repetitions(5)->Unit(benchmark::kMillisecond);

// Prints the usual table, then the service client's time over the bare client's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Repetitions also produce aggregate rows such as mean and median; counting those
            // would mix summaries into the sums.
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            std::string name = r.run_name.function_name;  // without "/real_time"
            Sum& sum = perIteration_[name];
            // Adjusted times are per iteration and in the benchmark's own unit. Both sides of a
            // pair use milliseconds, so their quotient has no unit.
            sum.real += r.GetAdjustedRealTime();
            sum.cpu += r.GetAdjustedCPUTime();
            ++sum.count;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        ratio("1000_calls");
        ratio("50MB_download");
    }

private:
    void ratio(const std::string& what) {
        const auto bare = perIteration_.find("bare/" + what);
        const auto api = perIteration_.find("api/" + what);
        // With a filter that runs only one side there is nothing to compare, and no line is
        // printed.
        if (bare == perIteration_.end() || api == perIteration_.end()) return;
        const Sum& b = bare->second;
        const Sum& a = api->second;
        if (b.real <= 0 || b.cpu <= 0) return;
        // For example, bare means of 40 ms and api means of 50 ms print 1.250, which is 25% more
        // time.
        std::printf("overhead %-14s api/bare: real time %.3f, CPU time %.3f (means of %d repetitions)\n", what.c_str(),
                    (a.real / a.count) / (b.real / b.count), (a.cpu / a.count) / (b.cpu / b.count), a.count);
    }
    struct Sum {
        double real = 0;
        double cpu = 0;
        int count = 0;
    };
    std::map<std::string, Sum> perIteration_;
};

}  // namespace

int main(int argc, char** argv) {
    // Repetitions of the bare and the service client runs are interleaved so
    // that a change of machine load hits both alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    bool given = false;
    // Only the start of the argument is compared, so an explicit "=false" also counts as given and
    // is kept.
    for (int i = 1; i < argc; ++i) given = given || std::string(argv[i]).starts_with("--benchmark_enable_random_interleaving");
    // The flag goes right after the program name. args holds a pointer into interleave, so that
    // string has to outlive the parsing.
    if (!given) args.insert(args.begin() + 1, interleave.data());
    argc = int(args.size());
    argv = args.data();
    // Initialize removes the flags it knows and lowers argc; whatever remains is reported as
    // unrecognised and ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Qt keeps a reference to argc and uses argv for as long as app lives, so both, and args
    // behind them, must remain valid until main returns.
    QCoreApplication app(argc, argv);
    RatioReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
