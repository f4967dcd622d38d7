/*
 * Keeps document photos usable without a connection: a new photo is stored on the device and
 * marked as queued before any upload is tried. Queued bytes lie under the document's id, and
 * photos the service has lie under their hash. Photos can be replaced or removed while an upload
 * is awaited, so each edit bumps a shared counter, and the sending walk asks it after its awaits
 * before it settles anything.
 */
#include "lib/core/carlog/document_photos.h"

#include "lib/core/service/api_client.h"
#include "lib/core/service/authed_run.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/blob_store.h"

#include <exception>

namespace mer {

using namespace Qt::Literals::StringLiterals;

QString toString(PhotoSaveOutcome o) {
    switch (o) {
        case PhotoSaveOutcome::saved: return u"PhotoSaveOutcome.saved"_s;
        case PhotoSaveOutcome::queued: return u"PhotoSaveOutcome.queued"_s;
        case PhotoSaveOutcome::refused: return u"PhotoSaveOutcome.refused"_s;
        case PhotoSaveOutcome::tooLarge: return u"PhotoSaveOutcome.tooLarge"_s;
    }
    return {};
}

DocumentPhotos::DocumentPhotos(DocumentRepo& documents, BlobStore& blobs, ApiClient& api, AuthedRun authed,
                               std::function<void()> notify)
    : documents_(documents), blobs_(blobs), api_(api), authed_(requiredRun(std::move(authed))), notify_(std::move(notify)) {}

// One key for each document, so a newer photo replaces the one still waiting.
QString DocumentPhotos::queuedPhotoKey(const QString& documentId) { return u"dphoto-queued-"_s + documentId; }

// The hash becomes part of a storage key, so just 64 digits or small letters a to f are taken.
// With none, as for a hash in capitals, the photo is still fetched but not cached.
std::optional<QString> DocumentPhotos::cachedPhotoKey(const QString& sha256) {
    if (sha256.size() != 64) return std::nullopt;
    for (const QChar c : sha256)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return std::nullopt;
    return u"dphoto-"_s + sha256;
}

// Refused bytes count as well, because they are still held on the device and can be shown.
bool DocumentPhotos::documentHasPhoto(const CarDocument& document) {
    return document.sha256.has_value() || documents_.hasQueuedPhoto(document.vehicleId, document.id) ||
           documents_.refusedPhoto(document.vehicleId, document.id).has_value();
}

rt::Task<std::optional<QByteArray>> DocumentPhotos::documentPhoto(CarDocument document) {
    co_await rt::ownedBy(live_.token());
    // A photo held on the device goes before the service's one, as it is the newer choice of the
    // user.
    if (documents_.hasQueuedPhoto(document.vehicleId, document.id) ||
        documents_.refusedPhoto(document.vehicleId, document.id)) {
        std::optional<QByteArray> held = co_await blobs_.read(queuedPhotoKey(document.id));
        // Emptying the blob is how a settled photo is cleared, so empty bytes mean there is none
        // here and the service's copy is tried.
        if (held && !held->isEmpty()) co_return held;
    }
    if (!document.sha256) co_return std::nullopt;
    const std::optional<QString> cacheKey = cachedPhotoKey(*document.sha256);
    if (cacheKey) {
        std::optional<QByteArray> cached = co_await blobs_.read(*cacheKey);
        if (cached) co_return cached;
    }
    QByteArray got;
    // A failed fetch is answered as no photo instead of an error; a later call tries again, as
    // nothing was cached.
    try {
        const QString path = carlogPath(document.vehicleId, u"documents"_s, document.id) + u"/photo"_s;
        ApiClient* api = &api_;
        auto fetch = mer::runAuthed(authed_, [api, path, &got]() -> rt::Task<void> {
            got = co_await api->bytes(path);
        });
        co_await std::move(fetch);
        if (cacheKey) {
            co_await blobs_.write(*cacheKey, got);
        }
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    co_return got;
}

rt::Task<PhotoSaveOutcome> DocumentPhotos::setDocumentPhoto(QString vehicleId, QString documentId, QByteArray bytes) {
    co_await rt::ownedBy(live_.token());
    // Comes before the first await, so a walk that is sending this document's older photo notices
    // the change when its upload returns.
    edits_->bump(documentId);
    {
        // The bytes are written before the queue mark is set. If the write fails, no mark is left
        // pointing at a photo that was not stored.
        co_await blobs_.write(queuedPhotoKey(documentId), bytes);
    }
    {
        // An earlier refusal is dropped first, or the outcome below could report it for the new
        // photo.
        co_await documents_.clearRefusedPhoto(vehicleId, documentId);
        co_await documents_.queuePhoto(vehicleId, documentId);
    }
    notify();
    try {
        DocumentRepo* docs = &documents_;
        ApiClient* api = &api_;
        DocumentPhotos* self = this;
        auto run = mer::runAuthed(authed_, [docs, api, self, vehicleId, documentId]() -> rt::Task<void> {
            // The photo hangs on the document at the service, and the walk skips documents still
            // pending, so the document is synced first.
            if (docs->isPending(vehicleId, documentId)) {
                auto sync = docs->sync(*api, vehicleId);
                co_await std::move(sync);
            }
            co_await self->sendDocumentPhotos(vehicleId);
        });
        co_await std::move(run);
    } catch (const std::exception&) {
        // Left queued for the next sync.
    }
    notify();
    // The outcome is read from the store, since failures were swallowed above. After a 413, for
    // example, the photo is no longer queued and its refusal reads "too_large", which gives
    // tooLarge.
    if (documents_.hasQueuedPhoto(vehicleId, documentId)) co_return PhotoSaveOutcome::queued;
    if (const auto why = documents_.refusedPhoto(vehicleId, documentId))
        co_return *why == u"too_large" ? PhotoSaveOutcome::tooLarge : PhotoSaveOutcome::refused;
    co_return PhotoSaveOutcome::saved;
}

rt::Task<void> DocumentPhotos::sendDocumentPhotos(QString vehicleId) {
    co_await rt::ownedBy(live_.token());
    // Holds a share of the counter for as long as this walk's Sending objects refer to it.
    const std::shared_ptr<EditCounter> edits = edits_;
    for (const QString& id : documents_.queuedPhotos(vehicleId)) {
        // Once more when a photo was taken while the last one uploaded.
        for (bool again = true; again;) {
            again = false;
            // Asked anew on each pass, because the photo may have been settled or removed during
            // an earlier await.
            if (!documents_.hasQueuedPhoto(vehicleId, id)) break;
            if (documents_.isPending(vehicleId, id)) break;  // the document is not on the service yet
            if (edits->sending(id)) break;                   // the walk sending it sees to it
            // Marks the document as being sent for this one pass. A continue ends the mark, so the
            // next pass is not stopped by the check above and counts changes afresh.
            EditCounter::Sending out(*edits, id);
            const std::optional<QByteArray> bytes = co_await blobs_.read(queuedPhotoKey(id));
            const bool exists = documents_.byId(vehicleId, id).has_value();
            bool reached = false;  // the service took these bytes
            // Without bytes or without the document there is nothing to upload, and the queue mark
            // is just cleared further down.
            if (bytes && !bytes->isEmpty() && exists) {
                std::optional<QString> refusal;
                std::optional<QString> hash;
                try {
                    hash = co_await documents_.uploadPhoto(api_, vehicleId, id, *bytes);
                    reached = true;
                } catch (const ApiException& e) {
                    // These three answers are about the photo or its document, so sending it again
                    // would not help. Other failures leave it queued and end the walk, unless the
                    // bytes were replaced meanwhile and their failure no longer matters.
                    if (e.status() == 413)
                        refusal = u"too_large"_s;
                    else if (e.status() == 404 || e.status() == 422)
                        refusal = u"refused"_s;
                    else if (!out.changed())
                        throw;
                }
                if (!out.changed()) {
                    if (refusal) {
                        // Not taken: the bytes stay on the device, shown as refused.
                        co_await documents_.photoRefused(vehicleId, id, *refusal);
                        break;
                    }
                    co_await documents_.setPhoto(vehicleId, id, hash);
                    if (hash)
                        if (const auto key = cachedPhotoKey(*hash)) {
                            // Stored under its hash right away, so documentPhoto finds it without
                            // fetching back what was just sent.
                            co_await blobs_.write(*key, *bytes);
                        }
                }
            }
            // For example, photo B is chosen while A uploads: the mark is still set, so the next
            // pass reads B's bytes from the same key and sends them.
            if (out.changed()) {
                // Replaced or removed while it was sent: these bytes are no
                // longer the document's photo.
                if (documents_.hasQueuedPhoto(vehicleId, id)) {
                    again = true;  // the newer photo goes now
                    continue;
                }
                if (reached) {
                    // Removed, but it reached the service after the removal.
                    co_await deleteOnService(vehicleId, id);
                    co_await documents_.setPhoto(vehicleId, id, std::nullopt);
                }
                break;
            }
            co_await blobs_.write(queuedPhotoKey(id), QByteArray());
            if (out.changed()) {
                again = documents_.hasQueuedPhoto(vehicleId, id);  // taken just now: it waits no longer
                continue;
            }
            // Reached when nothing changed up to here; settling without that check would take the
            // queue mark from a newer photo.
            co_await documents_.photoSettled(vehicleId, id);
        }
    }
}

// Failures are passed on, so callers clear the stored hash after this has succeeded.
rt::Task<void> DocumentPhotos::deleteOnService(QString vehicleId, QString documentId) {
    const QString path = carlogPath(vehicleId, u"documents"_s, documentId) + u"/photo"_s;
    ApiClient* api = &api_;
    auto del = mer::runAuthed(authed_, [api, path]() -> rt::Task<void> {
        co_await api->call("DELETE", path);
    });
    co_await std::move(del);
}

rt::Task<void> DocumentPhotos::removeDocumentPhoto(QString vehicleId, QString documentId) {
    co_await rt::ownedBy(live_.token());
    // Tells a running upload that its photo is gone; should it still reach the service, the walk
    // deletes it there.
    edits_->bump(documentId);
    if (documents_.hasQueuedPhoto(vehicleId, documentId) || documents_.refusedPhoto(vehicleId, documentId)) {
        co_await blobs_.write(queuedPhotoKey(documentId), QByteArray());
        co_await documents_.photoSettled(vehicleId, documentId);
        co_await documents_.clearRefusedPhoto(vehicleId, documentId);
    }
    const auto doc = documents_.byId(vehicleId, documentId);
    if (doc && doc->sha256) {
        // The service goes first: if it cannot be reached, the document keeps its hash and still
        // shows that a photo exists.
        co_await deleteOnService(vehicleId, documentId);
        co_await documents_.setPhoto(vehicleId, documentId, std::nullopt);
    }
    notify();
}

rt::Task<void> DocumentPhotos::keepPaperPhotos(QString vehicleId) {
    co_await rt::ownedBy(live_.token());
    for (const CarDocument& d : documents_.entries(vehicleId)) {
        // Papers with neither a hash nor a queued photo have nothing to fetch. A photo that was
        // refused is already held on the device.
        if (!d.sha256 && !documents_.hasQueuedPhoto(vehicleId, d.id)) continue;
        // Called for its side effect of filling the cache. A failed download comes back as none,
        // so the loop goes on to the next paper.
        co_await documentPhoto(d);
    }
}

}  // namespace mer
