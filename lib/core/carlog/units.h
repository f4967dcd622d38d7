#pragma once
// The odometer unit of each vehicle (kilometres or miles) and the
// conversions for display and entry. Distances are always stored in km.
#include "runtime/task.h"

#include <QString>
#include <functional>
#include <map>
#include <optional>

namespace mer {

class KvStore;

// Keys: "mer.unit" (where no vehicle is known) and "mer.unit.<vehicleId>";
// "mi" means miles, anything else kilometres. Listeners are told after every
// change.
class MerUnits {
public:
    explicit MerUnits(KvStore& kv) : kv_(kv) {}
    MerUnits(const MerUnits&) = delete;
    MerUnits& operator=(const MerUnits&) = delete;

    bool miles(const std::optional<QString>& vehicleId) const;
    rt::Task<void> set(std::optional<QString> vehicleId, bool miles);
    // Gives a new vehicle the unit chosen while it did not exist yet, then
    // returns the global choice to km; nothing when the vehicle has its own.
    rt::Task<void> adopt(QString vehicleId);

    static qint64 kmToMiles(qint64 km);
    static qint64 milesToKm(qint64 miles);

    int addListener(std::function<void()> listener);
    void removeListener(int id);

private:
    void notifyListeners();

    KvStore& kv_;
    std::map<int, std::function<void()>> listeners_;
    int nextListener_ = 1;
    rt::Liveness live_;
};

}  // namespace mer
