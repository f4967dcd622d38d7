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
// Then the replay rate: N queued writes of the same mix replayed by the desk
// (stores on disk, no faults) beside the same N requests sent directly by the
// service client, in the same run; the ratio for each N is printed at the end
// (goals: at least 90 % at 1,000 queued, 85 % at 20,000). The server runs on
// the client's thread, which then bears both sides' work, and at the goals'
// sizes also on a thread of its own, as the service runs apart from the
// program: there each side waits on the other's answers instead. And the time to
// queue one write while offline with 0 to 20,000 queued, and what queueing
// writes one after the other writes to the store.
//
// Between them, queued lines after a kill: how many lines the desk refuses to
// drop offline after it was killed mid-replay, and how many of those never
// reached the server, in all and after the kill that left the most (the
// claims the replay stores ahead of its sends allow 8).
//
// MER_DESK_REPLAY_WRITES overrides the number of writes of the full run,
// MER_DESK_REPLAY_KILLS the number of kills of the lines run.
#include "bench/thread_cpu.h"
#include "lib/core/desk/offline/offline.h"
#include "tests/core/desk/desk_send.h"
#include "lib/core/service/api_client.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "plugins/preferences_plugin.h"
#include "runtime/channel.h"
#include "runtime/clock.h"
#include "runtime/http_client.h"
#include "runtime/time.h"
#include "tests/support/desk_shop_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kRound = 500;

// ---- the exactly-once run -----------------------------------------------------------------

struct ChildRun {
    int exitCode = -1;
    bool killed = false;
    QByteArray out;
};

QString childPath() {
    // Built next to the core test program (tests/core), which starts it too.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/core/desk_replay_child");
}

ChildRun runChild(const QStringList& args, std::optional<std::chrono::milliseconds> killAfter) {
    QProcess p;
    p.setProgram(childPath());
    p.setArguments(args);
    p.start();
    ChildRun out;
    if (!p.waitForStarted(10000)) {
        out.out = "cannot start " + childPath().toUtf8() + ": " + p.errorString().toUtf8();
        return out;
    }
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

// ---- queued lines after a kill -------------------------------------------------------------

// Writes of the same mix (a line on each new job) queued offline, replayed by
// the desk program until it is killed with SIGKILL mid-pass, then every line
// still queued is dropped offline by a new program on the same stores. A drop
// needs the network only for a line that may be on the service; the lines
// refused that never reached the server are what stored claims cost. No
// faults: every request that left reached the server.
bool linesAfterKills(int kills) {
    mtest::DeskShopServer server;
    server.setRecording(false);
    std::mt19937 rng(5);
    int killed = 0, drops = 0, refused = 0, neverLeft = 0, mostNeverLeft = 0, tries = 0;
    // A pass that ends before its kill counts for nothing, and a fast replay
    // ends many: kills come early enough to land in most passes, and there are
    // tries enough for the rest.
    while (killed < kills && tries < 8 * kills) {
        ++tries;
        QTemporaryDir dir;
        const int first = tries * kRound;
        const auto made = runChild({"make", server.baseUrl(), dir.path(), QString::number(first), QString::number(kRound)},
                                   std::nullopt);
        if (made.exitCode != 0) {
            std::printf("queueing failed: %s\n", made.out.constData());
            return false;
        }
        const auto kill = std::chrono::milliseconds(std::uniform_int_distribution<int>(100, 450)(rng));
        const auto r = runChild({"replay", server.baseUrl(), dir.path(), QStringLiteral("2000")}, kill);
        if (!r.killed) continue;  // the pass ended first: no kill to count
        ++killed;
        const auto d = runChild({"droplines", server.baseUrl(), dir.path()}, std::nullopt);
        const QByteArray out = d.out.trimmed();
        const auto field = [&out](const char* name) {
            for (const QByteArray& part : out.split(' '))
                if (part.startsWith(name)) return part.mid(qsizetype(std::strlen(name)));
            return QByteArray();
        };
        if (d.exitCode != 0 || !out.startsWith("dropped=")) {
            std::printf("dropping failed: %s\n", d.out.constData());
            return false;
        }
        const int n = field("refused=").toInt();
        drops += field("dropped=").toInt() + n;
        refused += n;
        int neverLeftNow = 0;
        for (const QByteArray& tag : field("tags=").split(','))
            if (!tag.isEmpty() && !server.applied().count(tag.toStdString())) ++neverLeftNow;
        neverLeft += neverLeftNow;
        mostNeverLeft = std::max(mostNeverLeft, neverLeftNow);
    }
    std::printf("queued lines after %d kills mid-replay: %d drops, %d needed the network, %d of them of lines that "
                "never reached the server (at most %d after one kill)\n",
                killed, drops, refused, neverLeft, mostNeverLeft);
    return killed == kills;
}

// ---- the replay rate ----------------------------------------------------------------------

// The shop server on the thread that runs the client and the desk, or on a
// thread of its own, as the service is a process of its own. On the client's
// thread, the server's work is charged to the same thread as the desk's:
// the desk's work after an answer, which it does while the next request
// travels, then delays that request's answer by as much.
class ShopServer {
public:
    explicit ShopServer(bool apart) {
        if (!apart) {
            server_ = std::make_unique<mtest::DeskShopServer>();
            server_->setRecording(false);
            url_ = server_->baseUrl();
            return;
        }
        thread_ = std::make_unique<QThread>();
        thread_->start();
        home_ = std::make_unique<QObject>();
        home_->moveToThread(thread_.get());
        QMetaObject::invokeMethod(
            home_.get(),
            [this] {
                server_ = std::make_unique<mtest::DeskShopServer>();
                server_->setRecording(false);
                url_ = server_->baseUrl();
            },
            Qt::BlockingQueuedConnection);
    }
    ~ShopServer() {
        if (!thread_) return;
        QMetaObject::invokeMethod(home_.get(), [this] { server_.reset(); }, Qt::BlockingQueuedConnection);
        thread_->quit();
        thread_->wait();
    }
    // Taken when the server started: the same for its life, read from any thread.
    const QString& baseUrl() const { return url_; }

private:
    std::unique_ptr<QThread> thread_;
    std::unique_ptr<QObject> home_;  // lives on the server's thread
    std::unique_ptr<mtest::DeskShopServer> server_;
    QString url_;
};

struct Rig {
    ShopServer server;
    std::unique_ptr<rt::HttpClient> http = rt::makeQtHttpClient(rt::Clock::system());
    std::unique_ptr<mer::ApiClient> api;
    explicit Rig(bool serverApart = false) : server(serverApart) {
        mer::ApiClient::Config c;
        c.client = http.get();
        const QString url = server.baseUrl();
        c.serverUrl = [url] { return url; };
        c.token = [] { return std::optional<QString>(QStringLiteral("bench-token")); };
        c.locale = [] { return QStringLiteral("en"); };
        c.region = [] { return std::optional<QString>(); };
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

// When the stored writes were queued offline.
const rt::Instant kQueuedAt = rt::Instant::fromMicros(1767261600000000LL);

// Whether the write of that place in the mix makes a record: those carry a
// client key of their own.
bool makesRecord(int i) { return i % 5 != 2; }

// The body of the write of place `i` in the mix, with tag `tag`, as it is
// sent: with a client key when it makes a record.
rt::Json sentBody(int i, int tag) {
    rt::Json b = bodyOf(tag);
    if (makesRecord(i)) b["client_key"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    return b;
}

// The queue of `count` writes made offline, in the stored form: a new job
// every five writes, with a line and a payment on it, a sale and a contact.
QString storedQueue(int count, int firstTag) {
    QString out = QStringLiteral("[");
    qint64 temp = -1000;
    qint64 job = 0;
    for (int i = 0; i < count; ++i) {
        mer::DeskQueuedWrite w;
        w.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        w.key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        w.method = QStringLiteral("POST");
        w.path = pathOf(i, job);
        w.body = sentBody(i, firstTag + i);
        w.kind = desktest::typedCall("POST", w.path).kind;
        w.at = kQueuedAt;
        w.offline = true;
        if (makesRecord(i)) w.temp = --temp;
        if (i % 5 == 0) job = *w.temp;
        if (i > 0) out += u',';
        out += rt::dumpJsonText(w.toJson());
    }
    return out + u']';
}

// Counts what is written through the store it wraps: characters of keys and
// values (the stored JSON is ASCII but for names and notes, so about bytes).
class CountingKv final : public mer::KvStore {
public:
    explicit CountingKv(mer::KvStore& inner) : inner_(inner) {}
    std::optional<QString> getString(const QString& key) const override { return inner_.getString(key); }
    rt::Task<void> setString(const QString& key, const QString& value) override {
        written += key.size() + value.size();
        return inner_.setString(key, value);
    }
    rt::Task<void> remove(const QString& key) override {
        written += key.size();
        return inner_.remove(key);
    }
    QStringList keys() const override { return inner_.keys(); }
    rt::Task<void> setAll(mer::KvEntries entries) override {
        count(entries);
        return inner_.setAll(std::move(entries));
    }
    rt::Task<void> setAllInBackground(mer::KvEntries entries) override {
        count(entries);
        return inner_.setAllInBackground(std::move(entries));
    }
    rt::Task<void> removeAllInBackground(QStringList keys) override {
        for (const QString& k : keys) written += k.size();
        ++transactions;
        return inner_.removeAllInBackground(std::move(keys));
    }
    void count(const mer::KvEntries& entries) {
        for (const auto& [k, v] : entries) written += k.size() + v.size();
        ++transactions;
    }
    qint64 written = 0;
    qint64 transactions = 0;

private:
    mer::KvStore& inner_;
};

// The desk over stores on disk (the program's own) or in memory, on the
// real clock: its saves are spaced by real time, as in the program.
struct DeskRig {
    Rig rig;
    QTemporaryDir dir;
    rt::ChannelRegistry channels;
    // The store's plug-in, kept for the rig's life: the channel does not.
    std::shared_ptr<plugins::PreferencesPlugin> plugin;
    std::unique_ptr<mer::KvStore> store;
    std::unique_ptr<CountingKv> kv;
    std::unique_ptr<mer::FileBlobStore> blobs;
    bool offline = true;
    std::unique_ptr<mer::DeskSync> desk;

    explicit DeskRig(bool onDisk, bool serverApart = false) : rig(serverApart) {
        plugin = std::make_shared<plugins::PreferencesPlugin>(dir.filePath(QStringLiteral("prefs.sqlite")));
        plugin->registerWith(channels);
        if (onDisk)
            store = rt::waitFor(mer::PrefsKvStore::open(
                rt::MethodChannel(QString::fromLatin1(plugins::PreferencesPlugin::kChannel), channels)));
        else
            store = std::make_unique<mer::MemoryKvStore>();
        kv = std::make_unique<CountingKv>(*store);
        QDir().mkpath(dir.filePath(QStringLiteral("blobs")));
        blobs = std::make_unique<mer::FileBlobStore>(dir.filePath(QStringLiteral("blobs")));
        make();
    }
    ~DeskRig() {
        desk.reset();
        kv.reset();
        store.reset();
        plugin.reset();
    }
    void make() {
        desk.reset();
        desk = std::make_unique<mer::DeskSync>(
            *blobs, *kv,
            [this](QByteArray m, QString p, std::optional<rt::Json> b, mer::ApiHeaders h,
                   std::optional<mer::ApiQuery> q, std::optional<std::chrono::milliseconds> t) -> rt::Task<rt::Json> {
                if (offline) throw mer::NetworkException(QStringLiteral("connection_refused"));
                return rig.api->direct(std::move(m), std::move(p), std::move(b), std::move(q), std::move(h), t);
            },
            [] { return std::optional<qint64>(7); }, rt::Clock::system(), [] { return QStringLiteral("bench"); });
    }
    // A desk started on a stored queue of `count` writes (and no ids of
    // earlier rounds), in the form an earlier desk stored it (one array);
    // the desk writes it in its own form before this returns.
    void queued(int count, int firstTag) {
        const auto key = [this](const char* name) { return *desk->keyOf(QString::fromLatin1(name)); };
        for (const QString& k : kv->keys())
            if (k.startsWith(key("out.")) || k.startsWith(key("ids."))) rt::waitFor(kv->remove(k));
        rt::waitFor(kv->setAll({{key("out"), storedQueue(count, firstTag)},
                                {key("ids"), QStringLiteral("{}")},
                                {key("temp"), QStringLiteral("-1000")},
                                {key("tried"), QStringLiteral("[]")}}));
        make();
        if (desk->waiting() != count) std::abort();
        rt::waitFor(desk->settle());
    }
    // One write queued offline, as the user makes it.
    void queueOne(const QString& path, rt::Json body) {
        try {
            rt::waitFor(desktest::send(*desk, "POST", path, std::move(body), std::nullopt));
        } catch (const mer::NetworkException&) {
        }
    }
};

// Seconds of each timed pass, by N and where the server runs (true: on a
// thread of its own): the rates are compared by the median and by the
// fastest pass of each side (the machine is shared; a slow pass says more
// about the load than about either side).
using RateRun = std::pair<long, bool>;
std::map<RateRun, std::vector<double>> directSeconds, replaySeconds;
// The same passes' CPU time of the thread that runs both sides (the client,
// the desk, and the loopback server unless it runs apart): what each side
// costs it, whatever the waits on the disk and the machine's load.
std::map<RateRun, std::vector<double>> directCpu, replayCpu;
// Milliseconds of queueing one write, by N queued.
std::map<long, std::vector<double>> queueMs;

double minOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
double minStat(const std::vector<double>& v) { return minOf(v); }

// The same N requests sent directly by the service client, on the rig's own
// server: the baseline of the replay, measured in turn with it. They go as
// the replay sends them: with their key, the time they were queued offline,
// and a client key in the body of a write that makes a record. Their tags
// start at `firstTag`: new to the server, as the replayed writes' are, so the
// server keeps as much for each on both sides.
double directPass(Rig& rig, int n, int firstTag) {
    const QString queuedAt = rt::isoUtcFull(kQueuedAt);
    QElapsedTimer t;
    t.start();
    qint64 job = 0;
    for (int i = 0; i < n; ++i) {
        mer::ApiHeaders h{{QStringLiteral("Idempotency-Key"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                          {QStringLiteral("X-Offline-At"), queuedAt}};
        const auto a = rt::waitFor(
            rig.api->direct("POST", pathOf(i, job), sentBody(i, firstTag + i), std::nullopt, std::move(h)));
        if (i % 5 == 0) job = a["id"].get<qint64>();
    }
    return t.nsecsElapsed() / 1e9;
}

// The desk replaying N stored writes, each pass beside a pass of the same
// requests sent directly (the baseline, in the same process and in turn, so
// the machine's load falls on both alike). Argument 0: the stores on disk
// (the program's own); 1: stores in memory, which shows what the disk costs.
// Argument 2: the server on the client's thread (0) or on a thread of its
// own (1), as the service is apart from the program.
// The counters: characters written to the store during the replay, per
// write, and transactions per write.
void BM_DeskReplay(benchmark::State& state) {
    const bool onDisk = state.range(0) == 0;
    const int n = int(state.range(1));
    const bool apart = state.range(2) == 1;
    const RateRun run{n, apart};
    DeskRig r(onDisk, apart);
    // The direct requests' tags lie far beyond the replayed writes'.
    int directTag = 1 << 29;
    directPass(r.rig, std::min(n, 200), directTag);  // the connection and the server warmed up
    directTag += std::min(n, 200);
    int tag = 0;
    qint64 written = 0, transactions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double cpu0 = mer::bench::threadCpuMs();
        const double direct = directPass(r.rig, n, directTag);
        directTag += n;
        const double directCpuSeconds = (mer::bench::threadCpuMs() - cpu0) / 1e3;
        r.offline = true;
        r.queued(n, tag);
        tag += n;
        r.offline = false;
        const qint64 w0 = r.kv->written, t0 = r.kv->transactions;
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const double cpu1 = mer::bench::threadCpuMs();
        rt::waitFor([](mer::DeskSync* d) -> rt::Task<void> { co_await d->flush(); }(r.desk.get()));
        const double s = t.nsecsElapsed() / 1e9;
        const double replayCpuSeconds = (mer::bench::threadCpuMs() - cpu1) / 1e3;
        state.SetIterationTime(s);
        written += r.kv->written - w0;
        transactions += r.kv->transactions - t0;
        if (onDisk) {
            replaySeconds[run].push_back(s);
            directSeconds[run].push_back(direct);
            replayCpu[run].push_back(replayCpuSeconds);
            directCpu[run].push_back(directCpuSeconds);
        }
        if (r.desk->waiting() != 0) state.SkipWithError("writes were left queued");
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["written_per_write"] = double(written) / double(state.iterations() * n);
    state.counters["tx_per_write"] = double(transactions) / double(state.iterations() * n);
}
// What the registrations of timed passes share: each pass's own time, the
// fastest pass beside the mean, in milliseconds.
void timedPasses(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->ComputeStatistics("min", minStat)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_DeskReplay)->Args({0, 100, 0})->Args({0, 2000, 0})->Args({1, 1000, 0})->Iterations(5)->Apply(timedPasses);
// The 1,000 queued of the first goal take more passes: the ratio's median
// then varies less from run to run with the machine's load.
BENCHMARK(BM_DeskReplay)->Args({0, 1000, 0})->Args({0, 1000, 1})->Iterations(11)->Apply(timedPasses);
BENCHMARK(BM_DeskReplay)
    ->Args({0, 20000, 0})
    ->Args({1, 20000, 0})
    ->Args({0, 20000, 1})
    ->Iterations(3)
    ->Apply(timedPasses);

// Queueing one write while offline with N writes already queued: from the
// call to its answer (goals: at most 5 ms with 2,000 queued, 10 ms with
// 20,000). Argument 1: the stores on disk (0, the program's own) or in memory
// (1, what the desk itself costs). Each write is a line on a job of its own
// queue, so its answer is its job's card.
void BM_QueueOneOffline(benchmark::State& state) {
    const int n = int(state.range(0));
    const bool onDisk = state.range(1) == 0;
    DeskRig r(onDisk);
    r.queued(n, 0);
    int i = n;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        r.queueOne(QStringLiteral("/shop/jobs/7/ask"), rt::Json{{"tag", i++}});
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000);
        if (onDisk) queueMs[n].push_back(ms);
    }
}
BENCHMARK(BM_QueueOneOffline)
    ->Args({0, 0})
    ->Args({100, 0})
    ->Args({2000, 0})
    ->Args({20000, 0})
    ->Args({2000, 1})
    ->Args({20000, 1})
    ->Iterations(30)
    ->Apply(timedPasses);

// Queueing N writes offline one after the other, from an empty queue, on the
// stores on disk: what is written to the store for them (it grows with N,
// each write costing what it changes) and how long it takes.
void BM_QueueManyOffline(benchmark::State& state) {
    const int n = int(state.range(0));
    qint64 written = 0, transactions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DeskRig r(true);
        const qint64 w0 = r.kv->written, t0 = r.kv->transactions;
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            // Every write of the mix takes one temporary id: the job of
            // write i (i % 5 == 0) has -1001 - i.
            r.queueOne(pathOf(i, -1001 - (i - i % 5)), bodyOf(i));
        }
        rt::waitFor(r.desk->settle());
        state.PauseTiming();
        written += r.kv->written - w0;
        transactions += r.kv->transactions - t0;
        if (r.desk->waiting() != n) state.SkipWithError("a write was not queued");
        state.ResumeTiming();
    }
    state.counters["written"] = double(written) / double(state.iterations());
    state.counters["written_per_write"] = double(written) / double(state.iterations() * n);
    state.counters["tx_per_write"] = double(transactions) / double(state.iterations() * n);
}
BENCHMARK(BM_QueueManyOffline)->Arg(100)->Arg(2000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QCoreApplication app(argc, argv);
    int writes = 10000;
    if (qEnvironmentVariableIsSet("MER_DESK_REPLAY_WRITES")) writes = qEnvironmentVariableIntValue("MER_DESK_REPLAY_WRITES");
    const bool ok = writes <= 0 || exactlyOnce(writes);
    int kills = 12;
    if (qEnvironmentVariableIsSet("MER_DESK_REPLAY_KILLS")) kills = qEnvironmentVariableIntValue("MER_DESK_REPLAY_KILLS");
    const bool linesOk = kills <= 0 || linesAfterKills(kills);
    {
        // Warm-up, so that the first side measured does not pay for the
        // process's first requests.
        Rig warm;
        for (int i = 0; i < 200; ++i)
            rt::waitFor(warm.api->direct("POST", QStringLiteral("/shop/contacts"), bodyOf(4), std::nullopt,
                                         mer::ApiHeaders{{QStringLiteral("Idempotency-Key"), QUuid::createUuid().toString()}}));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [n, ms] : queueMs)
        std::printf("queueing one write with %ld queued: median %.2f ms, fastest %.2f ms\n", n, medianOf(ms), minOf(ms));
    if (queueMs.count(2000) && queueMs.count(20000))
        std::printf("queueing one write, growth from 2,000 to 20,000 queued: exponent %.2f (medians)\n",
                    std::log10(medianOf(queueMs[20000]) / medianOf(queueMs[2000])));
    for (const auto& [run, replay] : replaySeconds) {
        if (!directSeconds.count(run)) continue;
        const auto [n, apart] = run;
        const auto& direct = directSeconds[run];
        const char* where = apart ? "server on a thread of its own" : "server on the client's thread";
        std::printf("%ld queued, %s (%zu passes each, in turn): direct %.0f writes/s, desk replay %.0f writes/s "
                    "(medians); replay rate = %.1f %% of direct by the medians, %.1f %% by the fastest passes\n",
                    n, where, replay.size(), n / medianOf(direct), n / medianOf(replay),
                    100.0 * medianOf(direct) / medianOf(replay), 100.0 * minOf(direct) / minOf(replay));
        std::printf("%ld queued, %s, CPU of the client's thread per write (medians): direct %.0f us, desk replay "
                    "%.0f us (%.1f %%)\n",
                    n, where, 1e6 * medianOf(directCpu[run]) / n, 1e6 * medianOf(replayCpu[run]) / n,
                    100.0 * medianOf(directCpu[run]) / medianOf(replayCpu[run]));
    }
    return ok && linesOk ? 0 : 1;
}
