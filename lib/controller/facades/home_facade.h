#pragma once
// The owner's home: the car's event feed and link, explanations of its
// events, the simulator, the phone-reminders switch, the parts store's state,
// and the year plan.
#include "lib/controller/facades/garage_facade.h"
#include "lib/core/records/link_state.h"
#include "runtime/task.h"

#include <QString>
#include <optional>

namespace mer {

class DashCam;
class DirectoryImages;
class ShopRepo;
struct CarEvent;
struct Explanation;
struct LogEntry;
struct VehicleFeed;
struct YearPlan;

class HomeFacade : public virtual GarageFacade {
public:
    virtual VehicleFeed& feed(const QString& vehicleId) = 0;
    virtual LinkState linkState() = 0;
    virtual std::optional<Explanation> explanationFor(const CarEvent& event) const = 0;
    virtual bool simEnabled() const = 0;
    virtual rt::Task<void> triggerSimulation(QString scenario) = 0;
    virtual bool phoneReminders() const = 0;
    virtual ShopRepo& shop() = 0;
    // The picture cache of the directory, the banners and the store's photos.
    virtual DirectoryImages& images() = 0;
    virtual std::optional<YearPlan> yearPlan() = 0;
    // The log entry "le_<event id>" exists and is not deleted.
    virtual bool isEventSaved(const CarEvent& event) = 0;
    // Writes that entry; the earlier one when saved before.
    virtual rt::Task<std::optional<LogEntry>> saveEventToLog(CarEvent event) = 0;
    // The dashcam service and the current car's name as it keeps it with a clip.
    virtual DashCam& dashcam() = 0;
    virtual QString dashCarName() const = 0;

protected:
    ~HomeFacade() = default;
};

}  // namespace mer
