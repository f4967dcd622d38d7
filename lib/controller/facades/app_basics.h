#pragma once
// The services and plain state any screen may reach: the clock, the stores,
// the service client and its signed-call wrapper, the catalog, units, the
// usage meter, the remote app control and the features beside the core.
#include "lib/core/records/app_control.h"
#include "lib/core/service/authed_run.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace rt {
class Clock;
}

namespace mer {

class ActionPorts;
class ApiClient;
class AppFeatures;
class BlobStore;
class CatalogSync;
class KvStore;
class MerUnits;
class UsageMeter;

class AppBasics {
public:
    virtual rt::Clock& clock() = 0;
    virtual KvStore& kv() = 0;
    virtual BlobStore& blobs() = 0;
    virtual ApiClient& api() = 0;
    virtual AuthedRun authedRun() = 0;
    virtual CatalogSync& catalog() = 0;
    virtual MerUnits& units() = 0;
    virtual UsageMeter& usage() = 0;
    virtual void touch() = 0;
    // Expires when the controller goes (for work that may outlive it).
    virtual std::weak_ptr<const void> appLifetime() const = 0;
    virtual std::optional<AppControl> control() const = 0;
    virtual AppFeatures* features() const = 0;
    virtual ActionPorts& ports() = 0;
    virtual rt::Task<std::optional<QByteArray>> assetBytes(QString key) = 0;
    virtual QString localeCode() const = 0;

    // Runs `call` under the session through authedRun(): the answer of the last run.
    template <typename T>
    rt::Task<T> authed(std::function<rt::Task<T>()> call) {
        if constexpr (std::is_void_v<T>)
            return runAuthed(authedRun(), std::move(call));
        else
            return runAuthedFor<T>(authedRun(), std::move(call));
    }

protected:
    ~AppBasics() = default;
};

}  // namespace mer
