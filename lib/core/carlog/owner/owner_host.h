#pragma once
// What the owner features take from the application controller: its shared
// services, the garage, the sign-in wrapper, the online flag, the change
// notification and the phone-notice settings. The controller implements it;
// tests use a fake.
#include "lib/core/carlog/owner/notice_text.h"
#include "lib/core/records/car_events.h"
#include "lib/core/records/garage.h"
#include "runtime/clock.h"
#include "runtime/task.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace mer {

class ApiClient;
class AssistantRepo;
class BlobStore;
class CarLogStores;
class FaultOutlookRepo;
class KvStore;
class NoticeScheduler;
class ScanHistory;
class SharedFiguresRepo;
struct DiagGuide;

// Writes the texts of one planned notice in the app language.
using NoticeWriter = std::function<NoticeText(const PlannedNotice&)>;
// Tells the platform that the notice channel is on or off, under its name.
using ChannelHook = std::function<rt::Task<void>(bool on, QString channelName)>;

class OwnerHost {
public:
    virtual ~OwnerHost() = default;

    virtual KvStore& kv() = 0;
    virtual BlobStore& blobs() = 0;
    virtual ApiClient& api() = 0;
    virtual rt::Clock& clock() = 0;
    // The car log's stores (the records, expenses and documents of the
    // owner, the log and the car book).
    virtual CarLogStores& stores() = 0;
    virtual ScanHistory& scans() = 0;
    virtual AssistantRepo& assistant() = 0;
    virtual SharedFiguresRepo& figures() = 0;
    virtual FaultOutlookRepo& outlook() = 0;
    // The diagnosis guide held now (its fine rules time the fine notices).
    virtual const DiagGuide& guide() = 0;

    // The garage in its order, as it is now.
    virtual std::vector<Vehicle> garage() const = 0;
    virtual std::optional<Vehicle> currentVehicle() const = 0;
    // The newest event of the vehicle's feed that carries readings.
    virtual std::optional<CarEvent> lastReading(const QString& vehicleId) = 0;
    // Stores the vehicle into the garage (stamping its odometer time), makes
    // it current, persists, notifies and starts a sync.
    virtual rt::Task<Vehicle> saveVehicle(Vehicle vehicle) = 0;
    // Makes sure of the sign-in, then uploads the garage while the vehicle
    // exists only on the device.
    virtual rt::Task<void> ensureUploaded(QString vehicleId) = 0;
    // Runs a request under the sign-in: registers again and runs it once
    // more when the service answers "unauthenticated".
    virtual rt::Task<void> authed(std::function<rt::Task<void>()> request) = 0;
    // The controller's quiet refresh of the current vehicle's events.
    virtual rt::Task<void> refreshEventsQuietly() = 0;

    virtual void setOnline(bool online) = 0;
    virtual void notifyListeners() = 0;

    // The phone-reminders switch.
    virtual bool phoneReminders() const = 0;
    virtual void setPhoneReminders(bool on) = 0;
    virtual NoticeScheduler& scheduler() = 0;
    // None until start-up sets them.
    virtual NoticeWriter noticeWriter() const = 0;
    virtual std::function<QString()> channelNamer() const = 0;
    virtual ChannelHook channelHook() const = 0;
    // The push registration with the service.
    virtual rt::Task<void> syncPush() = 0;
    virtual rt::Task<void> stopPush() = 0;
};

}  // namespace mer
