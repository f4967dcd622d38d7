#include "lib/core/directory/directory_images.h"

#include "lib/core/service/api_client.h"
#include "lib/core/storage/blob_store.h"

#include <QCryptographicHash>
#include <exception>
#include <utility>

namespace mer {

DirectoryImages::DirectoryImages(ApiClient& api, BlobStore& blobs, Limits limits)
    : api_(&api), blobs_(&blobs), limits_(limits) {}

QString DirectoryImages::blobName(const QString& url) {
    // The whole address, not its last segment: two centres' "photo.jpg" are different pictures.
    const QByteArray digest = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("dir-") + QString::fromLatin1(digest);
}

std::optional<QByteArray> DirectoryImages::cached(const QString& url) {
    const auto it = index_.find(url);
    if (it == index_.end()) return std::nullopt;
    order_.splice(order_.begin(), order_, it->second);
    return it->second->second;
}

void DirectoryImages::remember(const QString& url, const QByteArray& bytes) {
    if (const auto it = index_.find(url); it != index_.end()) {
        memoryBytes_ -= it->second->second.size();
        order_.erase(it->second);
        index_.erase(it);
    }
    if (bytes.size() > limits_.memoryBytes) return;  // larger than the whole budget: file only
    order_.emplace_front(url, bytes);
    index_[url] = order_.begin();
    memoryBytes_ += bytes.size();
    while (memoryBytes_ > limits_.memoryBytes && !order_.empty()) {
        memoryBytes_ -= order_.back().second.size();
        index_.erase(order_.back().first);
        order_.pop_back();
    }
}

rt::Task<std::optional<QByteArray>> DirectoryImages::load(QString url) {
    if (auto bytes = cached(url)) co_return bytes;
    co_await rt::ownedBy(live_.token());
    ApiClient* api = api_;
    BlobStore* blobs = blobs_;
    const QString name = blobName(url);
    const qint64 cap = limits_.maxDownloadBytes;
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await blobs->read(name);
        if (bytes && bytes->size() > cap) bytes.reset();  // a file beyond the cap is fetched afresh
        if (!bytes) {
            QByteArray fetched = co_await api->download(url, cap);
            co_await blobs->write(name, fetched);
            bytes = std::move(fetched);
        }
    } catch (const std::exception&) {
        // Any failure of reading, downloading or writing: no picture, the
        // placeholder stays, and nothing is retried for this view.
        co_return std::nullopt;
    }
    remember(url, *bytes);
    co_return bytes;
}

}  // namespace mer
