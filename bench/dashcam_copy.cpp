// Copying a clip set from a loopback camera to disk through a dashcam round,
// beside a plain HTTP download of the same bytes from the same server.
// MER_BENCH_MB sets the size of the clip set (default 256; 1024 for 1 GB).
#include "lib/core/dashcam/dashcam.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "runtime/http_client.h"
#include "runtime/task.h"
#include "tests/core/dashcam/fake_camera.h"
#include "tests/support/bench_main.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr qint64 kClip = 64LL * 1024 * 1024;

qint64 setBytes() {
    const qint64 mb = qEnvironmentVariableIntValue("MER_BENCH_MB");
    return (mb > 0 ? mb : 256) * 1024 * 1024;
}

struct Camera {
    mtest::FakeCamera cam;
    int clips = int(setBytes() / kClip);
    Camera() {
        cam.server.setRecording(false);
        const QByteArray bytes(kClip, 'v');  // shared by every clip
        QByteArray list = "v:1.0\nn:/Record/20240315_235959_NF.mp4,s:1\n";
        for (int i = 0; i < clips; ++i) {
            const QByteArray path = "/Record/20240315_10" + QByteArray::number(1000 + i).right(4) + "_NF.mp4";
            list += "n:" + path + ",s:1\n";
            cam.files[path] = bytes;
        }
        cam.routes["/blackvue_vod.cgi"] = mtest::ScriptedReply::ok(list);
    }
};

void BM_PlainDownload(benchmark::State& state) {
    Camera c;
    auto http = rt::makeQtHttpClient();
    for (auto _ : state) {
        for (const auto& [path, bytes] : c.cam.files) {
            rt::HttpRequest req;
            req.url = c.cam.server.url(QString::fromLatin1(path));
            req.headerTimeout = req.bodyTimeout = std::chrono::milliseconds(0);
            auto r = rt::waitFor(http->send(req));
            benchmark::DoNotOptimize(r.body.size());
        }
    }
    state.SetBytesProcessed(state.iterations() * c.clips * kClip);
}

void BM_DashcamRoundToDisk(benchmark::State& state) {
    Camera c;
    auto http = rt::makeQtHttpClient();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        mer::MemoryKvStore kv;
        mer::DashCam dc(kv, *http, rt::Clock::system());
        dc.setFiles(mer::openClipFilesIn(dir.path()));
        mer::DashCfg cfg;
        cfg.driver = QStringLiteral("blackvue");
        cfg.address = c.cam.host();
        cfg.capMb = 8192;
        rt::waitFor(dc.setCfg(cfg));
        state.ResumeTiming();
        rt::waitFor(dc.sync());
        if (dc.last()->pulled != c.clips) state.SkipWithError("not every clip was copied");
    }
    state.SetBytesProcessed(state.iterations() * c.clips * kClip);
}

}  // namespace

BENCHMARK(BM_PlainDownload)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DashcamRoundToDisk)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) { return mer::bench::runWithQt(argc, argv); }
