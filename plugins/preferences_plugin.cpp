#include "plugins/preferences_plugin.h"

#include "runtime/app_paths.h"
#include "runtime/worker.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QStandardPaths>
#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <mutex>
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

}  // namespace preferences_plugin_impl

// The database and its worker thread. The members below the worker's section
// are touched by one thread at a time, under `mutex_`: the worker's, or a
// caller's that works directly while the worker has nothing to do.
class PreferencesPlugin::Database {
public:
    explicit Database(QString path) : path_(std::move(path)) {}
    ~Database() {
        worker_.reset();  // runs what is still queued
        put_.reset();
        delete_.reset();
        if (db_) sqlite3_close(db_);
    }
    const QString& path() const { return path_; }

    // Awaiting it runs fn on the worker thread, after the jobs given before.
    // The count is raised without the lock: the worker holds it while it
    // commits, and the caller does not wait on the disk to queue behind it.
    template <typename T>
    rt::SerialWorker::Job<T> run(std::function<T()> fn) {
        ++queued_;
        return worker_->run<T>([this, fn = std::move(fn)]() -> T {
            const std::lock_guard<std::mutex> hold(mutex_);
            const Queued done{queued_};
            return fn();
        });
    }

    // Runs fn on the calling thread, before it returns, when no job given
    // to the worker is still to run (none can be behind it, so the calls
    // keep their order): a write then costs what SQLite's does, without a
    // hop to the worker and back through the caller's event loop. False,
    // running nothing, while the worker has jobs or runs one (the caller then
    // queues behind it instead of waiting for the lock).
    bool runHere(const std::function<void()>& fn) {
        const std::unique_lock<std::mutex> hold(mutex_, std::try_to_lock);
        if (!hold.owns_lock() || queued_ > 0) return false;
        fn();
        return true;
    }

    // --- under mutex_ ---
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
        sqlite3_reset(delete_->stmt);
        bindText(delete_->stmt, 1, key);
        stepDone(delete_->stmt);
    }

    void removeAll(const std::vector<const std::string*>& keys) {
        open();
        exec("BEGIN IMMEDIATE");
        try {
            for (const std::string* key : keys) {
                sqlite3_reset(delete_->stmt);
                bindText(delete_->stmt, 1, *key);
                stepDone(delete_->stmt);
            }
            exec("COMMIT");
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    void setAll(const preferences_plugin_impl::EntryRefs& entries) {
        open();
        exec("BEGIN IMMEDIATE");
        try {
            for (const auto& [key, value] : entries) put(*key, *value);
            exec("COMMIT");
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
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
            sqlite3_busy_timeout(db_, 5000);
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

    void put(const std::string& key, const std::string& value) {
        sqlite3_reset(put_->stmt);
        bindText(put_->stmt, 1, key);
        bindText(put_->stmt, 2, value);
        stepDone(put_->stmt);
        // Drop the statement's hold on the caller's bytes.
        sqlite3_clear_bindings(put_->stmt);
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

    // Counts a job given to the worker out when it has run, also when it
    // failed; still under the lock, so that a caller holding it and reading
    // no job left knows every job given before has run.
    struct Queued {
        std::atomic<int>& count;
        ~Queued() { --count; }
    };

    QString path_;
    // One thread: jobs run in the order given.
    std::optional<rt::SerialWorker> worker_{std::in_place};
    std::mutex mutex_;
    std::atomic<int> queued_{0};  // jobs given to the worker and not yet run to their end
    // --- under mutex_ ---
    sqlite3* db_ = nullptr;
    std::optional<preferences_plugin_impl::Statement> put_;
    std::optional<preferences_plugin_impl::Statement> delete_;
};

namespace preferences_plugin_impl {

// Runs fn on the calling thread when the worker is idle, else on the worker
// after the jobs before it; completes once it has run.
rt::Task<void> write(std::shared_ptr<PreferencesPlugin::Database> db, std::function<void()> fn) {
    if (db->runHere(fn)) co_return;
    auto call = db->run<void>(std::move(fn));
    co_await call;
}

// A write of many keys: with "aside" set in `args`, committed on the worker
// after the jobs before it (the caller's thread does not wait on the disk);
// else as write() does.
rt::Task<void> writeMany(std::shared_ptr<PreferencesPlugin::Database> db, bool aside, std::function<void()> fn) {
    if (!aside) {
        auto call = write(db, std::move(fn));
        co_await std::move(call);
        co_return;
    }
    auto call = db->run<void>(std::move(fn));
    co_await call;
}

bool asideAsked(const rt::Json& args) {
    const auto aside = args.find("aside");
    return aside != args.end() && aside->is_boolean() && aside->get<bool>();
}

// One call on the channel. The database is held by value so that it lives
// until the call has completed.
rt::Task<rt::Json> handleCall(std::shared_ptr<PreferencesPlugin::Database> db, QString method, const rt::Json& args) {
    // The channel keeps `args` alive until this call ends, so the work reads
    // the texts where they are instead of copies.
    if (method == u"getAll") {
        auto call = db->run<Entries>([d = db.get()] { return d->loadAll(); });
        Entries all = co_await call;
        rt::Json out = rt::Json::object();
        for (auto& [key, value] : all) out[std::move(key)] = std::move(value);
        co_return out;
    }
    if (method == u"get") {
        const std::string* key = &textArg(args, "key");
        std::optional<std::string> value;
        auto call = write(db, [d = db.get(), key, &value] { value = d->get(*key); });
        co_await std::move(call);
        co_return value ? rt::Json(std::move(*value)) : rt::Json();
    }
    if (method == u"set") {
        const std::string* key = &textArg(args, "key");
        const std::string* value = &textArg(args, "value");
        auto call = write(db, [d = db.get(), key, value] { d->set(*key, *value); });
        co_await std::move(call);
        co_return rt::Json();
    }
    if (method == u"remove") {
        const std::string* key = &textArg(args, "key");
        auto call = write(db, [d = db.get(), key] { d->remove(*key); });
        co_await std::move(call);
        co_return rt::Json();
    }
    if (method == u"removeAll") {
        const auto it = args.is_object() ? args.find("keys") : args.end();
        if (it == args.end() || !it->is_array())
            fail(QStringLiteral("bad_args"), QStringLiteral("argument \"keys\" must be a list"));
        auto keys = std::make_shared<std::vector<const std::string*>>();
        keys->reserve(it->size());
        for (const rt::Json& k : *it) {
            if (!k.is_string()) fail(QStringLiteral("bad_args"), QStringLiteral("each key must be a text"));
            keys->push_back(&k.get_ref<const std::string&>());
        }
        auto call = writeMany(db, asideAsked(args), [d = db.get(), keys] { d->removeAll(*keys); });
        co_await std::move(call);
        co_return rt::Json();
    }
    if (method == u"setAll") {
        const auto it = args.is_object() ? args.find("entries") : args.end();
        if (it == args.end() || !it->is_array())
            fail(QStringLiteral("bad_args"), QStringLiteral("argument \"entries\" must be a list"));
        auto entries = std::make_shared<EntryRefs>();
        entries->reserve(it->size());
        for (const rt::Json& e : *it) {
            if (!e.is_array() || e.size() != 2 || !e[0].is_string() || !e[1].is_string())
                fail(QStringLiteral("bad_args"), QStringLiteral("each entry must be [key, value] texts"));
            entries->emplace_back(&e[0].get_ref<const std::string&>(), &e[1].get_ref<const std::string&>());
        }
        auto call = writeMany(db, asideAsked(args), [d = db.get(), entries] { d->setAll(*entries); });
        co_await std::move(call);
        co_return rt::Json();
    }
    fail(QStringLiteral("not_implemented"), method);
}

}  // namespace preferences_plugin_impl

PreferencesPlugin::PreferencesPlugin(QString databasePath)
    : db_(std::make_shared<Database>(databasePath.isEmpty() ? defaultDatabasePath() : std::move(databasePath))) {}

PreferencesPlugin::~PreferencesPlugin() = default;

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
