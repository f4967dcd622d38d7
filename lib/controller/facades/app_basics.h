#pragma once
// The services and plain state any screen may reach: the clock, the catalog
// (read-only: the controller keeps it current), units, the usage meter, the
// remote app control, the app's assets and language, the signed-call wrapper,
// files at addresses the service gives, the drafts of the long forms and the
// photos kept in numbered slots. The stores, the service client and the
// services beside the core stay behind the facades: a screen calls an
// operation of its area.
#include "lib/core/records/app_control.h"
#include "lib/core/service/authed_run.h"
#include "lib/core/storage/photo_slots.h"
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

class CatalogSync;
class FormDrafts;
class MerUnits;
class UsageMeter;

class AppBasics {
public:
    virtual rt::Clock& clock() = 0;
    // The signed-call wrapper (see Session::authed).
    virtual AuthedRun authedRun() = 0;
    // The catalog in force and the outcome of its last run; the controller syncs it.
    virtual const CatalogSync& catalog() = 0;
    virtual MerUnits& units() = 0;
    virtual UsageMeter& usage() = 0;
    virtual void touch() = 0;
    // Expires when the controller goes (for work that may outlive it).
    virtual std::weak_ptr<const void> appLifetime() const = 0;
    virtual std::optional<AppControl> control() const = 0;
    // The bytes of the catalog's asset with this id; none when it has none.
    virtual rt::Task<std::optional<QByteArray>> assetBytes(QString key) = 0;
    virtual QString localeCode() const = 0;
    // A file at an address the service gave (an attachment, a diagram, a
    // photo); with `maxBytes` above 0 a larger one is refused.
    virtual rt::Task<QByteArray> downloadFile(QString url, qint64 maxBytes = 0) = 0;
    // The drafts of the long forms (accident, inspection, buyer's check, tyre fit).
    virtual FormDrafts& drafts() = 0;
    // Photos kept in numbered slots under one name (the forms' photo strips).
    virtual PhotoSlots photoSlots() = 0;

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
