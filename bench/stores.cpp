// The key-value and blob stores beside plain SQLite and plain file writes of
// the same bytes, with the same durability (WAL with full sync; fsync). The
// files live on a memory file system when there is one (/dev/shm), so the
// fixed cost of the stores shows rather than the disk's. A write changes one
// character of the value kept under its key, as the program changes a stored
// text a little at a time; the plain SQLite write beside it makes the same
// change to a value of the same size. JSON values go through setJson beside
// plain SQLite writing the same value's JSON text.
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "plugins/preferences_plugin.h"
#include "runtime/channel.h"
#include "runtime/task.h"
#include "runtime/worker.h"
#include "bench/thread_cpu.h"
#include "tests/support/bench_main.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

QTemporaryDir& workDir() {
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/mer-bench-stores-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/mer-bench-stores-XXXXXX"));
    return dir;
}

// The same on the disk (the system's temporary folder), where the disk's
// sync shows.
QTemporaryDir& diskDir() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/mer-bench-stores-XXXXXX"));
    return dir;
}
// The folder of a benchmark whose second argument says where: 0 memory, 1 disk.
QTemporaryDir& dirOf(const benchmark::State& state) { return state.range(1) ? diskDir() : workDir(); }

// A text of `units` UTF-16 units: Latin letters, or one letter in ten Arabic
// (as the texts of the program's Arabic and Kurdish users are).
QString textOf(std::int64_t units, bool arabic = false) {
    QString text(qsizetype(units), QChar(u'x'));
    if (arabic)
        for (qsizetype i = 9; i < text.size(); i += 10) text[i] = QChar(u'\u0643');
    return text;
}
// The text of a benchmark whose third argument says which: 0 Latin, 1 with Arabic.
QString textOf(const benchmark::State& state) { return textOf(state.range(0), state.range(2) != 0); }

// --- the program's stores ---------------------------------------------------------

struct Prefs {
    rt::ChannelRegistry channels;
    std::shared_ptr<plugins::PreferencesPlugin> plugin;
    std::unique_ptr<mer::PrefsKvStore> store;
    explicit Prefs(const QString& name, QTemporaryDir& dir = workDir()) {
        QFile::remove(dir.filePath(name));
        plugin = std::make_shared<plugins::PreferencesPlugin>(dir.filePath(name));
        plugin->registerWith(channels);
        store = rt::waitFor(mer::PrefsKvStore::open(
            rt::MethodChannel(QString::fromLatin1(plugins::PreferencesPlugin::kChannel), channels)));
    }
    ~Prefs() { store.reset(); }
};

// Values of one size that the writes take in turn, each differing from the
// one before it by one character (the last from the first too), as a caller
// that changes a stored text a little hands the store a new text each time.
// They are made before the timing starts, the same for both sides (SQLite
// writes only the pages whose bytes changed, and would skip a write of the
// same bytes).
inline void flip(QString& text, int at) { text[at] = text[at] == u'x' ? QChar(u'y') : QChar(u'x'); }
inline void flip(std::string& text, int at) { text[std::size_t(at)] = text[std::size_t(at)] == 'x' ? 'y' : 'x'; }

template <typename Text>
struct OneChange {
    std::vector<Text> values;
    std::size_t next = 0;
    explicit OneChange(Text text) {
        for (const int at : {0, 1, 0, 1}) {
            flip(text, at);
            values.push_back(text);
        }
    }
    const Text& operator()() { return values[next++ % values.size()]; }
};

// What a write cost the thread that made it (the window's thread in the
// program), per write in microseconds, as counters of the benchmark: its
// processor time ("caller_us"), and how long the write's call held it before
// it could go back to its event loop ("held_us": the window is frozen that
// long; a plain SQLite write holds it for the whole write).
struct CallerTime {
    double started = mer::bench::threadCpuMs();
    std::chrono::steady_clock::duration held{};
    template <typename Call>
    auto hold(const Call& call) {
        const auto from = std::chrono::steady_clock::now();
        auto result = call();
        held += std::chrono::steady_clock::now() - from;
        return result;
    }
    void report(benchmark::State& state) const {
        const double n = double(state.iterations());
        state.counters["caller_us"] = benchmark::Counter((mer::bench::threadCpuMs() - started) * 1e3 / n);
        state.counters["held_us"] = benchmark::Counter(std::chrono::duration<double, std::micro>(held).count() / n);
    }
};

void BM_PrefsSet(benchmark::State& state) {
    Prefs prefs("set.sqlite");
    const QString key = QStringLiteral("cache.value");
    OneChange<QString> change(textOf(state.range(0)));
    for (auto _ : state) rt::waitFor(prefs.store->setString(key, change()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// The processor time column counts every thread of the process (the store's
// worker too), so it compares the work done with the plain SQLite write's
// while the elapsed time also shows how the machine schedules the hop.
BENCHMARK(BM_PrefsSet)
    ->Arg(1 << 10)
    ->Arg(100 << 10)
    ->Arg(5 << 20)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The same writes awaited one after the other by one coroutine on the running
// event loop, as the program's callers make them: no event loop is made and
// left per write, so what remains beside the plain write is the store's own
// cost and its worker hop. `write` starts the next write.
template <typename Write>
rt::Task<void> writeInTurns(benchmark::State* state, Write write) {
    CallerTime caller;
    for (auto _ : *state) {
        auto task = caller.hold(write);
        co_await std::move(task);
    }
    caller.report(*state);
}

void BM_PrefsSetInTask(benchmark::State& state) {
    Prefs prefs("set-task.sqlite", dirOf(state));
    const QString key = QStringLiteral("cache.value");
    OneChange<QString> change(textOf(state));
    rt::waitFor(writeInTurns(&state, [&] { return prefs.store->setString(key, change()); }));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// Second argument: 0 on the memory file system, 1 on the disk; third: the
// text (0 Latin, 1 with Arabic).
BENCHMARK(BM_PrefsSetInTask)
    ->Args({1 << 10, 0, 0})
    ->Args({100 << 10, 0, 0})
    ->Args({1 << 10, 0, 1})
    ->Args({100 << 10, 0, 1})
    ->Args({1 << 10, 1, 0})
    ->Args({100 << 10, 1, 0})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// A JSON value holding one text of the benchmark's size, one character of it
// changed from one value to the next (as OneChange).
std::vector<rt::Json> jsonChanges(const benchmark::State& state) {
    const OneChange<QString> change(textOf(state));
    std::vector<rt::Json> out;
    for (const QString& text : change.values) out.push_back(rt::Json{{"text", rt::toUtf8(text)}});
    return out;
}

// The same writes of JSON values through setJson, as the program's stores
// write them, beside plain SQLite writing the same value's JSON text (the
// encoding is on both sides).
void BM_PrefsSetJsonInTask(benchmark::State& state) {
    Prefs prefs("set-json.sqlite", dirOf(state));
    const QString key = QStringLiteral("cache.value");
    const std::vector<rt::Json> values = jsonChanges(state);
    std::size_t next = 0;
    rt::waitFor(writeInTurns(&state, [&] { return prefs.store->setJson(key, values[next++ % values.size()]); }));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PrefsSetJsonInTask)
    ->Args({100 << 10, 0, 0})
    ->Args({100 << 10, 0, 1})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The worker hop alone: an empty job on a pool of one thread, awaited the
// same way, as rt::OnWorker hands jobs over.
rt::Task<void> hopInTurns(benchmark::State* state, QThreadPool* pool) {
    for (auto _ : *state) {
        rt::OnWorker<void> hop{pool, [] {}, {}, {}};
        co_await hop;
    }
}

void BM_WorkerHop(benchmark::State& state) {
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    pool.setExpiryTimeout(-1);
    rt::waitFor(hopInTurns(&state, &pool));
}
BENCHMARK(BM_WorkerHop)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

// The same hop on the store's own worker, a thread woken by a semaphore.
rt::Task<void> serialHopInTurns(benchmark::State* state, rt::SerialWorker* worker) {
    for (auto _ : *state) {
        auto hop = worker->run<void>([] {});
        co_await hop;
    }
}

void BM_SerialWorkerHop(benchmark::State& state) {
    rt::SerialWorker worker;
    rt::waitFor(serialHopInTurns(&state, &worker));
}
BENCHMARK(BM_SerialWorkerHop)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_PrefsGet(benchmark::State& state) {
    Prefs prefs("get.sqlite");
    rt::waitFor(prefs.store->setString("cache.value", textOf(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(prefs.store->getString("cache.value"));
}
BENCHMARK(BM_PrefsGet)->Arg(1 << 10)->Arg(5 << 20)->Unit(benchmark::kMicrosecond);

void BM_PrefsSetAll1000(benchmark::State& state) {
    Prefs prefs("setall.sqlite");
    mer::KvEntries entries;
    for (int i = 0; i < 1000; ++i) entries.emplace_back(QString("desk.p1.item%1").arg(i), textOf(100));
    for (auto _ : state) rt::waitFor(prefs.store->setAll(entries));
}
BENCHMARK(BM_PrefsSetAll1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlobWrite(benchmark::State& state) {
    mer::FileBlobStore blobs(workDir().path());
    const QByteArray bytes(qsizetype(state.range(0)), 'b');
    for (auto _ : state) rt::waitFor(blobs.write("bundle", bytes));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BlobWrite)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlobRead(benchmark::State& state) {
    mer::FileBlobStore blobs(workDir().path());
    rt::waitFor(blobs.write("bundle-read", QByteArray(qsizetype(state.range(0)), 'b')));
    for (auto _ : state) benchmark::DoNotOptimize(rt::waitFor(blobs.read("bundle-read")));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BlobRead)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- plain SQLite and plain files ----------------------------------------------------

struct RawDb {
    sqlite3* db = nullptr;
    sqlite3_stmt* put = nullptr;
    explicit RawDb(const QString& name, QTemporaryDir& dir = workDir()) {
        QFile::remove(dir.filePath(name));
        sqlite3_open(dir.filePath(name).toUtf8().constData(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)", nullptr, nullptr,
                     nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                           -1, &put, nullptr);
    }
    ~RawDb() {
        sqlite3_finalize(put);
        sqlite3_close(db);
    }
    void set(const std::string& key, const std::string& value) {
        sqlite3_bind_text64(put, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_bind_text64(put, 2, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_step(put);
        sqlite3_reset(put);
    }
};

// Plain writes one after the other on this thread; `write` makes the next.
template <typename Write>
void writeRawInTurns(benchmark::State& state, Write write) {
    CallerTime caller;
    for (auto _ : state) {
        caller.hold([&] {
            write();
            return 0;
        });
    }
    caller.report(state);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_RawSqliteSet(benchmark::State& state) {
    RawDb raw("raw-set.sqlite", dirOf(state));
    const std::string key = "cache.value";
    OneChange<std::string> change(textOf(state).toUtf8().toStdString());
    writeRawInTurns(state, [&] { raw.set(key, change()); });
}
BENCHMARK(BM_RawSqliteSet)
    ->Args({1 << 10, 0, 0})
    ->Args({100 << 10, 0, 0})
    ->Args({1 << 10, 0, 1})
    ->Args({100 << 10, 0, 1})
    ->Args({5 << 20, 0, 0})
    ->Args({1 << 10, 1, 0})
    ->Args({100 << 10, 1, 0})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_RawSqliteSetJson(benchmark::State& state) {
    RawDb raw("raw-set-json.sqlite", dirOf(state));
    const std::string key = "cache.value";
    const std::vector<rt::Json> values = jsonChanges(state);
    std::size_t next = 0;
    writeRawInTurns(state, [&] { raw.set(key, rt::dumpJson(values[next++ % values.size()])); });
}
BENCHMARK(BM_RawSqliteSetJson)
    ->Args({100 << 10, 0, 0})
    ->Args({100 << 10, 0, 1})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_RawSqliteGet(benchmark::State& state) {
    RawDb raw("raw-get.sqlite");
    raw.set("cache.value", std::string(std::size_t(state.range(0)), 'x'));
    sqlite3_stmt* get = nullptr;
    sqlite3_prepare_v2(raw.db, "SELECT value FROM prefs WHERE key = ?1", -1, &get, nullptr);
    for (auto _ : state) {
        sqlite3_bind_text(get, 1, "cache.value", -1, SQLITE_STATIC);
        sqlite3_step(get);
        benchmark::DoNotOptimize(sqlite3_column_text(get, 0));
        sqlite3_reset(get);
    }
    sqlite3_finalize(get);
}
BENCHMARK(BM_RawSqliteGet)->Arg(1 << 10)->Arg(5 << 20)->Unit(benchmark::kMicrosecond);

void BM_RawSqliteSetAll1000(benchmark::State& state) {
    RawDb raw("raw-setall.sqlite");
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 1000; ++i) entries.emplace_back("desk.p1.item" + std::to_string(i), std::string(100, 'x'));
    for (auto _ : state) {
        sqlite3_exec(raw.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const auto& [k, v] : entries) raw.set(k, v);
        sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
    }
}
BENCHMARK(BM_RawSqliteSetAll1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawFileWrite(benchmark::State& state) {
    const std::string bytes(std::size_t(state.range(0)), 'b');
    const QByteArray path = workDir().filePath("raw-bundle").toUtf8();
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::fsync(fd);
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawFileWrite)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawFileRead(benchmark::State& state) {
    const QByteArray path = workDir().filePath("raw-bundle-read").toUtf8();
    {
        const std::string bytes(std::size_t(state.range(0)), 'b');
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::close(fd);
    }
    std::string buf(std::size_t(state.range(0)), '\0');
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_RDONLY);
        benchmark::DoNotOptimize(::read(fd, buf.data(), buf.size()));
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawFileRead)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return mer::bench::runWithQt(argc, argv); }
