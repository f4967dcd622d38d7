#pragma once
// Expenses: one amount spent on a vehicle on one day, kept per vehicle on the
// device, queued and synced with the service; with the categories offered per
// powertrain, the measured fuel use and the distance spanned by readings.
#include "lib/core/base/num.h"
#include "lib/core/carlog/sync_queue.h"
#include "runtime/json.h"
#include "runtime/task.h"
#include "runtime/time.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace mer {

class ApiClient;
class KvStore;

struct Expense {
    QString id;
    QString vehicleId;
    QString spentOn;  // year-month-day
    QString category = QStringLiteral("other");
    Num amount;
    QString currency;
    std::optional<qint64> odometerKm;
    std::optional<Num> liters;
    std::optional<bool> fullTank;
    std::optional<QString> note;
    std::optional<QString> station;
    std::optional<QString> fuelType;  // "petrol", "improved", "lpg", "diesel", "cng"
    std::optional<qint64> quality;    // 3 well, 2 as usual, 1 badly
    std::optional<Num> kwh;
    std::optional<QString> chargeSource;  // "home", "generator", "station", "other"
    bool simulated = false;

    // The eleven categories, in the order forms offer them.
    static const QStringList& categories();

    static Expense fromJson(const rt::Json& value);
    // The thirteen members sent on upload; fuel and charging values only for
    // their categories, null elsewhere.
    rt::Json toBody() const;
    // "id", "vehicleId", "simulated", then the body.
    rt::Json toLocalJson() const;

    // The day of the first ten characters of spentOn.
    std::optional<rt::LocalDate> date() const;
    bool isGas() const;
    bool isCharging() const { return category == u"charging"; }

    bool operator==(const Expense&) const = default;
};

// The categories for a powertrain: no "fuel" for "bev", no "charging" for
// "ice" and "hev"; all eleven otherwise.
QStringList expenseCategoriesFor(const std::optional<QString>& powertrain);

struct FuelStats {
    double per100 = 0;  // litres per 100 km
    qint64 km = 0;      // the kilometres measured over
    bool operator==(const FuelStats&) const = default;
};
// Full tank to full tank; gas fills spoil the stretch they fall in.
std::optional<FuelStats> fuelStats(const std::vector<Expense>& expenses);
// The largest reading minus the smallest; none with fewer than two readings
// or no positive difference.
std::optional<qint64> distanceCovered(const std::vector<std::optional<qint64>>& readings);

// Every vehicle's expenses, offline first. One key per vehicle,
// "expenses.<vehicleId>". A sync sends the queued deletes, then the queued
// uploads, then takes the service's whole list, keeping what is still queued
// or refused on the device.
class ExpenseRepo {
public:
    explicit ExpenseRepo(KvStore& kv) : kv_(kv) {}
    ExpenseRepo(const ExpenseRepo&) = delete;
    ExpenseRepo& operator=(const ExpenseRepo&) = delete;

    // spentOn descending (plain text comparison).
    std::vector<Expense> entries(const QString& vehicleId);
    std::optional<Expense> byId(const QString& vehicleId, const QString& id);
    bool isPending(const QString& vehicleId, const QString& id);
    bool isRefused(const QString& vehicleId, const QString& id);
    // Queued uploads plus queued deletes.
    qsizetype pendingCount(const QString& vehicleId);
    qsizetype refusedCount(const QString& vehicleId);

    // Raises std::invalid_argument, storing nothing, for an id that cannot be
    // sent ("", "." or "..").
    rt::Task<void> save(Expense expense);
    // Imported expenses: queued, `refused` untouched, one write at the end.
    rt::Task<void> saveAll(QString vehicleId, std::vector<Expense> expenses);
    // Gone at once; the server delete is queued (a 404 for it counts as done).
    rt::Task<void> remove(QString vehicleId, QString id);
    rt::Task<void> removeAll(QString vehicleId, QStringList ids);
    rt::Task<void> sync(ApiClient& client, QString vehicleId);
    rt::Task<void> drop(QString vehicleId);

    static QString keyOf(const QString& vehicleId) { return QStringLiteral("expenses.") + vehicleId; }
    // Moves with every change written or dropped (figures drawn from the
    // expenses are kept while it stands still).
    quint64 revision() const { return revision_; }

    struct State {
        OrderedMap<Expense> entries;
        IdQueue pendingPut;
        IdQueue pendingDelete;
        IdQueue refused;
        EditCounter edits;
        quint64 changes = 0;  // moves with every change a sync makes
    };

private:
    std::shared_ptr<State> load(const QString& vehicleId);
    rt::Json stored(const State& s) const;
    rt::Task<void> persist(QString vehicleId, std::shared_ptr<State> s);
    rt::Task<void> syncPasses(ApiClient& client, QString vehicleId, std::shared_ptr<State> s, rt::LiveToken alive);

    KvStore& kv_;
    VehicleStates<State> states_;
    quint64 revision_ = 0;
    rt::Liveness live_;
};

}  // namespace mer
