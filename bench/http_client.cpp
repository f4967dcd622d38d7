// The Qt HTTP client against the loopback server: requests per second for
// small answers, and throughput for one large answer.
#include "runtime/http_client.h"
#include "tests/support/bench_main.h"
#include "tests/support/loopback_http_server.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

// Sends one request at a time and waits for its answer before the next, so the figures are for
// sequential requests with none in flight together. Server, client and request are set up ahead of
// the timed loop, so their cost stays out of the result. A wrong status or body length marks the
// run as an error instead of passing as a fast one.
void smallAnswers(benchmark::State& state) {
    mtest::LoopbackHttpServer server;
    server.setRecording(false);
    server.setFallback(mtest::ScriptedReply::ok(R"({"ok":true,"items":[1,2,3]})", "application/json"));
    auto client = rt::makeQtHttpClient();
    rt::HttpRequest request;
    request.url = server.url("/ping");
    request.headers = {{"Accept", "application/json"}, {"Authorization", "Bearer bench"}};
    for (auto _ : state) {
        rt::HttpResponse response = rt::waitFor(client->send(request));
        if (response.status != 200) state.SkipWithError("unexpected status");
        benchmark::DoNotOptimize(response);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(smallAnswers)->Name("http_client/small_answers")->UseRealTime()->Unit(benchmark::kMicrosecond);

void largeAnswer(benchmark::State& state) {
    const qsizetype size = 50 * 1024 * 1024;
    QByteArray body(size, '\0');
    // The bytes follow a pattern that repeats every 251 positions instead of one constant value:
    // index 1 gives 131, index 2 gives 262 % 251 = 11.
    for (qsizetype i = 0; i < size; ++i) body[i] = static_cast<char>(i * 131 % 251);
    mtest::LoopbackHttpServer server;
    server.setRecording(false);
    server.setFallback(mtest::ScriptedReply::ok(body, "application/octet-stream"));
    auto client = rt::makeQtHttpClient();
    rt::HttpRequest request;
    request.url = server.url("/clip.mp4");
    request.bodyTimeout = std::chrono::minutes(2);
    for (auto _ : state) {
        rt::HttpResponse response = rt::waitFor(client->send(request));
        if (response.body.size() != size) state.SkipWithError("short body");
        benchmark::DoNotOptimize(response);
    }
    // The rate counts body bytes only, not headers.
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(largeAnswer)->Name("http_client/50MB_answer")->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return mer::bench::runWithQt(argc, argv); }
