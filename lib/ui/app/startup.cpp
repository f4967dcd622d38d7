#include "lib/ui/app/startup.h"

#include "lib/core/carlog/owner/notice_text.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/l10n/app_localizations.h"
#include "lib/l10n/languages.h"
#include "lib/ui/app/app_routes.h"
#include "lib/ui/app/mervane_app.h"
#include "lib/ui/app/theme.h"
#include "lib/ui/drive/monitor_words.h"
#include "lib/ui/kit/notice_words.h"
#include "lib/ui/kit/vehicle_titles.h"
#include "lib/core/carlog/places/parking.h"
#include "lib/core/dashcam/camera_socket.h"
#include "lib/core/dashcam/dashcam.h"
#include "runtime/app_paths.h"
#include "runtime/net.h"

#include <QLocale>
#include <QUrl>
#include <exception>

namespace mer {

QString KitVehicleTitler::title(const Vehicle& vehicle, const QString& lang) {
    const auto l = lookupAppLocalizations(lang);
    return vehicleTitleIn(lang, *l, app_.controller().catalog().bundle(), vehicle);
}

StartedApp::StartedApp() = default;

StartedApp::~StartedApp() {
    // The routes and the controller use everything declared before them.
    routes_.reset();
    if (controller_) controller_->dispose();
    controller_.reset();
}

// ------------------------------------------------------------- the parts

namespace startup_impl {

QStringList systemLanguageTags() {
    // Qt gives them most preferred first, as language-script-region tags.
    return QLocale::system().uiLanguages();
}

void step(const std::function<void(const QString& step)>& onStep, const char* name) {
    if (onStep) onStep(QString::fromLatin1(name));
}
void step(const StartupParts& parts, const char* name) { step(parts.onStep, name); }

class SystemLanguages final : public DeviceLanguages {
public:
    QStringList tags() override { return systemLanguageTags(); }
};

// The platform's features over the app being started.
class PlatformFeatures final : public FeatureMaker {
public:
    PlatformFeatures(StartupPlatform& platform, StartedApp& app) : platform_(platform), app_(app) {}
    std::unique_ptr<AppFeatures> makeFeatures(AppController& controller) override {
        return platform_.makeFeatures(app_, controller);
    }

private:
    StartupPlatform& platform_;
    StartedApp& app_;
};

}  // namespace startup_impl

ProgramPlatform::ProgramPlatform(std::shared_ptr<tk::FileChooser> files, rt::Clock& clock)
    : files_(std::move(files)), clock_(clock) {}

void ProgramPlatform::setUpDesktop() { mer::setUpDesktop(files_); }

rt::Task<std::unique_ptr<KvStore>> ProgramPlatform::openKv() {
    auto open = PrefsKvStore::open();
    std::unique_ptr<KvStore> kv = co_await std::move(open);
    co_return kv;
}

std::unique_ptr<NoticeScheduler> ProgramPlatform::makeScheduler(KvStore& kv) { return createNoticeScheduler(kv); }

rt::Task<std::unique_ptr<BlobStore>> ProgramPlatform::openBlobs() {
    auto open = openBlobStore();
    std::unique_ptr<BlobStore> blobs = co_await std::move(open);
    co_return blobs;
}

std::unique_ptr<rt::HttpClient> ProgramPlatform::makeHttp() { return rt::makeQtHttpClient(clock_); }

std::unique_ptr<SecretStore> ProgramPlatform::makeSecrets() { return SystemSecretStore::open(); }

std::unique_ptr<DeviceSoundPlayer> ProgramPlatform::makeSoundPlayer() { return createSoundPlayer(); }

std::unique_ptr<AppFeatures> ProgramPlatform::makeFeatures(StartedApp& app, AppController& controller) {
    return programFeatures(app, controller);
}

std::unique_ptr<DeviceSteps> ProgramPlatform::deviceSteps(AppController& app, const QString& supportFolder) {
    return std::make_unique<ProgramDeviceSteps>(app, supportFolder);
}

DeviceLanguages& systemLanguages() {
    static startup_impl::SystemLanguages languages;
    return languages;
}

StartupParts programParts(ProgramPlatform& platform, StartupHost& host, rt::Clock& clock) {
    return StartupParts{
        .clock = clock,
        .platform = platform,
        .host = host,
        .deviceLocales = systemLanguages(),
        .lifecycle = appLifecycle(),
        .cameraReach = deviceReach(clock),
        .supportFolder = rt::appSupportDir(),
    };
}

ProgramDeviceSteps::ProgramDeviceSteps(AppController& app, QString supportFolder)
    : app_(app), supportFolder_(std::move(supportFolder)) {}

// The controller is never without its features once built.
void ProgramDeviceSteps::collectParking() { rt::spawn(app_.features()->parking().collect()); }

void ProgramDeviceSteps::wakeDashCam() { rt::spawn(app_.dashcam().onForeground()); }

void ProgramDeviceSteps::startDashCam() { rt::spawn(app_.startDashCam(supportFolder_)); }

// ------------------------------------------------------------- features

NoticeWording programNoticeWording(AppController& controller) {
    AppController* c = &controller;
    return NoticeWording(
        [c](const PlannedNotice& notice) {
            const KitNoticeWords words(c->localeCode(), c->catalog().sharedBundle());
            return writeNotice(words, c->vehicles(), notice);
        },
        [c] {
            const KitNoticeWords words(c->localeCode(), c->catalog().sharedBundle());
            return noticeChannelName(words);
        },
        [](bool, QString) -> rt::Task<void> { co_return; });
}

std::unique_ptr<AppFeatures> programFeatures(StartedApp& app, AppController& controller) {
    return programFeatures(app, controller, [](AppController& c, FeatureDevices devices) {
        return std::make_unique<AppFeatures>(c, std::move(devices), controllerCalls(c));
    });
}

std::unique_ptr<AppFeatures> programFeatures(StartedApp& app, AppController& controller, const FeaturesOver& make) {
    // The drive monitor's alerts show in the window; a hidden window hands
    // them to the notice scheduler.
    app.monitorHost_ = std::make_unique<DeviceMonitorHost>(controller, app.scheduler(), [] {
        const AppLifeState s = appLifecycle().state();
        return s == AppLifeState::hidden || s == AppLifeState::paused;
    });
    DesktopDevices& own = app.desktopDevices();
    return make(controller, FeatureDevices{
                                .notices = app.scheduler(),
                                .parkingSource = own.parking,
                                .trips = own.trips,
                                .driveLink = own.driveLink,
                                .monitorHost = *app.monitorHost_,
                                .monitorLinks = app.monitorLinks(),
                                .wording = programNoticeWording(controller),
                            });
}

// ------------------------------------------------------------- the sequence

rt::Task<void> startApp(StartupParts parts, StartedApp& into) {
    using startup_impl::step;

    // The UI runtime exists (the host made it before calling us) and Qt's
    // locale data needs no loading.
    step(parts, "desktop");
    parts.platform.setUpDesktop();

    step(parts, "kv");
    {
        auto open = parts.platform.openKv();
        into.kv_ = co_await std::move(open);
    }
    step(parts, "scheduler");
    into.scheduler_ = parts.platform.makeScheduler(*into.kv_);
    step(parts, "blobs");
    {
        auto open = parts.platform.openBlobs();
        into.blobs_ = co_await std::move(open);
    }
    step(parts, "http");
    into.http_ = parts.platform.makeHttp();
    into.secrets_ = parts.platform.makeSecrets();
    step(parts, "sound");
    into.sound_ = parts.platform.makeSoundPlayer();

    step(parts, "controller");
    // The push service, the sound player and the services beside the core
    // (with the words of the phone notices), made with the controller; phone
    // notices may be offered.
    step(parts, "hooks");
    startup_impl::PlatformFeatures features(parts.platform, into);
    into.controller_ = std::make_unique<AppController>(AppController::Deps{
        .blobs = *into.blobs_,
        .kv = *into.kv_,
        .secrets = *into.secrets_,
        .client = *into.http_,
        .clock = parts.clock,
        .push = into.push_,
        .sound = *into.sound_,
        .features = features,
        .deviceLocales = parts.deviceLocales,
        .vehicleTitler = into.titler_,
        .cameraReach = parts.cameraReach,
        .defaultServerUrl = parts.defaultServerUrl,
        .supportedLocales = appLanguages(),
    });
    AppController& app = *into.controller_;
    into.features_ = app.features();
    into.devices_ = parts.platform.deviceSteps(app, parts.supportFolder);
    DeviceSteps* devices = into.devices_.get();
    app.noticesSupported = true;

    step(parts, "init");
    {
        auto init = app.init();
        co_await std::move(init);
    }

    step(parts, "root");
    into.routes_ = std::make_unique<AppRouteHost>(app, appNavigatorKey());
    parts.host.showRoot(std::make_shared<LifecycleRoot>(LifecycleRoot::Args{
        .app = app,
        .resume = *devices,
        .events = parts.lifecycle,
    }));

    // ---- after the first screen ----
    // The car-screen feed has nothing to do on the desktop.
    RouteHost* routes = into.routes_.get();
    if (app.phoneReminders()) {
        step(parts, "launch notice");
        std::optional<QString> payload;
        try {
            auto launch = into.scheduler_->launchPayload();
            payload = co_await std::move(launch);
        } catch (...) {
            payload.reset();  // counts as no payload
        }
        if (payload)
            parts.host.afterFrame([routes, p = *payload] { rt::spawn(openNotice(*routes, p)); });
        rt::spawn(into.features_->replanNotices());
    }
    if (app.phoneReminders()) {
        step(parts, "push channels");
        const auto words = lookupAppLocalizations(app.localeCode());
        rt::spawn(into.push_.setUpChannels(words->pushChannelMessages(), words->pushChannelOffers()));
        // The push message that started the app: this edition never has one.
        rt::spawn([](SilentPush* push) -> rt::Task<void> {
            auto launched = push->launched();
            co_await std::move(launched);
        }(&into.push_));
    }
    // No link or shared file reaches this edition from the system; a shared
    // file is still looked for once the first frame is up.
    step(parts, "shared file");
    parts.host.afterFrame([routes] { rt::spawn(openShared(*routes)); });
    step(parts, "parking");
    devices->collectParking();
    // The dash camera, the first sync and the poll start once the first frame
    // is drawn: the first page needs none of them, and their start (the
    // network's threads, the first request) came before that frame.
    parts.host.afterFrame([onStep = parts.onStep, devices, a = &app] {
        // The service's first answer over TLS needs the TLS back-end, which
        // loads off the window's thread meanwhile.
        if (QUrl(a->serverUrl()).scheme() == u"https") rt::net::loadTlsAside();
        step(onStep, "dashcam");
        devices->startDashCam();
        step(onStep, "sync");
        rt::spawn([](AppController* c) -> rt::Task<void> {
            auto sync = c->syncAll();
            co_await std::move(sync);
        }(a));
        step(onStep, "poll");
        a->startPolling();
    });
}

}  // namespace mer
