// Listing a camera's clips: the DDPAI driver over a loopback camera whose
// front list holds N entries, beside the same answer fetched and parsed as
// JSON without building the clip list. The driver should cost about as much
// per entry at 100,000 entries as at 10,000.
#include "lib/core/dashcam/dashcam_drivers.h"
#include "runtime/http_client.h"
#include "runtime/json.h"
#include "runtime/task.h"
#include "tests/core/dashcam/fake_camera.h"
#include "tests/support/bench_main.h"

#include <benchmark/benchmark.h>

namespace {

// Builds the camera's listing answer. The number in each name starts at 100000, so it keeps six
// digits up to 900,000 entries and no two names are equal.
QByteArray frontList(int entries) {
    QByteArray files;
    files.reserve(qsizetype(entries) * 64);
    for (int i = 0; i < entries; ++i) {
        // The comma goes before every entry but the first, so zero entries still give a valid
        // empty array.
        if (i) files += ',';
        files += R"({"name":"2024031510)" + QByteArray::number(100000 + i) + R"(_F.mp4","size":2048,"starttime":)" +
                 QByteArray::number(1710512553 + i) + '}';
    }
    return R"({"errcode":0,"data":{"file":[)" + files + "]}}";
}

// The list is built once, before timing starts. The handler keeps `this`, so the object must stay
// where it was made.
struct DdpaiCamera {
    mtest::FakeCamera cam;
    QByteArray list;
    explicit DdpaiCamera(int entries) : list(frontList(entries)) {
        cam.server.setRecording(false);
        cam.server.setHandler([this](const mtest::RecordedRequest& r) -> std::optional<mtest::ScriptedReply> {
            // Takes all that follows the first "cmd=", so the command must end the target:
            // "/vcam/cmd.cgi?cmd=APP_PlaybackListReq" gives "APP_PlaybackListReq".
            const QByteArray cmd = r.target.mid(r.target.indexOf("cmd=") + 4);
            // Here `data` is a string that itself holds JSON, unlike the listing's plain object.
            if (cmd == "API_RequestSessionID")
                return mtest::ScriptedReply::ok(R"({"errcode":0,"data":"{\"acSessionId\":\"7\"}"})");
            if (cmd == "APP_PlaybackListReq") return mtest::ScriptedReply::ok(list);
            return mtest::ScriptedReply::ok(R"({"errcode":0})");
        });
    }
};

void BM_ListingAsJson(benchmark::State& state) {
    DdpaiCamera c(int(state.range(0)));
    auto http = rt::makeQtHttpClient();
    for (auto _ : state) {
        rt::HttpRequest req;
        req.method = "POST";
        req.url = c.cam.server.url(QStringLiteral("/vcam/cmd.cgi?cmd=APP_PlaybackListReq"));
        req.body = "{}";
        // An entry takes 69 bytes with its comma, so 100,000 of them need a limit above 6.9 MB.
        req.maxBodyBytes = mer::DcLink::kMaxListing;
        const rt::HttpResponse r = rt::waitFor(http->send(req));
        benchmark::DoNotOptimize(rt::parseJson(r.body));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DdpaiListing(benchmark::State& state) {
    DdpaiCamera c(int(state.range(0)));
    auto http = rt::makeQtHttpClient();
    const mer::DdpaiDriver driver;
    for (auto _ : state) {
        // A new link each time keeps one listing's link state out of the next; the HTTP client is
        // shared.
        auto link = std::make_shared<mer::DcLink>(*http, c.cam.base(), nullptr, nullptr, std::chrono::seconds(4), nullptr);
        const auto clips = rt::waitFor(mer::listClips(&driver, link, false));
        // A listing that lost entries would otherwise pass for a fast one.
        if (clips.size() != state.range(0)) state.SkipWithError("not every clip was listed");
    }
    // Counted per entry, so a cost that grows linearly shows the same rate at both sizes.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ListingAsJson)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DdpaiListing)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return mer::bench::runWithQt(argc, argv); }
