// The controller's construction, start-up, services, getters and the
// session and account actions.
#include "lib/controller/app_controller.h"

#include "lib/controller/feature_wiring.h"
#include "lib/core/assistant/assistant_repo.h"
#include "lib/core/base/json_read.h"
#include "lib/core/base/typed_number.h"
#include "lib/core/carlog/carlog_stores.h"
#include "lib/core/carlog/form_drafts.h"
#include "lib/core/carlog/shared_figures.h"
#include "lib/core/carlog/units.h"
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/dashcam/dashcam.h"
#include "lib/core/desk/offline/offline.h"
#include "lib/core/diagnosis/car_scans.h"
#include "lib/core/diagnosis/outlook_repo.h"
#include "lib/core/diagnosis/scan_history.h"
#include "lib/core/directory/directory_images.h"
#include "lib/core/directory/directory_repo.h"
#include "lib/core/looks/own_themes.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "lib/core/store/shop_repo.h"
#include "lib/core/directory/directory_images.h"
#include "runtime/time.h"

#include <stdexcept>
#include <utility>

namespace mer {

namespace {

// Builds the controller's services in dependency order, restores the saved state and carries out
// session and account actions. The constructor makes the network client, session, catalog, desk,
// dash camera and car log, then the features, which borrow the controller; smaller repositories
// are made by their getters on first use. init() then fills settings, server address, session and
// garage from the key-value store, settling the address before the session is loaded. The session
// calls back through SessionSide to sync or drop data. Background coroutines hold tokens of live_,
// which the destructor kills, so they can tell that the controller has gone.
QString key(const char* k) { return QString::fromLatin1(k); }

// A flag is on only when the stored text is exactly 1. A missing key or another text, such as
// true, reads as off, so a new flag starts off until something writes it.
bool flagOf(const KvStore& kv, const char* k) { return kv.getString(key(k)) == QStringLiteral("1"); }

}  // namespace

// What the session asks of the controller, served by the controller.
class AppController::SessionSide final : public SessionEvents {
public:
    // Keeps a plain reference. The controller owns this object through sessionSide_, so the
    // reference must not be handed to anything that outlives the controller.
    explicit SessionSide(AppController& app) : app_(app) {}
    rt::Task<void> pushGarage() override { return app_.pushGarage(); }
    rt::Task<void> syncPending() override { return app_.syncPendingLogs(); }
    rt::Task<void> resetFeeds() override { return app_.resetFeeds(); }
    rt::Task<void> syncAll() override { return app_.syncAll(); }
    rt::Task<void> stopPush() override { return app_.stopPush(); }
    rt::Task<void> dropUserData() override { return app_.dropUserData(); }
    void notify() override { app_.notifyListeners(); }
    void setOnline(bool online) override { app_.sawService(online); }

private:
    AppController& app_;
};

// The services in deps are kept as addresses, so their owner must keep them alive longer than the
// controller. The reach, default address, platform and locale list are moved out of deps; code
// below reads them from d_, because the members of deps are left in a moved-from state.
AppController::AppController(Deps deps)
    : d_{.blobs = &deps.blobs,
         .kv = &deps.kv,
         .secrets = &deps.secrets,
         .client = &deps.client,
         .clock = &deps.clock,
         .push = &deps.push,
         .sound = &deps.sound,
         .deviceLocales = &deps.deviceLocales,
         .vehicleTitler = &deps.vehicleTitler,
         .cameraReach = std::move(deps.cameraReach),
         .defaultServerUrl = std::move(deps.defaultServerUrl),
         .platform = std::move(deps.platform),
         .supportedLocales = std::move(deps.supportedLocales)} {
    ApiClient::Config c;
    c.client = d_.client;
    // The address is given as a callback because serverUrl_ is not settled until init(), long
    // after this client is built. A copied value would freeze the address as it stands now.
    c.serverUrl = [this] { return serverUrl_; };
    // session_ is still null here, since the session itself needs the finished client. The check
    // makes a token request in that gap give no token instead of following a null pointer.
    c.token = [this] { return session_ ? session_->token() : std::nullopt; };
    c.locale = [this] { return localeCode(); };
    c.region = [this] { return regionOf(d_.deviceLocales->tags()); };
    c.platform = d_.platform;
    c.timeout = std::chrono::milliseconds(12000);
    api_ = std::make_unique<ApiClient>(std::move(c));

    // Must exist before the session, which is given a reference to it on the next step.
    sessionSide_ = std::make_unique<SessionSide>(*this);
    session_ = std::make_unique<Session>(*api_, *d_.kv, *d_.secrets, [this] { return localeCode(); }, d_.platform,
                                         *sessionSide_);

    catalog_ = std::make_unique<CatalogSync>(*api_, *d_.kv, *d_.blobs, *d_.clock);

    ApiClient* api = api_.get();
    // Taken after session_ is made, because authedRun() copies the raw session pointer at this
    // moment. Called earlier it would capture null.
    const AuthedRun run = authedRun();
    DeskSync::SendFn send = [api, run](QByteArray method, QString path, std::optional<rt::Json> body,
                                       ApiHeaders headers, std::optional<ApiQuery> query,
                                       std::optional<std::chrono::milliseconds> timeout) -> rt::Task<rt::Json> {
        // The inner lambda copies the arguments and passes them on as copies, so it can be called
        // more than once with the same request. Note the order: the desk hands over headers before
        // query, while direct() takes query before headers.
        auto t = runAuthedFor<rt::Json>(run, [api, method, path, body, headers, query, timeout] {
            return api->direct(method, path, body, query, headers, timeout);
        });
        co_return co_await std::move(t);
    };
    // Reads as the text that came: a long answer is kept and handed on as it is.
    DeskSync::FetchFn fetch = [api, run](QString path, std::optional<ApiQuery> query,
                                         std::optional<std::chrono::milliseconds> timeout) -> rt::Task<rt::HttpResponse> {
        auto t = runAuthedFor<rt::HttpResponse>(run, [api, path, query, timeout]() -> rt::Task<rt::HttpResponse> {
            auto sent = api->send("GET", api->apiUrl(path, query), {.timeout = timeout});
            rt::HttpResponse response = co_await std::move(sent);
            // The status is judged inside the authorised step, so an error answer fails there and
            // is not returned to the desk as if it were content. For example, 204 passes and 304
            // goes to fail().
            if (response.status < 200 || response.status > 299) ApiClient::fail(response);
            co_return response;
        });
        co_return co_await std::move(t);
    };
    desk_ = std::make_unique<DeskSync>(
        *d_.blobs, *d_.kv, std::move(send), std::move(fetch),
        [this]() -> std::optional<qint64> {
            // Asked through a callback, so the desk sees the workshop of the user signed in at
            // that moment. The id is unset for guests and for workshops that are not verified.
            const auto p = place();
            return p ? std::optional<qint64>(p->id) : std::nullopt;
        },
        *d_.clock, [this] { return user() ? user()->id : QString(); });

    // The name callback holds a live token as well as this, and answers with an empty name once
    // the controller has been destroyed.
    dashcam_ = std::make_unique<DashCam>(*d_.kv, *d_.client, *d_.clock, d_.cameraReach,
                                         [this, alive = live_.token()] { return alive ? dashCarName() : QString(); });
    carlog_ = std::make_unique<CarLogStores>(*d_.kv);
    // Points into the stores owned by carlog_, so replacing carlog_ would leave this pointer
    // dangling.
    log_ = &carlog_->log;

    // Last: the features are made over the controller's own services.
    features_ = deps.features.makeFeatures(*this);
    // Checked before the pointers below are set, since later calls use them without testing for
    // null.
    if (!features_) throw std::invalid_argument("the feature maker made no features");
    // This and the four pointers after it are different interfaces of the one features object.
    // features_ alone owns it; the others must never be deleted and are valid just as long as it
    // is.
    syncSteps_ = features_.get();
    records_ = features_.get();
    drop_ = features_.get();
    planner_ = features_.get();
    guide_ = features_.get();
}

ActionPorts& AppController::ports() { return features_->ports(); }

AppController::~AppController() {
    // Undoes the typing language that init() set, because that setting lives outside this object
    // and would otherwise survive it.
    setTypingLanguage({});
    disposed_ = true;
    poll_.cancel();
    live_.kill();
}

// Stops polling and listeners but leaves live_ alone, so tokens still read as alive after this.
// That is why the catalog load in init() tests disposed_ separately; a background step that
// notifies needs the same test.
void AppController::dispose() {
    disposed_ = true;
    poll_.cancel();
    disposeNotifier();
}

AuthedRun AppController::authedRun() {
    Session* s = session_.get();
    const rt::LiveToken alive = live_.token();
    return [s, alive](AuthedRequest request) -> rt::Task<void> {
        // The token is tested before the raw session pointer is touched. A runner kept by a
        // repository or by the desk then fails with a network error after the controller is gone.
        if (!alive) throw NetworkException(QStringLiteral("closed"));
        // The request yields nothing while authed() needs a result type, so a dummy true is
        // returned. Exceptions from the request pass through this wrapper to the session.
        auto t = s->authed<bool>([request]() -> rt::Task<bool> {
            co_await request();
            co_return true;
        });
        co_await std::move(t);
    };
}

DirectoryRepo& AppController::directoryRepo() {
    if (!directory_) directory_ = std::make_unique<DirectoryRepo>(*api_, *d_.kv, *d_.clock);
    return *directory_;
}

ShopRepo& AppController::shopRepo() {
    // A change in the shop repository wakes the home area alone, not every listener.
    if (!shop_) shop_ = std::make_unique<ShopRepo>(*api_, *d_.kv, authedRun(), [this] { notifyAreas({AppArea::home}); });
    return *shop_;
}

DirectoryImages& AppController::images() {
    if (!images_) images_ = std::make_unique<DirectoryImages>(*api_, *d_.blobs);
    return *images_;
}

UsageMeter& AppController::usage() {
    if (!usage_) usage_ = std::make_unique<UsageMeter>(*d_.kv, *d_.clock, d_.platform, [this] { notifyListeners(); });
    return *usage_;
}

AssistantRepo& AppController::assistant() {
    if (!assistant_) assistant_ = std::make_unique<AssistantRepo>(*api_, *d_.kv, *d_.clock);
    return *assistant_;
}

DirectoryImages& AppController::directoryImages() {
    if (!directoryImages_) directoryImages_ = std::make_unique<DirectoryImages>(*api_, *d_.blobs);
    return *directoryImages_;
}

const AiAccess& AppController::aiAccess() { return assistant().access(); }

LogRepo& AppController::log() { return carlog_->log; }

const LogView& AppController::logView() {
    if (!logView_) logView_ = std::make_unique<StoreView<LogRepo, LogView>>([this]() -> LogRepo& { return carlog_->log; });
    return *logView_;
}

CarBook& AppController::book() { return carlog_->book; }

CarBookView& AppController::carBook() { return carlog_->book; }

// ---- the parts of the features that screens reach ----

OwnerFeatures& AppController::owner() { return features_->owner(); }

OwnerLogOps& AppController::ownerLog() {
    if (!ownerLog_) ownerLog_ = std::make_unique<OwnerLogOps>([this]() -> OwnerFeatures& { return owner(); });
    return *ownerLog_;
}

const DiagGuide& AppController::guide() { return features_->guide(); }

std::vector<Expense> AppController::carExpenses(const QString& vehicleId) { return ports().expenses(vehicleId); }

std::vector<ServiceRecord> AppController::carRecords(const QString& vehicleId) { return ports().records(vehicleId); }

DriveMonitor& AppController::monitor() { return features_->monitor(); }

rt::Task<bool> AppController::startMonitor(std::optional<QString> vehicleId) {
    // The id is a by-value parameter and so lives in this coroutine's frame until the features
    // have finished with it.
    co_return co_await features_->startMonitor(std::move(vehicleId));
}

TripTracker& AppController::tracker() { return features_->tracker(); }

Parking& AppController::parking() { return features_->parking(); }

WorkDesk& AppController::work() { return features_->work(); }

NoticeScheduler& AppController::notices() { return features_->notices(); }

TrainingDesk& AppController::training() { return features_->training(); }

FormDrafts& AppController::drafts() {
    if (!drafts_) drafts_ = std::make_unique<FormDrafts>(*d_.kv);
    return *drafts_;
}

PhotoSlots AppController::photoSlots() { return PhotoSlots(*d_.blobs); }

MerUnits& AppController::units() {
    if (!units_) units_ = std::make_unique<MerUnits>(*d_.kv);
    return *units_;
}

ScanHistory& AppController::scans() {
    if (!scans_) scans_ = std::make_unique<ScanHistory>(*d_.kv);
    return *scans_;
}

SharedFiguresRepo& AppController::figures() {
    if (!figures_) figures_ = std::make_unique<SharedFiguresRepo>(*api_, *d_.kv, *d_.clock);
    return *figures_;
}

FaultOutlookRepo& AppController::outlook() {
    if (!outlook_) outlook_ = std::make_unique<FaultOutlookRepo>(*api_, *d_.kv, *d_.clock);
    return *outlook_;
}

CarScansRepo& AppController::carScans() {
    if (!carScans_) carScans_ = std::make_unique<CarScansRepo>(*api_, *d_.kv);
    return *carScans_;
}

rt::Task<void> AppController::init() {
    const rt::LiveToken alive = live_.token();
    co_await rt::ownedBy(alive);
    KvStore& kv = *d_.kv;
    // Settings are read before the session and garage, so the language and theme are in place for
    // whatever those steps notify. Without a stored choice the locale is system.
    localeChoice_ = kv.getString(key("prefs.locale")).value_or(QStringLiteral("system"));
    setTypingLanguage(localeCode());
    onboarded_ = flagOf(kv, "prefs.onboarded");
    themeMode_ = kv.getString(key("prefs.themeMode")).value_or(QStringLiteral("system"));
    uiSounds_ = flagOf(kv, "prefs.uiSounds");
    phoneReminders_ = flagOf(kv, "prefs.phoneReminders");
    pushOffers_ = flagOf(kv, "prefs.pushOffers");
    themeId_ = kv.getString(key("prefs.themeId"));
    themePerCar_ = flagOf(kv, "prefs.themePerCar");
    ownThemes().load();
    {
        co_await assistant().loadPack(*d_.blobs);
    }

    // MERVANE_SERVER_URL, else prefs.serverUrl, else the built-in address.
    const std::optional<QString> setting = kv.getString(key("prefs.serverUrl"));
    // A setting made of blanks counts as missing, so the default address is used instead of a
    // blank one.
    serverUrl_ = effectiveServerUrl(setting && !setting->trimmed().isEmpty() ? setting : d_.defaultServerUrl);
    // A plain-http server off this machine would read the device secret and
    // every password in the clear: the start ends here, before anything is sent.
    if (plainHttpOffMachine(serverUrl_))
        throw ApiException(0, QString::fromUtf16(kServerInsecureCode), QStringLiteral("plain http is allowed only on this machine"));
    // Recorded for the background checks when it changed, without holding up
    // the start: on a first start this write creates the store on disk, which
    // waits on the disk several times, so it is committed aside.
    if (kv.getString(key("state.serverUrl")) != serverUrl_)
        rt::spawn(kv.setAllInBackground({{key("state.serverUrl"), serverUrl_}}));
    simEnabled_ = flagOf(kv, "state.simEnabled");

    // The device identity, the token and the user.
    {
        // Comes after the address test: a refused address throws before the stored identity and
        // token are even loaded.
        co_await session_->load();
    }
    shopMode_ = flagOf(kv, "prefs.shopMode");

    // Emptied first so that a second init() does not list the cars twice. Below, a stored value
    // that is not an array gives an empty garage, and array items that are not objects are
    // skipped.
    vehicles_.clear();
    if (const auto list = kv.getJson(key("garage.vehicles")); list && list->is_array())
        for (const rt::Json& v : *list)
            if (v.is_object()) vehicles_.push_back(Vehicle::fromJson(v));
    currentId_ = kv.getString(key("garage.current"));
    if (const auto pending = kv.getJson(key("garage.pendingDeletes")); pending && pending->is_array())
        for (const QString& id : jStrList(*pending))
            if (!pendingDeletes_.contains(id)) pendingDeletes_.append(id);

    lastDataSyncAt_.reset();
    if (const auto at = kv.getString(key("state.lastDataSyncAt"))) lastDataSyncAt_ = rt::parseIso(*at);

    // The kept catalog is read on a worker thread: start-up and the first
    // screen do not wait for it. Listeners hear when it is in force, and again
    // when the world car list is merged into it.
    rt::spawn([](AppController* self, rt::LiveToken alive) -> rt::Task<void> {
        // This lambda gets the controller and token as parameters, not captures. The lambda is a
        // temporary that dies right after the spawn, and captures would die with it, while
        // parameters are kept in the coroutine's frame.
        co_await rt::ownedBy(alive);
        // Kept to compare addresses after the load: if the same bundle is still in force,
        // listeners are not woken for nothing.
        const std::shared_ptr<const CatalogBundle> before = self->catalog_->sharedBundle();
        co_await self->catalog_->load();
        if (self->disposed_) co_return;
        if (self->catalog_->sharedBundle() != before) self->notifyListeners();
        co_await self->catalog_->addWorld();
        if (!self->disposed_) self->notifyListeners();
    }(this, alive));
    directoryRepo().load();
    shopRepo().load();
    guide_->loadGuide();
    assistant().load();
    notifyListeners();
}

// ---- getters ----

int AppController::indexOf(const QString& vehicleId) const {
    // A linear search that returns -1 for an unknown id. The index holds only until vehicles_
    // changes, so look it up again after a co_await.
    for (std::size_t i = 0; i < vehicles_.size(); ++i)
        if (vehicles_[i].id == vehicleId) return int(i);
    return -1;
}

bool AppController::isDirty(const QString& vehicleId) const {
    const int i = indexOf(vehicleId);
    return i >= 0 && vehicles_[std::size_t(i)].dirty;
}

// Falls back to the first car when no current id is stored or when it names a car no longer in the
// garage. With cars A and B and a current id of C, the result is A. It returns a copy, so changing
// it does not change the garage.
std::optional<Vehicle> AppController::currentVehicle() const {
    if (currentId_) {
        const int i = indexOf(*currentId_);
        if (i >= 0) return vehicles_[std::size_t(i)];
    }
    if (!vehicles_.empty()) return vehicles_.front();
    return std::nullopt;
}

const Variant* AppController::currentVariant() const {
    const auto v = currentVehicle();
    if (!v || !v->variantId) return nullptr;
    // Points into the catalog's bundle, which a load can replace, so the pointer should be used at
    // once and not kept across a co_await.
    return catalog_->bundle().variant(*v->variantId);
}

// The catalog's variant wins; the snapshot stored with the car covers a variant the catalog does
// not hold, for instance while the catalog is still loading.
std::optional<QString> AppController::currentPowertrain() const {
    if (const Variant* variant = currentVariant()) return variant->powertrain;
    const auto v = currentVehicle();
    if (v && v->variantSnapshot && v->variantSnapshot->powertrain) return v->variantSnapshot->powertrain;
    return std::nullopt;
}

std::optional<QString> AppController::currentModelId() const {
    if (const Variant* variant = currentVariant()) return variant->modelId;
    return std::nullopt;
}

QString AppController::engine() const {
    const auto p = currentPowertrain();
    // Three groups come out of the powertrain: bev stays bev, hev and phev become hybrid, and
    // anything else, including an unknown powertrain, counts as ice.
    if (p == u"bev") return QStringLiteral("bev");
    if (p == u"hev" || p == u"phev") return QStringLiteral("hybrid");
    return QStringLiteral("ice");
}

VehicleContext AppController::vehicleContext() const {
    const auto v = currentVehicle();
    if (!v) return {};
    const std::optional<QString> fallback = v->variantSnapshot ? v->variantSnapshot->powertrain : std::nullopt;
    return VehicleContext::fromVariant(catalog_->bundle(), v->variantId.value_or(QString()), fallback);
}

std::shared_ptr<const std::vector<LogEntry>> AppController::currentLog() {
    // One shared empty list serves the calls without a car, so those calls allocate nothing and
    // return the same pointer.
    static const auto none = std::make_shared<const std::vector<LogEntry>>();
    const auto v = currentVehicle();
    if (!v) return none;
    return log_->snapshot(v->id);
}

bool AppController::currentLogLoaded() {
    const auto v = currentVehicle();
    // Having no car counts as loaded, because there is nothing to wait for and a screen would
    // otherwise wait for good.
    return !v || carLogLoaded(v->id, {CarLogPart::log});
}

// Answers at once and starts missing reads in the background; readStore() notifies when one ends,
// and the caller asks again then. The loop goes on after the first missing store so that the reads
// run side by side: if two stores are missing, one call starts both.
bool AppController::carLogLoaded(const QString& vehicleId, std::initializer_list<CarLogPart> stores) {
    bool all = true;
    for (const CarLogPart which : stores) {
        if (carlog_->loaded(which, vehicleId)) continue;
        all = false;
        // Part and car together make the key, so a read of one store does not block another store
        // of the same car. The key must be built exactly as in readStore(), which removes it.
        const QString read = QString::number(int(which)) + QLatin1Char(':') + vehicleId;
        if (storeReads_.contains(read)) continue;
        storeReads_.insert(read);
        rt::spawn(readStore(which, vehicleId));
    }
    return all;
}

rt::Task<void> AppController::readStore(CarLogPart which, QString vehicleId) {
    co_await rt::ownedBy(live_.token());
    std::exception_ptr failed;
    try {
        co_await carlog_->whenLoaded(which, vehicleId);
    } catch (...) {
        failed = std::current_exception();
    }
    // Removed before listeners are told, and after a failure too. A listener may call
    // carLogLoaded() straight away, and a key left behind would make it skip the read for ever.
    storeReads_.remove(QString::number(int(which)) + QLatin1Char(':') + vehicleId);
    notifyListeners();
    if (failed) std::rethrow_exception(failed);  // reported; the next look starts the read again
}

// The one gate for workshop features: a guest, a user without a shop or a shop with another status
// gets nothing. A fresh application therefore does not open the workshop until its status reads
// verified.
std::optional<MyPlace> AppController::place() const {
    const auto& u = user();
    if (!u || u->isGuest || !u->shop || u->shop->status != u"verified") return std::nullopt;
    return u->shop;
}

std::optional<Origin> AppController::origin() {
    // The device's own position is preferred and marked false; the chosen city's point is a
    // substitute and marked true, so callers can tell an exact origin from an approximate one.
    if (myLocation_) return Origin{*myLocation_, false};
    const std::optional<QString> key = directory().cityKey();
    if (const CityRef* city = key ? directory().directory().city(key) : nullptr) return Origin{city->point, true};
    return std::nullopt;
}

bool AppController::aiConsented() const { return flagOf(*d_.kv, kAiConsentKey); }

// ---- session and account ----

rt::Task<void> AppController::login(QString login, QString password) {
    co_await session_->login(std::move(login), std::move(password));
}

rt::Task<void> AppController::registerAccount(std::optional<QString> email, QString password, QString name,
                                              std::optional<QString> phone) {
    co_await session_->registerAccount(std::move(email), std::move(password), std::move(name), std::move(phone));
}

rt::Task<qint64> AppController::forgotPassword(QString email) {
    co_return co_await session_->forgotPassword(std::move(email));
}

rt::Task<void> AppController::resetPassword(QString email, QString code, QString password, bool signOutOthers) {
    co_await session_->resetPassword(std::move(email), std::move(code), std::move(password), signOutOthers);
}

rt::Task<void> AppController::logout() {
    co_await session_->logout();
}

rt::Task<void> AppController::refreshUser() {
    co_await session_->refreshUser();
}

rt::Task<void> AppController::completeOnboarding() {
    // Set before the write, so the flag already holds while the store is busy; listeners hear
    // after the write is done.
    onboarded_ = true;
    co_await d_.kv->setString(key("prefs.onboarded"), QStringLiteral("1"));
    notifyAreas({AppArea::account});
}

// Entries are matched as beginnings of keys, so state. keeps state.serverUrl, and a full name such
// as prefs.locale also keeps longer keys that start with it. prefs.shopMode matches none and is
// removed. A new key is deleted with the account unless it is covered here.
const QStringList& AppController::keptAfterDeletion() {
    static const QStringList kept{
        QStringLiteral("catalog."),       QStringLiteral("device."),          QStringLiteral("guide.json"),
        QStringLiteral("guide.etag"),     QStringLiteral("directory.json"),   QStringLiteral("directory.etag"),
        QStringLiteral("training."),      QStringLiteral("state."),           QStringLiteral("auth."),
        QStringLiteral("garage."),        QStringLiteral("prefs.locale"),     QStringLiteral("prefs.themeMode"),
        QStringLiteral("prefs.serverUrl"), QStringLiteral("prefs.onboarded"), QStringLiteral("prefs.uiSounds")};
    return kept;
}

// Pictures and files are removed by these beginnings alone. A new kind of user file needs its
// prefix added here, or it stays on the device after the account is deleted.
const QStringList& AppController::userBlobPrefixes() {
    // Vehicle photos, parking photos, paper photos, the assistant's answer
    // pack, the desk's kept files and the directory's images.
    static const QStringList prefixes{QStringLiteral("vphoto-"), QStringLiteral("parking-"),
                                      QStringLiteral("dphoto-"), QStringLiteral("ai-pack"),
                                      QStringLiteral("desk-"),   QStringLiteral("dir-")};
    return prefixes;
}

rt::Task<void> AppController::deleteAccount(std::optional<QString> password) {
    co_await rt::ownedBy(live_.token());
    rt::Json body = rt::Json::object();
    if (password) body["password"] = rt::fromQString(*password);
    ApiClient* api = api_.get();
    {
        // The server's deletion comes first: if it fails, for example on a wrong password, the
        // exception leaves here and nothing local has been removed.
        auto del = authed<rt::Json>([api, body] { return api->direct("DELETE", QStringLiteral("/me"), body); });
        co_await std::move(del);
    }
    {
        co_await stopPush();
    }
    {
        co_await session_->forgetSession();
    }
    // Walks the keys in the store, not a fixed list, so keys made from car ids, such as events.
    // followed by an id, are found too.
    for (const QString& k : d_.kv->keys()) {
        bool kept = false;
        for (const QString& prefix : keptAfterDeletion())
            if (k.startsWith(prefix)) kept = true;
        if (kept) continue;
        co_await d_.kv->remove(k);
    }
    for (const QString& prefix : userBlobPrefixes()) {
        co_await d_.blobs->removePrefixed(prefix);
    }
    notifyListeners();
}

rt::Task<QString> AppController::exportAccount() {
    co_await rt::ownedBy(live_.token());
    {
        // Syncs first, so that changes still waiting on this device can reach the server before it
        // writes the export.
        co_await syncAll();
    }
    ApiClient* api = api_.get();
    auto t = authed<rt::Json>([api] { return api->direct("GET", QStringLiteral("/me/export")); });
    const rt::Json answer = co_await std::move(t);
    co_return QString::fromStdString(answer.dump(2));
}

// ---- what the session asks of the controller ----

rt::Task<void> AppController::syncPendingLogs() {
    co_await rt::ownedBy(live_.token());
    // A copy, because the loop suspends and vehicles_ may change meanwhile, which would invalidate
    // iterators into it. The other loops over the garage below copy it for the same reason.
    const std::vector<Vehicle> garage = vehicles_;
    for (const Vehicle& v : garage) {
        for (const CarLogPart which : {CarLogPart::log, CarLogPart::records}) {
            // Both stores must be in memory before their pending entries are counted; a store not
            // yet read could look as if it had nothing to send.
            co_await carlog_->whenLoaded(which, v.id);
        }
        if (log_->pendingCount(v.id) > 0) {
            co_await log_->sync(*api_, v.id);
        }
        if (records_->recordsPending(v.id)) {
            co_await records_->syncRecords(v.id);
        }
    }
}

// Resets the sync cursors and drops the event feeds, in memory and in the store, but does not call
// drop() on the log as forgetVehicleData() does.
rt::Task<void> AppController::resetFeeds() {
    co_await rt::ownedBy(live_.token());
    const std::vector<Vehicle> garage = vehicles_;
    for (const Vehicle& v : garage) {
        co_await log_->resetCursor(v.id);
        {
            co_await records_->resetRecordsCursor(v.id);
        }
        feeds_.remove(v.id);
        co_await d_.kv->remove(QStringLiteral("events.") + v.id);
    }
}

// Clears what is kept under the car's id and leaves vehicles_ itself alone; the caller takes the
// car out of the list. The id is passed by value because it is still needed after several
// suspensions.
rt::Task<void> AppController::forgetVehicleData(QString vehicleId) {
    co_await rt::ownedBy(live_.token());
    feeds_.remove(vehicleId);
    {
        co_await d_.kv->remove(QStringLiteral("events.") + vehicleId);
    }
    {
        co_await log_->drop(vehicleId);
    }
    {
        co_await drop_->dropOwnerData(vehicleId);
    }
    co_await drop_->forgetParking(vehicleId);
}

rt::Task<void> AppController::dropUserData() {
    co_await rt::ownedBy(live_.token());
    // The cars' data goes first, while the garage still knows their ids. Once vehicles_ is
    // cleared, nothing here could name the keys to remove.
    const std::vector<Vehicle> garage = vehicles_;
    for (const Vehicle& v : garage) {
        co_await forgetVehicleData(v.id);
    }
    {
        co_await drop_->stopDevices();
    }
    const QStringList keys{QStringLiteral("monitor.drives"), QStringLiteral("shift.app"), QStringLiteral("shift.rent"),
                           QStringLiteral("shift.target"), QStringLiteral("shift.trip"), QStringLiteral("prefs.shopMode")};
    {
        co_await shopRepo().forget();
    }
    for (const QString& k : keys) {
        co_await d_.kv->remove(k);
    }
    // The fields in memory are reset along with their stored keys; with prefs.shopMode removed but
    // shopMode_ left on, the workshop mode would last until the next start.
    myShops_.reset();
    activeRepairs_.clear();
    shopMode_ = false;
    {
        co_await assistant().clear();
        co_await assistant().dropPack(*d_.blobs);
    }
    {
        co_await ownThemes().clear();
    }
    vehicles_.clear();
    currentId_.reset();
    feeds_.clear();
    pendingDeletes_.clear();
    // Comes last so that the emptied garage is what gets saved. Without it the next init() would
    // read the old cars back from the store.
    co_await persistGarage();
}

}  // namespace mer
