/*
 * Keeps a map from variant id to side picture, and fetches both the catalogue behind it and the
 * picture bytes. Construction fills the map from the stored document; a refresh replaces the map
 * first and the stored document after it. Calls that arrive while the same work is running wait on
 * its shared future. Work resumed after an await checks a liveness token before it touches
 * members, because the object may have gone in the meantime.
 */
#include "lib/core/carart/car_profiles.h"

#include "lib/core/base/json_view.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"

#include <QCryptographicHash>
#include <utility>

namespace mer {

std::optional<SidePicture> SidePicture::of(JsonView value) {
    if (!value.isObject()) return std::nullopt;
    std::optional<QString> url = value["url"].text();
    std::optional<QString> sha = value["sha256"].text();
    if (!url || !sha) return std::nullopt;
    SidePicture p{std::move(*url), std::move(*sha)};
    // A malformed hash drops the whole entry, so each picture in the map has a hash that can name
    // a blob.
    if (!isSha256Hex(p.sha256)) return std::nullopt;
    return p;
}

CarProfiles::CarProfiles(KvStore& store, rt::Clock& clock) : store_(store), clock_(&clock) {
    use(store_.getString(QString::fromLatin1(kDocumentKey)));
}

CarProfiles& CarProfiles::of(KvStore& store, rt::Clock& clock) {
    // The address of this variable is the key of the attachment and its value plays no part, so it
    // has to remain a single static object.
    static const char tag = 0;
    auto kept = store.attachment(&tag, [&]() -> std::shared_ptr<void> { return std::make_shared<CarProfiles>(store, clock); });
    auto* profiles = static_cast<CarProfiles*>(kept.get());
    profiles->clock_ = &clock;
    return *profiles;
}

std::optional<SidePicture> CarProfiles::picture(const std::optional<QString>& variantId) const {
    if (!variantId) return std::nullopt;
    const auto it = pictures_.constFind(*variantId);
    if (it == pictures_.constEnd()) return std::nullopt;
    return *it;
}

bool CarProfiles::use(const std::optional<QString>& text) {
    if (!text) return false;
    const std::optional<rt::Json> doc = rt::tryParseJson(*text);
    if (!doc || !doc->is_object()) return false;
    const JsonView variants = JsonView(*doc)["variants"];
    if (!variants.isObject()) return false;
    // Filled aside and swapped in at the end, so a text that fails to read leaves the old pictures
    // in place. Bad entries are skipped one by one; an object with none that is usable still
    // succeeds and empties the map.
    QHash<QString, SidePicture> fresh;
    variants.eachMember([&fresh](const QString& id, JsonView entry) {
        if (auto p = SidePicture::of(entry)) fresh.insert(id, std::move(*p));
    });
    pictures_ = std::move(fresh);
    return true;
}

rt::Task<bool> CarProfiles::refresh(ApiClient& api) {
    // Checked before the waiting time, so that a caller during a request gets its result and not a
    // plain false. The future is copied because ask clears running_ while others may still be
    // waiting.
    if (running_.valid() && !running_.isDone()) {
        const auto shared = running_;
        co_return co_await shared;
    }
    if (nextRequestAt_ && clock_->now() < *nextRequestAt_) co_return false;
    auto started = rt::SharedFuture<bool>::start(ask(api));
    // A request already finished here has cleared running_ itself, so only an unfinished one is
    // stored.
    if (!started.isDone()) running_ = started;
    co_return co_await started;
}

rt::Task<bool> CarProfiles::ask(ApiClient& api) {
    const rt::LiveToken alive = live_.token();
    std::optional<QString> etag;
    // The tag is sent only along with a kept document; without one, an answer of "unchanged" would
    // leave nothing to use.
    if (store_.getString(QString::fromLatin1(kDocumentKey))) etag = store_.getString(QString::fromLatin1(kEtagKey));
    bool fresh = false;
    try {
        const auto answer = co_await api.publicGet(QString::fromLatin1(kPath), etag);
        if (!alive) co_return false;
        // Any answer starts the long wait, even an empty or unreadable one, and so does an
        // ApiException below. An answer at 08:00 allows the next request at 20:00.
        nextRequestAt_ = clock_->now() + kAfterAnswer;
        // The text has to read before it is stored, so a bad answer never replaces the kept
        // document.
        if (answer && use(answer->body)) {
            KvEntries entries{{QString::fromLatin1(kDocumentKey), answer->body}};
            if (answer->etag) entries.emplace_back(QString::fromLatin1(kEtagKey), *answer->etag);
            co_await store_.setAll(std::move(entries));
            if (!alive) co_return false;
            fresh = true;
        }
    } catch (const ApiException&) {
        if (!alive) co_return false;
        nextRequestAt_ = clock_->now() + kAfterAnswer;
    } catch (const NetworkException&) {
        if (!alive) co_return false;
        nextRequestAt_ = clock_->now() + kAfterNetworkFailure;
    }
    running_ = {};
    co_return fresh;
}

rt::Task<std::optional<QByteArray>> CarProfiles::load(ApiClient& api, BlobStore& blobs, SidePicture picture) {
    // Only a hash in its one valid form names a blob.
    if (!isSha256Hex(picture.sha256)) co_return std::nullopt;
    // Copied because picture is moved into fetch below, while the hash is still needed as the map
    // key.
    const QString sha = picture.sha256;
    if (const auto it = loads_.find(sha); it != loads_.end() && !it->second.isDone()) {
        const auto shared = it->second;
        co_return co_await shared;
    }
    auto started = rt::SharedFuture<std::optional<QByteArray>>::start(fetch(api, blobs, std::move(picture)));
    if (!started.isDone()) loads_[sha] = started;
    co_return co_await started;
}

rt::Task<std::optional<QByteArray>> CarProfiles::fetch(ApiClient& api, BlobStore& blobs, SidePicture picture) {
    const rt::LiveToken alive = live_.token();
    std::optional<QByteArray> result;
    try {
        result = co_await blobs.read(picture.sha256);
        if (!result) {
            QByteArray bytes = co_await api.download(picture.url);
            const QString sha = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
            // Bytes that do not match are neither stored nor returned, so a later call downloads
            // them again.
            if (sha == picture.sha256) {
                co_await blobs.write(picture.sha256, bytes);
                result = std::move(bytes);
            }
        }
    } catch (const ApiException&) {
        result.reset();
    } catch (const NetworkException&) {
        result.reset();
    }
    // Only the map needs the object to be alive; the bytes are returned either way.
    if (alive) loads_.erase(picture.sha256);
    co_return result;
}

}  // namespace mer
