// Copying a clip set from a loopback camera to disk through a dashcam round,
// beside a plain HTTP download of the same bytes from the same server; and
// uploading it from disk to the loopback Drive in resumable pieces, beside a
// plain loopback upload of the same bytes.
// The copy round is also run inside the program's controller with the
// dashcam page shown in an offscreen window drawing 60 frames a second,
// against the same round with no page shown (BM_RoundInApp/0 and /1): the
// page must not slow the copy.
// BM_RoundInApp also counts the processor time the UI thread gives to frames
// and to the window's events (layout, paint), per copied clip ("ui_ms_clip"):
// with the page shown less without is the page's cost, steadier than the
// wall time on a loaded machine.
// BM_RoundAgainstCurl: the round to disk against `curl -o` fetching the same
// clips from the same camera into files (one curl process for the set, its
// connection kept), in turns, nine times each; counters `ms` and `curl_ms`
// (medians), `spread_ms` and `curl_spread_ms` (highest less lowest), `ratio`
// (of the medians). curl's time runs from its start to its end.
// MER_BENCH_MB sets the size of the clip set (default 256; 1024 for 1 GB).
// MER_BENCH_DRAWN=1 draws the shown page before the rounds and again once the
// round's camera settings are stored, so that neither its first drawing (the
// cost of opening it, which bench_page_open measures) nor the redrawing of the
// settings is counted in the copy.
#include "bench/against.h"
#include "bench/thread_cpu.h"
#include "lib/core/dashcam/dashcam.h"
#include "lib/core/look/look.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/kit/style.h"
#include "lib/ui/dashcam/dashcam_screen.h"
#include "tests/support/app_harness.h"
#include "tests/support/routing_http_client.h"
#include "toolkit/qt/renderer.h"
#include "toolkit/tk.h"
#include "lib/core/storage/kv_store.h"
#include "runtime/clock.h"
#include "runtime/http_client.h"
#include "runtime/task.h"
#include "tests/core/dashcam/fake_camera.h"
#include "tests/core/dashcam/fake_drive.h"
#include "tests/support/bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

using mer::bench::threadCpuMs;

// Adds up the UI thread's processor time in frames and in the events of
// widgets, counted once at the outermost level.
class UiClockApp final : public QApplication {
public:
    using QApplication::QApplication;
    static double spent() { return spent_; }
    template <typename F>
    static void timed(F&& f) {
        if (counting_) {
            f();
            return;
        }
        counting_ = true;
        const double t0 = threadCpuMs();
        f();
        spent_ += threadCpuMs() - t0;
        counting_ = false;
    }
    bool notify(QObject* receiver, QEvent* e) override {
        if (counting_ || !receiver->isWidgetType()) return QApplication::notify(receiver, e);
        bool handled = false;
        timed([&] { handled = QApplication::notify(receiver, e); });
        return handled;
    }

private:
    static inline double spent_ = 0;
    static inline bool counting_ = false;
};

constexpr qint64 kClip = 64LL * 1024 * 1024;

qint64 setBytes() {
    const qint64 mb = qEnvironmentVariableIntValue("MER_BENCH_MB");
    return (mb > 0 ? mb : 256) * 1024 * 1024;
}

// The camera answers from a thread of its own, as a camera is a device of its
// own: its sending is no work of the copy. (On the copy's own thread it was:
// the round paid for the camera's writes to its sockets, about a sixth of the
// round's processor time, while curl, a process of its own, ran beside them.)
struct Camera {
    QThread thread;
    QObject home;  // in the camera's thread
    std::unique_ptr<mtest::FakeCamera> made;
    mtest::FakeCamera* cam = nullptr;
    int clips = int(setBytes() / kClip);
    Camera() {
        home.moveToThread(&thread);
        thread.start();
        inThread([this] {
            made = std::make_unique<mtest::FakeCamera>();
            cam = made.get();
            cam->server.setRecording(false);
            const QByteArray bytes(kClip, 'v');  // shared by every clip
            QByteArray list = "v:1.0\nn:/Record/20240315_235959_NF.mp4,s:1\n";
            for (int i = 0; i < clips; ++i) {
                const QByteArray path = "/Record/20240315_10" + QByteArray::number(1000 + i).right(4) + "_NF.mp4";
                list += "n:" + path + ",s:1\n";
                cam->files[path] = bytes;
            }
            cam->routes["/blackvue_vod.cgi"] = mtest::ScriptedReply::ok(list);
        });
    }
    ~Camera() {
        inThread([this] { made.reset(); });
        thread.quit();
        thread.wait();
    }
    void inThread(const std::function<void()>& f) { QMetaObject::invokeMethod(&home, f, Qt::BlockingQueuedConnection); }
};

void BM_PlainDownload(benchmark::State& state) {
    Camera c;
    auto http = rt::makeQtHttpClient();
    for (auto _ : state) {
        for (const auto& [path, bytes] : c.cam->files) {
            rt::HttpRequest req;
            req.url = c.cam->server.url(QString::fromLatin1(path));
            req.headerTimeout = req.bodyTimeout = std::chrono::milliseconds(0);
            auto r = rt::waitFor(http->send(req));
            benchmark::DoNotOptimize(r.body.size());
        }
    }
    state.SetBytesProcessed(state.iterations() * c.clips * kClip);
}

// A dashcam service set up to copy the camera's clips into a folder of its own.
struct RoundToDisk {
    QTemporaryDir dir;
    mer::MemoryKvStore kv;
    mer::DashCam dc;
    RoundToDisk(const Camera& c, rt::HttpClient& http) : dc(kv, http, rt::Clock::system(), mer::DcReach::noSocket(), mer::DashCam::noCarName()) {
        dc.setFiles(mer::openClipFilesIn(dir.path()));
        mer::DashCfg cfg;
        cfg.driver = QStringLiteral("blackvue");
        cfg.address = c.cam->host();
        cfg.capMb = 8192;
        rt::waitFor(dc.setCfg(cfg));
    }
};

void BM_DashcamRoundToDisk(benchmark::State& state) {
    Camera c;
    auto http = rt::makeQtHttpClient();
    for (auto _ : state) {
        state.PauseTiming();
        RoundToDisk round(c, *http);
        state.ResumeTiming();
        rt::waitFor(round.dc.sync());
        if (round.dc.last()->pulled != c.clips) state.SkipWithError("not every clip was copied");
    }
    state.SetBytesProcessed(state.iterations() * c.clips * kClip);
}

// curl fetching every clip of the camera into a file of `dir`, the camera
// answering meanwhile; the milliseconds it took, or -1.
double curlMs(const Camera& c, const QString& dir) {
    QStringList args{QStringLiteral("-s"), QStringLiteral("--fail")};
    int i = 0;
    for (const auto& [path, bytes] : c.cam->files) {
        args << c.cam->server.url(QString::fromLatin1(path)).toString() << QStringLiteral("-o") << dir + QStringLiteral("/clip") + QString::number(i++);
    }
    QProcess p;
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("curl"), args);
    loop.exec();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? ms : -1;
}

void BM_RoundAgainstCurl(benchmark::State& state) {
    Camera c;
    auto http = rt::makeQtHttpClient();
    std::vector<double> mine, curl;
    for (auto _ : state) {
        {
            QTemporaryDir dir;
            curl.push_back(curlMs(c, dir.path()));
            if (curl.back() < 0) state.SkipWithError("curl failed");
        }
        RoundToDisk round(c, *http);
        QElapsedTimer t;
        t.start();
        rt::waitFor(round.dc.sync());
        mine.push_back(double(t.nsecsElapsed()) / 1e6);
        state.SetIterationTime(mine.back() / 1000);
        if (round.dc.last()->pulled != c.clips) state.SkipWithError("not every clip was copied");
    }
    mer::bench::countAgainst(state, mine, curl, "curl", "_ms");
}

// The round through the controller's dashcam service; with `shown` its page
// is on screen (offscreen) and every frame is drawn. One round a run (the
// service remembers what it copied), repeated.
void BM_RoundInApp(benchmark::State& state) {
    const bool shown = state.range(0) == 1;
    Camera c;
    auto real = rt::makeQtHttpClient();
    rt::FakeClock clock;
    mtest::AppHarness h(clock);
    h.storeText("training.offered", "1");
    mtest::RoutingHttpClient routed(*real, h.http, c.cam->server.port());
    h.client = &routed;
    h.start();
    mer::DashCam& dc = h.app->dashcam();
    std::unique_ptr<tk::qt::Host> host;
    // With MER_BENCH_DRAWN=1 the shown page is drawn as it stands before the
    // copy: once opened, and again once the round's settings are stored.
    auto drawn = [&] {
        if (!host || qEnvironmentVariableIntValue("MER_BENCH_DRAWN") != 1) return;
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            host->drawFrame();
        }
        host->repaint();
    };
    if (shown) {
        const mer::MerStyle style;
        host = std::make_unique<tk::qt::Host>(h.wrap(tk::App({.home = std::make_shared<mer::DashCamScreen>(),
                                                              .theme = mer::buildTheme(mer::builtInLightPalette(), tk::Brightness::light, style),
                                                              .themeMode = tk::ThemeMode::light,
                                                              .locale = tk::Locale{QStringLiteral("en")},
                                                              .localizationsDelegates = mer::appDelegates()})),
                                              clock);
        host->setAttribute(Qt::WA_DontShowOnScreen);
        host->resize(900, 1200);
        host->show();
        host->drawFrame();
        drawn();
    }
    // The program's clock moves with the wall clock, a frame every 16 ms.
    QTimer frames;
    frames.setInterval(16);
    QObject::connect(&frames, &QTimer::timeout, [&] {
        UiClockApp::timed([&] {
            clock.advance(rt::milliseconds(16));
            if (host) host->drawFrame();
        });
    });
    frames.start();
    double uiMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        dc.setFiles(mer::openClipFilesIn(dir.path()));
        mer::DashCfg cfg;
        cfg.driver = QStringLiteral("blackvue");
        cfg.address = c.cam->host();
        cfg.capMb = 8192;
        rt::waitFor(dc.setCfg(cfg));
        drawn();
        state.ResumeTiming();
        const double ui0 = UiClockApp::spent();
        rt::waitFor(dc.sync());
        uiMs += UiClockApp::spent() - ui0;
        if (dc.last()->pulled != c.clips) state.SkipWithError("not every clip was copied");
    }
    frames.stop();
    state.counters["ui_ms_clip"] = uiMs / double(state.iterations() * c.clips);
    if (host) {
        host->setRoot(tk::SizedBox::shrink());
        host->drawFrame();
    }
    host.reset();
    // The page's views go now, not inside the next run's copy.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.SetBytesProcessed(state.iterations() * c.clips * kClip);
}

class BenchAccount final : public mer::DriveAccount {
public:
    bool configured() const override { return true; }
    std::optional<QString> email() const override { return QStringLiteral("me@example.org"); }
    rt::Task<std::optional<QString>> token() override { co_return std::optional<QString>(QStringLiteral("tok")); }
    rt::Task<void> forget(QString) override { co_return; }
    rt::Task<bool> link() override { co_return true; }
    rt::Task<void> unlink() override { co_return; }
};

int uploadClips() { return int(setBytes() / kClip); }

void BM_PlainUpload(benchmark::State& state) {
    mtest::LoopbackHttpServer server;
    server.setRecording(false);
    server.setFallback(mtest::ScriptedReply::withStatus(200));
    auto http = rt::makeQtHttpClient();
    const QByteArray bytes(kClip, 'v');
    for (auto _ : state) {
        for (int i = 0; i < uploadClips(); ++i) {
            rt::HttpRequest req;
            req.method = "PUT";
            req.url = server.url(QStringLiteral("/upload/") + QString::number(i));
            req.body = bytes;
            req.hasBody = true;
            req.headerTimeout = req.bodyTimeout = std::chrono::milliseconds(0);
            auto r = rt::waitFor(http->send(req));
            if (r.status != 200) state.SkipWithError("upload refused");
        }
    }
    state.SetBytesProcessed(state.iterations() * uploadClips() * kClip);
}

void BM_DashcamUploadToDrive(benchmark::State& state) {
    mtest::FakeDrive drive;
    drive.server.setRecording(false);
    auto http = rt::makeQtHttpClient();
    const QByteArray bytes(kClip, 'v');
    for (auto _ : state) {
        state.PauseTiming();
        drive.files.clear();
        drive.sessions.clear();
        QTemporaryDir dir;
        mer::MemoryKvStore kv;
        mer::DashCam dc(kv, *http, rt::Clock::system(), mer::DcReach::noSocket(), mer::DashCam::noCarName(), drive.base());
        auto files = mer::openClipFilesIn(dir.path());
        rt::Json queue = rt::Json::array();
        for (int i = 0; i < uploadClips(); ++i) {
            mer::DcItem item;
            item.id = item.name = QStringLiteral("c") + QString::number(i) + QStringLiteral(".mp4");
            item.ready = true;
            item.have = kClip;
            item.car = QStringLiteral("Taxi");
            files->write(item.id, true)->add(bytes);
            queue.push_back(item.toJson());
        }
        dc.setFiles(std::move(files));
        dc.setAccount(std::make_shared<BenchAccount>());
        rt::waitFor(kv.setJson(QStringLiteral("dashcam.queue"), queue));
        mer::DashCfg cfg;
        cfg.roundMb = 0;
        rt::waitFor(dc.setCfg(cfg));
        state.ResumeTiming();
        rt::waitFor(dc.uploadNow());
        if (dc.last()->uploaded != uploadClips() || dc.last()->drive != QLatin1String("ok"))
            state.SkipWithError("not every clip was uploaded");
    }
    state.SetBytesProcessed(state.iterations() * uploadClips() * kClip);
}

}  // namespace

BENCHMARK(BM_PlainUpload)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DashcamUploadToDrive)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainDownload)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DashcamRoundToDisk)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RoundAgainstCurl)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundInApp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MERVANE_SERVER_URL", "http://127.0.0.1:9");
    return mer::bench::runWithQt<UiClockApp>(argc, argv);
}
