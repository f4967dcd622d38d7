/*
 * Keeps the program's catalog current: the last stored one is loaded at start, a newer one is
 * fetched, checked and stored on sync, and the world car list is merged in afterwards. Control
 * runs from load() through loadKept(), then from sync() through run() and runSteps() to addWorld()
 * and mergeWorld(). They share bundle_, manifest_ and etag_, which are replaced together with no
 * suspension in between. Parsing of the stored catalog, merging and freeing of large bundles go to
 * other threads. Since the object may be gone after any co_await, coroutines hold a live token and
 * test it before touching members again.
 */
#include "lib/core/catalog/catalog_sync.h"

#include "lib/core/catalog/manifest_call.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/base/json_read.h"
#include "lib/core/storage/kv_store.h"
#include "lib/core/catalog/world_cars.h"
#include "lib/core/catalog/model_search.h"
#include "runtime/json.h"
#include "runtime/worker.h"

#include <QCryptographicHash>
#include <QCoreApplication>
#include <QMetaObject>
#include <QSet>
#include <QThreadPool>

#include <coroutine>
#include <string>
#include <utility>
#include <vector>

namespace mer {

namespace catalog_sync_impl {

// syncOutcomeFromName() searches this list, so an enumerator left out here would be written to the
// status record but read back as no error.
constexpr SyncOutcome kAllOutcomes[] = {SyncOutcome::updated,         SyncOutcome::notModified,
                                        SyncOutcome::clientTooOld,    SyncOutcome::schemaTooNew,
                                        SyncOutcome::integrityFailed, SyncOutcome::offline,
                                        SyncOutcome::serverError};

// toHex() gives lower-case digits, which is the form the manifest's hashes have, so the two can be
// compared as plain text.
QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Same count, and every new asset's "id:sha256" is also an old asset's.
bool sameAssets(const std::vector<AssetRef>& before, const std::vector<AssetRef>& after) {
    // The loop below looks just at the new list, so without the count check a removed asset would
    // go unnoticed: {a, b} followed by {a} would pass as the same.
    if (before.size() != after.size()) return false;
    QSet<QString> old;
    for (const AssetRef& a : before) old.insert(a.id + QLatin1Char(':') + a.sha256);
    for (const AssetRef& a : after)
        if (!old.contains(a.id + QLatin1Char(':') + a.sha256)) return false;
    return true;
}

// The pointer leads into manifest.assets, so the caller has to keep the manifest alive while using
// it. Null when no asset has the kind "cars".
const AssetRef* worldAsset(const CatalogManifest& manifest) {
    for (const AssetRef& a : manifest.assets)
        if (a.kind == QStringLiteral("cars")) return &a;
    return nullptr;
}

// The world merge on a pool thread. The inputs are shared read-only; the
// merged bundle's lookup indexes are built there too, so the first lookup on
// the UI thread does not pay for them. The result is handed back through the
// application's event loop, and nothing but the awaiting coroutine keeps a
// reference to it.
struct WorldMergeAwaiter {
    std::shared_ptr<const CatalogBundle> base;
    QByteArray bytes;
    std::shared_ptr<const CatalogBundle> result;

    static std::shared_ptr<const CatalogBundle> merge(const CatalogBundle& base, const QByteArray& bytes) {
        std::optional<CatalogBundle> merged = addWorldCars(base, bytes);
        if (!merged) return nullptr;
        return readyBundle(std::move(*merged));
    }

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {  // no event loop to come back through: merge here
            result = merge(*base, bytes);
            // Returning false resumes the awaiting coroutine at once, with the result already in
            // place.
            return false;
        }
        // `this` lies in the suspended coroutine's frame and stays valid until the resume. The
        // inputs are moved out, so the awaiter no longer counts as an owner of the base bundle.
        QThreadPool::globalInstance()->start([this, h, app, base = std::move(base), bytes = std::move(bytes)]() mutable {
            std::shared_ptr<const CatalogBundle> merged = merge(*base, bytes);
            base.reset();  // a bundle replaced meanwhile is freed here, not on the UI thread
            QMetaObject::invokeMethod(
                app,
                [this, h, merged = std::move(merged)]() mutable {
                    result = std::move(merged);
                    // Has to be the last step: the resumed coroutine may run to its end and
                    // destroy this awaiter. Being queued to the application object, it runs on
                    // that object's thread, so the coroutine continues there and not on the pool
                    // thread.
                    h.resume();
                },
                Qt::QueuedConnection);
        });
        return true;
    }
    // Moves the result out so that the awaiter keeps no reference; a leftover one would make
    // releaseBundle() see a second owner.
    std::shared_ptr<const CatalogBundle> await_resume() { return std::move(result); }
};

// Builds the model search index of a new bundle on a pool thread, nobody
// waiting: a key press that comes first waits for it under the bundle's lock
// instead of building it again.
void prepareModelSearchSoon(const std::shared_ptr<const CatalogBundle>& bundle) {
    if (!QCoreApplication::instance()) return;
    // The lambda's copy of the pointer keeps the bundle alive until the index is built, even if
    // the catalog is replaced meanwhile.
    QThreadPool::globalInstance()->start([bundle] { prepareModelSearch(*bundle); });
}

// The kept catalog as read from its stored text.
struct KeptCatalog {
    std::shared_ptr<const CatalogBundle> bundle;
    std::shared_ptr<const CatalogManifest> manifest;
    std::optional<QString> etag;
};

// Reads the stored "catalog.active" text on a worker thread. Nothing when
// there is no usable record (then the empty catalog stays); an empty bundle
// and no manifest when the record is there but broken.
std::optional<KeptCatalog> readKept(const QString& stored) {
    const std::optional<rt::Json> active = rt::tryParseJson(stored);
    if (!active || !active->is_object()) return std::nullopt;
    const rt::Json& text = jField(*active, "bundle");
    const rt::Json& manifest = jField(*active, "manifest");
    if (!text.is_string() || !manifest.is_object()) return std::nullopt;
    try {
        // The bundle is kept as JSON text inside a string field, so it needs a second parse of its
        // own after the record around it.
        const rt::Json doc = rt::parseJson(*jUtf8(text));
        if (!doc.is_object()) throw std::runtime_error("bundle is not an object");
        const rt::Json& tag = jField(*active, "etag");
        if (!tag.is_null() && !tag.is_string()) throw std::runtime_error("bad etag");
        KeptCatalog kept;
        kept.bundle = readyBundle(CatalogBundle::fromJson(doc));
        kept.manifest = std::make_shared<const CatalogManifest>(CatalogManifest::fromJson(manifest));
        if (auto read = jText(tag)) kept.etag = *read;
        return kept;
    } catch (...) {
        // With an empty bundle of revision 0 and no tag, the next runSteps() sends no tag and
        // finds no manifest to match, so it fetches the whole catalog again.
        return KeptCatalog{std::make_shared<const CatalogBundle>(), nullptr, std::nullopt};
    }
}

// Lets go of a bundle; when it was the last reference, the (possibly large)
// bundle is freed on a pool thread so the UI thread does not wait for it.
void releaseBundle(std::shared_ptr<const CatalogBundle> bundle) {
    // Callers must move their pointer in, since a copy left behind keeps the count at 2 or more
    // and the pool is not used. With other owners, returning merely drops this reference; with no
    // application object, the bundle is freed right here.
    if (!bundle || bundle.use_count() > 1 || !QCoreApplication::instance()) return;
    QThreadPool::globalInstance()->start([bundle = std::move(bundle)]() mutable { bundle.reset(); });
}

}  // namespace catalog_sync_impl

// Looks up empty ids for their side effect alone: the first lookup of each kind builds its index.
// This happens after the move into the shared object because a copied bundle starts without
// indexes. It can be slow for a large catalog, so the callers here run it off the UI thread
// whenever an application object exists.
std::shared_ptr<const CatalogBundle> readyBundle(CatalogBundle bundle) {
    auto out = std::make_shared<const CatalogBundle>(std::move(bundle));
    out->make(QString());
    out->model(QString());
    out->variant(QString());
    out->modelsOf(QString());
    out->variantsOf(QString());
    prepareModelSearch(*out);
    return out;
}

// These names are stored in the status record and read back by load(); with a changed spelling, an
// error stored earlier would no longer be recognised.
QString syncOutcomeName(SyncOutcome outcome) {
    switch (outcome) {
        case SyncOutcome::updated: return QStringLiteral("updated");
        case SyncOutcome::notModified: return QStringLiteral("notModified");
        case SyncOutcome::clientTooOld: return QStringLiteral("clientTooOld");
        case SyncOutcome::schemaTooNew: return QStringLiteral("schemaTooNew");
        case SyncOutcome::integrityFailed: return QStringLiteral("integrityFailed");
        case SyncOutcome::offline: return QStringLiteral("offline");
        case SyncOutcome::serverError: return QStringLiteral("serverError");
    }
    return {};
}

std::optional<SyncOutcome> syncOutcomeFromName(QStringView name) {
    for (SyncOutcome o : catalog_sync_impl::kAllOutcomes)
        if (syncOutcomeName(o) == name) return o;
    return std::nullopt;
}

QString toString(SyncOutcome outcome) { return QStringLiteral("SyncOutcome.") + syncOutcomeName(outcome); }

// A SHA-256 is 32 bytes, hence 64 hex digits. Upper-case digits are refused, so one hash has a
// single spelling as a blob name.
bool isSha256Hex(QStringView text) {
    if (text.size() != 64) return false;
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    return true;
}

struct CatalogSync::Impl {
    ApiClient& api;
    KvStore& kv;
    BlobStore& blobs;
    rt::Clock& clock;
    // The kept catalog being read at start.
    rt::SharedFuture<void> loading;
    // The world merge in flight, and the manifest and bundle it started from.
    rt::SharedFuture<void> world;
    // Compared by address to tell whether a running merge fits the current state; neither pointer
    // is dereferenced.
    const void* worldManifest = nullptr;
    const void* worldBundle = nullptr;
    rt::Liveness live;
};

// bundle_ starts as an empty bundle and not as null, so the other methods can read its revision
// without a check, even before load().
CatalogSync::CatalogSync(ApiClient& api, KvStore& kv, BlobStore& blobs, rt::Clock& clock)
    : d(new Impl{api, kv, blobs, clock, {}, {}, nullptr, nullptr, {}}),
      bundle_(std::make_shared<const CatalogBundle>()) {}

CatalogSync::~CatalogSync() { catalog_sync_impl::releaseBundle(std::move(bundle_)); }

// --- start ---------------------------------------------------------------------

rt::Task<void> CatalogSync::load() {
    // The first call reads the status and starts the load; later calls wait for that same load.
    // The status fields are set before the first suspension, so they are available while the
    // bundle is still being read.
    if (!d->loading.valid()) {
        const std::optional<rt::Json> status = d->kv.getJson(QString::fromLatin1(kStatusKey));
        if (status && status->is_object()) {
            lastSyncAt_ = jTime(jField(*status, "lastSyncAt"));
            lastErrorAt_ = jTime(jField(*status, "lastErrorAt"));
            const std::optional<QString> error = jText(*status, "lastError");
            lastError_ = error ? syncOutcomeFromName(*error) : std::nullopt;
        }
        d->loading = rt::SharedFuture<void>::start(loadKept());
    }
    const rt::SharedFuture<void> loading = d->loading;
    co_await loading;
}

rt::Task<void> CatalogSync::loadKept() {
    using namespace catalog_sync_impl;
    const rt::LiveToken live = d->live.token();
    const std::optional<QString> stored = d->kv.getString(QString::fromLatin1(kActiveKey));
    if (!stored) co_return;
    // The stored text is shared, not copied: the worker only reads it.
    auto read = rt::OnWorker<std::optional<KeptCatalog>>{nullptr, [text = *stored] { return readKept(text); }, {}, {}};
    std::optional<KeptCatalog> kept = co_await read;
    if (!kept) co_return;
    // The owner went away during the read, so members are off limits and the bundle just read is
    // handed to the pool to be freed.
    if (!live) {
        releaseBundle(std::move(kept->bundle));
        co_return;
    }
    releaseBundle(std::exchange(bundle_, std::move(kept->bundle)));
    manifest_ = std::move(kept->manifest);
    etag_ = std::move(kept->etag);
}

rt::Task<void> CatalogSync::whenLoaded() {
    // Does not start a load: if load() was never called there is nothing to wait for.
    if (!d->loading.valid() || d->loading.isDone()) co_return;
    // A local copy keeps the shared state alive during the wait without relying on d.
    const rt::SharedFuture<void> loading = d->loading;
    co_await loading;
}

// --- one run -------------------------------------------------------------------

rt::Task<SyncOutcome> CatalogSync::run() {
    // Turns these two exception types into outcomes. Any other exception passes on through sync(),
    // which then writes no status.
    try {
        co_return co_await runSteps();
    } catch (const NetworkException&) {
        co_return SyncOutcome::offline;
    } catch (const ApiException& e) {
        co_return e.code() == QStringLiteral("client_too_old") ? SyncOutcome::clientTooOld : SyncOutcome::serverError;
    }
}

rt::Task<SyncOutcome> CatalogSync::runSteps() {
    using namespace catalog_sync_impl;
    const rt::LiveToken live = d->live.token();
    ApiClient& api = d->api;

    // A tag is sent only along with a real catalog. With revision 0 or -1, a "not modified" reply
    // would leave the program without content, so the full manifest is asked for.
    const std::optional<QString> sentTag = bundle_->revision() >= 1 ? etag_ : std::nullopt;
    ManifestResponse reply = co_await fetchManifest(api, sentTag);
    if (!live) co_return SyncOutcome::offline;
    if (reply.notModified) co_return SyncOutcome::notModified;
    if (!reply.manifest) co_return SyncOutcome::serverError;
    auto next = std::make_shared<const CatalogManifest>(std::move(*reply.manifest));

    // Both limits are tested before anything is downloaded, so a catalog this client cannot read
    // costs one manifest request. Equal values pass: a required contract of 2 is accepted by a
    // client at 2, while 3 gives clientTooOld.
    if (next->minClientContract > kClientContract) co_return SyncOutcome::clientTooOld;
    if (next->schemaVersion > kSchemaVersion) co_return SyncOutcome::schemaTooNew;
    if (next->bundleUrl.isEmpty() || next->bundleSha256.isEmpty()) co_return SyncOutcome::integrityFailed;

    // The same content under a (possibly) new tag: keep everything, note the tag.
    if (bundle_->revision() >= 1 && manifest_ && manifest_->revision == next->revision &&
        manifest_->bundleSha256 == next->bundleSha256 && sameAssets(manifest_->assets, next->assets)) {
        if (reply.etag && reply.etag != etag_) {
            const QString key = QString::fromLatin1(kActiveKey);
            // Just the tag in the stored record changes; its manifest and bundle text stay.
            // Without a stored record, the new tag is kept in memory alone.
            if (std::optional<rt::Json> stored = d->kv.getJson(key); stored && stored->is_object()) {
                (*stored)["etag"] = rt::fromQString(*reply.etag);
                co_await d->kv.setJson(key, *stored);
                if (!live) co_return SyncOutcome::notModified;
            }
            etag_ = reply.etag;
        }
        co_return SyncOutcome::notModified;
    }

    // The bundle.
    const QByteArray bundleBytes = co_await api.download(next->bundleUrl);
    if (!live) co_return SyncOutcome::offline;
    // Hashes the bytes as received, before parsing, so altered or cut-off data never reaches the
    // parser.
    if (sha256Hex(bundleBytes) != next->bundleSha256) co_return SyncOutcome::integrityFailed;
    std::shared_ptr<const CatalogBundle> bundle;
    try {
        const std::optional<rt::Json> doc = rt::tryParseJson(bundleBytes);
        if (!doc || !doc->is_object()) co_return SyncOutcome::integrityFailed;
        bundle = std::make_shared<const CatalogBundle>(CatalogBundle::fromJson(*doc));
    } catch (...) {
        co_return SyncOutcome::integrityFailed;
    }
    // Ties the bundle to its manifest: for a manifest of revision 12, a bundle that lacks the
    // field reads as -1 and is refused.
    if (bundle->revision() != next->revision) co_return SyncOutcome::integrityFailed;
    if (bundle->schemaVersion() > kSchemaVersion) co_return SyncOutcome::schemaTooNew;

    // The assets: every one checked before any is written. A hash is a blob
    // name, so it must be a plain SHA-256 text before the store sees it.
    std::vector<std::pair<QString, QByteArray>> fetched;
    QSet<QString> settled;  // fetched now, or already stored
    for (const AssetRef& asset : next->assets) {
        if (asset.sha256.isEmpty() || asset.url.isEmpty()) co_return SyncOutcome::integrityFailed;
        if (!isSha256Hex(asset.sha256)) co_return SyncOutcome::integrityFailed;
        // Assets with the same content share one blob, so two ids with one hash lead to a single
        // read and at most one download.
        if (settled.contains(asset.sha256)) continue;
        const std::optional<QByteArray> stored = co_await d->blobs.read(asset.sha256);
        if (!live) co_return SyncOutcome::offline;
        settled.insert(asset.sha256);
        if (stored) continue;
        QByteArray data = co_await api.download(asset.url);
        if (!live) co_return SyncOutcome::offline;
        if (sha256Hex(data) != asset.sha256) co_return SyncOutcome::integrityFailed;
        fetched.emplace_back(asset.sha256, std::move(data));
    }
    // Blobs go in before the active record that names them. If a write fails or the run stops
    // here, the old record still stands and the new blobs are merely extra.
    for (auto& [name, data] : fetched) {
        co_await d->blobs.write(name, std::move(data));
        if (!live) co_return SyncOutcome::offline;
    }

    rt::Json active = rt::Json::object();
    active["etag"] = reply.etag ? rt::fromQString(*reply.etag) : rt::Json();
    // Stores the manifest as received, so readKept() can pass it through the same fromJson() at
    // the next start.
    active["manifest"] = next->raw;
    active["bundle"] = std::string(bundleBytes.constData(), std::size_t(bundleBytes.size()));
    // Stored first, then shown: if the object is gone after this wait, the next start still finds
    // the new catalog.
    co_await d->kv.setJson(QString::fromLatin1(kActiveKey), active);
    if (!live) co_return SyncOutcome::offline;

    // Must precede the next line, which moves the pointer away.
    prepareModelSearchSoon(bundle);
    catalog_sync_impl::releaseBundle(std::exchange(bundle_, std::move(bundle)));
    manifest_ = std::move(next);
    etag_ = reply.etag;
    co_return SyncOutcome::updated;
}

rt::Task<SyncOutcome> CatalogSync::sync() {
    const rt::LiveToken live = d->live.token();
    // Waits for a load in progress, which would otherwise finish later and put the older stored
    // catalog over the one fetched here.
    co_await whenLoaded();
    if (!live) co_return SyncOutcome::offline;
    const SyncOutcome outcome = co_await run();
    if (!live) co_return outcome;
    // A fresh bundle has no world cars yet. The revision alone would not show this: if revision 7
    // came again with other assets, addWorld() would see "7" and return early.
    if (outcome == SyncOutcome::updated) worldRevision_.reset();
    // Runs after failed outcomes too, so a catalog loaded from storage gets its world cars even
    // when offline.
    co_await addWorld();
    if (!live) co_return outcome;

    const rt::Instant now = d->clock.now();
    if (outcome == SyncOutcome::updated || outcome == SyncOutcome::notModified) {
        lastSyncAt_ = now;
        lastError_.reset();
        lastErrorAt_.reset();
    } else {
        // lastSyncAt_ is left alone, so it still tells when the catalog was last confirmed.
        lastError_ = outcome;
        lastErrorAt_ = now;
    }
    co_await writeStatus();
    co_return outcome;
}

rt::Task<void> CatalogSync::writeStatus() {
    // Writes the whole record each time, with null for absent values, so an error cleared in
    // memory is cleared in storage as well.
    rt::Json status = rt::Json::object();
    status["lastSyncAt"] = isoUtcOrNull(lastSyncAt_);
    status["lastError"] = lastError_ ? rt::fromQString(syncOutcomeName(*lastError_)) : rt::Json();
    status["lastErrorAt"] = isoUtcOrNull(lastErrorAt_);
    co_await d->kv.setJson(QString::fromLatin1(kStatusKey), status);
}

// --- the world car list ----------------------------------------------------------

rt::Task<void> CatalogSync::addWorld() {
    const rt::LiveToken live = d->live.token();
    co_await whenLoaded();
    if (!live || !manifest_) co_return;
    // An unset worldRevision_ equals no text, so a merge that has not succeeded is tried again on
    // the next call.
    if (worldRevision_ == QString::number(manifest_->revision)) co_return;
    // Callers join a running merge that started from the same manifest and bundle. Otherwise a new
    // one starts, and the older one drops its own result when it finds bundle_ replaced.
    if (!(d->world.valid() && !d->world.isDone() && d->worldManifest == manifest_.get() &&
          d->worldBundle == bundle_.get())) {
        d->worldManifest = manifest_.get();
        d->worldBundle = bundle_.get();
        d->world = rt::SharedFuture<void>::start(mergeWorld());
    }
    const rt::SharedFuture<void> running = d->world;
    co_await running;
}

rt::Task<void> CatalogSync::mergeWorld() {
    using namespace catalog_sync_impl;
    const rt::LiveToken live = d->live.token();
    // This reference keeps `cars` valid across the waits below, even if manifest_ is replaced.
    const std::shared_ptr<const CatalogManifest> manifest = manifest_;
    if (!manifest) co_return;
    const AssetRef* cars = worldAsset(*manifest);
    if (!cars || !isSha256Hex(cars->sha256)) co_return;

    std::optional<QByteArray> bytes;
    try {
        bytes = co_await d->blobs.read(cars->sha256);
    } catch (...) {
        bytes.reset();  // an unreadable list leaves the unmerged bundle; the next run tries again
    }
    if (!live || !bytes || manifest_ != manifest) co_return;

    // Holding the base until the comparison also keeps its address from being reused, so equal
    // pointers really mean the same bundle.
    std::shared_ptr<const CatalogBundle> base = bundle_;
    WorldMergeAwaiter work{base, std::move(*bytes), nullptr};
    std::shared_ptr<const CatalogBundle> merged = co_await work;
    // Dropped when the bundle was replaced meanwhile (a newer catalog).
    const bool current = live && merged && bundle_ == base;
    // If the base is still current, bundle_ owns it too and this just lowers the count; the
    // exchange below can then give up the last reference.
    releaseBundle(std::move(base));
    if (!current) {
        releaseBundle(std::move(merged));
        co_return;
    }
    releaseBundle(std::exchange(bundle_, std::move(merged)));
    // Set only after the swap, which is what makes worldReady() true for a manifest with a car
    // list.
    worldRevision_ = QString::number(manifest->revision);
}

// True also when there is nothing to wait for: no manifest, or one without a car list.
bool CatalogSync::worldReady() const {
    if (worldRevision_ || !manifest_) return true;
    return catalog_sync_impl::worldAsset(*manifest_) == nullptr;
}

rt::Task<std::optional<QByteArray>> CatalogSync::assetBytes(QString assetId) {
    const rt::LiveToken live = d->live.token();
    co_await whenLoaded();
    if (!live || !manifest_) co_return std::nullopt;
    const AssetRef* asset = manifest_->asset(assetId);
    if (!asset || !isSha256Hex(asset->sha256)) co_return std::nullopt;
    // Copied because a sync may replace manifest_, and with it the asset, while the read is
    // waiting.
    const QString name = asset->sha256;
    co_return co_await d->blobs.read(name);
}

}  // namespace mer
