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

QString DocumentPhotos::queuedPhotoKey(const QString& documentId) { return u"dphoto-queued-"_s + documentId; }

std::optional<QString> DocumentPhotos::cachedPhotoKey(const QString& sha256) {
    if (sha256.size() != 64) return std::nullopt;
    for (const QChar c : sha256)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return std::nullopt;
    return u"dphoto-"_s + sha256;
}

bool DocumentPhotos::documentHasPhoto(const CarDocument& document) {
    return document.sha256.has_value() || documents_.hasQueuedPhoto(document.vehicleId, document.id) ||
           documents_.refusedPhoto(document.vehicleId, document.id).has_value();
}

rt::Task<std::optional<QByteArray>> DocumentPhotos::documentPhoto(CarDocument document) {
    const rt::LiveToken alive = live_.token();
    if (documents_.hasQueuedPhoto(document.vehicleId, document.id) ||
        documents_.refusedPhoto(document.vehicleId, document.id)) {
        auto r = blobs_.read(queuedPhotoKey(document.id));
        std::optional<QByteArray> held = co_await std::move(r);
        if (held && !held->isEmpty()) co_return held;
        if (!alive) co_return std::nullopt;
    }
    if (!document.sha256) co_return std::nullopt;
    const std::optional<QString> cacheKey = cachedPhotoKey(*document.sha256);
    if (cacheKey) {
        auto r = blobs_.read(*cacheKey);
        std::optional<QByteArray> cached = co_await std::move(r);
        if (cached) co_return cached;
        if (!alive) co_return std::nullopt;
    }
    QByteArray got;
    try {
        const QString path = carlogPath(document.vehicleId, u"documents"_s, document.id) + u"/photo"_s;
        ApiClient* api = &api_;
        auto fetch = mer::runAuthed(authed_, [api, path, &got]() -> rt::Task<void> {
            auto b = api->bytes(path);
            got = co_await std::move(b);
        });
        co_await std::move(fetch);
        if (!alive) co_return std::nullopt;
        if (cacheKey) {
            auto w = blobs_.write(*cacheKey, got);
            co_await std::move(w);
        }
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    co_return got;
}

rt::Task<PhotoSaveOutcome> DocumentPhotos::setDocumentPhoto(QString vehicleId, QString documentId, QByteArray bytes) {
    const rt::LiveToken alive = live_.token();
    edits_->bump(documentId);
    {
        auto w = blobs_.write(queuedPhotoKey(documentId), bytes);
        co_await std::move(w);
    }
    if (!alive) co_return PhotoSaveOutcome::queued;
    {
        auto c = documents_.clearRefusedPhoto(vehicleId, documentId);
        co_await std::move(c);
        auto q = documents_.queuePhoto(vehicleId, documentId);
        co_await std::move(q);
    }
    if (!alive) co_return PhotoSaveOutcome::queued;
    notify();
    try {
        DocumentRepo* docs = &documents_;
        ApiClient* api = &api_;
        DocumentPhotos* self = this;
        auto run = mer::runAuthed(authed_, [docs, api, self, vehicleId, documentId]() -> rt::Task<void> {
            if (docs->isPending(vehicleId, documentId)) {
                auto sync = docs->sync(*api, vehicleId);
                co_await std::move(sync);
            }
            auto photos = self->sendDocumentPhotos(vehicleId);
            co_await std::move(photos);
        });
        co_await std::move(run);
    } catch (const std::exception&) {
        // Left queued for the next sync.
    }
    if (!alive) co_return PhotoSaveOutcome::queued;
    notify();
    if (documents_.hasQueuedPhoto(vehicleId, documentId)) co_return PhotoSaveOutcome::queued;
    if (const auto why = documents_.refusedPhoto(vehicleId, documentId))
        co_return *why == u"too_large" ? PhotoSaveOutcome::tooLarge : PhotoSaveOutcome::refused;
    co_return PhotoSaveOutcome::saved;
}

rt::Task<void> DocumentPhotos::sendDocumentPhotos(QString vehicleId) {
    const rt::LiveToken alive = live_.token();
    const std::shared_ptr<EditCounter> edits = edits_;
    for (const QString& id : documents_.queuedPhotos(vehicleId)) {
        // Once more when a photo was taken while the last one uploaded.
        for (bool again = true; again;) {
            again = false;
            if (!documents_.hasQueuedPhoto(vehicleId, id)) break;
            if (documents_.isPending(vehicleId, id)) break;  // the document is not on the service yet
            if (edits->sending(id)) break;                   // the walk sending it sees to it
            EditCounter::Sending out(*edits, id);
            auto r = blobs_.read(queuedPhotoKey(id));
            const std::optional<QByteArray> bytes = co_await std::move(r);
            if (!alive) co_return;
            const bool exists = documents_.byId(vehicleId, id).has_value();
            bool reached = false;  // the service took these bytes
            if (bytes && !bytes->isEmpty() && exists) {
                std::optional<QString> refusal;
                std::optional<QString> hash;
                try {
                    auto up = documents_.uploadPhoto(api_, vehicleId, id, *bytes);
                    hash = co_await std::move(up);
                    reached = true;
                } catch (const ApiException& e) {
                    if (!alive) co_return;
                    if (e.status() == 413)
                        refusal = u"too_large"_s;
                    else if (e.status() == 404 || e.status() == 422)
                        refusal = u"refused"_s;
                    else if (!out.changed())
                        throw;
                }
                if (!alive) co_return;
                if (!out.changed()) {
                    if (refusal) {
                        // Not taken: the bytes stay on the device, shown as refused.
                        auto mark = documents_.photoRefused(vehicleId, id, *refusal);
                        co_await std::move(mark);
                        if (!alive) co_return;
                        break;
                    }
                    auto set = documents_.setPhoto(vehicleId, id, hash);
                    co_await std::move(set);
                    if (!alive) co_return;
                    if (hash)
                        if (const auto key = cachedPhotoKey(*hash)) {
                            auto w = blobs_.write(*key, *bytes);
                            co_await std::move(w);
                            if (!alive) co_return;
                        }
                }
            }
            if (out.changed()) {
                // Replaced or removed while it was sent: these bytes are no
                // longer the document's photo.
                if (documents_.hasQueuedPhoto(vehicleId, id)) {
                    again = true;  // the newer photo goes now
                    continue;
                }
                if (reached) {
                    // Removed, but it reached the service after the removal.
                    auto gone = deleteOnService(vehicleId, id);
                    co_await std::move(gone);
                    if (!alive) co_return;
                    auto set = documents_.setPhoto(vehicleId, id, std::nullopt);
                    co_await std::move(set);
                    if (!alive) co_return;
                }
                break;
            }
            auto clear = blobs_.write(queuedPhotoKey(id), QByteArray());
            co_await std::move(clear);
            if (!alive) co_return;
            if (out.changed()) {
                again = documents_.hasQueuedPhoto(vehicleId, id);  // taken just now: it waits no longer
                continue;
            }
            auto settled = documents_.photoSettled(vehicleId, id);
            co_await std::move(settled);
            if (!alive) co_return;
        }
    }
}

rt::Task<void> DocumentPhotos::deleteOnService(QString vehicleId, QString documentId) {
    const QString path = carlogPath(vehicleId, u"documents"_s, documentId) + u"/photo"_s;
    ApiClient* api = &api_;
    auto del = mer::runAuthed(authed_, [api, path]() -> rt::Task<void> {
        auto c = api->call("DELETE", path);
        co_await std::move(c);
    });
    co_await std::move(del);
}

rt::Task<void> DocumentPhotos::removeDocumentPhoto(QString vehicleId, QString documentId) {
    const rt::LiveToken alive = live_.token();
    edits_->bump(documentId);
    if (documents_.hasQueuedPhoto(vehicleId, documentId) || documents_.refusedPhoto(vehicleId, documentId)) {
        auto w = blobs_.write(queuedPhotoKey(documentId), QByteArray());
        co_await std::move(w);
        if (!alive) co_return;
        auto settled = documents_.photoSettled(vehicleId, documentId);
        co_await std::move(settled);
        auto clear = documents_.clearRefusedPhoto(vehicleId, documentId);
        co_await std::move(clear);
        if (!alive) co_return;
    }
    const auto doc = documents_.byId(vehicleId, documentId);
    if (doc && doc->sha256) {
        auto del = deleteOnService(vehicleId, documentId);
        co_await std::move(del);
        if (!alive) co_return;
        auto set = documents_.setPhoto(vehicleId, documentId, std::nullopt);
        co_await std::move(set);
        if (!alive) co_return;
    }
    notify();
}

rt::Task<void> DocumentPhotos::keepPaperPhotos(QString vehicleId) {
    const rt::LiveToken alive = live_.token();
    for (const CarDocument& d : documents_.entries(vehicleId)) {
        if (!d.sha256 && !documents_.hasQueuedPhoto(vehicleId, d.id)) continue;
        auto get = documentPhoto(d);
        co_await std::move(get);
        if (!alive) co_return;
    }
}

}  // namespace mer
