#pragma once
// The services beside the controller as a test wants them: the real ones
// (owner features, parking, the drive monitor, the guide, ...) over the
// controller's stores, with chosen steps of the controller traced instead of
// run, every other step quiet or real, and the actions' ports replaced by a
// fake when one is given. Beside them, a push service and a sound player
// that do nothing unless told, and the drive monitor's links to a simulated
// adapter.
#include "lib/controller/app_controller.h"
#include "lib/controller/feature_wiring.h"
#include "lib/core/notices/notice_scheduler.h"
#include "tests/support/elm_sim_adapter.h"
#include "tests/support/elm_sim_link.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace mtest {

class FakeFeatures : public mer::AppFeatures {
public:
    struct Options {
        // Steps traced as "hook <name>" (with " <vehicle id>" for a
        // vehicle's step) into `trace` instead of run.
        QStringList traced;
        std::vector<QString>* trace = nullptr;
        // Every step not traced does nothing (a pending check answers
        // false); else it runs.
        bool quiet = false;
        // The ports of the actions; the real ones when none.
        mer::ActionPorts* ports = nullptr;
        // The remote app control while quiet.
        std::optional<mer::AppControl> control;
        // The car summaries and the car-book writes of the features; the
        // controller's own when none.
        mer::CarSummaries* summaries = nullptr;
        mer::EntryWriter* entries = nullptr;
    };

    FakeFeatures(mer::AppController& app, mer::FeatureDevices devices, Options options)
        : AppFeatures(app, std::move(devices), callsFor(app, options)), o_(std::move(options)) {}

    // The maker for the controller's Deps; its options may change between
    // the controllers it makes.
    class Maker final : public mer::FeatureMaker {
    public:
        Maker(mer::FeatureDevices devices, Options options) : options(std::move(options)), devices_(std::move(devices)) {}
        std::unique_ptr<mer::AppFeatures> makeFeatures(mer::AppController& app) override {
            ++made;
            return std::make_unique<FakeFeatures>(app, devices_, options);
        }

        Options options;
        // The features made so far.
        int made = 0;

    private:
        mer::FeatureDevices devices_;
    };

    Options& options() { return o_; }

    mer::ActionPorts& ports() override { return o_.ports ? *o_.ports : AppFeatures::ports(); }

    rt::Task<void> refreshGuide() override { return step("refreshGuide", [this] { return AppFeatures::refreshGuide(); }); }
    rt::Task<void> ownerSync() override { return step("ownerSync", [this] { return AppFeatures::ownerSync(); }); }
    rt::Task<void> refreshRepairs() override { return step("refreshRepairs", [this] { return AppFeatures::refreshRepairs(); }); }
    rt::Task<void> deliverInbox() override { return step("deliverInbox", [this] { return AppFeatures::deliverInbox(); }); }
    rt::Task<void> syncOwnThemes() override { return step("syncOwnThemes", [this] { return AppFeatures::syncOwnThemes(); }); }
    rt::Task<void> figuresAfterSync(QString id) override {
        return step("figuresAfterSync", [this, id] { return AppFeatures::figuresAfterSync(id); }, id);
    }
    rt::Task<void> assistantReview(QString id) override {
        return step("assistantReview", [this, id] { return AppFeatures::assistantReview(id); }, id);
    }
    bool recordsPending(const QString& id) override { return !o_.quiet && AppFeatures::recordsPending(id); }
    rt::Task<void> syncRecords(QString id) override {
        return step("syncRecords", [this, id] { return AppFeatures::syncRecords(id); }, id);
    }
    rt::Task<void> resetRecordsCursor(QString id) override {
        return step("resetRecordsCursor", [this, id] { return AppFeatures::resetRecordsCursor(id); }, id);
    }
    rt::Task<void> dropOwnerData(QString id) override {
        return step("dropOwnerData", [this, id] { return AppFeatures::dropOwnerData(id); }, id);
    }
    rt::Task<void> forgetParking(QString id) override {
        return step("forgetParking", [this, id] { return AppFeatures::forgetParking(id); }, id);
    }
    rt::Task<void> stopDevices() override { return step("stopDevices", [this] { return AppFeatures::stopDevices(); }); }
    rt::Task<void> replanNotices() override { return step("replanNotices", [this] { return AppFeatures::replanNotices(); }); }
    void loadGuide() override {
        if (!faked("loadGuide")) AppFeatures::loadGuide();
    }
    std::optional<mer::AppControl> appControl() override { return o_.quiet ? o_.control : AppFeatures::appControl(); }

private:
    static mer::ControllerCalls callsFor(mer::AppController& app, const Options& o) {
        const mer::ControllerCalls own = mer::controllerCalls(app);
        return mer::ControllerCalls{.summaries = o.summaries ? *o.summaries : own.summaries,
                                    .scans = own.scans,
                                    .entries = o.entries ? *o.entries : own.entries};
    }
    // True when the step is traced or quiet (and so not run).
    bool faked(const char* name, const QString& id = QString()) {
        if (o_.traced.contains(QString::fromLatin1(name))) {
            if (o_.trace)
                o_.trace->push_back(QStringLiteral("hook ") + QString::fromLatin1(name) + (id.isEmpty() ? QString() : u' ' + id));
            return true;
        }
        return o_.quiet;
    }
    static rt::Task<void> done() { co_return; }
    rt::Task<void> step(const char* name, const std::function<rt::Task<void>()>& real, const QString& id = QString()) {
        if (faked(name, id)) return done();
        return real();
    }

    Options o_;
};

// A push service with the token a test gives (none at first).
class FakePush final : public mer::PushDevice {
public:
    std::optional<QString> given;
    int forgotten = 0;
    rt::Task<std::optional<QString>> token() override {
        std::optional<QString> now = given;  // a copy: co_return moves from what it is given
        co_return now;
    }
    rt::Task<void> forget() override {
        ++forgotten;
        co_return;
    }
};

// A sound player that keeps the names of the sounds it was given.
class FakeSounds final : public mer::SoundPlayer {
public:
    std::vector<QString> played;
    rt::Task<void> play(QByteArray, QString name, QString) override {
        played.push_back(name);
        co_return;
    }
};

// The drive monitor's links to a simulated adapter on the clock of the
// features, for any settings that name an adapter; counts the links made.
class SimMonitorLinks final : public mer::MonitorLinks {
public:
    explicit SimMonitorLinks(mer::sim::ElmSimAdapter& adapter) : adapter_(adapter) {}
    mer::DriveMonitor::LinkMaker linkFor(const mer::MonitorConfig& config, rt::Clock& clock) override {
        if (!config.hasAdapter()) return {};
        return [this, &clock]() -> std::unique_ptr<mer::obd::ObdLink> {
            ++made;
            return std::make_unique<mer::sim::ElmSimLink>(clock, adapter_);
        };
    }
    int made = 0;

private:
    mer::sim::ElmSimAdapter& adapter_;
};

// The device's languages: the list given.
class ListedLanguages final : public mer::DeviceLanguages {
public:
    explicit ListedLanguages(QStringList tags) : tags_(std::move(tags)) {}
    QStringList tags() override { return tags_; }

private:
    QStringList tags_;
};

// The device's languages: the list followed, which a test may change
// between asks.
class FollowedLanguages final : public mer::DeviceLanguages {
public:
    explicit FollowedLanguages(const QStringList& tags) : tags_(tags) {}
    QStringList tags() override { return tags_; }

private:
    const QStringList& tags_;
};

// The Deps of a test's controller over these: no camera socket, and the
// nickname titler unless another is given.
inline mer::AppController::Deps testDeps(mer::BlobStore& blobs, mer::KvStore& kv, mer::SecretStore& secrets,
                                         rt::HttpClient& client, rt::Clock& clock, mer::PushDevice& push,
                                         mer::SoundPlayer& sound, mer::FeatureMaker& features,
                                         mer::DeviceLanguages& languages,
                                         mer::VehicleTitler& titler = mer::AppController::nicknameTitler()) {
    return mer::AppController::Deps{
        .blobs = blobs,
        .kv = kv,
        .secrets = secrets,
        .client = client,
        .clock = clock,
        .push = push,
        .sound = sound,
        .features = features,
        .deviceLocales = languages,
        .vehicleTitler = titler,
        .cameraReach = mer::DcReach::noSocket(),
    };
}

// The device's services and quiet features for a controller whose feature
// steps a test does not run, given to the Deps by deps(). Must outlive the
// controller.
struct QuietWiring {
    FakePush push;
    FakeSounds sounds;
    mer::ObdMonitorLinks links;
    mer::SilentNoticeScheduler notices = mer::SilentNoticeScheduler::memoryOnly();
    mer::DesktopDevices desktop;
    // The features' devices: the desktop's silent ones over `notices` and `links`.
    mer::FeatureDevices devices() { return mer::FeatureDevices::desktop(desktop, notices, links, mer::NoticeWording::none()); }
    FakeFeatures::Maker quiet{devices(), quietOptions()};

    // The Deps over these and the stores, client, clock and languages given,
    // with the quiet features or those of `features`; no camera socket.
    mer::AppController::Deps deps(mer::BlobStore& blobs, mer::KvStore& kv, mer::SecretStore& secrets,
                                  rt::HttpClient& client, rt::Clock& clock, mer::DeviceLanguages& languages) {
        return deps(blobs, kv, secrets, client, clock, languages, quiet);
    }
    mer::AppController::Deps deps(mer::BlobStore& blobs, mer::KvStore& kv, mer::SecretStore& secrets,
                                  rt::HttpClient& client, rt::Clock& clock, mer::DeviceLanguages& languages,
                                  mer::FeatureMaker& features) {
        return testDeps(blobs, kv, secrets, client, clock, push, sounds, features, languages);
    }

private:
    static FakeFeatures::Options quietOptions() {
        FakeFeatures::Options quiet;
        quiet.quiet = true;
        return quiet;
    }
};

}  // namespace mtest
