#pragma once
// Car documents (registration, insurance, licence, ...): the record with its
// expiry state, the offline-first store with its photo queue, and the choice
// of the paper to warn about first.
#include "lib/core/carlog/sync_queue.h"
#include "runtime/instant.h"
#include "runtime/json.h"
#include "runtime/task.h"
#include "runtime/time.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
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

    static CarDocument fromJson(const rt::Json& value);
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

// Every vehicle's documents, offline first. One key per vehicle,
// "documents.<vehicleId>".
class DocumentRepo {
public:
    explicit DocumentRepo(KvStore& kv) : kv_(kv) {}
    DocumentRepo(const DocumentRepo&) = delete;
    DocumentRepo& operator=(const DocumentRepo&) = delete;

    // expiresOn ascending (text; none compares as "9999"), ties in stored order.
    std::vector<CarDocument> entries(const QString& vehicleId);
    std::optional<CarDocument> byId(const QString& vehicleId, const QString& id);
    bool isPending(const QString& vehicleId, const QString& id);
    bool isRefused(const QString& vehicleId, const QString& id);
    // Queued uploads plus queued deletes.
    qsizetype pendingCount(const QString& vehicleId);
    qsizetype refusedCount(const QString& vehicleId);

    // Keeps the stored photo hash when the document carries none. Raises
    // std::invalid_argument for an id "", "." or "..".
    rt::Task<void> save(CarDocument document);
    // Gone at once; the server delete is queued (a 404 for it counts as done).
    rt::Task<void> remove(QString vehicleId, QString id);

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

    rt::Task<void> sync(ApiClient& client, QString vehicleId);
    rt::Task<void> drop(QString vehicleId);

    static QString keyOf(const QString& vehicleId) { return QStringLiteral("documents.") + vehicleId; }

    struct State {
        OrderedMap<CarDocument> entries;
        IdQueue pendingPut;
        IdQueue pendingDelete;
        IdQueue pendingPhoto;
        IdQueue refused;
        OrderedMap<QString> refusedPhoto;
        EditCounter edits;
        quint64 changes = 0;  // moves with every change a sync makes
    };

private:
    std::shared_ptr<State> load(const QString& vehicleId);
    rt::Task<void> persist(QString vehicleId, std::shared_ptr<State> s);
    rt::Task<void> syncPasses(ApiClient& client, QString vehicleId, std::shared_ptr<State> s, rt::LiveToken alive);

    KvStore& kv_;
    VehicleStates<State> states_;
    rt::Liveness live_;
};

}  // namespace mer
