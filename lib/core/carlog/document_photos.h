#pragma once
// The photo of a car document: kept in the blob store so that it shows at a
// road checkpoint without a connection, queued in the document store until
// the document itself is on the service, then uploaded; photos the service
// holds are downloaded and cached.
#include "lib/core/carlog/documents.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace mer {

class ApiClient;
class BlobStore;

// What became of a new photo: on the service (saved), waiting for a later
// send (queued), or refused by the service and kept on the device only
// (refused; tooLarge for a 413 answer).
enum class PhotoSaveOutcome { saved, queued, refused, tooLarge };
// "PhotoSaveOutcome.saved", ...
QString toString(PhotoSaveOutcome o);

class DocumentPhotos {
public:
    // Every pointer must outlive this object. `authed` runs the requests that
    // need a sign-in (directRun(): as they are; an empty one is refused);
    // `notify` tells the screens.
    DocumentPhotos(DocumentRepo& documents, BlobStore& blobs, ApiClient& api, AuthedRun authed,
                   std::function<void()> notify = {});

    bool documentHasPhoto(const CarDocument& document);
    // The queued or kept bytes first, then the cached copy of the service's
    // photo, then a download; none when nothing can be had.
    rt::Task<std::optional<QByteArray>> documentPhoto(CarDocument document);
    rt::Task<PhotoSaveOutcome> setDocumentPhoto(QString vehicleId, QString documentId, QByteArray bytes);
    rt::Task<void> removeDocumentPhoto(QString vehicleId, QString documentId);
    // Uploads the vehicle's queued photos in queue order; a failure other than
    // a refusal stops the walk and is passed on.
    rt::Task<void> sendDocumentPhotos(QString vehicleId);
    // Downloads every photo of the vehicle's documents that is not cached.
    rt::Task<void> keepPaperPhotos(QString vehicleId);

    // "dphoto-queued-" and the document id.
    static QString queuedPhotoKey(const QString& documentId);
    // "dphoto-" and the hash, for a hash of 64 lower-case hexadecimal digits;
    // none for anything else the service may report.
    static std::optional<QString> cachedPhotoKey(const QString& sha256);

private:
    // Deletes the document's photo on the service.
    rt::Task<void> deleteOnService(QString vehicleId, QString documentId);
    void notify() {
        if (notify_) notify_();
    }

    DocumentRepo& documents_;
    BlobStore& blobs_;
    ApiClient& api_;
    AuthedRun authed_;
    std::function<void()> notify_;
    // Photo changes (taken, removed) per document, so that an upload's answer
    // is not taken for a photo replaced or removed meanwhile. Shared with the
    // walks that are out.
    std::shared_ptr<EditCounter> edits_ = std::make_shared<EditCounter>();
    rt::Liveness live_;
};

}  // namespace mer
