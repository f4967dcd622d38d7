#pragma once
// What the controller asks of the services beside its core (the owner
// features, parking, the drive monitor, the guide, ...) and of the device
// (push, sounds), one small interface per kind of work. The controller is
// built with every one of them: the device's in its Deps, the features'
// through the AppFeatures its Deps make (lib/controller/feature_wiring.h).
// Tests give fakes.
#include "lib/core/records/app_control.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace mer {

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

}  // namespace mer
