#pragma once
// The preferences store of the desktop build: text values under text keys in
// an SQLite database in the application-support folder, one row per key,
// served on the method channel "mervane/preferences".
//
// Methods (arguments and answers are JSON):
//   "getAll"  {}                              -> {key: value, ...} sorted by key
//   "get"     {"key": k}                      -> value or null
//   "set"     {"key": k, "value": v}          -> null once stored
//   "remove"  {"key": k}                      -> null once removed
//   "setAll"  {"entries": [[k, v], ...]}      -> null once all are stored; one
//                                                transaction, so all or nothing;
//             with "aside": true it is committed on the worker, so the
//             calling thread goes on meanwhile
//   "removeAll" {"keys": [k, ...]}            -> null once all are removed; one
//                                                transaction, "aside" as for "setAll"
// Failures answer rt::ChannelException: "bad_args", "not_implemented", or
// "io_error" with SQLite's message.
//
// The database runs in WAL mode with full sync: an answered write survives a
// crash of the program or of the machine. Calls run in the order they
// arrive: "getAll" (the whole store, read once at start) on the plug-in's
// worker thread; the others on the calling thread, committed before the call
// returns, as a plain SQLite write would be, unless the worker still has a
// job to run, after which they wait their turn on it (and "setAll" and
// "removeAll" with "aside", which always take their turn there).
#include "runtime/channel.h"

#include <QString>
#include <memory>

namespace plugins {

class PreferencesPlugin : public rt::Plugin {
public:
    static constexpr const char* kChannel = "mervane/preferences";

    // Keeps the database at `databasePath`; empty means the default place.
    // The file is opened at the first call and created at the first write
    // (reads before it answer as an empty store).
    explicit PreferencesPlugin(QString databasePath = {});
    ~PreferencesPlugin() override;

    void registerWith(rt::ChannelRegistry& registry) override;
    QString databasePath() const;

    // "preferences.sqlite" in the application-support folder.
    static QString defaultDatabasePath();

    class Database;

private:
    std::shared_ptr<Database> db_;
};

}  // namespace plugins
