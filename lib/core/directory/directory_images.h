#pragma once
// The picture bytes of the directory, the banners and the store's photos:
// a memory cache shared by every view, the blob store between runs, and an
// unsigned download of the address the service gave. Each address has a file
// of its own (named by a digest of the whole address), each download is
// capped in size, and the memory cache keeps the most recently used pictures
// within a byte budget.
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <list>
#include <optional>
#include <unordered_map>

namespace mer {

class ApiClient;
class BlobStore;

class DirectoryImages {
public:
    struct Limits {
        Limits() {}
        qint64 maxDownloadBytes = 8LL << 20;  // a larger picture is not taken
        qint64 memoryBytes = 48LL << 20;      // the memory cache drops the least recently used beyond this
    };

    // `api` and `blobs` must outlive the cache.
    DirectoryImages(ApiClient& api, BlobStore& blobs, Limits limits = Limits());
    DirectoryImages(const DirectoryImages&) = delete;
    DirectoryImages& operator=(const DirectoryImages&) = delete;

    // The bytes of the address when the memory cache holds them.
    std::optional<QByteArray> cached(const QString& url);
    // The bytes of the address: from memory, else from the blob store, else
    // downloaded (absolute or relative to the service, never signed) and
    // written to the blob store. None when any step fails; nothing is retried.
    rt::Task<std::optional<QByteArray>> load(QString url);

    // "dir-" and the SHA-256 of the address in hex.
    static QString blobName(const QString& url);
    qint64 memoryBytes() const { return memoryBytes_; }
    const Limits& limits() const { return limits_; }

private:
    void remember(const QString& url, const QByteArray& bytes);

    ApiClient* api_;
    BlobStore* blobs_;
    Limits limits_;
    // Most recently used first.
    std::list<std::pair<QString, QByteArray>> order_;
    std::unordered_map<QString, std::list<std::pair<QString, QByteArray>>::iterator> index_;
    qint64 memoryBytes_ = 0;
    rt::Liveness live_;
};

}  // namespace mer
