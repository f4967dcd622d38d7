#pragma once
// Car documents (registration, insurance, licence, ...): the record with its
// expiry state, the offline-first store with its photo queue, and the choice
// of the paper to warn about first.
#include "lib/core/base/json_view.h"
#include "lib/core/carlog/offline_collection.h"
#include "runtime/instant.h"
#include "runtime/json.h"
#include "runtime/task.h"
#include "runtime/time.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace mer {

class ApiClient;
class KvStore;

enum class DocState { valid, dueSoon, expired, noExpiry };
// "DocState.valid", ...
QString toString(DocState s);

struct CarDocument {
    QString id;
    QString vehicleId;
    QString kind = QStringLiteral("other");
    std::optional<QString> title;
    std::optional<QString> number;
    std::optional<QString> issuedOn;
    std::optional<QString> expiresOn;
    std::optional<QString> note;
    std::optional<QString> sha256;  // the service holds a photo

    // "registration", "insurance", "driving_license", "inspection", "ownership", "other".
    static const QStringList& kinds();

    static CarDocument fromJson(JsonView value);
    // "kind", "title", "number", "issuedOn", "expiresOn", "note", null where absent.
    rt::Json toBody() const;
    // "id", "vehicleId", "photo" ({"sha256"} or null), then the body.
    rt::Json toLocalJson() const;

    // The day of the first ten characters of expiresOn.
    std::optional<rt::LocalDate> expires() const;
    // Whole calendar days from `today` to the expiry day: 0 on it, negative after.
    std::optional<qint64> daysLeft(rt::LocalDate today) const;
    // The same from the local calendar day of an instant.
    std::optional<qint64> daysLeft(rt::Instant now) const { return daysLeft(rt::localDate(now)); }
    DocState state(rt::LocalDate today) const;
    DocState state(rt::Instant now) const { return state(rt::localDate(now)); }
    CarDocument withPhoto(std::optional<QString> hash) const;

    bool operator==(const CarDocument&) const = default;
};

// The expired or due-soon paper with the fewest days left; none when no paper
// expires within 30 days.
std::optional<CarDocument> mostUrgentDocument(const std::vector<CarDocument>& documents, rt::LocalDate today);
// The first paper, in the list's order, of the earliest expiry day: the one
// with the fewest days left whatever the day; none when no paper expires.
std::optional<CarDocument> soonestExpiring(const std::vector<CarDocument>& documents);
// The papers in checkpoint order: registration, driving licence, insurance,
// inspection, ownership, other; a kind outside that list comes first
// (position -1); papers of one kind keep their order.
std::vector<CarDocument> checkpointOrder(std::vector<CarDocument> papers);

// What the document store keeps per vehicle beside its entries.
struct DocumentExtra {
    IdQueue pendingPhoto;               // documents whose new photo waits for upload
    OrderedMap<QString> refusedPhoto;   // document id -> why the service refused its photo
};

// How the document store keeps its entries (see offline_collection.h): one
// key per vehicle, "documents.<vehicleId>", no tombstones, deletes sent
// before uploads, then the service's whole list; the photo queue beside them.
struct DocumentStorage {
    using Extra = DocumentExtra;
    using State = CollectionState<CarDocument, Extra>;
    static constexpr const char* kKeyPrefix = "documents.";
    static constexpr const char* kCollection = "documents";
    static constexpr const char* kWhat = "document";
    static constexpr bool kTombstones = false;
    static constexpr bool kPaged = false;
    static constexpr bool kPutsFirst = false;
    static constexpr bool kSaveCancelsDelete = false;
    static constexpr bool kDeleteKeepsRefusal = true;
    static constexpr char kPendingPhoto[] = "pendingPhoto", kRefusedPhoto[] = "refusedPhoto";
    static constexpr StoredMember kStored[] = {{"entries", Stored::entries},     {"pendingPut", Stored::puts},
                                               {"pendingDelete", Stored::deletes}, {kPendingPhoto, Stored::extra},
                                               {"refused", Stored::refused},     {kRefusedPhoto, Stored::extra}};
    // expiresOn ascending (text; none compares as "9999"), ties in stored order.
    static bool before(const CarDocument& a, const CarDocument& b);
    static std::optional<CarDocument> read(JsonView item);
    static rt::Json write(const CarDocument& d) { return d.toLocalJson(); }
    static std::optional<std::pair<QString, CarDocument>> listItem(JsonView item);
    static auto puts(ApiClient& client, const QString& vehicleId, State* s);
    static auto deletes(ApiClient& client, const QString& vehicleId, State* s);
    static void readExtra(const char* name, JsonView value, Extra& extra);
    static rt::Json writeExtra(const char* name, const Extra& extra);
    // A document saved without a photo hash keeps the stored one.
    static void onSave(State& s, CarDocument& document);
    static void onRemove(State& s, const QString& id);
    // A photo of a document the service no longer lists is never uploaded.
    static void afterFetch(State& s);
    static constexpr NoHook tombstone{};
};

extern template class OfflineCollection<CarDocument, DocumentStorage>;

// Every vehicle's documents, offline first, with their photo queue. A save
// keeps the stored photo hash when the document carries none; a delete
// clears the document's photo marks, leaves its refused mark (which counts
// for nothing without the document, and a later save of the id clears) and
// always queues the service's delete (a 404 for it counts as done).
class DocumentRepo : public OfflineCollection<CarDocument, DocumentStorage> {
public:
    using OfflineCollection::OfflineCollection;

    // The photo queue.
    rt::Task<void> queuePhoto(QString vehicleId, QString id);
    bool hasQueuedPhoto(const QString& vehicleId, const QString& id);
    QStringList queuedPhotos(const QString& vehicleId);
    rt::Task<void> photoSettled(QString vehicleId, QString id);
    // A photo the service would not take (404, 413, 422): out of the queue,
    // its bytes kept on the device, with why: "too_large" or "refused".
    rt::Task<void> photoRefused(QString vehicleId, QString id, QString reason);
    std::optional<QString> refusedPhoto(const QString& vehicleId, const QString& id);
    rt::Task<void> clearRefusedPhoto(QString vehicleId, QString id);

    rt::Task<void> setPhoto(QString vehicleId, QString id, std::optional<QString> sha256);
    // Sends the photo (field "photo", "document.jpg"); the new hash (none
    // when the answer names none). The caller sets it on the document when
    // the photo is still the document's.
    rt::Task<std::optional<QString>> uploadPhoto(ApiClient& client, QString vehicleId, QString id, QByteArray bytes);
};

}  // namespace mer
