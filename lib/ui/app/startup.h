#pragma once
// The start of the application: the stores, the desktop forms of the phone
// services, the one AppController with everything it owns, its loading, the
// root screen, and then the background work after the first frame (the
// first sync and the 15-second poll among it).
//
// The steps run in a fixed order; each is reported to StartupParts::onStep
// by name as it begins. The program's parts (programParts) open the real
// stores under the application-support folder; tests hand in fakes.
#include "lib/controller/app_controller.h"
#include "lib/controller/feature_wiring.h"
#include "lib/controller/secret_store.h"
#include "lib/core/carlog/owner/owner_host.h"
#include "lib/core/dashcam/dc_link.h"
#include "lib/core/links/app_links.h"
#include "lib/core/notices/notice_scheduler.h"
#include "lib/core/storage/blob_store.h"
#include "lib/core/storage/kv_store.h"
#include "lib/ui/app/device_services.h"
#include "lib/ui/app/lifecycle.h"
#include "lib/ui/app/mervane_app.h"
#include "runtime/http_client.h"
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tk {
class FileChooser;
}

namespace mer {

class StartedApp;

// Makes a test's features over the program's devices (programFeatures).
using FeaturesOver = std::function<std::unique_ptr<AppFeatures>(AppController& controller, FeatureDevices devices)>;

// What the program does with its devices beside the controller: on coming
// back to the front it collects the parking spot and wakes the dash camera
// (its resume steps), after the first screen it starts the dash camera.
class DeviceSteps : public ResumeSteps {
public:
    virtual ~DeviceSteps() = default;
    virtual void startDashCam() = 0;
};

// This edition's: the features' parking collection and the controller's dash
// camera, which keeps its clips in `supportFolder`. The controller must
// outlive them.
class ProgramDeviceSteps final : public DeviceSteps {
public:
    ProgramDeviceSteps(AppController& app, QString supportFolder);
    void collectParking() override;
    void wakeDashCam() override;
    void startDashCam() override;

private:
    AppController& app_;
    QString supportFolder_;
};

// What the start-up makes its stores and devices with: the program's own
// (ProgramPlatform), a test's fakes.
class StartupPlatform {
public:
    // Installs the desktop picture picker.
    virtual void setUpDesktop() = 0;
    virtual rt::Task<std::unique_ptr<KvStore>> openKv() = 0;
    virtual std::unique_ptr<NoticeScheduler> makeScheduler(KvStore& kv) = 0;
    virtual rt::Task<std::unique_ptr<BlobStore>> openBlobs() = 0;
    virtual std::unique_ptr<rt::HttpClient> makeHttp() = 0;
    virtual std::unique_ptr<SecretStore> makeSecrets() = 0;
    virtual std::unique_ptr<DeviceSoundPlayer> makeSoundPlayer() = 0;
    // Makes the services beside the controller's core (the owner features,
    // parking, the drive monitor, the guide) as the controller is built
    // (programFeatures in the program).
    virtual std::unique_ptr<AppFeatures> makeFeatures(StartedApp& app, AppController& controller) = 0;
    // The steps of the devices beside the controller, once it is built with
    // its features (ProgramDeviceSteps in the program).
    virtual std::unique_ptr<DeviceSteps> deviceSteps(AppController& app, const QString& supportFolder) = 0;

protected:
    ~StartupPlatform() = default;
};

// Where the start-up shows the program: the host's window.
class StartupHost {
public:
    // Hands the root of the screen tree to the host, which shows it.
    virtual void showRoot(tk::WidgetPtr root) = 0;
    // Runs `fn` after the next frame has been drawn.
    virtual void afterFrame(std::function<void()> fn) = 0;

protected:
    ~StartupHost() = default;
};

// What the start-up takes from the platform. The platform and the host must
// last until the start-up ends, the rest for the life of the program.
struct StartupParts {
    rt::Clock& clock;
    StartupPlatform& platform;
    StartupHost& host;
    // The device's preferred language tags (systemLanguages() in the
    // program).
    DeviceLanguages& deviceLocales;
    // The program's lifecycle (appLifecycle() in the program).
    LifecycleEvents& lifecycle;
    // How the dash camera reaches a camera beyond HTTP (deviceReach in the
    // program).
    DcReach cameraReach;
    // The application-support folder (the dashcam keeps its clips inside).
    QString supportFolder;
    // Used when the user has set none (the environment may still replace it).
    QString defaultServerUrl = QString::fromLatin1(kDefaultServerUrl);
    // Told the name of each step as it begins (a start-up log); nobody may
    // be listening.
    std::function<void(const QString& step)> onStep;
};

// The real platform of this edition: the preferences plug-in's store, the
// "catalog-assets" blob folder in the application-support folder, the Qt
// HTTP client, the keychain (or the private file), the system's sound
// output, the picture picker over `files`, the program's features and
// devices.
class ProgramPlatform final : public StartupPlatform {
public:
    ProgramPlatform(std::shared_ptr<tk::FileChooser> files, rt::Clock& clock);
    void setUpDesktop() override;
    rt::Task<std::unique_ptr<KvStore>> openKv() override;
    std::unique_ptr<NoticeScheduler> makeScheduler(KvStore& kv) override;
    rt::Task<std::unique_ptr<BlobStore>> openBlobs() override;
    std::unique_ptr<rt::HttpClient> makeHttp() override;
    std::unique_ptr<SecretStore> makeSecrets() override;
    std::unique_ptr<DeviceSoundPlayer> makeSoundPlayer() override;
    std::unique_ptr<AppFeatures> makeFeatures(StartedApp& app, AppController& controller) override;
    std::unique_ptr<DeviceSteps> deviceSteps(AppController& app, const QString& supportFolder) override;

private:
    std::shared_ptr<tk::FileChooser> files_;
    rt::Clock& clock_;
};

// The system's language list, asked anew at every use.
DeviceLanguages& systemLanguages();

// The parts of this edition over `platform` (made on `clock`) and the host:
// the system's language list, the program's lifecycle, the device's camera
// reach and the application-support folder.
StartupParts programParts(ProgramPlatform& platform, StartupHost& host, rt::Clock& clock = rt::Clock::system());

// A car's title in a language through the UI kit, over the started
// controller's catalog.
class KitVehicleTitler final : public VehicleTitler {
public:
    explicit KitVehicleTitler(StartedApp& app) : app_(app) {}
    QString title(const Vehicle& vehicle, const QString& lang) override;

private:
    StartedApp& app_;
};

// Everything the start-up made, owned for the life of the program. The
// controller goes first when it ends.
class StartedApp {
public:
    StartedApp();
    ~StartedApp();
    StartedApp(const StartedApp&) = delete;
    StartedApp& operator=(const StartedApp&) = delete;

    AppController& controller() { return *controller_; }
    bool started() const { return controller_ != nullptr; }
    KvStore& kv() { return *kv_; }
    BlobStore& blobs() { return *blobs_; }
    NoticeScheduler& scheduler() { return *scheduler_; }
    SilentPush& push() { return push_; }
    // The drive monitor's links to its adapter.
    MonitorLinks& monitorLinks() { return monitorLinks_; }
    // The desktop's silent devices of the features (no position, no trips).
    DesktopDevices& desktopDevices() { return desktopDevices_; }
    DeviceSoundPlayer& sound() { return *sound_; }
    RouteHost& routes() { return *routes_; }
    // Null until the controller is built.
    AppFeatures* features() { return features_; }

private:
    friend rt::Task<void> startApp(StartupParts parts, StartedApp& into);
    friend std::unique_ptr<AppFeatures> programFeatures(StartedApp& app, AppController& controller,
                                                        const FeaturesOver& make);
    std::unique_ptr<KvStore> kv_;
    std::unique_ptr<NoticeScheduler> scheduler_;
    std::unique_ptr<BlobStore> blobs_;
    std::unique_ptr<rt::HttpClient> http_;
    std::unique_ptr<SecretStore> secrets_;
    std::unique_ptr<DeviceSoundPlayer> sound_;
    SilentPush push_;
    ObdMonitorLinks monitorLinks_;
    DesktopDevices desktopDevices_;
    KitVehicleTitler titler_{*this};
    // The drive monitor's platform side, made with the features.
    std::unique_ptr<MonitorHost> monitorHost_;
    std::unique_ptr<AppController> controller_;
    std::unique_ptr<DeviceSteps> devices_;
    std::unique_ptr<RouteHost> routes_;
    AppFeatures* features_ = nullptr;  // owned by the controller
};

// The words of this edition's phone notices in the app language of the
// moment: the UI kit's notice words over the controller's catalog. The
// desktop has no notice channel to switch: its switch tells nothing. The
// controller must outlive them.
NoticeWording programNoticeWording(AppController& controller);

// The features beside the controller's core over this edition's devices (the
// notice scheduler, the adapters' links, the notice words, the window's
// monitor host; the desktop's silent parking and trips) and the controller's
// own calls, as AppFeatures, or made by `make` (a test's features).
std::unique_ptr<AppFeatures> programFeatures(StartedApp& app, AppController& controller);
std::unique_ptr<AppFeatures> programFeatures(StartedApp& app, AppController& controller, const FeaturesOver& make);

// Runs the start-up to its end into `into` (which must outlive the program's
// run). A failing store, or a failing load of the controller, ends it before
// the root screen is shown, with the failure passed on.
rt::Task<void> startApp(StartupParts parts, StartedApp& into);

}  // namespace mer
