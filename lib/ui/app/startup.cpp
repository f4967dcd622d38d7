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
#include <stdexcept>

namespace mer {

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

rt::Task<std::unique_ptr<KvStore>> openPrefs() {
    auto open = PrefsKvStore::open();
    std::unique_ptr<KvStore> kv = co_await std::move(open);
    co_return kv;
}

rt::Task<std::unique_ptr<BlobStore>> openBlobs() {
    auto open = openBlobStore();
    std::unique_ptr<BlobStore> blobs = co_await std::move(open);
    co_return blobs;
}

void step(const std::function<void(const QString& step)>& onStep, const char* name) {
    if (onStep) onStep(QString::fromLatin1(name));
}
void step(const StartupParts& parts, const char* name) { step(parts.onStep, name); }

// Refuses parts without one of the required ones, before anything is opened.
void requireParts(const StartupParts& p) {
    if (!p.clock || !p.setUpDesktop || !p.openKv || !p.makeScheduler || !p.openBlobs || !p.makeHttp || !p.makeSecrets ||
        !p.makeSoundPlayer || !p.deviceLocales || !p.makeFeatures || !p.deviceSteps || !p.showRoot || !p.afterFrame ||
        !p.lifecycle || !p.cameraReach.connect || !p.cameraReach.phoneAddress)
        throw std::invalid_argument("the start-up needs every part of the platform but the step log");
}

}  // namespace startup_impl

StartupParts programParts(std::shared_ptr<tk::FileChooser> files, rt::Clock& clock) {
    StartupParts p;
    p.clock = &clock;
    p.setUpDesktop = [files] { setUpDesktop(files); };
    p.openKv = startup_impl::openPrefs;
    p.makeScheduler = [](KvStore& kv) { return createNoticeScheduler(kv); };
    p.openBlobs = startup_impl::openBlobs;
    p.makeHttp = [&clock] { return rt::makeQtHttpClient(clock); };
    p.makeSecrets = []() -> std::unique_ptr<SecretStore> { return SystemSecretStore::open(); };
    p.makeSoundPlayer = [] { return createSoundPlayer(); };
    p.deviceLocales = startup_impl::systemLanguageTags;
    p.supportFolder = rt::appSupportDir();
    p.cameraReach = deviceReach(clock);
    p.makeFeatures = [](StartedApp& app, AppController& controller) { return programFeatures(app, controller); };
    p.deviceSteps = programDeviceSteps;
    p.lifecycle = &appLifecycle();
    return p;
}

DeviceSteps programDeviceSteps(AppController& app, QString supportFolder) {
    AppFeatures* features = app.features();
    if (!features) throw std::invalid_argument("the program's devices need the controller's features");
    return DeviceSteps{
        .resume = {.collectParking = [features] { rt::spawn(features->parking().collect()); },
                   .wakeDashCam = [c = &app] { rt::spawn(c->dashcam().onForeground()); }},
        .startDashCam = [c = &app, folder = std::move(supportFolder)] { rt::spawn(c->startDashCam(folder)); },
    };
}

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
    FeatureDevices devices = FeatureDevices::desktop(app.desktopDevices(), app.scheduler(), app.monitorLinks(),
                                                     programNoticeWording(controller));
    // The drive monitor's alerts show in the window; a hidden window hands
    // them to the notice scheduler.
    auto monitorHost = std::make_shared<DeviceMonitorHost>(controller, app.scheduler(), [] {
        const AppLifeState s = appLifecycle().state();
        return s == AppLifeState::hidden || s == AppLifeState::paused;
    });
    devices.monitorHost = monitorHost;
    return make(controller, std::move(devices));
}

// ------------------------------------------------------------- the sequence

rt::Task<void> startApp(StartupParts parts, StartedApp& into) {
    using startup_impl::step;
    startup_impl::requireParts(parts);

    // The UI runtime exists (the host made it before calling us) and Qt's
    // locale data needs no loading.
    step(parts, "desktop");
    parts.setUpDesktop();

    step(parts, "kv");
    {
        auto open = parts.openKv();
        into.kv_ = co_await std::move(open);
    }
    step(parts, "scheduler");
    into.scheduler_ = parts.makeScheduler(*into.kv_);
    step(parts, "blobs");
    {
        auto open = parts.openBlobs();
        into.blobs_ = co_await std::move(open);
    }
    step(parts, "http");
    into.http_ = parts.makeHttp();
    into.secrets_ = parts.makeSecrets();
    step(parts, "sound");
    into.sound_ = parts.makeSoundPlayer();

    step(parts, "controller");
    AppController::Deps d;
    d.blobs = into.blobs_.get();
    d.kv = into.kv_.get();
    d.secrets = into.secrets_.get();
    d.client = into.http_.get();
    d.clock = parts.clock;
    d.defaultServerUrl = parts.defaultServerUrl;
    d.deviceLocales = parts.deviceLocales;
    d.cameraReach = parts.cameraReach;
    d.supportedLocales = appLanguages();

    // The push service, the sound player and the services beside the core
    // (with the words of the phone notices), made with the controller; phone
    // notices may be offered.
    step(parts, "hooks");
    d.push = &into.push_;
    d.sound = into.sound_.get();
    {
        StartedApp* a = &into;
        auto make = parts.makeFeatures;
        d.makeFeatures = [a, make](AppController& controller) { return make(*a, controller); };
    }
    d.vehicleTitler = [a = &into](const Vehicle& vehicle, const QString& lang) {
        const auto l = lookupAppLocalizations(lang);
        return vehicleTitleIn(lang, *l, a->controller().catalog().bundle(), vehicle);
    };
    into.controller_ = std::make_unique<AppController>(std::move(d));
    AppController& app = *into.controller_;
    into.features_ = app.features();
    if (!into.features_) throw std::invalid_argument("the start-up's features maker made no features");
    const DeviceSteps devices = parts.deviceSteps(app, parts.supportFolder);
    if (!devices.resume.collectParking || !devices.resume.wakeDashCam || !devices.startDashCam)
        throw std::invalid_argument("the start-up needs every step of the devices");
    app.noticesSupported = true;

    step(parts, "init");
    {
        auto init = app.init();
        co_await std::move(init);
    }

    step(parts, "root");
    into.routes_ = std::make_unique<AppRouteHost>(app, appNavigatorKey());
    parts.showRoot(std::make_shared<LifecycleRoot>(LifecycleRoot::Args{
        .app = &app,
        .resume = devices.resume,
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
            parts.afterFrame([routes, p = *payload] { rt::spawn(openNotice(*routes, p)); });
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
    parts.afterFrame([routes] { rt::spawn(openShared(*routes)); });
    step(parts, "parking");
    devices.resume.collectParking();
    // The dash camera, the first sync and the poll start once the first frame
    // is drawn: the first page needs none of them, and their start (the
    // network's threads, the first request) came before that frame.
    parts.afterFrame([onStep = parts.onStep, startDashCam = devices.startDashCam, a = &app] {
        // The service's first answer over TLS needs the TLS back-end, which
        // loads off the window's thread meanwhile.
        if (QUrl(a->serverUrl()).scheme() == u"https") rt::net::loadTlsAside();
        step(onStep, "dashcam");
        startDashCam();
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
