// The owner's car log: typed car-book entries, the vehicle's event log, the
// latest service of each item, the year plan and the hand-over of a measured
// trip. Every write is local first; uploads follow in the background.
#include "lib/controller/app_controller.h"

#include "lib/core/base/json_read.h"
#include "lib/core/base/uuid.h"
#include "lib/core/carlog/car_book.h"
#include "lib/core/carlog/book_kinds.h"
#include "lib/core/carlog/car_entry.h"
#include "lib/core/carlog/log_repo.h"
#include "lib/core/carlog/shared_figures.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/catalog_sync.h"
#include "runtime/time.h"

#include <QHash>
#include <algorithm>
#include <chrono>
#include <utility>

namespace mer {

namespace {

// The car-book data keys that hold odometer readings.
constexpr const char* kOdometerKeys[] = {"outKm", "backKm", "startKm", "endKm", "fittedKm", "removedKm"};

// The largest whole number under the odometer keys; other values are skipped.
qint64 largestReading(const rt::Json& data) {
    // Starting at 0 means that missing, non-integer and negative readings all end as 0. With outKm
    // 1200 and backKm 1350 the result is 1350.
    qint64 largest = 0;
    if (!data.is_object()) return largest;
    for (const char* key : kOdometerKeys) {
        if (const auto km = jExactInt(data, key)) largest = std::max(largest, *km);
    }
    return largest;
}

// A parked fix counts when it is this close to now, either way.
constexpr rt::Micros kFreshFix = std::chrono::seconds(180);

}  // namespace

// ---- car book ----

rt::Task<void> AppController::saveEntry(QString vehicleId, QString kind, rt::Json data, std::optional<QString> id) {
    co_await rt::ownedBy(live_.token());
    // A given id is used as it is. Otherwise a profile takes the vehicle's own id, so saving it
    // again reuses the same id, and other kinds get a new one.
    const QString entryId = id ? *id : kind == u"profile" ? vehicleId : newUuid();
    // The entry gets a copy of data, because largestReading reads data again after the entry has
    // been moved into the book.
    CarEntry entry{entryId, vehicleId, kind, data};
    {
        auto put = book().put(std::move(entry));
        co_await std::move(put);
    }
    // Runs after the entry is stored, so a failed save leaves the odometer alone. A profile does
    // not touch it.
    if (kind != u"profile") {
        co_await raiseOdometer(vehicleId, largestReading(data));
    }
    notifyListeners();
    // Spawned, not awaited: the caller is done once the local writes are, whatever happens to the
    // follow-up.
    rt::spawn(afterBook(vehicleId, kind));
}

// Moves the odometer up and never down, with an unset one counting as 0. At 50000 km, a reading of
// 49800 changes nothing and 50300 replaces it. An unknown vehicle is passed over without an error.
rt::Task<void> AppController::raiseOdometer(QString vehicleId, qint64 km) {
    const int i = indexOf(vehicleId);
    if (i < 0) co_return;
    const Vehicle& v = vehicles_[std::size_t(i)];
    if (v.odometerKm.value_or(0) >= km) co_return;
    // The vehicle in memory changes before the garage is written, so code that runs during the
    // write already sees the new reading.
    vehicles_[std::size_t(i)] = v.copyWith(km);
    co_await persistGarage();
}

rt::Task<void> AppController::deleteEntry(QString vehicleId, QString entryId) {
    co_await rt::ownedBy(live_.token());
    {
        co_await book().remove(vehicleId, std::move(entryId));
    }
    notifyListeners();
    // The kind is not known from an id, so none is passed. Deleting an entry does not lower an
    // odometer it once raised.
    rt::spawn(afterBook(vehicleId, std::nullopt));
}

// An empty id means a new entry: it becomes an unset id, and saveEntry then chooses one.
rt::Task<void> AppController::writeEntry(QString vehicleId, QString kind, QString id, rt::Json data) {
    std::optional<QString> given;
    if (!id.isEmpty()) given = std::move(id);
    return saveEntry(std::move(vehicleId), std::move(kind), std::move(data), std::move(given));
}

rt::Task<void> AppController::eraseEntry(QString vehicleId, QString id) {
    return deleteEntry(std::move(vehicleId), std::move(id));
}

// ---- the event log ----

rt::Task<std::optional<LogEntry>> AppController::addLogEntry(std::optional<QString> body, rt::Instant occurredAt,
                                                             QString title) {
    // Taken once at the start, so the entry and the upload that follows concern the same vehicle.
    // Without a current vehicle nothing is saved and the result is empty.
    const auto v = currentVehicle();
    if (!v) co_return std::nullopt;
    co_await rt::ownedBy(live_.token());
    LogEntry e;
    e.id = newUuid();
    e.vehicleId = v->id;
    e.type = QStringLiteral("note");
    e.occurredAt = occurredAt;  // instants are UTC already
    e.title = std::move(title);
    e.body = std::move(body);
    e.origin = QStringLiteral("manual");
    e.simulated = false;
    e.deviceId = deviceId();
    LogEntry saved = co_await log_->save(std::move(e));
    notifyAreas({AppArea::log, AppArea::home});
    rt::spawn(syncLogQuietly(v->id));
    co_return saved;
}

rt::Task<void> AppController::deleteLogEntry(QString entryId) {
    const auto v = currentVehicle();
    if (!v) co_return;
    co_await rt::ownedBy(live_.token());
    {
        co_await log_->remove(v->id, std::move(entryId), d_.clock->now());
    }
    // The log and the home are told before the upload starts, so the screens do not wait for the
    // network.
    notifyAreas({AppArea::log, AppArea::home});
    rt::spawn(syncLogQuietly(v->id));
}

// Rebuilds the explanation from the catalog in the current language and keeps the old match level.
// The event's own explanation is returned when it names no definition, when the bundle lacks that
// definition, or when no fresh text can be built from it.
std::optional<Explanation> AppController::explanationFor(const CarEvent& event) const {
    const std::optional<Explanation>& old = event.explanation;
    if (!old || !old->definitionId) return old;
    const CodeDefinition* definition = catalog_->bundle().definition(*old->definitionId);
    if (!definition) return old;
    std::optional<Explanation> fresh = Explanation::fromDefinition(*definition, localeCode(), old->matchLevel);
    return fresh ? fresh : old;
}

rt::Task<std::optional<LogEntry>> AppController::saveEventToLog(CarEvent event) {
    const auto v = currentVehicle();
    if (!v) co_return std::nullopt;
    co_await rt::ownedBy(live_.token());
    const std::optional<Explanation> explanation = explanationFor(event);
    LogEntry e;
    // Derived from the event, so saving the same event twice gives the same entry id, and
    // isEventSaved can look it up without a list of its own.
    e.id = LogEntry::idForEvent(event.id);
    e.vehicleId = v->id;
    e.type = QStringLiteral("code_explanation");
    // The measuring time is preferred, then the time of receipt; the clock is the last resort for
    // an event that carries neither.
    e.occurredAt = event.measuredAt ? *event.measuredAt : event.receivedAt ? *event.receivedAt : d_.clock->now();
    // The title falls from the explanation's title to the raw text, then to the code, then to an
    // empty string. An explanation with an empty title still supplies the body below.
    if (explanation && !explanation->title.isEmpty())
        e.title = explanation->title;
    else
        e.title = event.rawText ? *event.rawText : event.code.value_or(QString());
    e.body = explanation ? std::optional<QString>(explanation->meaning) : event.rawText;
    e.code = event.code;
    e.codeKind = event.codeKind;
    e.eventId = event.id;
    if (explanation) {
        e.definitionId = explanation->definitionId;
        e.definitionVersion = explanation->definitionVersion;
    }
    e.origin = event.origin;
    e.simulated = event.simulated;
    e.deviceId = deviceId();
    LogEntry kept = co_await log_->save(std::move(e));
    notifyAreas({AppArea::log, AppArea::home});
    rt::spawn(syncLogQuietly(v->id));
    co_return kept;
}

rt::Task<std::optional<LogEntry>> AppController::saveExplanationToLog(ExplainResult result) {
    const auto v = currentVehicle();
    if (!v) co_return std::nullopt;
    co_await rt::ownedBy(live_.token());
    // Refers into result, a by-value parameter that lives in the coroutine frame, so it stays
    // valid across the awaits.
    const std::optional<Explanation>& x = result.explanation;
    LogEntry e;
    // A new id on each call: saving the same explanation twice makes two entries, unlike
    // saveEventToLog.
    e.id = newUuid();
    e.vehicleId = v->id;
    e.type = QStringLiteral("code_explanation");
    e.occurredAt = d_.clock->now();
    e.title = x ? x->title : result.normalizedCode;
    if (x) {
        // The AI label is written into the body ahead of the meaning, with a blank line between,
        // so the stored note keeps it. Without a label the body is the meaning alone.
        if (x->ai && x->ai->label)
            e.body = *x->ai->label + QStringLiteral("\n\n") + x->meaning;
        else
            e.body = x->meaning;
    }
    e.code = result.normalizedCode;
    if (x) {
        e.codeKind = x->kind;
        e.definitionId = x->definitionId;
        e.definitionVersion = x->definitionVersion;
    }
    e.origin = QStringLiteral("manual");
    e.simulated = x ? x->simulated : false;
    e.deviceId = deviceId();
    LogEntry saved = co_await log_->save(std::move(e));
    notifyAreas({AppArea::log, AppArea::home, AppArea::diagnosis});
    rt::spawn(syncLogQuietly(v->id));
    co_return saved;
}

bool AppController::isEventSaved(const CarEvent& event) {
    const auto v = currentVehicle();
    if (!v) return false;
    // Works because saveEventToLog builds its entry id with the same idForEvent.
    return log_->byId(v->id, LogEntry::idForEvent(event.id)).has_value();
}

// ---- services and the year plan ----

std::vector<ServicePoint> AppController::lastServices(const QString& vehicleId) {
    struct Kept {
        QString day;
        std::optional<qint64> km;
    };
    // QHash has no dependable order, so this list keeps the categories in the order they were
    // first met.
    QStringList order;
    QHash<QString, Kept> kept;
    for (const ServiceRecord& r : ports().records(vehicleId)) {
        if (r.simulated || r.deletedAt) continue;
        // Days are compared as text, which is right as long as they are written year first with
        // padded numbers: "2024-03-02" is greater than "2024-02-28". On the same day the record
        // met first stays.
        const auto it = kept.find(r.category);
        if (it == kept.end()) {
            order << r.category;
            kept.insert(r.category, Kept{r.performedOn, r.odometerKm});
        } else if (r.performedOn > it->day) {
            *it = Kept{r.performedOn, r.odometerKm};
        }
    }
    std::vector<ServicePoint> out;
    out.reserve(std::size_t(order.size()));
    // The reading comes from the latest record even if that one has none; an older record's
    // reading is not used in its place.
    for (const QString& category : order) out.push_back(ServicePoint{category, kept.value(category).km});
    return out;
}

std::optional<YearPlan> AppController::yearPlan() {
    const auto v = currentVehicle();
    if (!v) return std::nullopt;
    ActionPorts& p = ports();
    return buildYearPlan(p.documents(v->id), p.expenses(v->id), d_.clock->now(), p.odometerPoints(v->id),
                         figures().prices(v->id), p.records(v->id), p.reminders(v->id));
}

// ---- trips ----

rt::Task<std::optional<Trip>> AppController::finishTrip(bool work) {
    co_await rt::ownedBy(live_.token());
    ActionPorts* p = &ports();
    // The last fix and the tracked vehicle are read before stopTrip, while the trip is still
    // running.
    const std::optional<TripFix> fix = p->lastTripFix();
    const std::optional<QString> tracked = p->trackedVehicle();
    std::optional<StoppedTrip> trip;
    {
        trip = co_await p->stopTrip();
    }
    if (fix && tracked && p->autoParking()) {
        const rt::Micros gap = d_.clock->now() - fix->at;
        // Both bounds are strict: a fix 179 seconds old is used, one of exactly 180 is not. A
        // negative gap is a fix stamped ahead of the clock. Parking uses the tracked vehicle, so
        // it can happen even when stopTrip returns no trip.
        if (gap < kFreshFix && gap > -kFreshFix) {
            auto park = p->park(*tracked, ParkFix{fix->point, fix->accuracy, fix->at}, ParkedBy::trip);
            co_await std::move(park);
        }
    }
    bool taken = false;
    {
        // Called even without a trip, then with 0 km. When it answers true the distance has been
        // taken up, so no trip entry is written for it.
        taken = co_await p->takeKm(trip ? trip->km : 0.0);
    }
    if (taken || !trip) co_return std::nullopt;
    co_return co_await keepTrip(trip->vehicleId, trip->startedAt, trip->endedAt, trip->km, work);
}

rt::Task<void> AppController::keepUnfinishedTrip() {
    co_await rt::ownedBy(live_.token());
    ActionPorts* p = &ports();
    const std::optional<UnfinishedTrip> trip = p->unfinishedTrip();
    if (!trip) co_return;
    bool taken = false;
    {
        taken = co_await p->takeKm(trip->km);
    }
    // The distance is offered to takeKm first. If it is not taken, a trip below the minimum is
    // dropped, and a longer one is saved with its last recorded time as the end.
    if (!taken && trip->km >= TripTracker::kMinTripKm) {
        co_await keepTrip(trip->vehicleId, trip->startedAt, trip->lastAt, trip->km, false);
    }
    {
        // Comes after the save, so if saving fails with an exception the unfinished trip is still
        // there for another try.
        co_await p->forgetTrip();
    }
    notifyListeners();
}

rt::Task<Trip> AppController::keepTrip(QString vehicleId, rt::Instant start, rt::Instant end, double km, bool work) {
    Trip trip;
    trip.id = newUuid();
    trip.startAt = start;
    trip.endAt = end;
    trip.km = km;
    trip.work = work;
    // Passing the trip's id makes the book entry and the returned Trip share it. Going through
    // saveEntry also brings the notification and the follow-up work.
    co_await saveEntry(std::move(vehicleId), QStringLiteral("trip"), trip.toData(), trip.id);
    co_return trip;
}

}  // namespace mer
