#include "plugins/preferences_plugin.h"

#include "runtime/app_paths.h"
#include "runtime/worker.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plugins {

namespace preferences_plugin_impl {

[[noreturn]] void fail(const QString& code, const QString& message) { throw rt::ChannelException(code, message); }

const std::string& textArg(const rt::Json& args, const char* name) {
    if (!args.is_object()) fail(QStringLiteral("bad_args"), QStringLiteral("arguments must be an object"));
    const auto it = args.find(name);
    if (it == args.end() || !it->is_string())
        fail(QStringLiteral("bad_args"), QStringLiteral("argument \"%1\" must be a text").arg(QLatin1String(name)));
    return it->get_ref<const std::string&>();
}

using Entries = std::vector<std::pair<std::string, std::string>>;
// Keys and values read where the call's arguments hold them.
using EntryRefs = std::vector<std::pair<const std::string*, const std::string*>>;

// A prepared statement, finalized with its owner.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt); }
};

// How long a closing store still waits for another program to let go of the
// database, so that the program can end; an open one waits as long as it takes.
constexpr int kClosingWaitMs = 2000;
constexpr int kLockPollMs = 5;

}  // namespace preferences_plugin_impl

// The database and the one thread that reads and writes it: every call runs
// there, one at a time, in the order the calls were made. The calling thread
// (the window's) never waits on the disk, nor on another program holding the
// database's lock. Apart from run() and close(), which the calling thread
// uses, the members are the worker's.
class PreferencesPlugin::Database {
public:
    explicit Database(QString path) : path_(std::move(path)) {}
    ~Database() { close(); }
    const QString& path() const { return path_; }

    // Awaiting it runs fn on the worker thread, after the calls made before.
    // Raises "unavailable" once the store is closed.
    template <typename T>
    rt::SerialWorker::Job<T> run(std::function<T()> fn) {
        if (!worker_) preferences_plugin_impl::fail(QStringLiteral("unavailable"), QStringLiteral("the store is closed"));
        return worker_->run<T>(std::move(fn));
    }

    // Runs what is still queued, then closes the file. A wait for another
    // program's lock is cut short to kClosingWaitMs from here on.
    void close() {
        if (!worker_) return;
        closing_ = true;
        worker_.reset();
        put_.reset();
        delete_.reset();
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
    }

    // Reads of a store not created yet answer empty without creating it: the
    // first write does, so a first start waits on no disk sync to read.
    // A store that could never be made is still reported at once.
    bool absent() const {
        if (db_ || QFileInfo::exists(path_)) return false;
        const QString dir = QFileInfo(path_).absolutePath();
        if (!QDir().mkpath(dir) || !QFileInfo(dir).isWritable())
            preferences_plugin_impl::fail(QStringLiteral("io_error"), "cannot create " + dir);
        return true;
    }

    preferences_plugin_impl::Entries loadAll() {
        if (absent()) return {};
        open();
        preferences_plugin_impl::Entries out;
        preferences_plugin_impl::Statement s;
        check(sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs ORDER BY key", -1, &s.stmt, nullptr));
        int rc;
        while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) out.emplace_back(column(s.stmt, 0), column(s.stmt, 1));
        if (rc != SQLITE_DONE) check(rc);
        return out;
    }

    std::optional<std::string> get(const std::string& key) {
        if (absent()) return std::nullopt;
        open();
        preferences_plugin_impl::Statement s;
        check(sqlite3_prepare_v2(db_, "SELECT value FROM prefs WHERE key = ?1", -1, &s.stmt, nullptr));
        bindText(s.stmt, 1, key);
        const int rc = sqlite3_step(s.stmt);
        if (rc == SQLITE_ROW) return column(s.stmt, 0);
        if (rc != SQLITE_DONE) check(rc);
        return std::nullopt;
    }

    void set(const std::string& key, const std::string& value) {
        open();
        put(key, value);
    }

    void remove(const std::string& key) {
        open();
        drop(key);
    }

    void removeAll(const std::vector<const std::string*>& keys) {
        open();
        inTransaction([&] {
            for (const std::string* key : keys) drop(*key);
        });
    }

    void setAll(const preferences_plugin_impl::EntryRefs& entries) {
        open();
        inTransaction([&] {
            for (const auto& [key, value] : entries) put(*key, *value);
        });
    }

private:
    void open() {
        if (db_) return;
        const QString dir = QFileInfo(path_).absolutePath();
        if (!QDir().mkpath(dir)) preferences_plugin_impl::fail(QStringLiteral("io_error"), "cannot create " + dir);
        {
            // The database (and the journal files SQLite makes like it) is the user's alone.
            QFile file(path_);
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                file.close();
            rt::makePrivateFile(path_);
        }
        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2(path_.toUtf8().constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close(db);
            preferences_plugin_impl::fail(QStringLiteral("io_error"), msg + ": " + path_);
        }
        db_ = db;
        try {
            sqlite3_busy_handler(db_, &Database::waitForLock, this);
            exec("PRAGMA journal_mode=WAL");
            exec("PRAGMA synchronous=FULL");
            exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)");
            put_.emplace();
            check(sqlite3_prepare_v2(db_,
                                     "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                                     "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                                     -1, &put_->stmt, nullptr));
            delete_.emplace();
            check(sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &delete_->stmt, nullptr));
        } catch (...) {
            put_.reset();
            delete_.reset();
            sqlite3_close(db_);
            db_ = nullptr;
            throw;
        }
    }

    // SQLite's busy handler: another connection (another program) holds the
    // lock. The worker polls for it while the store is open, however long
    // that takes (the calls behind it wait their turn; the window does not
    // wait), and gives up kClosingWaitMs after the store began to close.
    static int waitForLock(void* self, int /*tries*/) {
        auto* d = static_cast<Database*>(self);
        if (d->closing_) {
            if (d->waitedClosing_ >= preferences_plugin_impl::kClosingWaitMs) return 0;
            d->waitedClosing_ += preferences_plugin_impl::kLockPollMs;
        }
        sqlite3_sleep(preferences_plugin_impl::kLockPollMs);
        return 1;
    }

    template <typename Fn>
    void inTransaction(const Fn& fn) {
        exec("BEGIN IMMEDIATE");
        try {
            fn();
            exec("COMMIT");
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    void put(const std::string& key, const std::string& value) {
        sqlite3_reset(put_->stmt);
        bindText(put_->stmt, 1, key);
        bindText(put_->stmt, 2, value);
        stepDone(put_->stmt);
        // Drop the statement's hold on the caller's bytes.
        sqlite3_clear_bindings(put_->stmt);
    }

    void drop(const std::string& key) {
        sqlite3_reset(delete_->stmt);
        bindText(delete_->stmt, 1, key);
        stepDone(delete_->stmt);
    }

    void bindText(sqlite3_stmt* stmt, int index, const std::string& text) {
        check(sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
    }

    void stepDone(sqlite3_stmt* stmt) {
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE) check(rc);
    }

    static std::string column(sqlite3_stmt* stmt, int i) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return std::string(p ? p : "", std::size_t(sqlite3_column_bytes(stmt, i)));
    }

    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(db_));
            sqlite3_free(err);
            preferences_plugin_impl::fail(QStringLiteral("io_error"), msg);
        }
    }

    void check(int rc) {
        if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
        preferences_plugin_impl::fail(QStringLiteral("io_error"), QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
    }

    QString path_;
    // The calling thread's: the one thread, which runs the calls in order. A
    // thread of its own woken by a semaphore rather than a pool's: its
    // hand-over and back costs about half (bench/stores.cpp,
    // BM_SerialWorkerHop against BM_WorkerHop: 9.1 against 17.1 us, medians
    // of nine on a loaded machine).
    std::optional<rt::SerialWorker> worker_{std::in_place};
    std::atomic<bool> closing_{false};
    // --- the worker's ---
    int waitedClosing_ = 0;
    sqlite3* db_ = nullptr;
    std::optional<preferences_plugin_impl::Statement> put_;
    std::optional<preferences_plugin_impl::Statement> delete_;
};

namespace preferences_plugin_impl {

// One call on the channel, run on the store's thread after the calls made
// before; the database is held by value so that it lives until then. The
// channel keeps `args` alive until this call ends, so the work reads the
// texts where they are instead of copies.
rt::Task<rt::Json> handleCall(std::shared_ptr<PreferencesPlugin::Database> db, QString method, const rt::Json& args) {
    PreferencesPlugin::Database* d = db.get();
    if (method == u"getAll") {
        auto call = d->run<Entries>([d] { return d->loadAll(); });
        Entries all = co_await call;
        rt::Json out = rt::Json::object();
        for (auto& [key, value] : all) out[std::move(key)] = std::move(value);
        co_return out;
    }
    if (method == u"get") {
        const std::string* key = &textArg(args, "key");
        auto call = d->run<std::optional<std::string>>([d, key] { return d->get(*key); });
        std::optional<std::string> value = co_await call;
        co_return value ? rt::Json(std::move(*value)) : rt::Json();
    }
    if (method == u"set") {
        const std::string* key = &textArg(args, "key");
        const std::string* value = &textArg(args, "value");
        auto call = d->run<void>([d, key, value] { d->set(*key, *value); });
        co_await call;
        co_return rt::Json();
    }
    if (method == u"remove") {
        const std::string* key = &textArg(args, "key");
        auto call = d->run<void>([d, key] { d->remove(*key); });
        co_await call;
        co_return rt::Json();
    }
    if (method == u"removeAll") {
        const auto it = args.is_object() ? args.find("keys") : args.end();
        if (it == args.end() || !it->is_array())
            fail(QStringLiteral("bad_args"), QStringLiteral("argument \"keys\" must be a list"));
        std::vector<const std::string*> keys;
        keys.reserve(it->size());
        for (const rt::Json& k : *it) {
            if (!k.is_string()) fail(QStringLiteral("bad_args"), QStringLiteral("each key must be a text"));
            keys.push_back(&k.get_ref<const std::string&>());
        }
        auto call = d->run<void>([d, keys = std::move(keys)] { d->removeAll(keys); });
        co_await call;
        co_return rt::Json();
    }
    if (method == u"setAll") {
        const auto it = args.is_object() ? args.find("entries") : args.end();
        if (it == args.end() || !it->is_array())
            fail(QStringLiteral("bad_args"), QStringLiteral("argument \"entries\" must be a list"));
        EntryRefs entries;
        entries.reserve(it->size());
        for (const rt::Json& e : *it) {
            if (!e.is_array() || e.size() != 2 || !e[0].is_string() || !e[1].is_string())
                fail(QStringLiteral("bad_args"), QStringLiteral("each entry must be [key, value] texts"));
            entries.emplace_back(&e[0].get_ref<const std::string&>(), &e[1].get_ref<const std::string&>());
        }
        auto call = d->run<void>([d, entries = std::move(entries)] { d->setAll(entries); });
        co_await call;
        co_return rt::Json();
    }
    fail(QStringLiteral("not_implemented"), method);
}

}  // namespace preferences_plugin_impl

PreferencesPlugin::PreferencesPlugin(QString databasePath)
    : db_(std::make_shared<Database>(databasePath.isEmpty() ? defaultDatabasePath() : std::move(databasePath))) {}

// Calls still in flight keep the database, but not its thread: what is
// queued is written now.
PreferencesPlugin::~PreferencesPlugin() { db_->close(); }

void PreferencesPlugin::registerWith(rt::ChannelRegistry& registry) {
    registry.setHandler(QString::fromLatin1(kChannel), [db = db_](const QString& method, const rt::Json& args) {
        return preferences_plugin_impl::handleCall(db, method, args);
    });
}

QString PreferencesPlugin::databasePath() const { return db_->path(); }

QString PreferencesPlugin::defaultDatabasePath() {
    return QDir(rt::appSupportDir()).filePath(QStringLiteral("preferences.sqlite"));
}

}  // namespace plugins
