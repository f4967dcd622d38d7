#pragma once
// The side pictures of the catalog's variants: the catalogue the service
// publishes (fetched anonymously with an entity tag, kept in the key-value
// store, asked again at most every 12 hours after an answer and every 10
// minutes after a network failure) and the picture bytes, checked against
// their SHA-256 and kept in the blob store under that hash.
#include "runtime/clock.h"
#include "runtime/instant.h"
#include "lib/core/base/json_view.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <map>
#include <memory>
#include <optional>

namespace mer {

class ApiClient;
class BlobStore;
class KvStore;

struct SidePicture {
    QString url;     // an absolute address, or a path on the service's server
    QString sha256;  // 64 lower-case hexadecimal digits; also the blob name

    // An object with the texts "url" and "sha256", the hash in its one valid
    // form; anything else is none.
    static std::optional<SidePicture> of(JsonView value);
    bool operator==(const SidePicture&) const = default;
};

class CarProfiles {
public:
    static constexpr const char* kDocumentKey = "car.profiles";
    static constexpr const char* kEtagKey = "car.profiles.etag";
    static constexpr const char* kPath = "/catalog/side-images";
    static constexpr rt::Micros kAfterAnswer = rt::Micros(43'200'000'000LL);  // 12 hours
    static constexpr rt::Micros kAfterNetworkFailure = rt::Micros(600'000'000LL);  // 10 minutes

    // Starts from the document kept in `store`. Both must outlive it.
    CarProfiles(KvStore& store, rt::Clock& clock);
    CarProfiles(const CarProfiles&) = delete;
    CarProfiles& operator=(const CarProfiles&) = delete;

    // The one catalogue of `store`: made on first use and kept with the
    // store until it goes; it reads the time from the clock of the latest call.
    static CarProfiles& of(KvStore& store, rt::Clock& clock);

    // The picture of a variant, or none (always none for no id).
    std::optional<SidePicture> picture(const std::optional<QString>& variantId) const;
    // Asks for a new catalogue unless one was asked too recently; callers
    // during a running request share it. True only when a new catalogue was
    // received, read and stored.
    rt::Task<bool> refresh(ApiClient& api);
    // The picture's bytes: from the blob store, else downloaded and kept
    // when their SHA-256 is the picture's; none when they cannot be had or do
    // not match. One download per hash at a time.
    rt::Task<std::optional<QByteArray>> load(ApiClient& api, BlobStore& blobs, SidePicture picture);

    const std::optional<rt::Instant>& nextRequestAt() const { return nextRequestAt_; }
    std::size_t size() const { return pictures_.size(); }

private:
    // Takes a catalogue text; false (pictures unchanged) when it does not read.
    bool use(const std::optional<QString>& text);
    rt::Task<bool> ask(ApiClient& api);
    rt::Task<std::optional<QByteArray>> fetch(ApiClient& api, BlobStore& blobs, SidePicture picture);

    KvStore& store_;
    // The clock of the latest caller of of(): the profiles live with the
    // store, which can outlive whoever asked first.
    rt::Clock* clock_;
    QHash<QString, SidePicture> pictures_;
    std::optional<rt::Instant> nextRequestAt_;
    rt::SharedFuture<bool> running_;
    std::map<QString, rt::SharedFuture<std::optional<QByteArray>>> loads_;
    rt::Liveness live_;
};

}  // namespace mer
