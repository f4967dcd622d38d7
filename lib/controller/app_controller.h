#pragma once
// The application's one state object. It owns every long-lived service,
// keeps the session with the service, the garage with its event feeds and the
// user's choices, runs the sync cycle and the quiet event poll, and tells its
// listeners of every visible change. Screens read it and call its actions.
//
// The services beside the core (the owner features, parking, the drive
// monitor, the guide, ...) are made with the controller, by the maker its
// Deps give (lib/controller/feature_wiring.h), and reach it through the small
// interfaces of lib/controller/feature_steps.h; the device's push service and
// sound player come in the Deps.
#include "lib/controller/action_ports.h"
#include "lib/controller/change_notifier.h"
#include "lib/controller/code_set.h"
#include "lib/controller/facades/app_area.h"
#include "lib/controller/facades/app_facade.h"
#include "lib/controller/feature_steps.h"
#include "lib/controller/secret_store.h"
#include "lib/controller/session.h"
#include "lib/controller/store_views.h"
#include "lib/l10n/languages.h"
#include "lib/controller/vehicle_feed.h"
#include "lib/core/assistant/ai_records.h"
#include "lib/core/assistant/assistant_repo.h"
#include "lib/core/carlog/figures/year_plan.h"
#include "lib/core/carlog/owner/owner_host.h"
#include "lib/core/carlog/carlog_part.h"
#include "lib/core/carlog/sync_queue.h"
#include "lib/core/dashcam/dc_link.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/core/diagnosis/scan_history.h"
#include "lib/core/diagnosis/scan_insights.h"
#include "lib/core/diagnosis/code_lookup.h"
#include "lib/core/directory/center_ranking.h"
#include "lib/core/directory/geo_point.h"
#include "lib/core/directory/directory_records.h"
#include "lib/core/looks/theme_recipe.h"
#include "lib/core/obd/session/obd_sessions.h"
#include "lib/core/records/app_control.h"
#include "lib/core/records/car_events.h"
#include "lib/core/records/garage.h"
#include "lib/core/catalog/themes.h"
#include "lib/core/records/vehicle_facts.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/authed_run.h"
#include "lib/core/service/desk_entry.h"
#include "lib/core/workshop/shop_bill.h"
#include "lib/core/workshop/shop_links.h"
#include "runtime/clock.h"
#include "runtime/instant.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace rt {
class HttpClient;
}

namespace mer {

class AppFeatures;
class AssistantRepo;
class BlobStore;
class CarBook;
class CarLogStores;
class CarScansRepo;
class CatalogBundle;
class CatalogSync;
class DashCam;
class DeskSync;
class DirectoryRepo;
class FaultOutlookRepo;
class KvStore;
class LogRepo;
class OwnThemes;
class MerUnits;
class ScanHistory;
class SharedFiguresRepo;
class ShopRepo;
class DirectoryImages;
class UsageMeter;
struct Trip;
struct Variant;
template <typename Scan>
struct WarrantyClaimOf;

class AppController;

// A car's title in a language (its nickname when not blank, else its make and
// model line).
class VehicleTitler {
public:
    virtual QString title(const Vehicle& vehicle, const QString& lang) = 0;

protected:
    ~VehicleTitler() = default;
};

// The device's preferred language tags, most preferred first.
class DeviceLanguages {
public:
    // Asked anew at every use.
    virtual QStringList tags() = 0;

protected:
    ~DeviceLanguages() = default;
};

class AppController : public ChangeNotifier,
                      public AppFacade,
                      public CarSummaries,
                      public ScanKeeper,
                      public EntryWriter {
public:
    // What the controller is built with. Each reference must outlive the
    // controller, but the feature maker, which is used while it is built.
    struct Deps {
        BlobStore& blobs;
        KvStore& kv;
        SecretStore& secrets;
        rt::HttpClient& client;
        rt::Clock& clock;
        PushDevice& push;
        SoundPlayer& sound;
        FeatureMaker& features;
        DeviceLanguages& deviceLocales;
        // Start-up gives the UI kit's; tests nicknameTitler().
        VehicleTitler& vehicleTitler;
        // How the dash camera reaches a camera beyond HTTP: start-up gives
        // the device's own (deviceReach), tests DcReach::noSocket().
        DcReach cameraReach;
        // Used when prefs.serverUrl is not set.
        QString defaultServerUrl = QString::fromLatin1(kDefaultServerUrl);
        QString platform = QString::fromLatin1(kPlatformTag);
        QStringList supportedLocales = appLanguages();
    };
    // A titler that knows no catalog: the nickname when not blank, else "".
    static VehicleTitler& nicknameTitler();

    explicit AppController(Deps deps);
    ~AppController() override;

    // ---- start-up and end ----
    rt::Task<void> init();
    void dispose();
    // Rebuilds every screen (and follows a change of the device's languages).
    void touch() override;
    // One change signal per area: the screens that read an area listen to
    // its own (AppScope); the controller's own signal is every change.
    ChangeNotifier& areaChanges(AppArea area) { return areas_[std::size_t(area)]; }
    // Tells these areas (every one when the garage is among them), then
    // every listener of the controller itself.
    void notifyAreas(std::initializer_list<AppArea> areas);
    // Tells every area and every listener of the controller.
    void notifyListeners();
    std::weak_ptr<const void> appLifetime() const override { return lifetime(); }

    // Start-up sets these after construction.
    bool noticesSupported = false;

    // ---- services ----
    ApiClient& api() { return *api_; }
    Session& session() { return *session_; }
    // The catalog's sync (start-up, the sync cycle, tests); screens read catalog().
    CatalogSync& catalogSync() { return *catalog_; }
    const CatalogSync& catalog() override { return *catalog_; }
    DeskSync& desk() { return *desk_; }
    DeskOps deskOps() override { return DeskOps(*desk_); }
    DashCam& dashcam() override { return *dashcam_; }
    LogRepo& log();
    const LogView& logView() override;
    // The directory and the parts store, made on first use (the controller,
    // start-up, tests); screens read directory() and shop() and change them
    // through the operations below.
    DirectoryRepo& directoryRepo();
    ShopRepo& shopRepo();
    const DirectoryRepo& directory() override { return directoryRepo(); }
    const ShopRepo& shop() override { return shopRepo(); }
    DirectoryImages& images() override;
    UsageMeter& usage() override;
    // The scans' outbox and the scan visits, the assistant's data and the
    // fault outlooks (start-up, the features and tests; screens read their
    // views and call the actions).
    CarScansRepo& carScans();
    const CarScansRepo& carScansView() override { return carScans(); }
    AssistantRepo& assistant();
    const AssistantRepo& assistantView() override { return assistant(); }
    DirectoryImages& directoryImages() override;
    // The car book (start-up, the features and tests; screens read its view).
    CarBook& book();
    CarBookView& carBook() override;
    // The car log's five stores, made with the controller.
    CarLogStores& carlog() { return *carlog_; }
    MerUnits& units() override;
    ScanHistory& scans() override;
    SharedFiguresRepo& figures();
    const SharedFiguresRepo& sharedFigures() override { return figures(); }
    FaultOutlookRepo& outlook();
    const FaultOutlookRepo& outlookView() override { return outlook(); }
    KvStore& kv() { return *d_.kv; }
    BlobStore& blobs() { return *d_.blobs; }
    rt::Clock& clock() override { return *d_.clock; }
    // The signed-call wrapper handed to the services (see Session::authed).
    AuthedRun authedRun() override;
    template <typename T>
    rt::Task<T> authed(std::function<rt::Task<T>()> call) {
        co_return co_await session_->authed<T>(std::move(call));
    }

    // Where later screens of the dashcam and the workshop desk hook in
    // (startDashCam, dashCarName, openJobPage) when they are built.

    // ---- features beside the core, the dashcam's start, codes being looked up ----
    // The owner features, parking, drive monitor, guide and work desk
    // (lib/controller/feature_wiring.h), made with the controller.
    AppFeatures* features() const { return features_.get(); }
    // The current car's name as the dashcam keeps it with a clip: its title
    // in the app language; "" without a current vehicle.
    QString dashCarName() const override;
    // Start-up wiring of the dashcam: the clip folder inside `supportFolder`,
    // the Drive account, the camera links, the car name; then its tidy.
    rt::Task<void> startDashCam(QString supportFolder);
    // The codes (base code, else the full one) whose AI note is being asked.
    NotifiedSet& codesLookingUp() override { return codesLookingUp_; }
    // For the features beside the core: the online flag and the
    // phone-reminders switch (the owner features store the setting).
    void markOnline(bool on) { sawService(on); }
    void keepPhoneReminders(bool on) { phoneReminders_ = on; }

    // ---- state ----
    const QString& serverUrl() const { return serverUrl_; }
    const std::optional<QString>& deviceId() const { return session_->deviceId(); }
    const std::optional<QString>& token() const { return session_->token(); }
    const std::optional<UserInfo>& user() const override { return session_->user(); }
    bool needsSignIn() const { return session_->needsSignIn(); }
    const std::vector<Vehicle>& vehicles() const override { return vehicles_; }
    const std::optional<QString>& currentId() const { return currentId_; }
    const QStringList& pendingDeletes() const { return pendingDeletes_; }
    bool online() const override { return online_; }
    bool syncing() const override { return syncing_; }
    const std::optional<QString>& syncError() const override { return syncError_; }
    bool simEnabled() const override { return simEnabled_; }
    const std::optional<rt::Instant>& lastDataSyncAt() const { return lastDataSyncAt_; }
    const QString& localeChoice() const override { return localeChoice_; }
    bool onboarded() const override { return onboarded_; }
    const QString& themeMode() const override { return themeMode_; }
    const std::optional<QString>& themeId() const override { return themeId_; }
    bool themePerCar() const override { return themePerCar_; }
    bool uiSounds() const override { return uiSounds_; }
    bool phoneReminders() const override { return phoneReminders_; }
    bool pushOffers() const override { return pushOffers_; }
    bool shopMode() const override { return shopMode_; }
    const std::optional<MyShops>& myShops() const override { return myShops_; }
    const std::vector<ShopRepair>& activeRepairs() const { return activeRepairs_; }
    void setActiveRepairs(std::vector<ShopRepair> repairs) { activeRepairs_ = std::move(repairs); }

    // ---- getters (pure) ----
    std::optional<Vehicle> currentVehicle() const override;
    const Variant* currentVariant() const override;
    std::optional<QString> currentPowertrain() const override;
    std::optional<QString> currentModelId() const override;
    // "bev", "hybrid" (hev, phev) or "ice".
    QString engine() const;
    // The facts of the current car that decide which code definitions apply.
    VehicleContext vehicleContext() const override;
    std::shared_ptr<const std::vector<LogEntry>> currentLog() override;
    bool currentLogLoaded() override;
    bool carLogLoaded(const QString& vehicleId, std::initializer_list<CarLogPart> stores) override;
    // The user's own open workshop ("verified"), when signed in.
    std::optional<MyPlace> place() const override;
    bool atShop() const override { return shopMode_ && place().has_value(); }
    // Where distances are measured from: the device position taken by the
    // owner, else the chosen directory city (approximate), else none.
    std::optional<Origin> origin() override;
    const std::optional<GeoPoint>& myLocation() const { return myLocation_; }
    void setMyLocation(std::optional<GeoPoint> at) { myLocation_ = at; }
    bool aiConsented() const override;
    bool holdsMyLocation() const override { return myLocation_.has_value(); }
    // The assistant's access record.
    const AiAccess& aiAccess() override;
    // The lowest version this edition must be updated to; the remote app
    // control names minimum versions for the phone editions only.
    std::optional<QString> requiredUpdate() const { return std::nullopt; }

    // ---- session and account ----
    rt::Task<void> login(QString login, QString password) override;
    rt::Task<void> registerAccount(std::optional<QString> email, QString password, QString name,
                                   std::optional<QString> phone) override;
    rt::Task<qint64> forgotPassword(QString email) override;
    rt::Task<void> resetPassword(QString email, QString code, QString password, bool signOutOthers) override;
    rt::Task<void> logout() override;
    // Deletes the account at the service, then everything of the user here:
    // keys (see kKeptAfterDeletion) and blobs.
    rt::Task<void> deleteAccount(std::optional<QString> password) override;
    // A full sync, then the user's data as JSON indented by two spaces.
    rt::Task<QString> exportAccount() override;
    rt::Task<void> refreshUser();
    rt::Task<void> completeOnboarding() override;

    // ---- garage ----
    using NewVehicle = mer::NewVehicle;
    Vehicle newVehicle(NewVehicle v) const override;
    rt::Task<Vehicle> saveVehicle(Vehicle vehicle) override;
    rt::Task<void> selectVehicle(QString vehicleId) override;
    rt::Task<void> deleteVehicle(QString vehicleId) override;
    rt::Task<void> ensureUploaded(QString vehicleId) override;
    rt::Task<Vehicle> joinSharedVehicle(QString code) override;
    rt::Task<VehicleInvite> inviteToVehicle(QString vehicleId) override;
    rt::Task<void> setVehiclePhoto(QString vehicleId, QByteArray bytes, QString fileName) override;
    rt::Task<void> removeVehiclePhoto(QString vehicleId) override;
    rt::Task<std::optional<QByteArray>> vehiclePhoto(Vehicle vehicle) override;

    // ---- sync cycle, event feeds, polling ----
    rt::Task<void> syncAll() override;
    rt::Task<void> syncIfStale();
    // Every 15 seconds: online, the current car's new events; offline, a
    // look whether the service answers again.
    void startPolling();
    // The service answered a call (`reached`) or could not be reached.
    // Answered after being offline, it starts the program's sync, which sends
    // what waits here; a sync under way goes on by itself.
    void sawService(bool reached);
    // The owner's changes kept here that wait to be sent: the queued changes
    // of the car log's stores of every car whose log is read, and the cars
    // not uploaded yet.
    qsizetype waitingToSend() override;
    VehicleFeed& feed(const QString& vehicleId) override;
    const VehicleFeed* currentFeed();
    LinkState linkState() override;
    rt::Task<void> refreshEventsQuietly(bool full = false);
    // Asks the service's health while offline (sawService with the outcome).
    rt::Task<void> probeService();
    rt::Task<void> syncLogQuietly(QString vehicleId);
    // Reads one car-log store of the vehicle off the window's thread, then notifies.
    rt::Task<void> readStore(CarLogPart which, QString vehicleId);
    rt::Task<void> pullEvents(QString vehicleId, bool full = false);
    // Quiet car-book sync of one vehicle (signed in and on the service only).
    rt::Task<void> pushBook(QString vehicleId);
    // After a car-book change: notices planned anew for kind none, "fine" or
    // "part", then pushBook.
    rt::Task<void> afterBook(QString vehicleId, std::optional<QString> kind);

    // ---- language, region, themes, sounds ----
    static QString resolveLocale(const QString& choice, const QStringList& deviceTags, const QStringList& supported);
    static std::optional<QString> regionOf(const QStringList& deviceTags);
    QString localeCode() const override;
    rt::Task<void> setLocaleChoice(QString code) override;
    std::optional<QString> chosenThemeId() const;
    ThemeDef activeTheme() const override;
    std::vector<ThemeDef> availableThemes() const override;
    rt::Task<void> setTheme(QString id) override;
    rt::Task<void> setThemePerCar(bool on) override;
    rt::Task<void> setThemeMode(QString mode) override;
    rt::Task<void> restoreDefaultTheme() override;
    rt::Task<void> setUiSounds(bool on) override;
    bool themeHasSound() const override;
    rt::Task<bool> playTapSound(bool preview = false) override;

    // ---- remote app control (settings screens) ----
    std::optional<AppControl> control() const override { return guide_->appControl(); }

    // ---- own themes (the theme maker and the gallery) ----
    // The user's own themes, made on first use over the service client and
    // the key-value store.
    OwnThemes& ownThemes() override;
    // Keeps the recipe as an own theme under `id` (a new UUID when none),
    // selects "my_" + id as the app theme, starts a push of the own themes
    // without waiting; answers the local id.
    rt::Task<QString> saveOwnTheme(ThemeRecipe recipe, std::optional<QString> id = std::nullopt) override;
    // Removes the own theme, notifies, starts a push.
    rt::Task<void> deleteOwnTheme(QString id) override;
    // The theme of the in-car screen (none: the default).
    std::optional<QString> carThemeId() override;
    // Keeps the car-screen theme (none clears it), notifies, starts a push
    // (with a token; a missing connection waits for the next sync).
    rt::Task<void> setCarTheme(std::optional<QString> themeId) override;
    // The theme suggestions of the current car; empty without one.
    std::vector<ThemeSuggestion> themeSuggestions(std::optional<quint32> photoColor) const override;

    // ---- push, workshop links, simulation ----
    rt::Task<void> syncPush();
    rt::Task<void> stopPush();
    rt::Task<void> pushOpened(QString id);
    rt::Task<void> setPushOffers(bool on) override;
    rt::Task<void> setShopMode(bool on) override;
    rt::Task<MyShops> loadMyShops();
    rt::Task<void> triggerSimulation(QString scenario) override;

    // ==================================================================
    // Actions that screens call. Their bodies live in actions_*.cpp.
    // ==================================================================

    // The services beside the controller that the actions use (owner
    // features, trips, parking, shifts, drives, position): the features'.
    ActionPorts& ports();

    // ---- owner log, car book and trips (actions_log.cpp) ----
    // Stores the entry (id: the given one, else the vehicle id for "profile",
    // else a new one), raises the garage odometer to the largest whole
    // number under the odometer keys (never for "profile"), notifies, then
    // starts the after-book step.
    rt::Task<void> saveEntry(QString vehicleId, QString kind, rt::Json data,
                             std::optional<QString> id = std::nullopt) override;
    rt::Task<void> deleteEntry(QString vehicleId, QString entryId) override;
    // EntryWriter: the work desk's entries are saved and deleted as above.
    rt::Task<void> writeEntry(QString vehicleId, QString kind, QString id, rt::Json data) override;
    rt::Task<void> eraseEntry(QString vehicleId, QString id) override;
    // A note in the current vehicle's log; none without a current vehicle.
    rt::Task<std::optional<LogEntry>> addLogEntry(std::optional<QString> body, rt::Instant occurredAt,
                                                  QString title) override;
    rt::Task<void> deleteLogEntry(QString entryId) override;
    // The log entry "le_<event id>"; the earlier one when saved before.
    rt::Task<std::optional<LogEntry>> saveEventToLog(CarEvent event) override;
    rt::Task<std::optional<LogEntry>> saveExplanationToLog(ExplainResult result) override;
    bool isEventSaved(const CarEvent& event) override;
    // The event's explanation, rebuilt from the catalog in the app language
    // when the catalog knows its definition.
    std::optional<Explanation> explanationFor(const CarEvent& event) const override;
    // The latest service of each service item, in the order first met.
    std::vector<ServicePoint> lastServices(const QString& vehicleId) override;
    std::optional<YearPlan> yearPlan() override;
    // Ends the measured trip: may park the car, offers the distance to a
    // running shift, else keeps the trip. The kept trip, or none.
    rt::Task<std::optional<Trip>> finishTrip(bool work = false);
    // Takes up a trip an earlier run left running.
    rt::Task<void> keepUnfinishedTrip();
    rt::Task<Trip> keepTrip(QString vehicleId, rt::Instant start, rt::Instant end, double km, bool work = false);

    // ---- diagnosis: scans, repairs, insights, explanations (actions_diagnosis.cpp) ----
    static constexpr const char* kFixOutcomePrefix = "fix.outcome.";
    // Codes whose AI note is being fetched; told on every change.
    // The codes whose note is being asked (the same set as codesLookingUp).
    NotifiedSet& explaining() { return codesLookingUp_; }
    // Keeps the scan; queues it for the service when the vehicle is there
    // (or shared). `vehicleId` none: the current vehicle.
    rt::Task<void> recordScan(obd::ObdScan scan, std::optional<QString> vehicleId = std::nullopt) override;
    // Readings through the adapter that keep with these records (obd_readings.cpp).
    obd::ReadingWatch readCodes(obd::ObdLinkFactory links, bool record, CodeEars ears, obd::ReadingEnds ends) override;
    // ScanKeeper: the drive monitor's scans are recorded as above.
    rt::Task<void> keepScan(obd::ObdScan scan, QString vehicleId) override;
    rt::Task<void> sendScan(QString vehicleId, rt::Json body);
    rt::Task<void> markRepaired(QString code, qint64 causeIndex, std::optional<qint64> workshopId,
                                QString definitionId, qint64 definitionVersion, QString note) override;
    rt::Task<bool> keepBatteryTest(std::optional<double> lowest, double charging, double resting) override;
    std::vector<ScanInsight> insightsFor(const QString& vehicleId) override;
    std::vector<ScanInsight> realInsightsFor(const QString& vehicleId) override;
    std::optional<QString> powertrainOf(const QString& vehicleId) const;
    std::vector<WarrantyClaimOf<SavedScan>> claimsFor(const QString& vehicleId) override;
    // Tells the service whether each repair held (once per change of outcome).
    rt::Task<void> reportOutcomes(QString vehicleId);
    rt::Task<void> refreshOutlook(bool force = false) override;
    rt::Task<std::optional<FaultOutlook>> variantOutlook(QString variantId) override;
    rt::Task<std::optional<FaultOutlook>> modelOutlook(QString modelId, std::optional<qint64> km,
                                                       std::optional<qint64> year) override;
    // The scan visits (signed calls).
    rt::Task<ScanVisit> openScanVisit(QString vehicleId) override;
    rt::Task<ScanVisit> scanVisit(QString visitId) override;
    rt::Task<void> closeScanVisit(QString visitId) override;
    rt::Task<ScanVisit> claimScanVisit(QString code) override;
    rt::Task<ScanVisit> sendVisitScan(QString visitId, rt::Json body) override;
    rt::Task<void> refreshFigures() override;
    rt::Task<ExplainResult> explain(QString code, std::optional<QString> ecu = std::nullopt,
                                    std::optional<QString> kind = std::nullopt, bool simulated = false) override;
    // For a catalog variant without a vehicle.
    rt::Task<ExplainResult> explainFor(std::optional<QString> variantId, QString code,
                                       std::optional<QString> ecu = std::nullopt,
                                       std::optional<QString> kind = std::nullopt) override;

    // ---- assistant and the car summary (actions_assistant.cpp) ----
    using MeterReading = mer::MeterReading;
    using TyreReading = mer::TyreReading;
    using AiQuota = mer::AiQuota;
    // The summary sent with reviews: {scan?, insights, lastScanAt?}.
    rt::Json assistantPayload(const QString& vehicleId);
    // Lower-case hex SHA-256 over everything a review depends on.
    QString reviewStamp(const Vehicle& vehicle);
    // CarSummaries: the payload and stamp above of a garage vehicle.
    std::optional<CarSummary> carSummary(const QString& vehicleId) override;
    rt::Task<AiAnswer> askAi(QString question, bool exact, std::optional<rt::Json> scan) override;
    rt::Task<std::optional<AiReview>> reviewCar(bool deep, bool force) override;
    rt::Task<LampReading> lampPhoto(QByteArray photo);
    rt::Task<MeterReading> readMeter(QByteArray photo) override;
    rt::Task<TyreReading> readTyre(QByteArray photo) override;
    rt::Task<AiQuota> aiQuota() override;
    rt::Task<void> agreeToAi() override;
    rt::Task<void> voteAi(qint64 caseId, bool helpful) override;
    std::optional<KeptAnswer> keptAnswer(std::optional<QString> code = std::nullopt,
                                         std::optional<QString> light = std::nullopt,
                                         std::optional<QString> symptom = std::nullopt) override;
    rt::Task<GuideAnswer> guideWalk(QString symptom);

    // ---- workshop links and repair cases, owner side (actions_links.cpp) ----
    struct ShopInvite {
        QString card;
        QStringList cars;
        Garage shop;
    };
    rt::Task<std::vector<ShopRepair>> shopRepairs();
    rt::Task<std::vector<ShopCase>> shopCases(bool shopSide, bool all = false);
    rt::Task<ShopCase> shopCase(qint64 caseId, bool shopSide) override;
    // `action` is "messages", "offers", "offers/<id>", "close", "arrived", ...
    rt::Task<ShopCase> caseDo(qint64 caseId, QString action, rt::Json body, bool shopSide) override;
    rt::Task<ShopCase> askShop(qint64 linkId, QString text, QStringList codes, std::optional<QString> vehicleId);
    rt::Task<ShopInvite> shopInvite(QString token);
    rt::Task<void> acceptShopInvite(QString token, bool faults, bool records);
    rt::Task<void> leaveShop(qint64 linkId);
    rt::Task<void> changeShop(qint64 linkId, std::optional<bool> faults, std::optional<bool> records);
    // The number of cars added; above 0 starts a full sync.
    rt::Task<qint64> matchShopCar(qint64 linkId, qint64 carId, std::optional<QString> vehicleId);
    rt::Task<void> keepShopBill(QString token, QString vehicleId) override;
    rt::Task<ShopBill> shopBill(QString token) override;
    rt::Task<MyShops> saveShopProfile(rt::Json profile);

    // ---- the workshop app (actions_shop.cpp) ----
    using PersonInvite = mer::PersonInvite;
    rt::Task<PlaceHome> placeHome();
    rt::Task<std::vector<PlaceJob>> placeJobs(bool all = false) override;
    rt::Task<PlaceJob> moveJob(qint64 jobId, QString to) override;
    rt::Task<std::vector<PlaceAsk>> placeAsks();
    rt::Task<std::vector<PlaceAsk>> answerAsk(qint64 askId, bool yes);
    rt::Task<std::vector<PlacePerson>> placePeople(QString search);
    rt::Task<PlacePerson> placePerson(qint64 personId);
    rt::Task<PlacePerson> addPlacePerson(rt::Json person);
    rt::Task<PersonInvite> invitePerson(qint64 personId) override;
    // None when the answer names no search (`what`), unlike an empty list.
    rt::Task<std::optional<std::vector<PastRepair>>> pastRepairs(QString search);
    rt::Task<void> askForPlace(std::optional<QString> city, QString name, std::optional<QString> phone, QString type);
    rt::Task<QString> deskUrl(QString to) override;

    // ---- devices, members, directory, ideas, documents (actions_misc.cpp) ----
    using CarScreenCheck = mer::CarScreenCheck;
    rt::Task<std::vector<LinkedDevice>> linkedDevices() override;
    rt::Task<void> unlinkDevice(QString deviceId) override;
    rt::Task<LinkedDevice> pairCarScreen(QString code) override;
    rt::Task<CarScreenCheck> checkCarScreen(QString code) override;
    rt::Task<VehicleMembers> membersOf(QString vehicleId) override;
    rt::Task<void> removeMember(QString vehicleId, qint64 userId) override;
    rt::Task<void> refreshDirectory() override;
    rt::Task<void> chooseCity(std::optional<QString> cityKey) override;
    rt::Task<bool> useMyLocation() override;
    rt::Task<void> rateCenter(ServiceCenter center, qint64 stars, QString text) override;
    rt::Task<void> bannersViewed(std::vector<BannerAd> shown) override;
    rt::Task<void> bannerTapped(BannerAd banner) override;
    rt::Task<void> dismissBanner(BannerAd banner) override;
    rt::Task<IdeaList> ideas() override;
    rt::Task<void> sendIdea(QString text) override;
    rt::Task<void> voteIdea(qint64 ideaId, bool yes) override;
    rt::Task<void> dropIdea(qint64 ideaId) override;
    rt::Task<RecallList> recalls(std::optional<QString> make, std::optional<QString> model,
                                 std::optional<qint64> year) override;
    rt::Task<VinFacts> checkVin(QString vin, bool compare) override;
    rt::Task<QByteArray> inspectionPdf(rt::Json report) override;
    rt::Task<QByteArray> salePaper(rt::Json contract) override;
    rt::Task<std::optional<QByteArray>> assetBytes(QString key) override;
    bool isVariantArchived(const Vehicle& vehicle) const override;

    // ---- the parts store (actions_misc.cpp); the store notifies ----
    rt::Task<void> refreshShop() override;
    rt::Task<void> refreshMyOrders() override;
    rt::Task<void> setCartQty(qint64 productId, qint64 qty) override;
    rt::Task<void> removeCartLine(CartItem item) override;
    rt::Task<void> addRequestToCart(PartRequest request) override;
    rt::Task<ShopOrder> placeOrder(qint64 delivery, std::map<QString, QString> contact,
                                   std::optional<QString> vehicleId) override;
    rt::Task<void> cancelOrder(ShopOrder order) override;
    rt::Task<void> askForPart(QString what, qint64 qty, std::optional<QString> note, std::optional<QString> vehicleId,
                              std::optional<QByteArray> photo) override;
    rt::Task<void> cancelPartRequest(PartRequest request) override;

    // The keys of what the controller keeps for screens (a flag is "1").
    static constexpr const char* kMeterConsentKey = "meter.consent";
    static constexpr const char* kTyreConsentKey = "tyre.consent";
    static constexpr const char* kRemindersKey = "prefs.phoneReminders";
    static constexpr const char* kNudgeAnsweredKey = "push.prompt.answered";
    static constexpr const char* kTrainingOfferedKey = "training.offered";
    static constexpr const char* kSetupHiddenPrefix = "setup.hidden.";
    // Followed by the user's id ("null" without a user).
    static constexpr const char* kCarScreenSetUpPrefix = "setup.screen.";
    // A JSON list of the ticked item ids.
    static constexpr const char* kTravelCheckedKey = "travel.checked";
    static constexpr const char* kThemeSuggestionPrefix = "themes.suggested.";

    // ==================================================================
    // What screens keep and reach through their facades (actions_keeping.cpp
    // for what is kept here, actions_calls.cpp for the signed calls, the
    // parts of the features in app_controller.cpp).
    // ==================================================================
    rt::Task<QByteArray> downloadFile(QString url, qint64 maxBytes = 0) override;
    FormDrafts& drafts() override;
    PhotoSlots photoSlots() override;
    std::optional<SidePicture> sidePicture(const std::optional<QString>& variantId) override;
    rt::Task<void> refreshSidePictures() override;
    rt::Task<std::optional<QByteArray>> sidePictureBytes(SidePicture picture, bool fetch) override;
    CarHistoryApi carHistory() override;
    rt::Task<VinRead> readVin(QString vin) override;
    OwnerFeatures& owner();
    OwnerLogOps& ownerLog() override;
    bool photoReadingAgreed(PhotoReading reading) const override;
    rt::Task<void> agreeToPhotoReading(PhotoReading reading) override;
    const DiagGuide& guide() override;
    std::vector<Expense> carExpenses(const QString& vehicleId) override;
    std::vector<ServiceRecord> carRecords(const QString& vehicleId) override;
    obd::ObdSessions& sessions() override;
    obd::AdapterChoice adapterChoice() override;
    obd::LiveFavourites liveFavourites() override;
    obd::RecBook recordings() override;
    obd::ProScanBook proScans() override;
    DriveMonitor& monitor() override;
    rt::Task<bool> startMonitor(std::optional<QString> vehicleId = std::nullopt) override;
    TripTracker& tracker() override;
    Parking& parking() override;
    WorkDesk& work() override;
    wiring::WiringChoices wiringChoices() override;
    void useKeptWiringFixes() override;
    rt::Task<bool> refreshWiringFixes() override;
    rt::Task<void> sendWiringFix(wiring::WiringCar car, QString note, QString part, std::optional<QByteArray> photo,
                                 std::optional<qint64> yearFrom, std::optional<qint64> yearTo,
                                 std::optional<QString> zone) override;
    rt::Task<wiring::CarDiagrams> carDiagrams(std::optional<QString> modelId, std::optional<QString> variantId,
                                              std::optional<int> year) override;
    bool remindersStoredOn() const override;
    rt::Task<void> storeRemindersOn() override;
    bool reminderNudgeAnswered() const override;
    rt::Task<void> answerReminderNudge() override;
    bool trainingOffered() const override;
    rt::Task<void> markTrainingOffered() override;
    bool setupHidden(const QString& vehicleId) const override;
    rt::Task<void> hideSetup(QString vehicleId) override;
    QStringList recentTools() const override;
    rt::Task<void> rememberTool(QString toolId) override;
    QStringList travelChecked() const override;
    rt::Task<void> keepTravelChecked(QStringList itemIds) override;
    NoticeScheduler& notices() override;
    TrainingDesk& training() override;
    bool themeSuggestionDismissed(const QString& vehicleId) const override;
    rt::Task<void> dismissThemeSuggestion(QString vehicleId) override;
    bool carScreenSetUp() const override;
    rt::Task<void> markCarScreenSetUp() override;
    rt::Task<void> sendReport(rt::Json body) override;
    rt::Task<rt::Json> serverNotices() override;
    rt::Task<rt::Json> repairsAnswer() override;
    MarketApi market() override;
    Office office() override;
    Stock stock() override;
    DeskJobsCalls deskJobs() override;
    ScanMail scanMail() override;
    JobScansApi jobScans() override;
    std::optional<rt::Json> deskIndex(const QString& name) override;
    std::shared_ptr<LiveRecording> liveRecording(qint64 job, rt::Clock& clock, LiveRecording::StartFn start,
                                                 LiveRecording::SendFn send) override;

private:
    // The actions' own helpers and state.
    rt::Task<void> raiseOdometer(QString vehicleId, qint64 km);
    std::vector<ScanInsight> insightsOver(const QString& vehicleId, bool realOnly);
    rt::Task<ExplainResult> explainVia(QString code, std::optional<QString> ecu, std::optional<QString> kind,
                                       VehicleContext context, std::optional<QString> variantId,
                                       std::optional<QString> vehicleId, bool simulated);
    rt::Task<ExplainResult> codeNote(ExplainResult first, std::optional<QString> variantId,
                                     std::optional<QString> vehicleId);
    // The current vehicle, or ApiException 404 "not_found" "no vehicle".
    Vehicle needVehicle() const;
    rt::Task<rt::Json> signedCall(QByteArray method, QString path, std::optional<rt::Json> body = std::nullopt,
                                  std::optional<ApiQuery> query = std::nullopt);
    // A call of the workshop desk (a path under "/shop"), handed to the
    // desk's offline layer, signed.
    rt::Task<rt::Json> shopCall(DeskCall call, std::optional<ApiQuery> query = std::nullopt);
    rt::Task<MyShops> keepShops(rt::Json answer, std::optional<QString> userId);
    // The steps of readCodes on the reading's open link.
    rt::Task<void> codeSteps(std::shared_ptr<obd::Reading<CodeEars>> reading, bool record);

public:

    // The key prefixes that survive an account deletion.
    static const QStringList& keptAfterDeletion();
    // The blob name prefixes that belong to the user and go with the account.
    static const QStringList& userBlobPrefixes();

private:
    // garage
    rt::Task<void> pushGarage();
    rt::Task<void> pullGarage();
    rt::Task<void> persistGarage();
    rt::Task<void> applyPhoto(QString vehicleId, std::optional<QString> hash);
    rt::Task<void> forgetVehicleData(QString vehicleId);
    int indexOf(const QString& vehicleId) const;
    bool isDirty(const QString& vehicleId) const;
    void startSync();

    // sync
    rt::Task<void> syncUntilSettled();
    rt::Task<void> syncOnce();
    rt::Task<void> syncSteps();
    rt::Task<void> shopsAfterSync();
    rt::Task<void> assistantAfterSync();
    rt::Task<void> persistFeed(QString vehicleId);

    // own themes: sync while signed in, a network failure ignored, then notify
    rt::Task<void> pushThemes();
    void startThemePush();

    // what the session asks of the controller
    class SessionSide;
    rt::Task<void> syncPendingLogs();
    rt::Task<void> resetFeeds();
    rt::Task<void> dropUserData();

    // The Deps as kept: each pointer is one of the Deps' references.
    struct Held {
        BlobStore* blobs;
        KvStore* kv;
        SecretStore* secrets;
        rt::HttpClient* client;
        rt::Clock* clock;
        PushDevice* push;
        SoundPlayer* sound;
        DeviceLanguages* deviceLocales;
        VehicleTitler* vehicleTitler;
        DcReach cameraReach;
        QString defaultServerUrl;
        QString platform;
        QStringList supportedLocales;
    };
    Held d_;
    rt::Liveness live_;
    std::unique_ptr<SessionSide> sessionSide_;
    std::unique_ptr<ApiClient> api_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<CatalogSync> catalog_;
    std::unique_ptr<DeskSync> desk_;
    std::unique_ptr<DashCam> dashcam_;
    std::unique_ptr<CarLogStores> carlog_;
    LogRepo* log_ = nullptr;  // the car log's
    QSet<QString> storeReads_;  // "store:vehicle" of the reads readStore runs
    std::unique_ptr<DirectoryRepo> directory_;
    std::unique_ptr<ShopRepo> shop_;
    std::unique_ptr<DirectoryImages> images_;
    std::unique_ptr<UsageMeter> usage_;
    std::unique_ptr<CarScansRepo> carScans_;
    std::unique_ptr<AssistantRepo> assistant_;
    std::unique_ptr<DirectoryImages> directoryImages_;
    std::unique_ptr<MerUnits> units_;
    std::unique_ptr<ScanHistory> scans_;
    std::unique_ptr<SharedFiguresRepo> figures_;
    std::unique_ptr<FaultOutlookRepo> outlook_;
    std::unique_ptr<OwnThemes> ownThemes_;
    std::unique_ptr<FormDrafts> drafts_;
    std::unique_ptr<OwnerLogOps> ownerLog_;
    std::unique_ptr<StoreView<LogRepo, LogView>> logView_;
    std::array<ChangeNotifier, kAppAreas> areas_;

    QString serverUrl_;
    std::vector<Vehicle> vehicles_;
    std::optional<QString> currentId_;
    QStringList pendingDeletes_;  // in the order of deletion, each id once
    EditCounter garageEdits_;     // local saves of each vehicle, to tell an edit made during its upload
    QHash<QString, std::shared_ptr<VehicleFeed>> feeds_;
    bool online_ = true;
    bool syncing_ = false;
    std::optional<QString> syncError_;
    bool simEnabled_ = false;
    std::optional<rt::Instant> lastDataSyncAt_;
    std::optional<rt::Instant> syncStartedAt_;
    rt::SharedFuture<void> syncRun_;
    bool syncAgain_ = false;
    rt::Timer poll_;
    bool disposed_ = false;
    QString localeChoice_ = QStringLiteral("system");
    bool onboarded_ = false;
    QString themeMode_ = QStringLiteral("system");
    std::optional<QString> themeId_;
    bool themePerCar_ = false;
    bool uiSounds_ = false;
    bool phoneReminders_ = false;
    bool pushOffers_ = false;
    bool shopMode_ = false;
    std::optional<MyShops> myShops_;
    std::vector<ShopRepair> activeRepairs_;
    std::optional<GeoPoint> myLocation_;

    // features beside the core (declared last: they go first), and the
    // interfaces through which the controller reaches them
    NotifiedSet codesLookingUp_;
    std::unique_ptr<AppFeatures> features_;
    SyncSteps* syncSteps_ = nullptr;
    RecordQueue* records_ = nullptr;
    DataDrop* drop_ = nullptr;
    NoticePlanner* planner_ = nullptr;
    GuideStore* guide_ = nullptr;
};

}  // namespace mer
