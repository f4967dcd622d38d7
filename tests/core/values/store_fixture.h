#pragma once
// A preferences plug-in on a temporary database, registered on the channel
// for the life of a test, and helpers to run store calls to completion.
#include "lib/core/storage/kv_store.h"
#include "plugins/preferences_plugin.h"
#include "runtime/channel.h"
#include "runtime/task.h"

#include <QTemporaryDir>
#include <exception>
#include <memory>
#include <optional>

namespace values_test {

// rt::waitFor, but a failure of the task is raised here (QCoro's waitFor
// would wait forever for a task that throws).
template <typename T>
rt::Task<void> captureInto(rt::Task<T> task, std::optional<T>& out, std::exception_ptr& error) {
    try {
        out.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
}
inline rt::Task<void> captureInto(rt::Task<void> task, std::exception_ptr& error) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}
template <typename T>
T wait(rt::Task<T>&& task) {
    std::optional<T> out;
    std::exception_ptr error;
    rt::waitFor(captureInto(std::move(task), out, error));
    if (error) std::rethrow_exception(error);
    return std::move(*out);
}
inline void wait(rt::Task<void>&& task) {
    std::exception_ptr error;
    rt::waitFor(captureInto(std::move(task), error));
    if (error) std::rethrow_exception(error);
}

class PrefsOnDisk {
public:
    explicit PrefsOnDisk(const QString& databasePath) { start(databasePath); }
    ~PrefsOnDisk() { stop(); }

    // A fresh plug-in on the same file, as after a restart of the program.
    void restart() {
        const QString path = plugin_->databasePath();
        stop();
        start(path);
    }
    // The plug-in's channel; stores opened on it must not outlive this.
    rt::MethodChannel channel() { return rt::MethodChannel(QString::fromLatin1(plugins::PreferencesPlugin::kChannel), channels_); }
    std::unique_ptr<mer::PrefsKvStore> open() { return wait(mer::PrefsKvStore::open(channel())); }

private:
    void start(const QString& path) {
        plugin_ = std::make_shared<plugins::PreferencesPlugin>(path);
        plugin_->registerWith(channels_);
    }
    void stop() {
        channels_.setHandler(QString::fromLatin1(plugins::PreferencesPlugin::kChannel), {});
        plugin_.reset();
    }
    rt::ChannelRegistry channels_;
    std::shared_ptr<plugins::PreferencesPlugin> plugin_;
};

// Runs a task that returns nothing to completion.
inline void run(rt::Task<void>&& task) { wait(std::move(task)); }

}  // namespace values_test
