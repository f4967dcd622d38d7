#pragma once
// The services that live beside the controller's core: the owner features,
// parking, the trip tracker, the drive monitor, the user's own themes, the
// diagnosis guide and the work desk. AppFeatures owns them, serves them the
// controller (it is their OwnerHost and WorkDeskHost) and gives the
// controller the steps of lib/controller/feature_steps.h over them.
//
// The controller makes them as it is built, through the maker of its Deps:
//     mer::ObdMonitorLinks links;             // these outlive the controller
//     mer::DesktopDevices desktop;
//     mer::WiredFeatures wired(mer::FeatureDevices::desktop(desktop, scheduler, links, wording));
//     mer::AppController app({..., .features = wired, ...});
// The maker gives the features the controller's own calls (ControllerCalls).
#include "lib/controller/action_ports.h"
#include "lib/controller/feature_steps.h"
#include "lib/core/carlog/owner/owner_host.h"
#include "lib/core/drive/drive_monitor.h"
#include "lib/core/obd/session/obd_sessions.h"
#include "lib/core/looks/theme_recipe.h"
#include "lib/core/obd/basic/obd_scan.h"
#include "lib/core/shifts/work_desk.h"
#include "runtime/clock.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace mer {

class AppController;
class CarBook;
class CarLogStores;
class GuideRepo;
class NoticeScheduler;
class OwnThemes;
class OwnerFeatures;
class ParkDriveLink;
class Parking;
class ParkingSource;
class TripSource;
class TrainingDesk;
class TripTracker;
class VinReadCalls;
struct VinRead;

// Makes the drive monitor's link to the adapter its settings name.
class MonitorLinks {
public:
    // Empty when the settings name no adapter the device can reach. The
    // link's waits run on `clock`.
    virtual DriveMonitor::LinkMaker linkFor(const MonitorConfig& config, rt::Clock& clock) = 0;

protected:
    ~MonitorLinks() = default;
};

// The program's links: Wi-Fi and Bluetooth adapters through the OBD links.
class ObdMonitorLinks final : public MonitorLinks {
public:
    DriveMonitor::LinkMaker linkFor(const MonitorConfig& config, rt::Clock& clock) override;
};

// The desktop's silent devices: no position, no trips, the platform's drive
// channel and a monitor host that shows nothing. They must outlive the
// features made with them.
struct DesktopDevices {
    NoParkingSource parking;
    NoTrips trips;
    ChannelParkDriveLink driveLink;
    NoMonitorHost monitorHost;
};

// How the phone notices are worded and their channel told to the platform:
// the writer of a notice's texts in the app language, the channel's name and
// the channel switch. The three are given together (std::invalid_argument
// without one), or none() is chosen where the program offers no phone
// notices.
class NoticeWording {
public:
    NoticeWording(NoticeWriter write, std::function<QString()> channelName, ChannelHook channel);
    // A program without phone notices (a screen or service test's): no
    // notice is planned or shown by the features, no channel is named or
    // told.
    static NoticeWording none();

    // False for none().
    bool offered() const { return bool(write_); }
    // Empty for none(): the owner features then plan nothing.
    const NoticeWriter& writer() const { return write_; }
    const std::function<QString()>& channelNamer() const { return channelName_; }
    const ChannelHook& channel() const { return channel_; }

private:
    NoticeWording() = default;
    NoticeWriter write_;
    std::function<QString()> channelName_;
    ChannelHook channel_;
};

// The platform pieces the features are built with. Each must outlive the
// features.
struct FeatureDevices {
    NoticeScheduler& notices;
    ParkingSource& parkingSource;
    TripSource& trips;
    ParkDriveLink& driveLink;
    // The platform side of the drive monitor (standing notice, alerts).
    MonitorHost& monitorHost;
    MonitorLinks& monitorLinks;
    // The words of the phone notices (NoticeWording::none() without them).
    NoticeWording wording;

    // The desktop's devices: the silent ones of `own` (its monitor host
    // shows nothing), and the given scheduler, links and notice words.
    static FeatureDevices desktop(DesktopDevices& own, NoticeScheduler& notices, MonitorLinks& links,
                                  NoticeWording wording);
};

// What the features ask of the controller (lib/controller/feature_steps.h):
// the controller's own in the program (controllerCalls), a test's fake where
// it watches one. Each must outlive the features.
struct ControllerCalls {
    CarSummaries& summaries;
    ScanKeeper& scans;
    EntryWriter& entries;
};
ControllerCalls controllerCalls(AppController& app);

// The steps are virtual so that a test may trace them instead.
class AppFeatures : public OwnerHost,
                    public WorkDeskHost,
                    public SyncSteps,
                    public RecordQueue,
                    public DataDrop,
                    public NoticePlanner,
                    public GuideStore {
public:
    // The controller must outlive the features (it owns them), and so must
    // the devices and the calls.
    AppFeatures(AppController& app, FeatureDevices devices, ControllerCalls calls);
    ~AppFeatures() override;
    AppFeatures(const AppFeatures&) = delete;
    AppFeatures& operator=(const AppFeatures&) = delete;

    // ---- the services ----
    OwnerFeatures& owner();
    Parking& parking() { return *parking_; }
    TripTracker& tracker() { return *tracker_; }
    DriveMonitor& monitor() { return *monitor_; }
    // The one owner of the OBD adapter, which borrows it from the monitor.
    obd::ObdSessions& sessions() { return *sessions_; }
    // The controller's own themes.
    OwnThemes& ownThemes();
    GuideRepo& guideRepo();
    WorkDesk& work();
    // The training films, watched marks and book of the app language.
    TrainingDesk& training();
    NoticeScheduler& notices() { return *notices_; }
    // The services the controller's actions use.
    virtual ActionPorts& ports();
    // VIN reading, signed through the controller.
    rt::Task<VinRead> readVin(QString vin);

    // The words of the phone notices the features were built with.
    const NoticeWording& noticeWording() const { return devices_.wording; }

    // ---- the drive-monitor hand-over ----
    // Starts monitoring the given vehicle (else the current one); false
    // without a vehicle or without an adapter in the monitor's settings.
    rt::Task<bool> startMonitor(std::optional<QString> vehicleId = std::nullopt);
    // The monitor's live-data upload: dropped while one is in flight or
    // without a token; failures pass to the monitor.
    rt::Task<void> shareLive(rt::Json body, QString vehicleId);
    // Follows the monitor: a drive reaching 10 km/h marks the parking spot
    // left; the monitor ending or waiting afterwards parks the car here.
    void followDrive();
    // The monitor's end of sharing: the live values are removed.
    rt::Task<void> endLive(QString vehicleId);
    bool leftByDrive() const { return leftByDrive_; }

    // ---- SyncSteps ----
    // The diagnosis guide (and the remote app control it carries): an
    // unreadable document keeps the kept guide and ends only this step.
    rt::Task<void> refreshGuide() override;
    rt::Task<void> ownerSync() override;
    // The user's own themes with the service; a refusal ends the step
    // quietly, a network failure ends the pass as offline.
    rt::Task<void> syncOwnThemes() override;
    // The assistant's review of a vehicle after a pass, its bookkeeping and
    // the urgent findings as phone notices. Never fails.
    rt::Task<void> assistantReview(QString vehicleId) override;
    // Server messages to phone notices.
    rt::Task<void> deliverInbox() override;
    // After a pass, for the current vehicle: the repair outcomes, its shared
    // figures and fault outlook, and (for a signed-in user) the scan-centre
    // state. A refusal of the service passes to the pass, which ends the
    // step quietly.
    rt::Task<void> figuresAfterSync(QString vehicleId) override;
    // The user's active repairs at their linked workshops.
    rt::Task<void> refreshRepairs() override;

    // ---- RecordQueue ----
    bool recordsPending(const QString& vehicleId) override;
    rt::Task<void> syncRecords(QString vehicleId) override;
    rt::Task<void> resetRecordsCursor(QString vehicleId) override;

    // ---- DataDrop ----
    rt::Task<void> dropOwnerData(QString vehicleId) override;
    rt::Task<void> forgetParking(QString vehicleId) override;
    // Stops automatic parking and the drive monitor.
    rt::Task<void> stopDevices() override;

    // ---- NoticePlanner, GuideStore ----
    rt::Task<void> replanNotices() override;
    rt::Task<void> languageChanged() override;
    void loadGuide() override;
    std::optional<AppControl> appControl() override;

    // ---- OwnerHost ----
    KvStore& kv() override;
    BlobStore& blobs() override;
    ApiClient& api() override;
    rt::Clock& clock() override;
    CarLogStores& stores() override;
    CarBook& book();
    ScanHistory& scans() override;
    AssistantRepo& assistant() override;
    SharedFiguresRepo& figures() override;
    FaultOutlookRepo& outlook() override;
    const DiagGuide& guide() override;
    std::vector<Vehicle> garage() const override;
    std::optional<Vehicle> currentVehicle() const override;
    std::optional<CarEvent> lastReading(const QString& vehicleId) override;
    rt::Task<Vehicle> saveVehicle(Vehicle vehicle) override;
    rt::Task<void> ensureUploaded(QString vehicleId) override;
    rt::Task<void> authed(std::function<rt::Task<void>()> request) override;
    rt::Task<void> refreshEventsQuietly() override;
    void setOnline(bool online) override;
    void notifyListeners() override;
    bool phoneReminders() const override;
    void setPhoneReminders(bool on) override;
    NoticeScheduler& scheduler() override { return *notices_; }
    NoticeWriter noticeWriter() const override { return devices_.wording.writer(); }
    std::function<QString()> channelNamer() const override { return devices_.wording.channelNamer(); }
    ChannelHook channelHook() const override { return devices_.wording.channel(); }
    rt::Task<void> syncPush() override;
    rt::Task<void> stopPush() override;

    // ---- WorkDeskHost ----
    QStringList vehicles() override;
    bool read(const QString& vehicleId) override;
    rt::Task<void> whenRead(QString vehicleId) override;
    std::vector<BookEntry> entries(const QString& vehicleId) override;
    rt::Task<void> saveEntry(QString vehicleId, QString kind, QString id, rt::Json data) override;
    rt::Task<void> deleteEntry(QString vehicleId, QString id) override;
    rt::Task<void> bookPut(QString vehicleId, QString kind, QString id, rt::Json data) override;
    rt::Task<void> bookRemove(QString vehicleId, QString id) override;
    std::vector<Expense> expenses(const QString& vehicleId) override;
    rt::Task<void> storeExpense(Expense expense) override;
    rt::Task<void> syncExpenses(QString vehicleId) override;
    rt::Task<void> saveExpense(Expense expense) override;
    rt::Task<void> deleteExpense(QString vehicleId, QString expenseId) override;
    bool tripMeasuring() override;
    double tripKm() override;
    rt::Task<bool> startTrip(QString vehicleId, QString title, QString text) override;
    rt::Task<void> finishTrip() override;
    rt::Task<void> forgetTrip() override;
    bool hasUnfinishedTrip() override;
    rt::Task<void> keepUnfinishedTrip() override;

private:
    // What the drive monitor asks of the features.
    class MonitorSide;

    AppController& app_;
    FeatureDevices devices_;
    ControllerCalls calls_;
    NoticeScheduler* notices_ = nullptr;
    std::unique_ptr<MonitorSide> monitorSide_;
    std::unique_ptr<Parking> parking_;
    std::unique_ptr<TripTracker> tracker_;
    std::unique_ptr<DriveMonitor> monitor_;
    std::unique_ptr<obd::ObdSessions> sessions_;
    std::unique_ptr<OwnerFeatures> owner_;
    std::unique_ptr<GuideRepo> guideRepo_;
    std::unique_ptr<WorkDesk> work_;
    std::unique_ptr<TrainingDesk> training_;
    std::unique_ptr<FeaturePorts> ports_;
    bool leftByDrive_ = false;
    bool sharingLive_ = false;
    int monitorListener_ = 0;
    int parkingListener_ = 0;
    rt::Liveness live_;
};

// The maker of the features over these devices and the controller's own
// calls, for the controller's Deps.
class WiredFeatures final : public FeatureMaker {
public:
    explicit WiredFeatures(FeatureDevices devices) : devices_(std::move(devices)) {}
    std::unique_ptr<AppFeatures> makeFeatures(AppController& app) override;

private:
    FeatureDevices devices_;
};

}  // namespace mer
