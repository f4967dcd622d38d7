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
//                                                transaction, so all or nothing
//   "removeAll" {"keys": [k, ...]}            -> null once all are removed; one
//                                                transaction
// Failures answer rt::ChannelException: "bad_args", "not_implemented",
// "unavailable" once the plug-in is gone, or "io_error" with SQLite's message.
//
// The database runs in WAL mode with full sync: an answered write survives a
// crash of the program or of the machine. Every call runs on the plug-in's
// own thread, one at a time, in the order the calls were made, so the calling
// thread (the window's) never waits on the disk. While another program holds
// the database's lock, the calls wait their turn on that thread for as long
// as it holds it; when the plug-in ends, what is queued is run first (a wait
// for such a lock is then cut short after two seconds, failing the write).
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
