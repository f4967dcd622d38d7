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

constexpr int kLeftAtKmh = 10;
constexpr rt::Micros kReviewKept = std::chrono::hours(6);

}  // namespace

DriveMonitor::LinkMaker ObdMonitorLinks::linkFor(const MonitorConfig& config, rt::Clock& clock) {
    obd::MonitorLinkConfig link;
    link.via = config.via;
    link.host = config.host;
    link.port = config.port;
    link.name = config.name;
    link.address = config.address;
    obd::ObdLinkFactory factory = obd::monitorLink(link, clock);
    if (!factory) return {};
    return [factory]() -> std::unique_ptr<obd::ObdLink> { return factory(); };
}

NoticeWording::NoticeWording(NoticeWriter write, std::function<QString()> channelName, ChannelHook channel)
    : write_(std::move(write)), channelName_(std::move(channelName)), channel_(std::move(channel)) {
    if (!write_ || !channelName_ || !channel_)
        throw std::invalid_argument("the notice words need their writer, the channel's name and the channel switch");
}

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

ControllerCalls controllerCalls(AppController& app) {
    return ControllerCalls{.summaries = app, .scans = app, .entries = app};
}

class AppFeatures::MonitorSide final : public DriveMonitor::Hooks {
public:
    explicit MonitorSide(AppFeatures& features) : f_(features) {}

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

AppFeatures::AppFeatures(AppController& app, FeatureDevices devices, ControllerCalls calls)
    : app_(app), devices_(std::move(devices)), calls_(calls) {
    notices_ = &devices_.notices;

    // The monitor and parking first, to follow them.
    monitorSide_ = std::make_unique<MonitorSide>(*this);
    monitor_ = std::make_unique<DriveMonitor>(app_.kv(), app_.clock(), devices_.monitorHost, *monitorSide_);
    sessions_ = std::make_unique<obd::ObdSessions>(*monitor_, app_.clock());
    monitorListener_ = monitor_->addListener([this] { followDrive(); });

    parking_ = std::make_unique<Parking>(app_.kv(), devices_.parkingSource, devices_.driveLink, app_.clock());
    // A new spot blanks the photo slots of the previous one.
    parking_->setOnParked([this](const QString& vehicleId) {
        for (int slot = 0; slot < 4; ++slot)
            rt::spawn([](BlobStore* blobs, QString key) -> rt::Task<void> {
                auto w = blobs->write(key, QByteArray());
                co_await std::move(w);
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

AppFeatures::~AppFeatures() {
    live_.kill();
    if (monitor_) monitor_->removeListener(monitorListener_);
    if (parking_) parking_->removeListener(parkingListener_);
}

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

WorkDesk& AppFeatures::work() {
    if (!work_) work_ = std::make_unique<WorkDesk>(*this, app_.clock());
    return *work_;
}

TrainingDesk& AppFeatures::training() {
    if (!training_) training_ = std::make_unique<TrainingDesk>(app_.kv(), app_.api(), [this] { return app_.localeCode(); });
    return *training_;
}

rt::Task<VinRead> AppFeatures::readVin(QString vin) {
    const VinReadCalls calls(app_.api());
    auto t = runAuthedFor<VinRead>(app_.authedRun(), [calls, vin] { return calls.readVin(vin); });
    co_return co_await std::move(t);
}

// ---- the drive-monitor hand-over ----

rt::Task<bool> AppFeatures::startMonitor(std::optional<QString> vehicleId) {
    if (!vehicleId) {
        if (const auto v = app_.currentVehicle()) vehicleId = v->id;
    }
    const MonitorConfig config = monitor_->config();
    DriveMonitor::LinkMaker link = devices_.monitorLinks.linkFor(config, app_.clock());
    if (!vehicleId || !link) co_return false;
    const std::optional<QString> powertrain = app_.currentPowertrain();
    const bool mafFuel = powertrain != u"diesel" && powertrain != u"bev";
    auto s = monitor_->start(*vehicleId, std::move(link), mafFuel);
    co_await std::move(s);
    co_return true;
}

rt::Task<void> AppFeatures::shareLive(rt::Json body, QString vehicleId) {
    if (sharingLive_ || !app_.token() || app_.token()->isEmpty()) co_return;
    const rt::LiveToken alive = live_.token();
    sharingLive_ = true;
    ApiClient* api = &app_.api();
    const QString path = QStringLiteral("/vehicles/") + pathSegment(vehicleId) + QStringLiteral("/live");
    try {
        auto t = authed([api, path, body]() -> rt::Task<void> {
            auto c = api->direct("PUT", path, body);
            co_await std::move(c);
        });
        co_await std::move(t);
    } catch (...) {
        if (alive) sharingLive_ = false;
        throw;
    }
    if (alive) sharingLive_ = false;
}

rt::Task<void> AppFeatures::endLive(QString vehicleId) {
    ApiClient* api = &app_.api();
    const QString path = QStringLiteral("/vehicles/") + pathSegment(vehicleId) + QStringLiteral("/live");
    auto t = authed([api, path]() -> rt::Task<void> {
        auto c = api->direct("DELETE", path);
        co_await std::move(c);
    });
    co_await std::move(t);
}

rt::Task<void> AppFeatures::deliverInbox() {
    auto d = owner().deliverInbox();
    co_await std::move(d);
}

rt::Task<void> AppFeatures::ownerSync() {
    auto s = owner().onSync();
    co_await std::move(s);
}

bool AppFeatures::recordsPending(const QString& vehicleId) { return owner().records().pendingCount(vehicleId) > 0; }

rt::Task<void> AppFeatures::syncRecords(QString vehicleId) {
    auto s = owner().records().sync(api(), std::move(vehicleId));
    co_await std::move(s);
}

rt::Task<void> AppFeatures::resetRecordsCursor(QString vehicleId) {
    auto r = owner().records().resetCursor(std::move(vehicleId));
    co_await std::move(r);
}

rt::Task<void> AppFeatures::dropOwnerData(QString vehicleId) {
    auto d = owner().dropVehicle(std::move(vehicleId));
    co_await std::move(d);
}

rt::Task<void> AppFeatures::forgetParking(QString vehicleId) {
    auto f = parking().forgetVehicle(std::move(vehicleId));
    co_await std::move(f);
}

rt::Task<void> AppFeatures::replanNotices() {
    auto r = owner().replanNotices();
    co_await std::move(r);
}

rt::Task<void> AppFeatures::languageChanged() {
    const rt::LiveToken alive = live_.token();
    OwnerFeatures* owner = &this->owner();
    const std::optional<Vehicle> car = currentVehicle();
    if (car) {
        auto views = owner->refreshWordedViews(car->id);
        co_await std::move(views);
        if (!alive) co_return;
    }
    auto r = owner->replanNotices();
    co_await std::move(r);
}

void AppFeatures::loadGuide() { guideRepo().load(); }

std::optional<AppControl> AppFeatures::appControl() { return guideRepo().guide().app; }

void AppFeatures::followDrive() {
    const std::optional<QString> vehicleId = monitor_->vehicleId();
    const int speed = monitor_->live() ? monitor_->live()->speed.value_or(0) : 0;
    if (!vehicleId || monitor_->simulated() || !parking_->autoOn()) return;
    const MonitorPhase phase = monitor_->phase();
    if (phase == MonitorPhase::live) {
        if (speed >= kLeftAtKmh && !leftByDrive_) {
            leftByDrive_ = true;
            rt::spawn(parking_->left(*vehicleId));
        }
        return;
    }
    if (!leftByDrive_) return;
    if (phase == MonitorPhase::waiting || phase == MonitorPhase::off ||
        (phase == MonitorPhase::retrying && speed < kLeftAtKmh)) {
        leftByDrive_ = false;
        rt::spawn([](Parking* parking, QString id) -> rt::Task<void> {
            auto p = parking->parkHere(id, ParkedBy::watch);
            co_await std::move(p);
        }(parking_.get(), *vehicleId));
    }
}

// ---- steps of the sync pass ----

rt::Task<void> AppFeatures::refreshGuide() {
    const rt::LiveToken alive = live_.token();
    bool changed = false;
    try {
        auto r = guideRepo().refresh();
        changed = co_await std::move(r);
    } catch (const GuideUnreadable&) {
        // The kept guide stays; the pass goes on with its next step.
    }
    if (alive && changed) app_.touch();
}

rt::Task<void> AppFeatures::syncOwnThemes() {
    const rt::LiveToken alive = live_.token();
    auto s = ownThemes().sync();
    co_await std::move(s);
    if (alive) app_.touch();
}

rt::Task<void> AppFeatures::figuresAfterSync(QString vehicleId) {
    const rt::LiveToken alive = live_.token();
    AppController* app = &app_;
    {
        auto outcomes = app->reportOutcomes(std::move(vehicleId));
        co_await std::move(outcomes);
        if (!alive) co_return;
    }
    {
        auto figures = app->refreshFigures();
        co_await std::move(figures);
        if (!alive) co_return;
    }
    {
        auto outlook = app->refreshOutlook();
        co_await std::move(outlook);
        if (!alive) co_return;
    }
    if (app->user() && !app->user()->isGuest) {
        auto centre = app->carScans().refreshCenter();
        co_await std::move(centre);
    }
}

rt::Task<void> AppFeatures::refreshRepairs() {
    auto repairs = app_.shopRepairs();
    co_await std::move(repairs);
}

rt::Task<void> AppFeatures::assistantReview(QString vehicleId) {
    const rt::LiveToken alive = live_.token();
    try {
        const std::optional<CarSummary> summary = calls_.summaries.carSummary(vehicleId);
        if (!summary) co_return;
        AssistantRepo& assistant = app_.assistant();
        const rt::Instant now = app_.clock().now();
        // Without AI the same car is not asked again for 6 hours.
        if (!assistant.access().available) {
            const std::optional<AiAsked> asked = assistant.asked(vehicleId);
            if (asked && asked->stamp == summary->stamp && assistant.review(vehicleId) && asked->at <= now &&
                now - asked->at < kReviewKept)
                co_return;
        }
        auto r = assistant.requestReview(vehicleId, summary->body);
        const std::optional<AiReview> review = co_await std::move(r);
        if (!alive || !review) co_return;
        {
            auto k = assistant.keepAsked(vehicleId, summary->stamp, now);
            co_await std::move(k);
            if (!alive) co_return;
        }
        if (!app_.phoneReminders() || !devices_.wording.offered()) co_return;
        auto u = assistant.takeNewUrgent(vehicleId, *review);
        const std::vector<AiFinding> urgent = co_await std::move(u);
        if (!alive) co_return;
        for (const AiFinding& finding : urgent) {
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
            auto s = notices_->showNow(std::move(shown));
            co_await std::move(s);
            if (!alive) co_return;
        }
    } catch (const std::exception&) {
        // A review is a courtesy: its failures wait for the next pass.
    }
}

rt::Task<void> AppFeatures::stopDevices() {
    const rt::LiveToken alive = live_.token();
    {
        auto p = parking_->setAuto(false);
        co_await std::move(p);
        if (!alive) co_return;
    }
    auto s = monitor_->stop();
    co_await std::move(s);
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
    auto t = app_.saveVehicle(std::move(vehicle));
    co_return co_await std::move(t);
}

rt::Task<void> AppFeatures::ensureUploaded(QString vehicleId) {
    auto t = app_.ensureUploaded(std::move(vehicleId));
    co_await std::move(t);
}

rt::Task<void> AppFeatures::authed(std::function<rt::Task<void>()> request) {
    auto t = runAuthed(app_.authedRun(), std::move(request));
    co_await std::move(t);
}

rt::Task<void> AppFeatures::refreshEventsQuietly() {
    auto t = app_.refreshEventsQuietly(false);
    co_await std::move(t);
}

void AppFeatures::setOnline(bool online) { app_.markOnline(online); }
void AppFeatures::notifyListeners() { app_.touch(); }
bool AppFeatures::phoneReminders() const { return app_.phoneReminders(); }
void AppFeatures::setPhoneReminders(bool on) { app_.keepPhoneReminders(on); }

rt::Task<void> AppFeatures::syncPush() {
    auto t = app_.syncPush();
    co_await std::move(t);
}

rt::Task<void> AppFeatures::stopPush() {
    auto t = app_.stopPush();
    co_await std::move(t);
}

// ---- WorkDeskHost ----

QStringList AppFeatures::vehicles() {
    QStringList ids;
    for (const Vehicle& v : app_.vehicles()) ids << v.id;
    return ids;
}

bool AppFeatures::read(const QString& vehicleId) { return app_.carLogLoaded(vehicleId, {CarLogPart::book, CarLogPart::expenses}); }

rt::Task<void> AppFeatures::whenRead(QString vehicleId) {
    for (const CarLogPart which : {CarLogPart::book, CarLogPart::expenses}) {
        auto read = app_.carlog().whenLoaded(which, vehicleId);
        co_await std::move(read);
    }
}

std::vector<BookEntry> AppFeatures::entries(const QString& vehicleId) {
    std::vector<BookEntry> out;
    for (const CarEntry& e : app_.book().entries(vehicleId)) out.push_back(BookEntry{e.id, e.kind, e.data});
    return out;
}

rt::Task<void> AppFeatures::saveEntry(QString vehicleId, QString kind, QString id, rt::Json data) {
    auto t = calls_.entries.writeEntry(std::move(vehicleId), std::move(kind), std::move(id), std::move(data));
    co_await std::move(t);
}

rt::Task<void> AppFeatures::deleteEntry(QString vehicleId, QString id) {
    auto t = calls_.entries.eraseEntry(std::move(vehicleId), std::move(id));
    co_await std::move(t);
}

rt::Task<void> AppFeatures::bookPut(QString vehicleId, QString kind, QString id, rt::Json data) {
    CarEntry entry;
    entry.id = std::move(id);
    entry.vehicleId = std::move(vehicleId);
    entry.kind = std::move(kind);
    entry.data = std::move(data);
    auto t = app_.book().put(std::move(entry));
    co_await std::move(t);
}

rt::Task<void> AppFeatures::bookRemove(QString vehicleId, QString id) {
    auto t = app_.book().remove(std::move(vehicleId), std::move(id));
    co_await std::move(t);
}

std::vector<Expense> AppFeatures::expenses(const QString& vehicleId) { return owner().expenses().entries(vehicleId); }

rt::Task<void> AppFeatures::storeExpense(Expense expense) {
    auto t = owner().expenses().save(std::move(expense));
    co_await std::move(t);
}

rt::Task<void> AppFeatures::syncExpenses(QString vehicleId) {
    auto t = owner().syncExpenses(std::move(vehicleId));
    co_await std::move(t);
}

rt::Task<void> AppFeatures::saveExpense(Expense expense) {
    auto t = owner().saveExpense(std::move(expense));
    co_await std::move(t);
}

rt::Task<void> AppFeatures::deleteExpense(QString vehicleId, QString expenseId) {
    auto t = owner().deleteExpense(std::move(vehicleId), std::move(expenseId));
    co_await std::move(t);
}

bool AppFeatures::tripMeasuring() { return tracker_->running(); }
double AppFeatures::tripKm() { return tracker_->km(); }

rt::Task<bool> AppFeatures::startTrip(QString vehicleId, QString title, QString text) {
    auto t = tracker_->start(std::move(vehicleId), std::move(title), std::move(text));
    co_return co_await std::move(t);
}

rt::Task<void> AppFeatures::finishTrip() {
    const rt::LiveToken alive = live_.token();
    auto s = tracker_->stop();
    const std::optional<StoppedTrip> stopped = co_await std::move(s);
    if (!alive || !stopped) co_return;
    auto k = work().takeKm(stopped->km);
    co_await std::move(k);
}

rt::Task<void> AppFeatures::forgetTrip() {
    auto t = tracker_->forget();
    co_await std::move(t);
}

bool AppFeatures::hasUnfinishedTrip() { return tracker_->unfinished().has_value(); }

rt::Task<void> AppFeatures::keepUnfinishedTrip() {
    const std::optional<UnfinishedTrip> left = tracker_->unfinished();
    if (!left) co_return;
    const rt::LiveToken alive = live_.token();
    {
        auto f = tracker_->forget();
        co_await std::move(f);
        if (!alive) co_return;
    }
    auto k = work().takeKm(left->km);
    co_await std::move(k);
}

// ---- the maker ----

std::unique_ptr<AppFeatures> WiredFeatures::makeFeatures(AppController& app) {
    return std::make_unique<AppFeatures>(app, devices_, controllerCalls(app));
}

}  // namespace mer
