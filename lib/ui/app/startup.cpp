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
#include "lib/core/dashcam/dashcam.h"
#include "runtime/app_paths.h"

#include <QLocale>
#include <exception>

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

void step(const StartupParts& parts, const char* name) {
    if (parts.onStep) parts.onStep(QString::fromLatin1(name));
}

}  // namespace startup_impl

StartupParts programParts(std::shared_ptr<tk::FileChooser> files, rt::Clock& clock) {
    StartupParts p;
    p.clock = &clock;
    p.setUpDesktop = [files] { setUpDesktop(files); };
    p.openKv = startup_impl::openPrefs;
    p.makeScheduler = [](KvStore& kv) { return createNoticeScheduler(&kv); };
    p.openBlobs = startup_impl::openBlobs;
    p.makeHttp = [&clock] { return rt::makeQtHttpClient(clock); };
    p.makeSecrets = []() -> std::unique_ptr<SecretStore> { return SystemSecretStore::open(); };
    p.makeSoundPlayer = [] { return createSoundPlayer(); };
    p.deviceLocales = startup_impl::systemLanguageTags;
    p.supportFolder = rt::appSupportDir();
    return p;
}

// ------------------------------------------------------------- features

std::unique_ptr<AppFeatures> programFeatures(StartedApp& app, AppController& controller, const FeaturesOver& make) {
    FeatureDevices devices = FeatureDevices::desktop(app.desktopDevices(), app.scheduler(), app.monitorLinks());
    // The drive monitor's alerts show in the window; a hidden window hands
    // them to the notice scheduler.
    auto monitorHost = std::make_shared<DeviceMonitorHost>(controller, &app.scheduler(), [] {
        const AppLifeState s = appLifecycle().state();
        return s == AppLifeState::hidden || s == AppLifeState::paused;
    });
    devices.monitorHost = monitorHost;
    std::unique_ptr<AppFeatures> f =
        make ? make(controller, std::move(devices))
             : std::make_unique<AppFeatures>(controller, std::move(devices), controllerCalls(controller));
    return f;
}

// ------------------------------------------------------------- the sequence

rt::Task<void> startApp(StartupParts parts, StartedApp& into) {
    using startup_impl::step;

    // The UI runtime exists (the host made it before calling us) and Qt's
    // locale data needs no loading.
    step(parts, "desktop");
    if (parts.setUpDesktop) parts.setUpDesktop();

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
    d.supportedLocales = appLanguages();

    // The reminders switch, the push service, the sound player and the
    // services beside the core, made with the controller; phone notices may
    // be offered.
    step(parts, "hooks");
    into.reminderSwitch = [](bool, QString) -> rt::Task<void> { co_return; };
    d.push = &into.push_;
    d.sound = into.sound_.get();
    {
        StartedApp* a = &into;
        auto make = parts.makeFeatures;
        d.makeFeatures = [a, make](AppController& controller) {
            return make ? make(*a, controller) : programFeatures(*a, controller);
        };
    }
    d.vehicleTitler = [a = &into](const Vehicle& vehicle, const QString& lang) {
        const auto l = lookupAppLocalizations(lang);
        return vehicleTitleIn(lang, *l, a->controller().catalog().bundle(), vehicle);
    };
    into.controller_ = std::make_unique<AppController>(std::move(d));
    AppController& app = *into.controller_;
    into.features_ = app.features();
    {
        AppFeatures* features = into.features_;
        into.collectParking = [features] { rt::spawn(features->parking().collect()); };
    }
    {
        const QString folder = parts.supportFolder;
        into.startDashCam = [c = &app, folder] { rt::spawn(c->startDashCam(folder)); };
        into.wakeDashCam = [c = &app] { rt::spawn(c->dashcam().onForeground()); };
    }
    app.noticesSupported = true;

    step(parts, "init");
    {
        auto init = app.init();
        co_await std::move(init);
    }

    // The notices' words follow the app language and the catalog of the moment.
    step(parts, "notice words");
    StartedApp* a = &into;
    into.noticeWriter = [a](const PlannedNotice& notice) {
        AppController& c = a->controller();
        const KitNoticeWords words(c.localeCode(), c.catalog().sharedBundle());
        return writeNotice(words, c.vehicles(), notice);
    };
    into.channelNamer = [a] {
        AppController& c = a->controller();
        const KitNoticeWords words(c.localeCode(), c.catalog().sharedBundle());
        return noticeChannelName(words);
    };
    app.noticeText = into.noticeWriter;
    into.features_->noticeText = into.noticeWriter;
    into.features_->channelName = into.channelNamer;
    into.features_->channel = into.reminderSwitch;

    step(parts, "root");
    into.routes_ = std::make_unique<AppRouteHost>(app, appNavigatorKey());
    parts.showRoot(std::make_shared<LifecycleRoot>(LifecycleRoot::Args{
        .app = &app,
        .collectParking = [a] {
            if (a->collectParking) a->collectParking();
        },
        .wakeDashCam = [a] {
            if (a->wakeDashCam) a->wakeDashCam();
        },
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
    if (into.collectParking) into.collectParking();
    step(parts, "dashcam");
    if (into.startDashCam) into.startDashCam();
    step(parts, "sync");
    rt::spawn([](AppController* c) -> rt::Task<void> {
        auto sync = c->syncAll();
        co_await std::move(sync);
    }(&app));
    step(parts, "poll");
    app.startPolling();
}

}  // namespace mer
