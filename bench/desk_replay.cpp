// The desk's replay of queued writes against a stateful loopback server.
//
// First the full exactly-once run: 10,000 queued writes of mixed kinds (new
// jobs, lines and payments on them, sales, new contacts), queued offline in
// rounds of 500 by the desk program and replayed through injected faults
// (server errors, dropped connections, answers lost after the write was
// applied, late answers past the time-out) while the program is killed with
// SIGKILL mid-pass and started again on its stores on disk. Afterwards every
// write must exist on the server exactly once and nothing may be left queued.
//
// Then the replay rate: the same mix replayed by the desk (stores on disk,
// no faults) beside the same requests sent directly by the service client,
// in the same run; the ratio is printed at the end (goal: at least 90 %).
//
// MER_DESK_REPLAY_WRITES overrides the number of writes of the full run.
#include "lib/core/desk/offline.h"
#include "lib/core/service/api_client.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "plugins/preferences_plugin.h"
#include "runtime/channel.h"
#include "runtime/clock.h"
#include "runtime/http_client.h"
#include "tests/support/desk_shop_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>

namespace {

constexpr int kRound = 500;
constexpr int kRateWrites = 500;

// ---- the exactly-once run -----------------------------------------------------------------

struct ChildRun {
    int exitCode = -1;
    bool killed = false;
    QByteArray out;
};

QString childPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/core/desk/desk_replay_child");
}

ChildRun runChild(const QStringList& args, std::optional<std::chrono::milliseconds> killAfter) {
    QProcess p;
    p.setProgram(childPath());
    p.setArguments(args);
    p.start();
    ChildRun out;
    if (!p.waitForStarted(10000)) return out;
    rt::Timer killer;
    if (killAfter)
        killer = rt::Timer(rt::Clock::system(), *killAfter, [&] {
            if (p.state() == QProcess::Running) {
                out.killed = true;
                p.kill();
            }
        });
    while (p.state() != QProcess::NotRunning) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    out.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    out.out = p.readAllStandardOutput() + p.readAllStandardError();
    return out;
}

bool exactlyOnce(int writes) {
    mtest::DeskShopServer server;
    server.setRecording(false);
    mtest::DeskShopServer::Faults f;
    f.serverError = 0.05;
    f.dropBefore = 0.05;
    f.lostAfter = 0.05;
    f.lateAfter = 0.02;
    f.late = std::chrono::milliseconds(700);
    f.seed = 2027;
    server.setFaults(f);
    QTemporaryDir dir;
    std::mt19937 rng(11);
    int kills = 0;
    int starts = 0;
    QElapsedTimer clock;
    clock.start();
    for (int first = 0; first < writes; first += kRound) {
        const int count = std::min(kRound, writes - first);
        const auto made = runChild({"make", server.baseUrl(), dir.path(), QString::number(first), QString::number(count)},
                                   std::nullopt);
        if (made.exitCode != 0) {
            std::printf("queueing failed: %s\n", made.out.constData());
            return false;
        }
        for (int attempt = 0;; ++attempt) {
            if (attempt > 200) {
                std::printf("the queue never emptied\n");
                return false;
            }
            std::optional<std::chrono::milliseconds> kill;
            if (attempt < 3) kill = std::chrono::milliseconds(std::uniform_int_distribution<int>(200, 1500)(rng));
            ++starts;
            const auto r = runChild({"replay", server.baseUrl(), dir.path(), QStringLiteral("300")}, kill);
            if (r.killed) {
                ++kills;
                continue;
            }
            if (r.exitCode != 0 || !r.out.contains("left=0")) {
                std::printf("replay failed: %s\n", r.out.constData());
                return false;
            }
            break;
        }
    }
    int once = 0, twice = 0, missing = 0, misplaced = 0;
    for (int i = 0; i < writes; ++i) {
        const std::string tag = "t" + std::to_string(i);
        const auto it = server.applied().find(tag);
        if (it == server.applied().end())
            ++missing;
        else if (it->second == 1)
            ++once;
        else
            ++twice;
        const int k = (i % kRound) % 5;
        if ((k == 1 || k == 2) && (!server.parentOf().count(tag) || server.parentOf().at(tag) != "t" + std::to_string(i - k)))
            ++misplaced;
    }
    std::printf("exactly-once run: %d writes, %d applied once, %d more than once, %d missing, %d on a wrong job; "
                "%d desk starts, %d SIGKILLs, %d faults injected in %d requests, %.1f s\n",
                writes, once, twice, missing, misplaced, starts, kills, server.faultsInjected(), server.requests(),
                clock.elapsed() / 1000.0);
    return once == writes && twice == 0 && missing == 0 && misplaced == 0;
}

// ---- the replay rate ----------------------------------------------------------------------

struct Rig {
    mtest::DeskShopServer server;
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient(rt::Clock::system());
    std::unique_ptr<mer::ApiClient> api;
    Rig() {
        server.setRecording(false);
        mer::ApiClient::Config c;
        c.client = http.get();
        c.serverUrl = [this] { return server.baseUrl(); };
        c.token = [] { return std::optional<QString>(QStringLiteral("bench-token")); };
        c.locale = [] { return QStringLiteral("en"); };
        api = std::make_unique<mer::ApiClient>(std::move(c));
    }
};

rt::Json bodyOf(int i) {
    rt::Json b{{"tag", "r" + std::to_string(i)}};
    switch (i % 5) {
    case 0: b["car"] = "Kia"; break;
    case 1: b["name"] = "oil"; b["price"] = 5; break;
    case 2: b["amount"] = 5; break;
    case 3: b["lines"] = rt::Json::array(); break;
    default: b["name"] = "Ali"; break;
    }
    return b;
}

QString pathOf(int i, qint64 job) {
    switch (i % 5) {
    case 0: return QStringLiteral("/shop/jobs");
    case 1: return QStringLiteral("/shop/jobs/%1/lines").arg(job);
    case 2: return QStringLiteral("/shop/docs/%1/pay").arg(job);
    case 3: return QStringLiteral("/shop/sell");
    default: return QStringLiteral("/shop/contacts");
    }
}

double directSeconds = 0;
double replaySeconds = 0;
long directWrites = 0;
long replayWrites = 0;

void BM_DirectRequests(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        qint64 job = 0;
        for (int i = 0; i < kRateWrites; ++i) {
            mer::ApiHeaders h{{QStringLiteral("Idempotency-Key"), QUuid::createUuid().toString(QUuid::WithoutBraces)}};
            const auto a = rt::waitFor(rig.api->direct("POST", pathOf(i, job), bodyOf(i), std::nullopt, std::move(h)));
            if (i % 5 == 0) job = a["id"].get<qint64>();
        }
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        directSeconds += s;
        directWrites += kRateWrites;
    }
    state.SetItemsProcessed(state.iterations() * kRateWrites);
}
BENCHMARK(BM_DirectRequests)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Argument 0: the stores on disk (the program's own); 1: stores in memory,
// which shows what the disk costs.
void BM_DeskReplay(benchmark::State& state) {
    const bool onDisk = state.range(0) == 0;
    Rig rig;
    QTemporaryDir dir;
    rt::ChannelRegistry channels;
    auto plugin = std::make_shared<plugins::PreferencesPlugin>(dir.filePath(QStringLiteral("prefs.sqlite")));
    plugin->registerWith(channels);
    std::unique_ptr<mer::KvStore> kv;
    if (onDisk)
        kv = rt::waitFor(mer::PrefsKvStore::open(
            rt::MethodChannel(QString::fromLatin1(plugins::PreferencesPlugin::kChannel), channels)));
    else
        kv = std::make_unique<mer::MemoryKvStore>();
    QDir().mkpath(dir.filePath(QStringLiteral("blobs")));
    mer::FileBlobStore blobs(dir.filePath(QStringLiteral("blobs")));
    rt::FakeClock clock(rt::Instant::fromMicros(1767261600000000LL));
    bool offline = true;
    mer::DeskSync desk(
        blobs, *kv,
        [&](QByteArray m, QString p, std::optional<rt::Json> b, mer::ApiHeaders h, std::optional<mer::ApiQuery> q,
            std::optional<std::chrono::milliseconds> t) -> rt::Task<rt::Json> {
            if (offline) throw mer::NetworkException(QStringLiteral("connection_refused"));
            return rig.api->direct(std::move(m), std::move(p), std::move(b), std::move(q), std::move(h), t);
        },
        [] { return std::optional<qint64>(7); }, clock, [] { return QStringLiteral("bench"); });
    int tag = 0;
    for (auto _ : state) {
        state.PauseTiming();
        offline = true;
        qint64 job = 0;
        for (int i = 0; i < kRateWrites; ++i, ++tag) {
            try {
                rt::waitFor(desk.call("POST", pathOf(i, job), bodyOf(tag), std::nullopt));
            } catch (const mer::NetworkException&) {
            }
            if (i % 5 == 0) job = *desk.items().back().temp;
        }
        offline = false;
        clock.advance(std::chrono::minutes(1));
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        rt::waitFor([](mer::DeskSync* d) -> rt::Task<void> { co_await d->flush(); }(&desk));
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        if (onDisk) {
            replaySeconds += s;
            replayWrites += kRateWrites;
        }
        if (desk.waiting() != 0) state.SkipWithError("writes were left queued");
    }
    state.SetItemsProcessed(state.iterations() * kRateWrites);
    kv.reset();
}
BENCHMARK(BM_DeskReplay)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QCoreApplication app(argc, argv);
    int writes = 10000;
    if (qEnvironmentVariableIsSet("MER_DESK_REPLAY_WRITES")) writes = qEnvironmentVariableIntValue("MER_DESK_REPLAY_WRITES");
    const bool ok = writes <= 0 || exactlyOnce(writes);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (directWrites > 0 && replayWrites > 0) {
        const double direct = directWrites / directSeconds;
        const double replay = replayWrites / replaySeconds;
        std::printf("direct: %.0f writes/s; desk replay: %.0f writes/s; replay rate = %.1f %% of direct (goal 90 %%)\n",
                    direct, replay, 100.0 * replay / direct);
    }
    return ok ? 0 : 1;
}
