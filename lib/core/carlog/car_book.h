#pragma once
// The car book: every vehicle's notebook of small typed entries (parts,
// fines, tyres, trips, loans, work days, the profile, driver shifts), kept
// offline first and synced with the service's generic entries collection.
#include "lib/core/carlog/book_kinds.h"
#include "lib/core/carlog/car_entry.h"
#include "lib/core/carlog/sync_queue.h"
#include "runtime/task.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace mer {

class ApiClient;
class KvStore;

// One key per vehicle, "book.<vehicleId>". A sync sends the queued deletes
// (a 404 counts as done), then the queued uploads (an entry answered 403, 404
// or 422 stays on the device, marked refused), then takes the service's list
// plus what is still queued or refused.
class CarBook {
public:
    explicit CarBook(KvStore& kv) : kv_(kv) {}
    CarBook(const CarBook&) = delete;
    CarBook& operator=(const CarBook&) = delete;

    // In the book's order.
    std::vector<CarEntry> entries(const QString& vehicleId);
    std::optional<CarEntry> byId(const QString& vehicleId, const QString& id);
    // Raises std::invalid_argument, storing nothing, for an id "", "." or "..".
    rt::Task<void> put(CarEntry entry);
    rt::Task<void> remove(QString vehicleId, QString id);
    // Queued uploads plus queued deletes.
    qsizetype pendingCount(const QString& vehicleId);
    bool isPending(const QString& vehicleId, const QString& id);
    // Entries the service would not take; kept and shown until put again.
    bool isRefused(const QString& vehicleId, const QString& id);
    QStringList refused(const QString& vehicleId);
    rt::Task<void> sync(ApiClient& client, QString vehicleId);
    rt::Task<void> drop(QString vehicleId);

    // Typed lists, each a new list; equal entries keep the book's order.
    std::vector<CarPart> parts(const QString& vehicleId);       // fittedOn descending
    std::vector<Fine> fines(const QString& vehicleId);          // from descending
    std::optional<TyreSet> tyres(const QString& vehicleId);     // the set fitted last
    std::vector<Trip> trips(const QString& vehicleId);          // startAt descending
    std::vector<Loan> loans(const QString& vehicleId);          // outAt descending
    std::optional<Loan> openLoan(const QString& vehicleId);     // the newest still out
    std::vector<WorkDay> workDays(const QString& vehicleId);    // day descending
    CarProfile profile(const QString& vehicleId);

    static QString keyOf(const QString& vehicleId) { return QStringLiteral("book.") + vehicleId; }

    struct State {
        OrderedMap<CarEntry> entries;
        IdQueue puts;
        IdQueue deletes;
        IdQueue refused;
        EditCounter edits;
        quint64 changes = 0;  // moves with every change a sync makes
    };

private:
    std::shared_ptr<State> load(const QString& vehicleId);
    rt::Task<void> persist(QString vehicleId, std::shared_ptr<State> s);
    rt::Task<void> syncSteps(ApiClient& client, QString vehicleId, std::shared_ptr<State> s, rt::LiveToken alive);

    KvStore& kv_;
    VehicleStates<State> states_;
    rt::Liveness live_;
};

}  // namespace mer
