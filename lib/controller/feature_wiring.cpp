// The services beside the controller's core, their host side and the steps
// through which the controller's sync pass and session reach them.
#include "lib/controller/feature_wiring.h"

#include "lib/controller/app_controller.h"
#include "lib/controller/vehicle_feed.h"
#include "lib/core/assistant/assistant_repo.h"
#include "lib/core/buyer/vin_calls.h"
#include "lib/core/carlog/car_book.h"
#include "lib/core/carlog/expenses.h"
#include "lib/core/carlog/owner/owner_features.h"
#include "lib/core/carlog/places/parking.h"
#include "lib/core/carlog/places/trip_tracker.h"
#include "lib/core/carlog/record_repo.h"
#include "lib/core/diagnosis/car_scans.h"
#include "lib/core/diagnosis/diag_guide.h"
#include "lib/core/diagnosis/scan_history.h"
#include "lib/core/looks/own_themes.h"
#include "lib/core/notices/notice_scheduler.h"
#include "lib/core/obd/link/obd_link.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "lib/core/training/training_desk.h"
#include "runtime/time.h"

#include <QUuid>
#include <set>
#include <stdexcept>
#include <utility>

namespace mer {

namespace {

// Lowest speed in km/h at which followDrive takes the car as driven away. The same limit tells a
// stopped car from a moving one when the adapter's link drops.
constexpr int kLeftAtKmh = 10;
constexpr rt::Micros kReviewKept = std::chrono::hours(6);

}  // namespace

// Copies the settings into the link layer's own config and asks it for a factory. An empty factory
// becomes an empty LinkMaker, which startMonitor reads as "cannot start", so callers must test the
// result before using it.
DriveMonitor::LinkMaker ObdMonitorLinks::linkFor(const MonitorConfig& config, rt::Clock& clock) {
    obd::MonitorLinkConfig link;
    link.via = config.via;
    link.host = config.host;
    link.port = config.port;
    link.name = config.name;
    link.address = config.address;
    obd::ObdLinkFactory factory = obd::monitorLink(link, clock);
    if (!factory) return {};
    // The factory is captured by copy because the returned maker is called after this function and
    // its locals are gone.
    return [factory]() -> std::unique_ptr<obd::ObdLink> { return factory(); };
}

NoticeWording::NoticeWording(NoticeWriter write, std::function<QString()> channelName, ChannelHook channel)
    : write_(std::move(write)), channelName_(std::move(channelName)), channel_(std::move(channel)) {
    // Tests the members, not the parameters: those were moved from in the initialiser list and no
    // longer tell what was passed.
    if (!write_ || !channelName_ || !channel_)
        throw std::invalid_argument("the notice words need their writer, the channel's name and the channel switch");
}

// Built by the default constructor, so the check above does not apply and the three functions may
// be empty. Code that wants the writer asks offered() first, as assistantReview does.
NoticeWording NoticeWording::none() { return NoticeWording(); }

FeatureDevices FeatureDevices::desktop(DesktopDevices& own, NoticeScheduler& notices, MonitorLinks& links,
                                       NoticeWording wording) {
    return FeatureDevices{
        .notices = notices,
        .parkingSource = own.parking,
        .trips = own.trips,
        .driveLink = own.driveLink,
        .monitorHost = own.monitorHost,
        .monitorLinks = links,
        .wording = std::move(wording),
    };
}

// One controller fills all three roles. The features still reach it through the narrow ports for
// these calls, so a fake can stand in for one of them alone.
ControllerCalls controllerCalls(AppController& app) {
    return ControllerCalls{.summaries = app, .scans = app, .entries = app};
}

// Passes the drive monitor's questions and results on to the features. It holds a plain reference
// to the AppFeatures that owns it and keeps no state of its own.
class AppFeatures::MonitorSide final : public DriveMonitor::Hooks {
public:
    explicit MonitorSide(AppFeatures& features) : f_(features) {}

    // No value means that no real scan is kept for the car; an empty set means that the last real
    // scan had no codes. The two must stay apart, since only the second is a known state to
    // compare with. A code listed twice in the scan is held once.
    std::optional<std::set<QString>> knownCodes(const QString& vehicleId) override {
        const std::optional<SavedScan> last = lastRealScan(f_.app_.scans().scans(vehicleId));
        if (!last) return std::nullopt;
        std::set<QString> codes;
        for (const QString& code : last->all()) codes.insert(code);
        return codes;
    }
    rt::Task<void> onScan(obd::ObdScan scan, QString vehicleId) override {
        return f_.calls_.scans.keepScan(std::move(scan), std::move(vehicleId));
    }
    rt::Task<void> shareLive(rt::Json body, QString vehicleId) override {
        return f_.shareLive(std::move(body), std::move(vehicleId));
    }
    rt::Task<void> endLive(QString vehicleId) override { return f_.endLive(std::move(vehicleId)); }

private:
    AppFeatures& f_;
};

// The order of construction matters: the monitor takes the hooks by reference, the sessions take
// the monitor, and the ports at the end take raw pointers to the owner features, tracker, parking
// and monitor. A service the ports point to has to be made before them and must not be replaced
// later.
AppFeatures::AppFeatures(AppController& app, FeatureDevices devices, ControllerCalls calls)
    : app_(app), devices_(std::move(devices)), calls_(calls) {
    notices_ = &devices_.notices;

    // The monitor and parking first, to follow them.
    monitorSide_ = std::make_unique<MonitorSide>(*this);
    monitor_ = std::make_unique<DriveMonitor>(app_.kv(), app_.clock(), devices_.monitorHost, *monitorSide_);
    sessions_ = std::make_unique<obd::ObdSessions>(*monitor_, app_.clock());
    // The listener id is kept for the destructor. The callback captures `this`, so it must not
    // stay registered after this object is gone.
    monitorListener_ = monitor_->addListener([this] { followDrive(); });

    parking_ = std::make_unique<Parking>(app_.kv(), devices_.parkingSource, devices_.driveLink, app_.clock());
    // A new spot blanks the photo slots of the previous one.
    parking_->setOnParked([this](const QString& vehicleId) {
        for (int slot = 0; slot < 4; ++slot)
            rt::spawn([](BlobStore* blobs, QString key) -> rt::Task<void> {
                // Store and key come in as parameters, not captures: the lambda is a temporary,
                // and a coroutine's captures die with it, while its parameters live in the
                // coroutine's own frame. For a car "a1" the four keys run from parking-a1-0 to
                // parking-a1-3.
                co_await blobs->write(key, QByteArray());
            }(&app_.blobs(), QStringLiteral("parking-%1-%2").arg(vehicleId).arg(slot)));
    });
    parkingListener_ = parking_->addListener([this] { app_.touch(); });

    tracker_ = std::make_unique<TripTracker>(app_.kv(), devices_.trips, app_.clock());

    // The controller's actions reach these services through the ports.
    ports_ = std::make_unique<FeaturePorts>(FeaturePorts::Services{
        .owner = &owner(),
        .tracker = tracker_.get(),
        .parking = parking_.get(),
        .takeKm = [this](double km) { return work().takeKm(km); },
        .monitor = monitor_.get(),
        .location = FeaturePorts::noPosition(),
    });
}

// The token source is ended first, the one the longer steps below hand to rt::ownedBy. The
// listeners then come off while the monitor and parking still exist; both tests allow for a
// service that was never made.
AppFeatures::~AppFeatures() {
    live_.kill();
    if (monitor_) monitor_->removeListener(monitorListener_);
    if (parking_) parking_->removeListener(parkingListener_);
}

// Made on first use with this object as its host. The constructor already calls it to fill the
// ports, so the owner features exist from then on and the same object is answered each time.
OwnerFeatures& AppFeatures::owner() {
    if (!owner_) owner_ = std::make_unique<OwnerFeatures>(*this);
    return *owner_;
}

OwnThemes& AppFeatures::ownThemes() { return app_.ownThemes(); }

ActionPorts& AppFeatures::ports() { return *ports_; }

GuideRepo& AppFeatures::guideRepo() {
    if (!guideRepo_) guideRepo_ = std::make_unique<GuideRepo>(app_.api(), app_.kv());
    return *guideRepo_;
}

// Made on first use, unlike the tracker and parking. The ports' takeKm calls work() inside its
// lambda, so building the ports does not create the desk.
WorkDesk& AppFeatures::work() {
    if (!work_) work_ = std::make_unique<WorkDesk>(*this, app_.clock());
    return *work_;
}

TrainingDesk& AppFeatures::training() {
    // The language is passed as a function, not as a string, so the desk can ask for the current
    // one after the user has changed it.
    if (!training_) training_ = std::make_unique<TrainingDesk>(app_.kv(), app_.api(), [this] { return app_.localeCode(); });
    return *training_;
}

// The request goes to the signed runner as a function that holds its own copies of the calls and
// the VIN, so it depends on nothing in the caller's frame.
rt::Task<VinRead> AppFeatures::readVin(QString vin) {
    const VinReadCalls calls(app_.api());
    auto t = runAuthedFor<VinRead>(app_.authedRun(), [calls, vin] { return calls.readVin(vin); });
    co_return co_await std::move(t);
}

// ---- the drive-monitor hand-over ----

rt::Task<bool> AppFeatures::startMonitor(std::optional<QString> vehicleId) {
    // Without an id the current car is meant. If there is none either, the id stays empty and the
    // check below answers false before the monitor is touched.
    if (!vehicleId) {
        if (const auto v = app_.currentVehicle()) vehicleId = v->id;
    }
    const MonitorConfig config = monitor_->config();
    DriveMonitor::LinkMaker link = devices_.monitorLinks.linkFor(config, app_.clock());
    if (!vehicleId || !link) co_return false;
    const std::optional<QString> powertrain = app_.currentPowertrain();
    // An unknown powertrain is an empty optional, which differs from both words, so it gives true
    // just as a petrol car does. Only "diesel" and "bev" give false.
    const bool mafFuel = powertrain != u"diesel" && powertrain != u"bev";
    co_await monitor_->start(*vehicleId, std::move(link), mafFuel);
    co_return true;
}

// Live frames are dropped, not queued: one that arrives while another is being sent, or without a
// sign-in token, ends here without an error. The next frame carries newer values anyway.
rt::Task<void> AppFeatures::shareLive(rt::Json body, QString vehicleId) {
    if (sharingLive_ || !app_.token() || app_.token()->isEmpty()) co_return;
    co_await rt::ownedBy(live_.token());
    sharingLive_ = true;
    ApiClient* api = &app_.api();
    const QString path = QStringLiteral("/vehicles/") + pathSegment(vehicleId) + QStringLiteral("/live");
    try {
        auto t = authed([api, path, body]() -> rt::Task<void> {
            co_await api->direct("PUT", path, body);
        });
        co_await std::move(t);
    } catch (...) {
        // The flag has to be cleared on failure too, or one failed send would block sharing for as
        // long as this object lives. The error still goes on to the caller.
        sharingLive_ = false;
        throw;
    }
    sharingLive_ = false;
}

// Removes what shareLive put at the same path, so the two paths must be changed together.
rt::Task<void> AppFeatures::endLive(QString vehicleId) {
    ApiClient* api = &app_.api();
    const QString path = QStringLiteral("/vehicles/") + pathSegment(vehicleId) + QStringLiteral("/live");
    auto t = authed([api, path]() -> rt::Task<void> {
        co_await api->direct("DELETE", path);
    });
    co_await std::move(t);
}

rt::Task<void> AppFeatures::deliverInbox() {
    co_await owner().deliverInbox();
}

rt::Task<void> AppFeatures::ownerSync() {
    co_await owner().onSync();
}

bool AppFeatures::recordsPending(const QString& vehicleId) { return owner().records().pendingCount(vehicleId) > 0; }

rt::Task<void> AppFeatures::syncRecords(QString vehicleId) {
    co_await owner().records().sync(api(), std::move(vehicleId));
}

rt::Task<void> AppFeatures::resetRecordsCursor(QString vehicleId) {
    co_await owner().records().resetCursor(std::move(vehicleId));
}

rt::Task<void> AppFeatures::dropOwnerData(QString vehicleId) {
    co_await owner().dropVehicle(std::move(vehicleId));
}

rt::Task<void> AppFeatures::forgetParking(QString vehicleId) {
    co_await parking().forgetVehicle(std::move(vehicleId));
}

rt::Task<void> AppFeatures::replanNotices() {
    co_await owner().replanNotices();
}

// The worded views belong to a car and are refreshed only when one is current; the notices are
// planned anew in either case.
rt::Task<void> AppFeatures::languageChanged() {
    co_await rt::ownedBy(live_.token());
    OwnerFeatures* owner = &this->owner();
    const std::optional<Vehicle> car = currentVehicle();
    if (car) {
        co_await owner->refreshWordedViews(car->id);
    }
    co_await owner->replanNotices();
}

void AppFeatures::loadGuide() { guideRepo().load(); }

std::optional<AppControl> AppFeatures::appControl() { return guideRepo().guide().app; }

// Turns the monitor's phases into leaving and parking. Example: live at 9 km/h does nothing; at 10
// the old spot is left and leftByDrive_ set; 0 at a traffic light is still live, so nothing is
// parked; when the phase turns to waiting, the car is parked here and the flag cleared.
void AppFeatures::followDrive() {
    const std::optional<QString> vehicleId = monitor_->vehicleId();
    // Without live data, or with data that lacks a speed, the car counts as standing still. That
    // matters in the retrying case below.
    const int speed = monitor_->live() ? monitor_->live()->speed.value_or(0) : 0;
    if (!vehicleId || monitor_->simulated() || !parking_->autoOn()) return;
    const MonitorPhase phase = monitor_->phase();
    if (phase == MonitorPhase::live) {
        // The flag makes the departure count once per drive, although the listener runs again at
        // later changes of the monitor.
        if (speed >= kLeftAtKmh && !leftByDrive_) {
            leftByDrive_ = true;
            rt::spawn(parking_->left(*vehicleId));
        }
        return;
    }
    // Without a departure seen there is no arrival: an engine started and stopped on the spot
    // leaves the saved parking spot as it was.
    if (!leftByDrive_) return;
    // A link lost at speed is not an arrival: retrying with a last speed of 50 waits for the link
    // to return or the phase to change, while retrying with a last speed of 3 parks the car.
    if (phase == MonitorPhase::waiting || phase == MonitorPhase::off ||
        (phase == MonitorPhase::retrying && speed < kLeftAtKmh)) {
        // Cleared before the task is spawned, so a further listener call in the meantime does not
        // park the same arrival twice.
        leftByDrive_ = false;
        rt::spawn([](Parking* parking, QString id) -> rt::Task<void> {
            co_await parking->parkHere(id, ParkedBy::watch);
        }(parking_.get(), *vehicleId));
    }
}

// ---- steps of the sync pass ----

rt::Task<void> AppFeatures::refreshGuide() {
    // Only an unreadable guide is swallowed here; other errors, such as a failed request, reach
    // the sync pass. Listeners are told only when the guide has changed.
    co_await rt::ownedBy(live_.token());
    bool changed = false;
    try {
        changed = co_await guideRepo().refresh();
    } catch (const GuideUnreadable&) {
        // The kept guide stays; the pass goes on with its next step.
    }
    if (changed) app_.touch();
}

rt::Task<void> AppFeatures::syncOwnThemes() {
    co_await rt::ownedBy(live_.token());
    co_await ownThemes().sync();
    app_.touch();
}

// The steps run one after another, and an exception in one ends the rest. The id serves the
// outcomes alone; the later calls take none and so work on the controller's own state.
rt::Task<void> AppFeatures::figuresAfterSync(QString vehicleId) {
    co_await rt::ownedBy(live_.token());
    AppController* app = &app_;
    {
        co_await app->reportOutcomes(std::move(vehicleId));
    }
    {
        co_await app->refreshFigures();
    }
    {
        co_await app->refreshOutlook();
    }
    // The scan-centre state is asked for only with a signed-in account: both no user and a guest
    // skip it.
    if (app->user() && !app->user()->isGuest) {
        co_await app->carScans().refreshCenter();
    }
}

rt::Task<void> AppFeatures::refreshRepairs() {
    co_await app_.shopRepairs();
}

rt::Task<void> AppFeatures::assistantReview(QString vehicleId) {
    co_await rt::ownedBy(live_.token());
    try {
        const std::optional<CarSummary> summary = calls_.summaries.carSummary(vehicleId);
        if (!summary) co_return;
        AssistantRepo& assistant = app_.assistant();
        const rt::Instant now = app_.clock().now();
        // Without AI the same car is not asked again for 6 hours.
        if (!assistant.access().available) {
            // All conditions must hold to skip the request: same summary stamp, a review still
            // kept, and an age under the limit. Asked at 08:00, the same car is skipped at 13:59
            // and asked about again at 14:00. The test against `now` covers a clock set back: a
            // time in the future would give a negative age and pass as recent.
            const std::optional<AiAsked> asked = assistant.asked(vehicleId);
            if (asked && asked->stamp == summary->stamp && assistant.review(vehicleId) && asked->at <= now &&
                now - asked->at < kReviewKept)
                co_return;
        }
        const std::optional<AiReview> review = co_await assistant.requestReview(vehicleId, summary->body);
        if (!review) co_return;
        {
            // Noted only once a review has come, so a request that failed or brought none does not
            // hold back the next pass. The time is the one taken before the request.
            co_await assistant.keepAsked(vehicleId, summary->stamp, now);
        }
        // Stands before takeNewUrgent so that no new urgent finding is taken while it cannot be
        // shown.
        if (!app_.phoneReminders() || !devices_.wording.offered()) co_return;
        const std::vector<AiFinding> urgent = co_await assistant.takeNewUrgent(vehicleId, *review);
        for (const AiFinding& finding : urgent) {
            // Built as a planned notice first, because the writer, the id and the payload all work
            // from that type. The notice is due at `now` and is shown directly, without going
            // through the replanning.
            PlannedNotice notice;
            notice.kind = QStringLiteral("assistant");
            notice.vehicleId = vehicleId;
            notice.day = rt::localDay(now);
            notice.stage = 0;
            notice.at = now;
            notice.detail = finding.title;
            const NoticeText text = devices_.wording.writer()(notice);
            ScheduledNotice shown;
            shown.id = noticeId(notice.key());
            shown.at = now;
            shown.title = text.title;
            shown.body = text.body;
            shown.payload = notice.payload();
            co_await notices_->showNow(std::move(shown));
        }
    } catch (const std::exception&) {
        // A review is a courtesy: its failures wait for the next pass.
    }
}

// Automatic parking goes off before the monitor stops. The monitor's last change can still reach
// followDrive, which returns early once autoOn() is false; in the other order, signing out in
// mid-drive could save a parking spot.
rt::Task<void> AppFeatures::stopDevices() {
    co_await rt::ownedBy(live_.token());
    {
        co_await parking_->setAuto(false);
    }
    co_await monitor_->stop();
}

// ---- OwnerHost ----

KvStore& AppFeatures::kv() { return app_.kv(); }
BlobStore& AppFeatures::blobs() { return app_.blobs(); }
ApiClient& AppFeatures::api() { return app_.api(); }
rt::Clock& AppFeatures::clock() { return app_.clock(); }
CarLogStores& AppFeatures::stores() { return app_.carlog(); }
CarBook& AppFeatures::book() { return app_.book(); }
ScanHistory& AppFeatures::scans() { return app_.scans(); }
AssistantRepo& AppFeatures::assistant() { return app_.assistant(); }
SharedFiguresRepo& AppFeatures::figures() { return app_.figures(); }
FaultOutlookRepo& AppFeatures::outlook() { return app_.outlook(); }
const DiagGuide& AppFeatures::guide() { return guideRepo().guide(); }
std::vector<Vehicle> AppFeatures::garage() const { return app_.vehicles(); }
std::optional<Vehicle> AppFeatures::currentVehicle() const { return app_.currentVehicle(); }
std::optional<CarEvent> AppFeatures::lastReading(const QString& vehicleId) { return app_.feed(vehicleId).lastReading(); }

rt::Task<Vehicle> AppFeatures::saveVehicle(Vehicle vehicle) {
    co_return co_await app_.saveVehicle(std::move(vehicle));
}

rt::Task<void> AppFeatures::ensureUploaded(QString vehicleId) {
    co_await app_.ensureUploaded(std::move(vehicleId));
}

rt::Task<void> AppFeatures::authed(std::function<rt::Task<void>()> request) {
    co_await runAuthed(app_.authedRun(), std::move(request));
}

rt::Task<void> AppFeatures::refreshEventsQuietly() {
    co_await app_.refreshEventsQuietly(false);
}

void AppFeatures::setOnline(bool online) { app_.markOnline(online); }
void AppFeatures::notifyListeners() { app_.touch(); }
bool AppFeatures::phoneReminders() const { return app_.phoneReminders(); }
void AppFeatures::setPhoneReminders(bool on) { app_.keepPhoneReminders(on); }

rt::Task<void> AppFeatures::syncPush() {
    co_await app_.syncPush();
}

rt::Task<void> AppFeatures::stopPush() {
    co_await app_.stopPush();
}

// ---- WorkDeskHost ----

QStringList AppFeatures::vehicles() {
    QStringList ids;
    for (const Vehicle& v : app_.vehicles()) ids << v.id;
    return ids;
}

// True only when both the book and the expenses of the car are loaded. whenRead waits for the same
// two parts, so a part added to one belongs in the other.
bool AppFeatures::read(const QString& vehicleId) { return app_.carLogLoaded(vehicleId, {CarLogPart::book, CarLogPart::expenses}); }

rt::Task<void> AppFeatures::whenRead(QString vehicleId) {
    for (const CarLogPart which : {CarLogPart::book, CarLogPart::expenses}) {
        co_await app_.carlog().whenLoaded(which, vehicleId);
    }
}

// Gives copies cut down to id, kind and data. Changing them does not change the book; writes go
// through saveEntry or bookPut.
std::vector<BookEntry> AppFeatures::entries(const QString& vehicleId) {
    std::vector<BookEntry> out;
    for (const CarEntry& e : app_.book().entries(vehicleId)) out.push_back(BookEntry{e.id, e.kind, e.data});
    return out;
}

// Goes through the controller, which also raises the odometer, tells the listeners and runs the
// after-book step. Use bookPut where only the entry itself is to be written.
rt::Task<void> AppFeatures::saveEntry(QString vehicleId, QString kind, QString id, rt::Json data) {
    co_await calls_.entries.writeEntry(std::move(vehicleId), std::move(kind), std::move(id), std::move(data));
}

rt::Task<void> AppFeatures::deleteEntry(QString vehicleId, QString id) {
    co_await calls_.entries.eraseEntry(std::move(vehicleId), std::move(id));
}

// Writes straight to the car book, without the controller's follow-up steps that saveEntry brings.
rt::Task<void> AppFeatures::bookPut(QString vehicleId, QString kind, QString id, rt::Json data) {
    CarEntry entry;
    entry.id = std::move(id);
    entry.vehicleId = std::move(vehicleId);
    entry.kind = std::move(kind);
    entry.data = std::move(data);
    co_await app_.book().put(std::move(entry));
}

rt::Task<void> AppFeatures::bookRemove(QString vehicleId, QString id) {
    co_await app_.book().remove(std::move(vehicleId), std::move(id));
}

std::vector<Expense> AppFeatures::expenses(const QString& vehicleId) { return owner().expenses().entries(vehicleId); }

// Writes to the expense store only. Sending is a separate call to syncExpenses, whereas
// saveExpense hands the whole job to the owner features.
rt::Task<void> AppFeatures::storeExpense(Expense expense) {
    co_await owner().expenses().save(std::move(expense));
}

rt::Task<void> AppFeatures::syncExpenses(QString vehicleId) {
    co_await owner().syncExpenses(std::move(vehicleId));
}

rt::Task<void> AppFeatures::saveExpense(Expense expense) {
    co_await owner().saveExpense(std::move(expense));
}

rt::Task<void> AppFeatures::deleteExpense(QString vehicleId, QString expenseId) {
    co_await owner().deleteExpense(std::move(vehicleId), std::move(expenseId));
}

bool AppFeatures::tripMeasuring() { return tracker_->running(); }
double AppFeatures::tripKm() { return tracker_->km(); }

rt::Task<bool> AppFeatures::startTrip(QString vehicleId, QString title, QString text) {
    co_return co_await tracker_->start(std::move(vehicleId), std::move(title), std::move(text));
}

// The measured distance goes to the work desk only if a trip was really stopped; with none
// running, the desk is not called.
rt::Task<void> AppFeatures::finishTrip() {
    co_await rt::ownedBy(live_.token());
    const std::optional<StoppedTrip> stopped = co_await tracker_->stop();
    if (!stopped) co_return;
    co_await work().takeKm(stopped->km);
}

rt::Task<void> AppFeatures::forgetTrip() {
    co_await tracker_->forget();
}

bool AppFeatures::hasUnfinishedTrip() { return tracker_->unfinished().has_value(); }

rt::Task<void> AppFeatures::keepUnfinishedTrip() {
    const std::optional<UnfinishedTrip> left = tracker_->unfinished();
    if (!left) co_return;
    co_await rt::ownedBy(live_.token());
    {
        // The distance is already copied into `left`, so the tracker can forget the trip first.
        // With 12.4 km left over, the trip is dropped and then 12.4 is handed to the desk; this
        // way the same trip cannot be offered and counted again while the desk is still working.
        co_await tracker_->forget();
    }
    co_await work().takeKm(left->km);
}

// ---- the maker ----

std::unique_ptr<AppFeatures> WiredFeatures::makeFeatures(AppController& app) {
    // The devices are copied, so the maker keeps its own set and can be used again. The features
    // hold a reference to `app`, which therefore has to outlive them.
    return std::make_unique<AppFeatures>(app, devices_, controllerCalls(app));
}

}  // namespace mer
