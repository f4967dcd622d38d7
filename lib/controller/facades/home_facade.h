#pragma once
// The owner's home: the car's event feed and link, explanations of its
// events, the simulator, the phone-reminders switch, the parts store (read
// through a const view, changed through its operations), and the year plan.
#include "lib/controller/facades/garage_facade.h"
#include "lib/core/records/link_state.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace mer {

class DashCam;
class DirectoryImages;
class NoticeScheduler;
class ShopRepo;
class TrainingDesk;
struct CarEvent;
struct CartItem;
struct Explanation;
struct LogEntry;
struct PartRequest;
struct ShopOrder;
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
    // The parts store as kept here: the catalogue, the owner's orders and part
    // requests, the cart (read-only; every change below notifies).
    virtual const ShopRepo& shop() = 0;
    // Refreshes the catalogue; the owner's orders and part requests.
    virtual rt::Task<void> refreshShop() = 0;
    virtual rt::Task<void> refreshMyOrders() = 0;
    // The cart: a product's quantity, a line taken out, a priced request put in.
    virtual rt::Task<void> setCartQty(qint64 productId, qint64 qty) = 0;
    virtual rt::Task<void> removeCartLine(CartItem item) = 0;
    virtual rt::Task<void> addRequestToCart(PartRequest request) = 0;
    // Places the cart as an order (one order however often a lost answer is
    // repeated) with the checkout contact ("name", "phone", ...).
    virtual rt::Task<ShopOrder> placeOrder(qint64 delivery, std::map<QString, QString> contact,
                                           std::optional<QString> vehicleId) = 0;
    virtual rt::Task<void> cancelOrder(ShopOrder order) = 0;
    // Asks the store for a part it does not list; cancels such a request.
    virtual rt::Task<void> askForPart(QString what, qint64 qty, std::optional<QString> note,
                                      std::optional<QString> vehicleId, std::optional<QByteArray> photo) = 0;
    virtual rt::Task<void> cancelPartRequest(PartRequest request) = 0;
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

    // ---- what the home keeps for its cards and offers ----
    // The phone-reminders switch as stored (the nudge turns it on there) and
    // whether the nudge was answered.
    virtual bool remindersStoredOn() const = 0;
    virtual rt::Task<void> storeRemindersOn() = 0;
    virtual bool reminderNudgeAnswered() const = 0;
    virtual rt::Task<void> answerReminderNudge() = 0;
    // The one-time offer of the tour and the training films.
    virtual bool trainingOffered() const = 0;
    virtual rt::Task<void> markTrainingOffered() = 0;
    // The setup card hidden for a car; hiding it notifies.
    virtual bool setupHidden(const QString& vehicleId) const = 0;
    virtual rt::Task<void> hideSetup(QString vehicleId) = 0;
    // The tools opened lately, newest first, and opening one.
    virtual QStringList recentTools() const = 0;
    virtual rt::Task<void> rememberTool(QString toolId) = 0;
    // The ticked items of the travel checklist.
    virtual QStringList travelChecked() const = 0;
    virtual rt::Task<void> keepTravelChecked(QStringList itemIds) = 0;
    // The phone notices of the device.
    virtual NoticeScheduler& notices() = 0;
    // The training chapters and films.
    virtual TrainingDesk& training() = 0;

protected:
    ~HomeFacade() = default;
};

}  // namespace mer
