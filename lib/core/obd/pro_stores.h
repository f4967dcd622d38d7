#pragma once
// What the pro scan book and the recordings need of the application's
// key-value store and blob store: JSON values under keys, bytes under names.
// The application's stores are passed in through these.
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace mer::obd {

class ProKvStore {
public:
    virtual ~ProKvStore() = default;
    // The decoded JSON under `key`; none when absent, not JSON, or null. Never fails.
    virtual std::optional<rt::Json> getJson(const QString& key) const = 0;
    // Completes when stored; a failure of the store passes to the caller.
    virtual rt::Task<void> setJson(const QString& key, const rt::Json& value) = 0;
    virtual rt::Task<void> remove(const QString& key) = 0;
};

class ProBlobStore {
public:
    virtual ~ProBlobStore() = default;
    // The bytes under `key`, or none when nothing was ever written there.
    virtual rt::Task<std::optional<QByteArray>> read(const QString& key) = 0;
    // Writing zero bytes clears a blob.
    virtual rt::Task<void> write(const QString& key, QByteArray bytes) = 0;
};

}  // namespace mer::obd
