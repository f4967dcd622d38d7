#pragma once
// Expenses: one amount spent on a vehicle on one day, kept per vehicle on the
// device, queued and synced with the service; with the categories offered per
// powertrain, the measured fuel use and the distance spanned by readings.
#include "lib/core/base/json_view.h"
#include "lib/core/base/num.h"
#include "lib/core/carlog/offline_collection.h"
#include "runtime/json.h"
#include "runtime/task.h"
#include "runtime/time.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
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

    static Expense fromJson(JsonView value);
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

// How the expense store keeps its entries (see offline_collection.h): one
// key per vehicle, "expenses.<vehicleId>", no tombstones, deletes sent
// before uploads, then the service's whole list.
struct ExpenseStorage {
    using Extra = NoExtra;
    using State = CollectionState<Expense, Extra>;
    static constexpr const char* kKeyPrefix = "expenses.";
    static constexpr const char* kCollection = "expenses";
    static constexpr const char* kWhat = "expense";
    static constexpr bool kTombstones = false;
    static constexpr bool kPaged = false;
    static constexpr bool kPutsFirst = false;
    static constexpr bool kSaveCancelsDelete = false;
    static constexpr bool kDeleteKeepsRefusal = false;
    static constexpr StoredMember kStored[] = {{"entries", Stored::entries},
                                               {"pendingPut", Stored::puts},
                                               {"pendingDelete", Stored::deletes},
                                               {"refused", Stored::refused}};
    // spentOn descending (plain text comparison); on one day the higher
    // odometer first, one without an odometer after those with one.
    static bool before(const Expense& a, const Expense& b) {
        if (a.spentOn != b.spentOn) return a.spentOn > b.spentOn;
        return a.odometerKm.value_or(-1) > b.odometerKm.value_or(-1);
    }
    static std::optional<Expense> read(JsonView item);
    static rt::Json write(const Expense& e) { return e.toLocalJson(); }
    static std::optional<std::pair<QString, Expense>> listItem(JsonView item);
    static auto puts(ApiClient& client, const QString& vehicleId, State* s);
    static auto deletes(ApiClient& client, const QString& vehicleId, State* s);
    static constexpr NoHook tombstone{}, onSave{}, onRemove{}, afterFetch{}, readExtra{}, writeExtra{};
};

extern template class OfflineCollection<Expense, ExpenseStorage>;

// Every vehicle's expenses, offline first. A sync sends the queued deletes,
// then the queued uploads, then takes the service's whole list, keeping what
// is still queued or refused on the device. save, remove and removeAll clear
// a refusal of the id; saveAll queues a refused expense for upload and leaves
// its refusal; remove queues the service's delete
// also for an expense it never received (a 404 for it counts as done).
class ExpenseRepo : public OfflineCollection<Expense, ExpenseStorage> {
public:
    using OfflineCollection::OfflineCollection;
};

}  // namespace mer
