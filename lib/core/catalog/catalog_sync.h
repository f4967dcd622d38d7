#pragma once
// Keeps the service catalog current on the device: fetches the manifest with
// an entity tag, downloads and verifies the bundle and the missing assets by
// SHA-256, keeps the active catalog in the key-value store and the assets in
// the blob store, records the result of each run, and merges the world car
// list into the bundle on a worker thread.
#include "lib/core/catalog/catalog.h"
#include "runtime/clock.h"
#include "runtime/instant.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>

namespace mer {

class ApiClient;
class BlobStore;
class KvStore;

// How one catalog run ended. Stored by the value's name.
enum class SyncOutcome { updated, notModified, clientTooOld, schemaTooNew, integrityFailed, offline, serverError };

// "updated", "notModified", ...
QString syncOutcomeName(SyncOutcome outcome);
// The outcome of that exact name, or nullopt.
std::optional<SyncOutcome> syncOutcomeFromName(QStringView name);
// "SyncOutcome.updated", ...
QString toString(SyncOutcome outcome);

// True for 64 lower-case hexadecimal digits: the only form in which a
// manifest's hash is used as a blob name.
bool isSha256Hex(QStringView text);

// The bundle made shareable with its lookup indexes and the model search
// index already built, so the first lookup or key press on the UI thread does
// not pay for them. Meant for a worker thread.
std::shared_ptr<const CatalogBundle> readyBundle(CatalogBundle bundle);

class CatalogSync {
public:
    static constexpr const char* kActiveKey = "catalog.active";
    static constexpr const char* kStatusKey = "catalog.status";
    static constexpr qint64 kSchemaVersion = 1;
    static constexpr qint64 kClientContract = 1;

    // Everything given must outlive the CatalogSync.
    CatalogSync(ApiClient& api, KvStore& kv, BlobStore& blobs, rt::Clock& clock);
    ~CatalogSync();
    CatalogSync(const CatalogSync&) = delete;
    CatalogSync& operator=(const CatalogSync&) = delete;

    // Restores the status of the last run at once, and the kept catalog from
    // a worker thread: completes when the kept catalog is in force. A broken
    // kept catalog gives the empty one. Called once at start; the empty
    // catalog serves meanwhile, and a sync, a world merge or an asset read
    // started meanwhile waits for it. A later call joins the first.
    rt::Task<void> load();
    // One full run, then the world merge, then the status record. Failures of
    // the service map to the outcome; a failing store write is passed on (and
    // then no status is written).
    rt::Task<SyncOutcome> sync();
    // Merges the world car list into the bundle, once per manifest revision,
    // on a worker thread. Its result is dropped when the manifest or the
    // bundle changed meanwhile. A second call while a merge of the same
    // catalog runs joins it.
    rt::Task<void> addWorld();
    // False while a listed world car list is not merged yet.
    bool worldReady() const;
    // The bytes of the manifest's asset with this id (first match), or
    // nullopt when there is no manifest, no such asset or no such blob.
    rt::Task<std::optional<QByteArray>> assetBytes(QString assetId);

    const CatalogBundle& bundle() const { return *bundle_; }
    // The bundle as a shared, immutable value (stays valid after a replacement).
    std::shared_ptr<const CatalogBundle> sharedBundle() const { return bundle_; }
    const CatalogManifest* manifest() const { return manifest_.get(); }
    const std::optional<QString>& etag() const { return etag_; }
    const std::optional<rt::Instant>& lastSyncAt() const { return lastSyncAt_; }
    const std::optional<SyncOutcome>& lastError() const { return lastError_; }
    const std::optional<rt::Instant>& lastErrorAt() const { return lastErrorAt_; }
    const std::optional<QString>& worldRevision() const { return worldRevision_; }

private:
    rt::Task<void> loadKept();
    // Waits for the kept catalog when it is still being read.
    rt::Task<void> whenLoaded();
    rt::Task<SyncOutcome> run();
    rt::Task<SyncOutcome> runSteps();
    rt::Task<void> mergeWorld();
    rt::Task<void> writeStatus();

    struct Impl;
    std::unique_ptr<Impl> d;

    std::shared_ptr<const CatalogBundle> bundle_;
    std::shared_ptr<const CatalogManifest> manifest_;
    std::optional<QString> etag_;
    std::optional<rt::Instant> lastSyncAt_;
    std::optional<SyncOutcome> lastError_;
    std::optional<rt::Instant> lastErrorAt_;
    std::optional<QString> worldRevision_;
};

}  // namespace mer
