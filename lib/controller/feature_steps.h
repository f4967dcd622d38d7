#pragma once
// What the controller asks of the services beside its core (the owner
// features, parking, the drive monitor, the guide, ...) and of the device
// (push, sounds), one small interface per kind of work. The controller is
// built with every one of them: the device's in its Deps, the features'
// through the AppFeatures its Deps make (lib/controller/feature_wiring.h).
// At the end, what those services ask of the controller in turn: the
// controller implements each, and the features are made with them.
// Tests give fakes.
#include "lib/core/obd/basic/obd_scan.h"
#include "lib/core/records/app_control.h"
#include "runtime/json.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace mer {

class AppController;
class AppFeatures;

// The steps of a sync pass that belong to the services beside the core, each
// run at its place in the pass.
class SyncSteps {
public:
    // The diagnosis guide (and the remote app control it carries).
    virtual rt::Task<void> refreshGuide() = 0;
    // The owner features' step: service records, expenses, car-book entries,
    // reminders, paper photos, notice re-planning.
    virtual rt::Task<void> ownerSync() = 0;
    // The user's active repairs at their linked workshops.
    virtual rt::Task<void> refreshRepairs() = 0;
    // Server messages to phone notices.
    virtual rt::Task<void> deliverInbox() = 0;
    // The user's own themes with the service.
    virtual rt::Task<void> syncOwnThemes() = 0;
    // Repair outcomes, shared figures, fault outlook and the scan-centre
    // state of the current vehicle.
    virtual rt::Task<void> figuresAfterSync(QString vehicleId) = 0;
    // The assistant's review of the current vehicle, its bookkeeping and the
    // urgent notices.
    virtual rt::Task<void> assistantReview(QString vehicleId) = 0;

protected:
    ~SyncSteps() = default;
};

// The owner's service records as the sign-in steps reach them.
class RecordQueue {
public:
    // Whether a vehicle's service records have changes not yet sent.
    virtual bool recordsPending(const QString& vehicleId) = 0;
    virtual rt::Task<void> syncRecords(QString vehicleId) = 0;
    // Fetches the vehicle's records from the start next time (after a sign-in).
    virtual rt::Task<void> resetRecordsCursor(QString vehicleId) = 0;

protected:
    ~RecordQueue() = default;
};

// What the services beside the core drop when a vehicle goes or the user
// signs out.
class DataDrop {
public:
    // Everything the owner features keep for the vehicle.
    virtual rt::Task<void> dropOwnerData(QString vehicleId) = 0;
    // The vehicle's parking spots.
    virtual rt::Task<void> forgetParking(QString vehicleId) = 0;
    // Automatic parking off and the drive monitor stopped.
    virtual rt::Task<void> stopDevices() = 0;

protected:
    ~DataDrop() = default;
};

// Plans the phone notices anew (after a change they depend on).
class NoticePlanner {
public:
    virtual rt::Task<void> replanNotices() = 0;
    // The app's language changed: what is kept in words of the old one (the
    // phone notices, the service's worded views of the current car) is made
    // anew in the new one.
    virtual rt::Task<void> languageChanged() { return replanNotices(); }

protected:
    ~NoticePlanner() = default;
};

// The diagnosis guide kept on the device.
class GuideStore {
public:
    // Reads the kept copy (at start-up).
    virtual void loadGuide() = 0;
    // The remote app control the guide carries; none without one.
    virtual std::optional<AppControl> appControl() = 0;

protected:
    ~GuideStore() = default;
};

// The platform's push service.
class PushDevice {
public:
    // The device's push token; none when the platform gives none.
    virtual rt::Task<std::optional<QString>> token() = 0;
    // Drops the platform's local registration.
    virtual rt::Task<void> forget() = 0;

protected:
    ~PushDevice() = default;
};

// Plays a sound: its bytes, a name and a media type. Playback failures are
// the player's to swallow.
class SoundPlayer {
public:
    virtual rt::Task<void> play(QByteArray bytes, QString name, QString mediaType) = 0;

protected:
    ~SoundPlayer() = default;
};

// Makes the services beside the controller's core over the controller, once
// the controller's own services exist (WiredFeatures in
// lib/controller/feature_wiring.h).
class FeatureMaker {
public:
    virtual std::unique_ptr<AppFeatures> makeFeatures(AppController& app) = 0;

protected:
    ~FeatureMaker() = default;
};

// ---- what the services beside the core ask of the controller ----

// The car summary the assistant reviews, and the stamp that says whether it
// changed since the last review request.
struct CarSummary {
    rt::Json body = rt::Json::object();
    QString stamp;
};

// The summaries the assistant's review after a pass sends.
class CarSummaries {
public:
    // None for a vehicle not in the garage.
    virtual std::optional<CarSummary> carSummary(const QString& vehicleId) = 0;

protected:
    ~CarSummaries() = default;
};

// Keeps a basic scan the drive monitor took, as a scan the user ran is kept.
class ScanKeeper {
public:
    virtual rt::Task<void> keepScan(obd::ObdScan scan, QString vehicleId) = 0;

protected:
    ~ScanKeeper() = default;
};

// The car-book writes of the work desk, with what a saved entry brings
// along (the odometer raised, the listeners told, the after-book step).
class EntryWriter {
public:
    // An empty id: a new entry.
    virtual rt::Task<void> writeEntry(QString vehicleId, QString kind, QString id, rt::Json data) = 0;
    virtual rt::Task<void> eraseEntry(QString vehicleId, QString id) = 0;

protected:
    ~EntryWriter() = default;
};

}  // namespace mer
