// The garage: local changes first, then the push of queued deletions and
// dirty vehicles and the merge of the service's list; vehicle photos.
#include "lib/controller/app_controller.h"

#include "lib/core/base/format_error.h"
#include "lib/core/base/json_read.h"
#include "lib/core/base/uuid.h"
#include "lib/core/carlog/sync_queue.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/service/calls/vehicle_api.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"

#include <QHash>
#include <QSet>
#include <utility>

namespace mer {

// Only builds the record. The garage is unchanged until the result goes through saveVehicle, which
// adds the timestamps, the variant snapshot and the dirty mark.
Vehicle AppController::newVehicle(NewVehicle n) const {
    Vehicle v;
    // The id is made on the device, so the vehicle can be stored and selected before the service
    // has heard of it.
    v.id = newUuid();
    v.nickname = std::move(n.nickname);
    v.odometerKm = n.odometerKm;
    v.unknownVariant = std::move(n.unknownVariant);
    v.usageCountry = std::move(n.usageCountry);
    v.variantId = std::move(n.variantId);
    v.vin = std::move(n.vin);
    return v;
}

void AppController::startSync() {
    // The lambda captures nothing and takes its values as parameters, because a coroutine keeps
    // its parameters in its own frame. Captures would live in the temporary lambda, which is gone
    // once this statement ends. The token is tested before self is touched.
    rt::spawn([](AppController* self, rt::LiveToken alive) -> rt::Task<void> {
        if (!alive) co_return;
        co_await self->syncAll();
    }(this, live_.token()));
}

rt::Task<void> AppController::persistGarage() {
    co_await rt::ownedBy(live_.token());
    // Both lists and the current id are copied before the first write. The garage can change while
    // a write is awaited, and the three keys should still describe the same moment.
    rt::Json list = rt::Json::array();
    for (const Vehicle& v : vehicles_) list.push_back(v.toLocalJson());
    rt::Json pending = rt::Json::array();
    for (const QString& id : pendingDeletes_) pending.push_back(rt::fromQString(id));
    const std::optional<QString> current = currentId_;
    co_await d_.kv->setJson(QStringLiteral("garage.vehicles"), list);
    if (current) {
        auto w2 = d_.kv->setString(QStringLiteral("garage.current"), *current);
        co_await std::move(w2);
    } else {
        // Having no current vehicle is stored as a missing key, so an id left from an earlier save
        // cannot come back.
        co_await d_.kv->remove(QStringLiteral("garage.current"));
    }
    co_await d_.kv->setJson(QStringLiteral("garage.pendingDeletes"), pending);
}

rt::Task<Vehicle> AppController::saveVehicle(Vehicle vehicle) {
    co_await rt::ownedBy(live_.token());
    const rt::Instant now = d_.clock->now();
    // The record is built afresh, field by field, so a field not copied here keeps its default
    // value instead of the caller's.
    Vehicle stored;
    stored.id = vehicle.id;
    stored.variantId = vehicle.variantId;
    stored.unknownVariant = vehicle.unknownVariant;
    std::optional<VariantSnapshot> snapshot;
    if (vehicle.variantId) snapshot = VariantSnapshot::fromCatalog(catalog_->bundle(), *vehicle.variantId);
    // The catalog's present data for the variant is preferred. If the catalog does not know the
    // variant, or none is set, the snapshot the vehicle already carried is kept.
    stored.variantSnapshot = snapshot ? snapshot : vehicle.variantSnapshot;
    stored.nickname = vehicle.nickname;
    stored.vin = vehicle.vin;
    stored.odometerKm = vehicle.odometerKm;
    // The reading is stamped with the time of this save whenever there is one, even if the number
    // itself did not change. Without a reading there is no stamp.
    stored.odometerUpdatedAt = vehicle.odometerKm ? std::optional<rt::Instant>(now) : std::nullopt;
    stored.usageCountry = vehicle.usageCountry;
    // A vehicle that already has a creation time keeps it; only the first save sets it.
    stored.createdAt = vehicle.createdAt ? vehicle.createdAt : std::optional<rt::Instant>(now);
    stored.updatedAt = now;
    stored.provider = vehicle.provider;
    // pushGarage sends only dirty entries, and pullGarage keeps a dirty entry over the service's
    // version, so this flag protects the edit until it has been uploaded.
    stored.dirty = true;
    stored.shared = false;
    // Counts the edit, so a pushGarage that is waiting on an upload of the same vehicle notices
    // that its answer is out of date.
    garageEdits_.bump(stored.id);
    const int at = indexOf(stored.id);
    if (at >= 0)
        vehicles_[std::size_t(at)] = stored;
    else
        vehicles_.push_back(stored);
    currentId_ = stored.id;
    // The edit is on disk before listeners hear of it and before the network is tried, so saving
    // works offline as well.
    co_await persistGarage();
    notifyListeners();
    startSync();
    co_return stored;
}

rt::Task<void> AppController::selectVehicle(QString vehicleId) {
    const rt::LiveToken alive = live_.token();
    co_await rt::ownedBy(alive);
    currentId_ = vehicleId;
    co_await persistGarage();
    notifyListeners();
    // The event refresh is spawned rather than awaited, so selecting a vehicle finishes without
    // waiting for the network.
    rt::spawn([](AppController* self, rt::LiveToken alive) -> rt::Task<void> {
        if (!alive) co_return;
        co_await self->refreshEventsQuietly(false);
    }(this, alive));
}

rt::Task<void> AppController::deleteVehicle(QString vehicleId) {
    co_await rt::ownedBy(live_.token());
    // Must be worked out before the erase, while the vehicle can still be found in the garage.
    const bool wasCurrent = currentVehicle() && currentVehicle()->id == vehicleId;
    std::erase_if(vehicles_, [&](const Vehicle& v) { return v.id == vehicleId; });
    // The id is queued at most once. It stays queued until the service confirms the deletion, and
    // meanwhile pullGarage refuses to add the vehicle back from the service's list.
    if (!pendingDeletes_.contains(vehicleId)) pendingDeletes_.append(vehicleId);
    co_await forgetVehicleData(vehicleId);
    // The selection moves to the first remaining vehicle if the deleted one was current or the
    // stored id no longer matches an entry. An empty garage has no selection.
    if (wasCurrent || (currentId_ && indexOf(*currentId_) < 0))
        currentId_ = vehicles_.empty() ? std::nullopt : std::optional<QString>(vehicles_.front().id);
    co_await persistGarage();
    notifyListeners();
    startSync();
}

rt::Task<void> AppController::ensureUploaded(QString vehicleId) {
    co_await rt::ownedBy(live_.token());
    co_await session_->ensureAuth();
    // A vehicle without unsent edits needs no request. Otherwise pushGarage sends the whole
    // backlog, queued deletions and other dirty vehicles included, so a failure there also reaches
    // this caller.
    if (!isDirty(vehicleId)) co_return;
    co_await pushGarage();
}

rt::Task<Vehicle> AppController::joinSharedVehicle(QString code) {
    co_await rt::ownedBy(live_.token());
    ApiClient* api = api_.get();
    auto t = authed<Vehicle>([api, code] { return VehicleApi(*api).redeemVehicleInvite(code); });
    Vehicle joined = co_await std::move(t);
    // The record came from the service, so there is nothing to upload.
    joined.dirty = false;
    // Redeeming a code for a vehicle already in the garage adds no second entry; the existing one
    // is kept and merely selected.
    if (indexOf(joined.id) < 0) vehicles_.push_back(joined);
    currentId_ = joined.id;
    co_await persistGarage();
    notifyListeners();
    startSync();
    co_return joined;
}

rt::Task<VehicleInvite> AppController::inviteToVehicle(QString vehicleId) {
    ApiClient* api = api_.get();
    auto t = authed<VehicleInvite>([api, vehicleId] { return VehicleApi(*api).createVehicleInvite(vehicleId); });
    co_return co_await std::move(t);
}

rt::Task<void> AppController::applyPhoto(QString vehicleId, std::optional<QString> hash) {
    co_await rt::ownedBy(live_.token());
    // The position is looked up only now, after the callers' requests, because the garage may have
    // changed while they ran. A vehicle deleted in the meantime is simply not updated.
    const int at = indexOf(vehicleId);
    if (at >= 0) {
        Vehicle& v = vehicles_[std::size_t(at)];
        // removeVehiclePhoto passes no hash, which turns the last argument true; with a hash it is
        // false.
        v = v.copyWith(std::nullopt, hash, std::nullopt, !hash.has_value());
    }
    co_await persistGarage();
    notifyListeners();
}

namespace {

// A photo hash goes into a blob name only in its hexadecimal form.
bool photoHashOk(const QString& hash) { return isSha256Hex(hash); }

}  // namespace

rt::Task<void> AppController::setVehiclePhoto(QString vehicleId, QByteArray bytes, QString fileName) {
    co_await rt::ownedBy(live_.token());
    // Unsent edits go out first, since a vehicle created on this device may not exist on the
    // service yet and the upload path names it by id.
    if (isDirty(vehicleId)) {
        co_await syncAll();
    }
    ApiClient* api = api_.get();
    const QString path = QStringLiteral("/vehicles/") + pathSegment(vehicleId) + QStringLiteral("/photo");
    auto t = authed<rt::Json>([api, path, bytes, fileName] {
        return api->upload(path, bytes, fileName, QStringLiteral("photo"));
    });
    const rt::Json answer = co_await std::move(t);
    std::optional<QString> hash;
    const rt::Json photo = jField(answer, "photo");
    if (photo.is_object()) hash = jStr(photo, "sha256");
    // Checked before the hash becomes part of a blob name. A malformed one ends the call here,
    // with the vehicle's local photo hash untouched.
    if (hash && !photoHashOk(*hash)) throw FormatError("the photo's hash is not a SHA-256");
    if (hash) {
        // Stored under the name vehiclePhoto looks up, so showing the new photo needs no download.
        co_await d_.blobs->write(QStringLiteral("vphoto-") + *hash, bytes);
    }
    co_await applyPhoto(vehicleId, hash);
}

rt::Task<void> AppController::removeVehiclePhoto(QString vehicleId) {
    co_await rt::ownedBy(live_.token());
    ApiClient* api = api_.get();
    const QString path = QStringLiteral("/vehicles/") + pathSegment(vehicleId) + QStringLiteral("/photo");
    auto t = authed<rt::Json>([api, path] { return api->direct("DELETE", path); });
    co_await std::move(t);
    // Reached only when the DELETE succeeded; a failed request throws and leaves the local photo
    // hash in place.
    co_await applyPhoto(vehicleId, std::nullopt);
}

// Looks in the blob store first, then asks the service and keeps what it sends. The blob's name
// contains the photo's hash, so a changed photo gets a new name and an old copy is not shown for
// it.
rt::Task<std::optional<QByteArray>> AppController::vehiclePhoto(Vehicle vehicle) {
    if (!vehicle.photoSha || !photoHashOk(*vehicle.photoSha)) co_return std::nullopt;
    const QString blob = QStringLiteral("vphoto-") + *vehicle.photoSha;
    co_await rt::ownedBy(live_.token());
    try {
        auto kept = co_await d_.blobs->read(blob);
        // An empty blob counts as missing and is fetched again.
        if (kept && !kept->isEmpty()) co_return kept;
        ApiClient* api = api_.get();
        const QString path = QStringLiteral("/vehicles/") + pathSegment(vehicle.id) + QStringLiteral("/photo");
        auto t = authed<QByteArray>([api, path] { return api->bytes(path); });
        QByteArray bytes = co_await std::move(t);
        co_await d_.blobs->write(blob, bytes);
        co_return bytes;
    } catch (const std::exception&) {
        // A photo that cannot be read or fetched is reported as absent, so callers need no error
        // handling for it.
        co_return std::nullopt;
    }
}

rt::Task<void> AppController::pushGarage() {
    co_await rt::ownedBy(live_.token());
    ApiClient* api = api_.get();
    // The loop runs over a copy, because pendingDeletes_ shrinks inside it and may also grow while
    // a request is awaited.
    const QStringList deletes = pendingDeletes_;
    for (const QString& id : deletes) {
        auto t = authed<bool>([api, id]() -> rt::Task<bool> {
            co_await VehicleApi(*api).deleteVehicle(id);
            co_return true;
        });
        co_await std::move(t);
        // An id leaves the queue only after its request succeeded. If one throws, that id and
        // those after it stay queued for the next push.
        pendingDeletes_.removeAll(id);
    }
    // The size is read on every pass and the entry is copied, because vehicles_ can be changed or
    // reallocated during the awaited upload. A reference held across it could dangle.
    for (std::size_t i = 0; i < vehicles_.size(); ++i) {
        if (!vehicles_[i].dirty) continue;
        const Vehicle local = vehicles_[i];
        // Taken before the upload starts; comparing against it afterwards shows whether the
        // vehicle was saved again in between.
        const quint64 mark = garageEdits_.of(local.id);
        Vehicle answer;
        try {
            auto t = authed<Vehicle>([api, local] { return VehicleApi(*api).putVehicle(local); });
            answer = co_await std::move(t);
        } catch (const ApiException& e) {
            // This refusal concerns one vehicle: it stays dirty and the loop goes on to the next.
            // Other errors end the push.
            if (e.code() == u"account_needed") continue;
            throw;
        }
        // The garage may have changed meanwhile: replace the entry where it is now.
        const int at = indexOf(local.id);
        if (at >= 0 && garageEdits_.changedSince(local.id, mark)) {
            // Saved again while this upload was out: the newer edit stays,
            // still to be sent.
            i = std::size_t(at);
            continue;
        }
        answer.dirty = false;
        // If the service's answer has no variant snapshot, the local one is carried over rather
        // than lost.
        if (!answer.variantSnapshot) answer.variantSnapshot = local.variantSnapshot;
        if (at >= 0) vehicles_[std::size_t(at)] = answer;
        // Continues from the entry's present position. If the vehicle was at 2 and an earlier one
        // was deleted meanwhile, it is now at 1; the loop then goes to 2, where its former
        // neighbour has moved, instead of skipping it.
        if (at >= 0 && std::size_t(at) != i) i = std::size_t(at);
    }
    co_await persistGarage();
}

// Merges by id. With A and C clean and B dirty locally, and the service listing A, B and D, the
// result is the service's A, the local B and then D, while C is dropped along with its data.
rt::Task<void> AppController::pullGarage() {
    co_await rt::ownedBy(live_.token());
    ApiClient* api = api_.get();
    auto t = authed<rt::Json>([api] { return api->direct("GET", QStringLiteral("/vehicles")); });
    const rt::Json reply = co_await std::move(t);
    // A reply without a list is a broken answer, not an empty garage: the
    // local vehicles must not be dropped on its word.
    const rt::Json data = jField(reply, "data");
    if (!data.is_array()) throw ApiException(200, QStringLiteral("server_error"), QStringLiteral("no vehicle list"));
    std::vector<Vehicle> listed;
    // Maps each id to its position in listed, so a repeated id overwrites its slot: A, B, A gives
    // two entries, the second A followed by B.
    QHash<QString, qsizetype> index;
    for (const rt::Json& e : data) {
        if (!e.is_object()) continue;
        Vehicle v = Vehicle::fromJson(e, false);
        // An id that cannot be one path segment could never be addressed again.
        if (!pathIdOk(v.id)) continue;
        const auto it = index.constFind(v.id);
        if (it != index.constEnd()) {
            listed[std::size_t(*it)] = std::move(v);  // a later duplicate wins
        } else {
            index.insert(v.id, qsizetype(listed.size()));
            listed.push_back(std::move(v));
        }
    }
    QSet<QString> taken;
    std::vector<Vehicle> garage;
    std::vector<QString> gone;
    for (const Vehicle& local : vehicles_) {
        const auto it = index.constFind(local.id);
        const bool isListed = it != index.constEnd() && !taken.contains(local.id);
        if (it != index.constEnd()) taken.insert(local.id);
        // Unsent edits win over the service's version, and also over its absence from the list, so
        // a new vehicle not yet uploaded survives the merge.
        if (local.dirty) {
            garage.push_back(local);
        } else if (isListed) {
            Vehicle remote = listed[std::size_t(*it)];
            if (!remote.variantSnapshot) remote.variantSnapshot = local.variantSnapshot;
            garage.push_back(std::move(remote));
        } else {
            // A clean vehicle missing from the list no longer exists for this account on the
            // service, so it and its local data go.
            gone.push_back(local.id);
        }
    }
    for (const QString& id : gone) {
        co_await forgetVehicleData(id);
    }
    for (const Vehicle& v : listed)
        if (!taken.contains(v.id) && !pendingDeletes_.contains(v.id)) garage.push_back(v);
    vehicles_ = std::move(garage);
    // The merge may have removed the selected vehicle, so the selection falls back to the first
    // entry, or to none in an empty garage.
    if (!currentId_ || indexOf(*currentId_) < 0)
        currentId_ = vehicles_.empty() ? std::nullopt : std::optional<QString>(vehicles_.front().id);
    co_await persistGarage();
}

}  // namespace mer
